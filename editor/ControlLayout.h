#pragma once

// Where every knob, fader and click zone sits on the 5700 x 4200 canvas, in the order they are
// created: later sliders lie above earlier ones, and the earlier of two overlapping zones takes
// the click. The editor builds its controls from these tables and the tests read them.

enum class ControlKind
{
    knob,
    fader,
    zone
};

enum class ZoneAction
{
    none,
    setValue,
    toggle,
    slopeToggle,
    pitchBendStep,
    choiceMenu,
    delayNoteMenu,
    presetStep,
    presetMenu,
    credits
};

// knob: centre (x, y), radius a; fader: start (x, y), end (a, b), thumb element;
// zone: rectangle (x, y, a, b) and its action with `value` (set value, step or zone index).
struct ControlPlace
{
    ControlKind kind;
    const char* id;
    float x, y, a, b;
    const char* thumb;
    ZoneAction action;
    int value;
    bool reversed;
    bool xIsCentre;
};

namespace controllayout
{

constexpr ControlPlace knob (const char* id, float x, float y, float radius)
{
    return { ControlKind::knob, id, x, y, radius, 0.0f, "", ZoneAction::none, 0, false, false };
}

constexpr ControlPlace fader (const char* id, float x0, float y0, float x1, float y1, const char* thumb,
                              bool reversed = false)
{
    return { ControlKind::fader, id, x0, y0, x1, y1, thumb, ZoneAction::none, 0, reversed, false };
}

constexpr ControlPlace zone (const char* id, float x, float y, float w, float h, ZoneAction action, int value = 0)
{
    return { ControlKind::zone, id, x, y, w, h, "", action, value, false, false };
}

// A zone placed by the x of its centre; its left edge is found after the column offset.
constexpr ControlPlace zoneAroundX (const char* id, float centreX, float y, float w, float h, ZoneAction action)
{
    return { ControlKind::zone, id, centreX, y, w, h, "", action, 0, false, true };
}

using A = ZoneAction;

// Oscillator n's ids are "osc<n>_" + id, its places lie (n - 1) rows lower.
inline constexpr float oscillatorRowOffset = 1146.73f;
inline constexpr ControlPlace oscillatorControls[] = {
    knob ("level", 426, 910, 248),
    knob ("detune", 695, 571, 73),
    knob ("semitone", 920, 1263, 73),
    knob ("octave", 1105, 1263, 73),
    knob ("pulse_width", 1291, 1263, 73),
    knob ("pan", 1477, 1263, 73),
    knob ("dist_send", 1663, 1263, 73),
    zone ("wave", 806, 706, 230, 141, A::setValue, 0),
    zone ("wave", 1176, 706, 230, 141, A::setValue, 1),
    zone ("wave", 1548, 706, 230, 141, A::setValue, 2),
    zone ("wave", 805, 930, 230, 141, A::setValue, 3),
    zone ("wave", 1548, 930, 230, 141, A::setValue, 4),
    zone ("wave", 1176, 930, 230, 141, A::setValue, 5),
};

// The arrows lie inside the preset-name zone and come first, so they take their clicks.
inline constexpr ControlPlace panelControls[] = {
    zone ("", 3290, 205, 90, 58, A::presetStep, -1),
    zone ("", 3290, 263, 90, 58, A::presetStep, 1),
    zone ("", 2290, 195, 1120, 135, A::presetMenu),
    zone ("", 440, 150, 1360, 85, A::credits),
    zone ("fx_dist_type", 1028, 3959.5f, 230, 95, A::setValue, 0),
    zone ("fx_dist_type", 1343, 3959.5f, 230, 95, A::setValue, 2),
    knob ("level", 2849, 889, 400),
    fader ("attack", 2705, 2184, 2705, 1534, "adsr_pomello"),
    fader ("decay", 2802, 2184, 2802, 1534, "adsr_pomello"),
    fader ("sustain", 2899, 2184, 2899, 1534, "adsr_pomello"),
    fader ("release", 2996, 2184, 2996, 1534, "adsr_pomello"),
};

// Matrix row k's ids are "mod<k>_" + id; y is relative to the row's centre line.
inline constexpr float matrixRowY[6] = { 2575, 2679.5f, 2783.5f, 2888, 2992.5f, 3097 };
inline constexpr ControlPlace matrixRowControls[] = {
    fader ("amount", 2610, 0, 3089, 0, "matrix_pomello"),
    zone ("source", 2248.5f, -37.5f, 293, 75, A::choiceMenu),
    zone ("dest", 3156.5f, -37.5f, 293, 75, A::choiceMenu),
};

// Sub oscillator, unison, hard sync, pitch bend, tuning and filter. The voice-mode zones
// come from `voiceModeButtons` and are inserted after the pitch-bend zones.
inline constexpr ControlPlace voiceControlsBeforeModes[] = {
    knob ("sub_level", 2849, 3615, 220),
    knob ("sub_dist_send", 3312, 3403, 60),
    zone ("sub_fix", 2364, 3476, 120, 120, A::toggle),
    zone ("sub_to_filter", 2364, 3685, 120, 120, A::toggle),
    zone ("sub_on", 2745, 3924.5f, 210, 85, A::toggle),
    zone ("sub_wave", 3254.5f, 3558.5f, 115, 115, A::setValue, 0),
    zone ("sub_wave", 3254.5f, 3690.5f, 115, 115, A::setValue, 1),
    zone ("sub_wave", 3255.5f, 3825.5f, 115, 115, A::setValue, 2),
    knob ("unison_voices", 3927, 680, 90),
    knob ("unison_detune", 3927, 1012, 90),
    knob ("unison_spread", 3927, 1344, 90),
    zone ("hard_sync", 3857, 1581, 140, 140, A::toggle),
    zone ("pitchbend_up", 185.9f, 3740.3f, 130, 46, A::pitchBendStep, 0),
    zone ("pitchbend_up", 185.9f, 3789.8f, 130, 46, A::pitchBendStep, 1),
    zone ("pitchbend_down", 185.9f, 3901.4f, 130, 46, A::pitchBendStep, 2),
    zone ("pitchbend_down", 185.9f, 3950.9f, 130, 46, A::pitchBendStep, 3),
};

inline constexpr ControlPlace voiceControlsAfterModes[] = {
    knob ("velocity_sens", 4803, 273, 95),
    knob ("master_tune", 5102, 273, 95),
    knob ("master_octave", 5400, 273, 95),
    knob ("filter_cutoff", 4499, 1225, 180),
    knob ("filter_resonance", 4863, 998, 140),
    knob ("filter_env_amount", 5201, 997, 42),
    knob ("filter_keyfollow", 5201, 1145, 42),
    knob ("filter_attack", 4520, 1671, 62),
    knob ("filter_decay", 4717, 1671, 62),
    knob ("filter_sustain", 4913, 1671, 62),
    knob ("filter_release", 5110, 1671, 62),
    zone ("filter_type", 5137.5f, 1290, 125, 66, A::setValue, 1),
    zone ("filter_type", 5137.5f, 1361, 125, 66, A::setValue, 0),
    zone ("filter_slope_hp", 5266, 1298, 62, 56, A::slopeToggle, 1),
    zone ("filter_slope_lp", 5266, 1366, 62, 56, A::slopeToggle, 0),
};

// LFO n's ids are "lfo<n>_" + id, its places lie (n - 1) columns to the right.
inline constexpr float lfoColumnOffset = 987.0f;
inline constexpr ControlPlace lfoControls[] = {
    fader ("rate", 3883, 2299, 4453, 2299, "lfo_pomello"),
    fader ("depth", 3883, 2381, 4453, 2381, "lfo_pomello"),
    fader ("delay", 3883, 2463, 4453, 2463, "lfo_pomello"),
    fader ("fadein", 3883, 2545, 4453, 2545, "lfo_pomello"),
    // The note index runs from the shortest value up, so this fader is mirrored to grow
    // the same way as the rate fader whose place it takes.
    fader ("note", 3883, 2299, 4453, 2299, "lfo_pomello", true),
    zone ("wave", 3847.5f, 2054, 185, 78, A::setValue, 0),
    zone ("wave", 4075.5f, 2051, 185, 78, A::setValue, 1),
    zone ("wave", 4304.5f, 2049, 185, 78, A::setValue, 2),
    zone ("wave", 4304.5f, 2154, 185, 78, A::setValue, 3),
    zone ("wave", 3846.5f, 2161, 185, 78, A::setValue, 4),
    zone ("wave", 4075.5f, 2154, 185, 78, A::setValue, 5),
    // The note zone overlaps the sync zone a little; the sync zone, first, takes those clicks.
    zoneAroundX ("sync", 4292.7f, 2600.5f, 105, 85, A::toggle),
    zoneAroundX ("retrig", 4140.6f, 2600.5f, 105, 85, A::toggle),
    zoneAroundX ("note", 4421.3f, 2603.9f, 165, 80, A::choiceMenu),
};

inline constexpr ControlPlace effectControls[] = {
    knob ("fx_reverb_predelay", 3933, 3034, 62),
    knob ("fx_reverb_size", 4105, 3034, 62),
    knob ("fx_reverb_damp", 4277, 3034, 62),
    knob ("fx_reverb_mix", 4105, 3416, 150),
    knob ("fx_reverb_eq_low", 3933, 3813, 62),
    knob ("fx_reverb_eq_mid", 4105, 3813, 62),
    knob ("fx_reverb_eq_high", 4277, 3813, 62),
    knob ("fx_delay_time", 4675, 3032, 62),
    knob ("fx_delay_note", 4675, 3032, 62),
    knob ("fx_delay_mix", 4793, 3416, 150),
    knob ("fx_delay_stereo_ratio", 4922, 3813, 52),
    fader ("fx_delay_feedback", 5031, 3229, 5031, 2983, "delay_fader_pomello"),
    zone ("fx_delay_sync", 4824.5f, 2960, 125, 60, A::setValue, 0),
    zone ("fx_delay_sync", 4824.5f, 3042, 125, 60, A::setValue, 1),
    zone ("fx_delay_note", 4610, 3129, 130, 58, A::delayNoteMenu),
    zone ("fx_delay_mode", 4592.5f, 3700, 195, 62, A::setValue, 0),
    zone ("fx_delay_mode", 4595.5f, 3868, 195, 62, A::setValue, 1),
    zone ("fx_delay_mode", 4589.5f, 3784, 195, 62, A::setValue, 2),
    knob ("drift_rate", 5276, 3001, 78),
    knob ("drift_depth", 5276, 3249, 78),
    knob ("glide_time", 5276, 3498, 78),
    knob ("stack_voices", 5276, 3746, 78),
};

} // namespace controllayout
