/*
 * Builds the list of parameters, one row each with id, name, kind, range, default and group, and
 * converts plain values to the 0 to 1 positions a host works with. Each call returns a fresh list,
 * so a caller may alter its own copy. A row's kind decides how its skewOrChoices is read and which
 * formula the conversion applies, so kind and numbers have to be changed together. Nothing is
 * taken from the layout code, so an intended change to a parameter must be made in both places.
 */
#pragma once

// The parameter table as users' saved sounds depend on it, written out independently of
// the layout code. Both the in-process tests and the plug-in host test check against it.
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace expected
{
// Stepped and continuous rows both hold floats, but only continuous ones have their skew applied.
// Integer and choice rows are spread evenly over their range, and booleans are already 0 or 1.
enum class Kind
{
    stepped,
    continuous,
    integer,
    boolean,
    choice
};

struct ParamRow
{
    juce::String id, name;
    Kind kind;
    // min, max and def are plain values, not positions, and max must exceed min because the
    // conversion divides by the difference. For a continuous row skewOrChoices is the exponent,
    // with 1 meaning linear.
    float min, max, skewOrChoices, def;
    juce::String group;
};

// Choice rows carry the number of choices in skewOrChoices; ints and bools ignore it.
inline std::vector<ParamRow> expectedParameters()
{
    std::vector<ParamRow> rows;
    auto add = [&] (const juce::String& id, const juce::String& name, Kind kind, float mn, float mx,
                    float skewOrChoices, float def, const char* group) {
        rows.push_back ({ id, name, kind, mn, mx, skewOrChoices, def, group });
    };

    using K = Kind;
    // Indexed by n - 1: oscillator 1 starts at full level and the other two at 0, and oscillator 3
    // also starts on a different wave.
    const float waveDef[] = { 2, 2, 0 }, levelDef[] = { 1, 0, 0 };
    for (int n = 1; n <= 3; ++n)
    {
        // The prefixes carry their own separator, so n = 2 gives the id "osc2_wave" and the name
        // "OSC2 Wave".
        const juce::String i = "osc" + juce::String (n) + "_", m = "OSC" + juce::String (n) + " ";
        add (i + "wave", m + "Wave", K::choice, 0, 5, 6, waveDef[n - 1], "osc");
        add (i + "level", m + "Level", K::stepped, 0, 1, 1, levelDef[n - 1], "osc");
        add (i + "pan", m + "Pan", K::stepped, -1, 1, 1, 0, "osc");
        add (i + "detune", m + "Detune", K::continuous, -100, 100, 1, 0, "osc");
        add (i + "octave", m + "Octave", K::integer, -3, 3, 0, 0, "osc");
        add (i + "semitone", m + "Semitone", K::integer, -12, 12, 0, 0, "osc");
        // Only oscillator 1 has this row. It is continuous, while the ordinary pan over the same
        // range is stepped.
        if (n == 1)
            add ("osc1_fx_pan", "OSC1 FX Pan", K::continuous, -1, 1, 1, 0, "osc");
        add (i + "dist_send", m + "Dist Send", K::stepped, 0, 1, 1, 0, "osc");
        add (i + "pulse_width", m + "Pulse Width", K::stepped, 0.01f, 0.99f, 1, 0.5f, "osc");
    }
    add ("hard_sync", "Hard Sync", K::boolean, 0, 1, 0, 0, "osc");
    add ("unison_voices", "Unison Voices", K::integer, 1, 8, 0, 1, "osc");
    add ("unison_detune", "Unison Detune", K::continuous, 0, 100, 1, 0, "osc");
    add ("unison_spread", "Unison Spread", K::stepped, 0, 1, 1, 0.5f, "osc");
    add ("level", "Master Level", K::stepped, 0, 1, 1, 0.7f, "osc");
    add ("master_tune", "Master Tune", K::stepped, -100, 100, 1, 0, "osc");
    add ("master_octave", "Master Octave", K::integer, -3, 3, 0, 0, "osc");
    // The skew of 0.4 gives short times more of the travel: the default of 0.01 s sits at (0.009 /
    // 4.999)^0.4, about 0.08, where a linear range would put it near 0.002.
    add ("attack", "Amp Attack", K::continuous, 0.001f, 5, 0.4f, 0.01f, "osc");
    add ("decay", "Amp Decay", K::continuous, 0.001f, 5, 0.4f, 0.1f, "osc");
    add ("sustain", "Amp Sustain", K::stepped, 0, 1, 1, 0.8f, "osc");
    add ("release", "Amp Release", K::continuous, 0.001f, 10, 0.4f, 0.3f, "osc");
    // The four rows after this switch repeat the ranges and defaults of the amp envelope above.
    add ("osc1_adsr_own", "OSC1 Own ADSR", K::boolean, 0, 1, 0, 0, "osc");
    add ("osc1_attack", "OSC1 Attack", K::continuous, 0.001f, 5, 0.4f, 0.01f, "osc");
    add ("osc1_decay", "OSC1 Decay", K::continuous, 0.001f, 5, 0.4f, 0.1f, "osc");
    add ("osc1_sustain", "OSC1 Sustain", K::stepped, 0, 1, 1, 0.8f, "osc");
    add ("osc1_release", "OSC1 Release", K::continuous, 0.001f, 10, 0.4f, 0.3f, "osc");

    add ("filter_type", "Type", K::choice, 0, 1, 2, 0, "filter");
    add ("filter_slope_lp", "LP Slope", K::choice, 0, 1, 2, 0, "filter");
    add ("filter_slope_hp", "HP Slope", K::choice, 0, 1, 2, 0, "filter");
    add ("filter_cutoff", "Cutoff", K::continuous, 20, 20000, 0.25f, 5000, "filter");
    add ("filter_resonance", "Resonance", K::continuous, 0.1f, 4, 1, 0.7f, "filter");
    add ("filter_env_amount", "Env Amount", K::stepped, -1, 1, 1, 0, "filter");
    add ("filter_keyfollow", "Key Follow", K::stepped, 0, 1, 1, 0, "filter");
    // Unlike the amp envelope, the defaults here lie at the ends of their ranges for attack and
    // sustain, so their positions are exactly 0 and 1.
    add ("filter_attack", "Filter Attack", K::continuous, 0.001f, 5, 0.4f, 0.001f, "filter");
    add ("filter_decay", "Filter Decay", K::continuous, 0.001f, 5, 0.4f, 0.3f, "filter");
    add ("filter_sustain", "Filter Sustain", K::stepped, 0, 1, 1, 1, "filter");
    add ("filter_release", "Filter Release", K::continuous, 0.001f, 10, 0.4f, 0.3f, "filter");

    for (int n = 1; n <= 2; ++n)
    {
        const juce::String i = "lfo" + juce::String (n) + "_", m = "LFO" + juce::String (n) + " ";
        add (i + "wave", m + "Wave", K::choice, 0, 5, 6, 0, "mod");
        add (i + "rate", m + "Rate", K::continuous, 0.01f, 20, 0.4f, 1, "mod");
        add (i + "depth", m + "Depth", K::stepped, 0, 1, 1, 0, "mod");
        add (i + "sync", m + "Sync", K::boolean, 0, 1, 0, 0, "mod");
        // A choice row's max is its number of choices less one, here 22 for 23. Lengthening the
        // list moves every position but the first: index 9 lies at 9/22, about 0.409, and with a
        // 24th choice it would lie at 9/23, about 0.391.
        add (i + "note", m + "Note", K::choice, 0, 22, 23, 9, "mod");
        add (i + "delay", m + "Delay", K::continuous, 0, 8, 0.4f, 0, "mod");
        add (i + "fadein", m + "Fade In", K::continuous, 0, 8, 0.4f, 0, "mod");
        add (i + "retrig", m + "Retrig", K::boolean, 0, 1, 0, 0, "mod");
    }
    add ("drift_rate", "Drift Rate", K::stepped, 0, 1, 1, 0.5f, "mod");
    add ("drift_depth", "Drift Depth", K::stepped, 0, 1, 1, 0, "mod");

    for (int n = 1; n <= 12; ++n)
    {
        const juce::String i = "mod" + juce::String (n) + "_", m = "Mod " + juce::String (n) + " ";
        add (i + "source", m + "Source", K::choice, 0, 10, 11, 0, "modmatrix");
        // The default is the last choice, 42, so its position is 1, while the source starts at the
        // first choice and position 0.
        add (i + "dest", m + "Dest", K::choice, 0, 42, 43, 42, "modmatrix");
        add (i + "amount", m + "Amount", K::stepped, -1, 1, 1, 0, "modmatrix");
    }

    add ("voice_mode", "Voice Mode", K::choice, 0, 4, 5, 0, "voice");
    add ("glide_time", "Glide Time", K::continuous, 0, 2, 0.3f, 0, "voice");
    add ("stack_voices", "Stack Voices", K::integer, 1, 4, 0, 1, "voice");
    add ("velocity_sens", "Velocity", K::stepped, 0, 1, 1, 0.7f, "voice");
    add ("pitchbend_up", "PB Up", K::integer, 0, 24, 0, 2, "voice");
    // The downward range is a positive number of steps like the upward one, so the default of 2
    // lies at 2/24 in both.
    add ("pitchbend_down", "PB Down", K::integer, 0, 24, 0, 2, "voice");
    // This and sub_to_filter are the two booleans that default to on.
    add ("hq", "HQ", K::boolean, 0, 1, 0, 1, "voice");

    add ("fx_dist_type", "Dist Type", K::choice, 0, 2, 3, 0, "fx");
    add ("fx_dist_drive", "Dist Drive", K::continuous, 1, 10, 0.5f, 1, "fx");
    add ("fx_delay_sync", "Delay Sync", K::boolean, 0, 1, 0, 0, "fx");
    add ("fx_delay_note", "Delay Note", K::choice, 0, 22, 23, 9, "fx");
    add ("fx_delay_time", "Delay Time", K::continuous, 0.01f, 2, 0.5f, 0.375f, "fx");
    // The range ends at 0.95, so plain value and position differ: the default of 0.3 lies at 0.3 /
    // 0.95, about 0.316.
    add ("fx_delay_feedback", "Delay Feedback", K::stepped, 0, 0.95f, 1, 0.3f, "fx");
    add ("fx_delay_mix", "Delay Mix", K::stepped, 0, 1, 1, 0, "fx");
    add ("fx_delay_mode", "Delay Mode", K::choice, 0, 2, 3, 0, "fx");
    add ("fx_delay_stereo_ratio", "Delay Stereo Ratio", K::stepped, 0.25f, 1, 1, 0.75f, "fx");
    add ("fx_reverb_predelay", "Reverb Pre-Delay", K::continuous, 0, 200, 0.5f, 0, "fx");
    add ("fx_reverb_size", "Reverb Size", K::stepped, 0, 1, 1, 0.5f, "fx");
    add ("fx_reverb_damp", "Reverb Damp", K::stepped, 0, 1, 1, 0.5f, "fx");
    add ("fx_reverb_mix", "Reverb Mix", K::stepped, 0, 1, 1, 0, "fx");
    add ("fx_reverb_eq_low", "Reverb EQ Low", K::stepped, -12, 12, 1, 0, "fx");
    add ("fx_reverb_eq_mid", "Reverb EQ Mid", K::stepped, -12, 12, 1, 0, "fx");
    add ("fx_reverb_eq_high", "Reverb EQ High", K::stepped, -12, 12, 1, 0, "fx");

    add ("sub_on", "Sub On", K::boolean, 0, 1, 0, 0, "sub");
    add ("sub_wave", "Sub Wave", K::choice, 0, 2, 3, 0, "sub");
    add ("sub_level", "Sub Level", K::stepped, 0, 1, 1, 0.7f, "sub");
    add ("sub_fix", "Sub Fix", K::boolean, 0, 1, 0, 0, "sub");
    add ("sub_dist_send", "Sub Dist Send", K::stepped, 0, 1, 1, 0, "sub");
    add ("sub_to_filter", "Sub To Filter", K::boolean, 0, 1, 0, 1, "sub");
    return rows;
}

// A plain value as a host sees it: its normalised position.
inline float normalisedPosition (const ParamRow& row, float plain)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without a formula.
    switch (row.kind)
    {
    case Kind::stepped:
    case Kind::continuous:
        // The plain value must lie within the row's range, because a negative base with a
        // fractional exponent gives NaN. For the cutoff, 5000 Hz becomes (4980 / 19980)^0.25,
        // about 0.707.
        return std::pow ((plain - row.min) / (row.max - row.min), row.kind == Kind::stepped ? 1.0f : row.skewOrChoices);
    case Kind::integer:
    case Kind::choice:
        // Negative minimums shift to zero first, so octave 0 in -3 to 3 becomes 3/6 = 0.5.
        return (plain - row.min) / (row.max - row.min);
    case Kind::boolean:
        return plain;
    }
    // Reached only when kind holds a value outside the enumeration.
    return 0.0f;
}

// The default as a host sees it: the normalised position of the plain default.
inline float normalisedDefault (const ParamRow& row)
{
    return normalisedPosition (row, row.def);
}
} // namespace expected
