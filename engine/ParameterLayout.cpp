/*
 * Builds the full parameter set for the plug-in's value tree state. Small helpers each wrap one
 * JUCE parameter class and append it to a group, and createParameterLayout calls them group by
 * group before handing the groups over. The order of the calls is the order the host sees, while
 * the ids are what the effects code and the preset loader look up. Presets hold plain,
 * unnormalised values, so a changed range or choice order alters how an existing sound loads.
 */
#include "engine/ParameterLayout.h"
#include "engine/Tables.h"

namespace
{
using Group = juce::AudioProcessorParameterGroup;

juce::ParameterID pid (const juce::String& id)
{
    // The 0 is JUCE's version hint, the same for all parameters because each id passes through
    // here.
    return { id, 0 };
}

// Float that snaps to multiples of 0.01 counted from its minimum.
void addStepped (Group& g, const juce::String& id, const juce::String& name, float lo, float hi, float def)
{
    // This constructor overload supplies the 0.01 interval itself. A default of 0.5 in a range
    // starting at 0.01 is 49 steps up.
    g.addChild (std::make_unique<juce::AudioParameterFloat> (pid (id), name, lo, hi, def));
}

// Interval 0 means no snapping. The skew bends the travel: value = lo + (hi - lo) * position^(1 /
// skew), so 1 is linear and smaller skews give the low end more room. Cutoff, 20 to 20000 with
// skew 0.25, reaches 20 + 19980 * 0.5^4, about 1269 Hz, at mid position.
void addContinuous (Group& g, const juce::String& id, const juce::String& name, float lo, float hi, float skew,
                    float def)
{
    g.addChild (std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, juce::NormalisableRange<float> (lo, hi, 0.0f, skew, false), def));
}

void addInt (Group& g, const juce::String& id, const juce::String& name, int lo, int hi, int def)
{
    g.addChild (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def));
}

void addBool (Group& g, const juce::String& id, const juce::String& name, bool def)
{
    g.addChild (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

// The parameter's value is an index into texts, and presets store that index. Inserting or
// reordering texts changes what existing sounds select; appending keeps the indices but moves the
// normalised positions a host has automated.
void addChoice (Group& g, const juce::String& id, const juce::String& name, const juce::StringArray& texts, int def)
{
    g.addChild (std::make_unique<juce::AudioParameterChoice> (pid (id), name, texts, def));
}

// Envelope times share one range shape: 1 ms up to 5 s (10 s for releases), skewed to the short end.
void addTime (Group& g, const juce::String& id, const juce::String& name, float hi, float def)
{
    // Half the travel gives about 0.88 s in a 5 s range and 1.77 s in a 10 s one.
    addContinuous (g, id, name, 0.001f, hi, 0.4f, def);
}

std::unique_ptr<Group> makeGroup (const juce::String& id, const juce::String& name)
{
    return std::make_unique<Group> (id, name, "|");
}
} // namespace

// The groups hold 41, 11, 18, 36, 7, 16 and 6 parameters in the order built, 135 together.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const juce::StringArray oscWaves{ "Sine", "Triangle", "Saw", "Square", "Noise", "Pulse" };

    auto osc = makeGroup ("osc", "OSC");
    // Indices into oscWaves: oscillators 1 and 2 start as Saw, 3 as Sine. Only the first starts
    // with its level above zero.
    const int waveDefaults[] = { 2, 2, 0 };
    const float levelDefaults[] = { 1.0f, 0.0f, 0.0f };

    for (int n = 1; n <= 3; ++n)
    {
        const auto id = "osc" + juce::String (n) + "_";
        const auto name = "OSC" + juce::String (n) + " ";
        addChoice (*osc, id + "wave", name + "Wave", oscWaves, waveDefaults[n - 1]);
        addStepped (*osc, id + "level", name + "Level", 0.0f, 1.0f, levelDefaults[n - 1]);
        addStepped (*osc, id + "pan", name + "Pan", -1.0f, 1.0f, 0.0f);
        addContinuous (*osc, id + "detune", name + "Detune", -100.0f, 100.0f, 1.0f, 0.0f);
        addInt (*osc, id + "octave", name + "Octave", -3, 3, 0);
        addInt (*osc, id + "semitone", name + "Semitone", -12, 12, 0);
        // Oscillator 1 alone has this parameter, so its run is nine long and the others eight. Its
        // place before dist_send is part of the host order.
        if (n == 1)
            addContinuous (*osc, "osc1_fx_pan", "OSC1 FX Pan", -1.0f, 1.0f, 1.0f, 0.0f);
        addStepped (*osc, id + "dist_send", name + "Dist Send", 0.0f, 1.0f, 0.0f);
        // The range leaves out 0 and 1, where a pulse would be a constant level.
        addStepped (*osc, id + "pulse_width", name + "Pulse Width", 0.01f, 0.99f, 0.5f);
    }

    addBool (*osc, "hard_sync", "Hard Sync", false);
    addInt (*osc, "unison_voices", "Unison Voices", 1, 8, 1);
    addContinuous (*osc, "unison_detune", "Unison Detune", 0.0f, 100.0f, 1.0f, 0.0f);
    addStepped (*osc, "unison_spread", "Unison Spread", 0.0f, 1.0f, 0.5f);
    addStepped (*osc, "level", "Master Level", 0.0f, 1.0f, 0.7f);
    addStepped (*osc, "master_tune", "Master Tune", -100.0f, 100.0f, 0.0f);
    addInt (*osc, "master_octave", "Master Octave", -3, 3, 0);
    addTime (*osc, "attack", "Amp Attack", 5.0f, 0.01f);
    addTime (*osc, "decay", "Amp Decay", 5.0f, 0.1f);
    addStepped (*osc, "sustain", "Amp Sustain", 0.0f, 1.0f, 0.8f);
    addTime (*osc, "release", "Amp Release", 10.0f, 0.3f);
    // The four values after this switch start equal to the amp envelope's: 0.01 s, 0.1 s, 0.8 and
    // 0.3 s.
    addBool (*osc, "osc1_adsr_own", "OSC1 Own ADSR", false);
    addTime (*osc, "osc1_attack", "OSC1 Attack", 5.0f, 0.01f);
    addTime (*osc, "osc1_decay", "OSC1 Decay", 5.0f, 0.1f);
    addStepped (*osc, "osc1_sustain", "OSC1 Sustain", 0.0f, 1.0f, 0.8f);
    addTime (*osc, "osc1_release", "OSC1 Release", 10.0f, 0.3f);

    auto filter = makeGroup ("filter", "FILTER");
    addChoice (*filter, "filter_type", "Type", { "LP", "HP" }, 0);
    addChoice (*filter, "filter_slope_lp", "LP Slope", { "12 dB", "24 dB" }, 0);
    addChoice (*filter, "filter_slope_hp", "HP Slope", { "12 dB", "24 dB" }, 0);
    addContinuous (*filter, "filter_cutoff", "Cutoff", 20.0f, 20000.0f, 0.25f, 5000.0f);
    addContinuous (*filter, "filter_resonance", "Resonance", 0.1f, 4.0f, 1.0f, 0.7f);
    addStepped (*filter, "filter_env_amount", "Env Amount", -1.0f, 1.0f, 0.0f);
    addStepped (*filter, "filter_keyfollow", "Key Follow", 0.0f, 1.0f, 0.0f);
    addTime (*filter, "filter_attack", "Filter Attack", 5.0f, 0.001f);
    addTime (*filter, "filter_decay", "Filter Decay", 5.0f, 0.3f);
    addStepped (*filter, "filter_sustain", "Filter Sustain", 0.0f, 1.0f, 1.0f);
    addTime (*filter, "filter_release", "Filter Release", 10.0f, 0.3f);

    const juce::StringArray lfoWaves{ "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H" };
    // Sorted from shortest to longest. The effects code uses the index to read noteValueBeats, so
    // both lists must agree entry by entry. The default 9 used for the LFOs and the delay is
    // "1/4".
    const juce::StringArray noteValues{ "1/64", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8",  "1/4T",
                                        "1/8D", "1/4",  "1/2T",  "1/4D", "1/2",  "1/1T",  "1/2D", "4/4",
                                        "5/4",  "6/4",  "7/4",   "8/4",  "16/4", "32/4",  "64/4" };
    // Compares lengths only, and only in debug builds; a different order would pass.
    jassert (noteValues.size() == numNoteValues);

    auto mod = makeGroup ("mod", "MOD");
    for (int n = 1; n <= 2; ++n)
    {
        const auto id = "lfo" + juce::String (n) + "_";
        const auto name = "LFO" + juce::String (n) + " ";
        addChoice (*mod, id + "wave", name + "Wave", lfoWaves, 0);
        addContinuous (*mod, id + "rate", name + "Rate", 0.01f, 20.0f, 0.4f, 1.0f);
        addStepped (*mod, id + "depth", name + "Depth", 0.0f, 1.0f, 0.0f);
        addBool (*mod, id + "sync", name + "Sync", false);
        addChoice (*mod, id + "note", name + "Note", noteValues, 9);
        addContinuous (*mod, id + "delay", name + "Delay", 0.0f, 8.0f, 0.4f, 0.0f);
        addContinuous (*mod, id + "fadein", name + "Fade In", 0.0f, 8.0f, 0.4f, 0.0f);
        addBool (*mod, id + "retrig", name + "Retrig", false);
    }
    addStepped (*mod, "drift_rate", "Drift Rate", 0.0f, 1.0f, 0.5f);
    addStepped (*mod, "drift_depth", "Drift Depth", 0.0f, 1.0f, 0.0f);

    auto matrix = makeGroup ("modmatrix", "MOD MATRIX");
    // EffectParameters binds mod1_ to mod12_ with its own count of 12, and numModSlots is 12 as
    // well, so the three must change together.
    for (int n = 1; n <= 12; ++n)
    {
        const auto id = "mod" + juce::String (n) + "_";
        const auto name = "Mod " + juce::String (n) + " ";
        addChoice (*matrix, id + "source", name + "Source", modSourceNames, 0);
        // Index 0 is cutoff here, unlike the source list where 0 is none, so the unrouted default
        // has to be named explicitly.
        addChoice (*matrix, id + "dest", name + "Dest", modDestinationNames, modDestinationNone);
        addStepped (*matrix, id + "amount", name + "Amount", -1.0f, 1.0f, 0.0f);
    }

    auto voice = makeGroup ("voice", "VOICE");
    addChoice (*voice, "voice_mode", "Voice Mode", { "Poly", "Mono", "Legato", "Unison Mono", "Stack" }, 0);
    addContinuous (*voice, "glide_time", "Glide Time", 0.0f, 2.0f, 0.3f, 0.0f);
    addInt (*voice, "stack_voices", "Stack Voices", 1, 4, 1);
    addStepped (*voice, "velocity_sens", "Velocity", 0.0f, 1.0f, 0.7f);
    addInt (*voice, "pitchbend_up", "PB Up", 0, 24, 2);
    addInt (*voice, "pitchbend_down", "PB Down", 0, 24, 2);
    addBool (*voice, "hq", "HQ", true);

    auto fx = makeGroup ("fx", "FX");
    addChoice (*fx, "fx_dist_type", "Dist Type", { "Tube", "Clip", "Overdrive" }, 0);
    addContinuous (*fx, "fx_dist_drive", "Dist Drive", 1.0f, 10.0f, 0.5f, 1.0f);
    addBool (*fx, "fx_delay_sync", "Delay Sync", false);
    addChoice (*fx, "fx_delay_note", "Delay Note", noteValues, 9);
    addContinuous (*fx, "fx_delay_time", "Delay Time", 0.01f, 2.0f, 0.5f, 0.375f);
    // Ends at the same 0.95 to which renderDelay clamps the modulated feedback; staying below 1
    // makes repeats die away.
    addStepped (*fx, "fx_delay_feedback", "Delay Feedback", 0.0f, 0.95f, 0.3f);
    addStepped (*fx, "fx_delay_mix", "Delay Mix", 0.0f, 1.0f, 0.0f);
    // renderDelay tests these by number: 1 applies the stereo ratio and 2 crosses the channels.
    addChoice (*fx, "fx_delay_mode", "Delay Mode", { "Mono", "Stereo", "Ping-Pong" }, 0);
    // The right channel's time as a fraction of the left's: 0.375 s at 0.75 gives 0.28125 s.
    addStepped (*fx, "fx_delay_stereo_ratio", "Delay Stereo Ratio", 0.25f, 1.0f, 0.75f);
    // In milliseconds. The upper end equals the 0.2 s that prepareEffects reserves for the
    // pre-delay line, so raising one means raising the other.
    addContinuous (*fx, "fx_reverb_predelay", "Reverb Pre-Delay", 0.0f, 200.0f, 0.5f, 0.0f);
    addStepped (*fx, "fx_reverb_size", "Reverb Size", 0.0f, 1.0f, 0.5f);
    addStepped (*fx, "fx_reverb_damp", "Reverb Damp", 0.0f, 1.0f, 0.5f);
    addStepped (*fx, "fx_reverb_mix", "Reverb Mix", 0.0f, 1.0f, 0.0f);
    addStepped (*fx, "fx_reverb_eq_low", "Reverb EQ Low", -12.0f, 12.0f, 0.0f);
    addStepped (*fx, "fx_reverb_eq_mid", "Reverb EQ Mid", -12.0f, 12.0f, 0.0f);
    addStepped (*fx, "fx_reverb_eq_high", "Reverb EQ High", -12.0f, 12.0f, 0.0f);

    auto sub = makeGroup ("sub", "SUB");
    addBool (*sub, "sub_on", "Sub On", false);
    addChoice (*sub, "sub_wave", "Sub Wave", { "Sine", "Triangle", "Square" }, 0);
    addStepped (*sub, "sub_level", "Sub Level", 0.0f, 1.0f, 0.7f);
    addBool (*sub, "sub_fix", "Sub Fix", false);
    addStepped (*sub, "sub_dist_send", "Sub Dist Send", 0.0f, 1.0f, 0.0f);
    addBool (*sub, "sub_to_filter", "Sub To Filter", true);

    // Ownership moves into the layout here, in host order. A group left out would be destroyed on
    // return, and lookups of its ids would give null.
    return { std::move (osc),   std::move (filter), std::move (mod), std::move (matrix),
             std::move (voice), std::move (fx),     std::move (sub) };
}
