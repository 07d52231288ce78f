/*
 * Holds the panel's positions as plain data in canvas units, with y growing downwards. Knobs and
 * faders come from two functions that build their tables on first use and then hand out the same
 * shared, read-only list. Other controls are constants, some in arrays whose index is the value of
 * a choice, so their order matters. Repeated sections are stored once and moved by a fixed step.
 */
#pragma once

// Where every control of the panel sits on the 5700 x 4200 design canvas. The artwork
// generator draws from these numbers and writes the layout from them, and the panel preview
// places ticks and thumbs with them, so the pictures, the layout and the controls agree.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace panel
{

constexpr float canvasWidth = 5700.0f;
constexpr float canvasHeight = 4200.0f;

// Oscillators 2 and 3 repeat oscillator 1 this far down; LFO 2 repeats LFO 1 this far right.
constexpr float oscStep = 1146.73f;
// Added to x: an LFO 1 fader starting at 3883 starts at 4870 for LFO 2.
constexpr float lfoStep = 987.0f;

// The grouping follows the table below rather than the parameter names: the unison knobs count as
// filter, while drift, glide and stack count as effects.
enum class Block
{
    oscillator,
    filter,
    velocity,
    effects,
    master,
    sub
};

// The accent that lights a knob: its tick, its ring and its scale.
enum class Accent
{
    amber,
    blue,
    green,
    white
};

// The table fills this by position, so a field added or moved here has to be matched in every row.
struct Knob
{
    // The text matters to the painter too, which draws a tighter scale for names starting with
    // "unison".
    const char* tick; // tick element name without the _ON/_OFF suffix where it has one
    const char* param;
    // Centre and skirt radius. The scale, shadow and marker reach beyond r.
    float cx, cy, r;
    // Degrees to either side of upright, so 135 means 270 degrees of travel in all.
    float sweep;
    float tickSide; // side of the square tick rectangle, centred on the knob
    Block block;
    Accent accent;
    // True for the oscillator, master and sub rows, false for the filter, velocity and effects
    // rows.
    bool hasOnOff; // the tick comes as _ON and _OFF elements
};

// Oscillator knobs are given at oscillator 1; their _OFF ticks sit at oscillator 3.
inline const std::vector<Knob>& knobs()
{
    // For the other oscillators add oscStep to cy: a knob at 1263 falls at 2409.73 for oscillator
    // 2 and 3556.46 for oscillator 3.
    static const std::vector<Knob> table{
        { "osc_semi_tacca", "osc1_semitone", 920, 1263, 73, 143.8f, 194, Block::oscillator, Accent::amber, true },
        { "osc_oct_tacca", "osc1_octave", 1105, 1263, 73, 143.8f, 194, Block::oscillator, Accent::amber, true },
        { "osc_pw_tacca", "osc1_pulse_width", 1291, 1263, 73, 143.8f, 234, Block::oscillator, Accent::blue, true },
        { "osc_pan_tacca", "osc1_pan", 1477, 1263, 73, 143.8f, 194, Block::oscillator, Accent::amber, true },
        { "osc_dist_tacca", "osc1_dist_send", 1663, 1263, 73, 143.8f, 182, Block::oscillator, Accent::green, true },
        { "osc_detune_tacca", "osc1_detune", 695, 571, 73, 135.0f, 194, Block::oscillator, Accent::amber, true },
        { "osc_volume_tacca", "osc1_level", 426, 910, 248, 144.8f, 958, Block::oscillator, Accent::amber, true },
        { "unison_voice_tacca", "unison_voices", 3927, 680, 90, 135, 232, Block::filter, Accent::amber, false },
        { "unison_detune_tacca", "unison_detune", 3927, 1012, 90, 135, 232, Block::filter, Accent::amber, false },
        { "unison_spread_tacca", "unison_spread", 3927, 1344, 90, 135, 232, Block::filter, Accent::amber, false },
        { "master_tune_tacca", "master_tune", 5102, 273, 95, 135, 244, Block::velocity, Accent::white, false },
        { "master_octave_tacca", "master_octave", 5400, 273, 95, 135, 244, Block::velocity, Accent::white, false },
        { "filter_cutoff_tacca", "filter_cutoff", 4499, 1225, 180, 135, 452, Block::filter, Accent::amber, false },
        { "filter_resonance_tacca", "filter_resonance", 4863, 998, 140, 135, 354, Block::filter, Accent::amber, false },
        { "filter_env_tacca", "filter_env_amount", 5201, 997, 42, 135, 116, Block::filter, Accent::amber, false },
        { "filter_kf_tacca", "filter_keyfollow", 5201, 1145, 42, 135, 116, Block::filter, Accent::amber, false },
        { "filter_A_tacca", "filter_attack", 4520, 1671, 62, 135, 164, Block::filter, Accent::amber, false },
        { "filter_D_tacca", "filter_decay", 4717, 1671, 62, 135, 164, Block::filter, Accent::amber, false },
        { "filter_S_tacca", "filter_sustain", 4913, 1671, 62, 135, 164, Block::filter, Accent::amber, false },
        { "filter_R_tacca", "filter_release", 5110, 1671, 62, 135, 164, Block::filter, Accent::amber, false },
        { "master_velocity_tacca", "velocity_sens", 4803, 273, 95, 135, 244, Block::velocity, Accent::white, false },
        { "reverb_pre_tacca", "fx_reverb_predelay", 3933, 3034, 62, 135, 164, Block::effects, Accent::amber, false },
        { "reverb_size_tacca", "fx_reverb_size", 4105, 3034, 62, 135, 164, Block::effects, Accent::amber, false },
        { "reverb_damp_tacca", "fx_reverb_damp", 4277, 3034, 62, 135, 164, Block::effects, Accent::amber, false },
        { "reverb_low_tacca", "fx_reverb_eq_low", 3933, 3813, 62, 135, 164, Block::effects, Accent::amber, false },
        { "reverb_mid_tacca", "fx_reverb_eq_mid", 4105, 3813, 62, 135, 164, Block::effects, Accent::amber, false },
        { "reverb_high_tacca", "fx_reverb_eq_high", 4277, 3813, 62, 135, 164, Block::effects, Accent::amber, false },
        { "delay_time_tacca", "fx_delay_time", 4675, 3032, 62, 135, 164, Block::effects, Accent::amber, false },
        { "delay_st_ratio_tacca", "fx_delay_stereo_ratio", 4922, 3813, 52, 135, 140, Block::effects, Accent::blue,
          false },
        { "rate_tacca", "drift_rate", 5276, 3001, 78, 126, 204, Block::effects, Accent::white, false },
        { "depth_tacca", "drift_depth", 5276, 3249, 78, 126, 204, Block::effects, Accent::white, false },
        { "glide_time_tacca", "glide_time", 5276, 3498, 78, 125.7f, 204, Block::effects, Accent::white, false },
        { "stack_voice_tacca", "stack_voices", 5276, 3746, 78, 125.6f, 204, Block::effects, Accent::white, false },
        { "reverb_mix_tacca", "fx_reverb_mix", 4105, 3416, 150, 135, 380, Block::effects, Accent::amber, false },
        { "delay_mix_tacca", "fx_delay_mix", 4793, 3416, 150, 135, 380, Block::effects, Accent::amber, false },
        { "master_tacca", "level", 2849, 889, 400, 135, 1000, Block::master, Accent::amber, true },
        { "sub_mix_tacca", "sub_level", 2849, 3615, 220, 130, 552, Block::sub, Accent::amber, true },
        { "sub_dist_tacca", "sub_dist_send", 3312, 3403, 60, 135, 158, Block::sub, Accent::green, true },
    };
    // The table lives until the program ends, so references and pointers to its rows stay good.
    return table;
}

struct Fader
{
    // A bare pointer that owns nothing, so the text has to outlive the table.
    const char* param;
    // Vertical faders have the larger y in `start`, as upwards means more.
    juce::Point<float> start, end; // lowest and highest value
    const char* thumb;
    // Set on the two LFO note rows and on no other fader.
    bool reversed;
};

inline float faderInset (const char* thumb)
{
    // Compares the text, not the pointers, so equal names from different places match. Any other
    // name, such as "lfo_pomello", gets 32.
    return juce::String (thumb) == "adsr_pomello" || juce::String (thumb) == "matrix_pomello" ? 45.0f : 32.0f;
}

constexpr float matrixRowY[6] = { 2575.0f, 2679.5f, 2783.5f, 2888.0f, 2992.5f, 3097.0f };
// Offsets from the first row that follow matrixRowY to within one unit: the last is 521 against
// 3097 - 2575 = 522. Move the rows and these need to move as well.
constexpr float matrixBoxDy[6] = { 0.0f, 104.0f, 208.0f, 313.0f, 417.0f, 521.0f };
constexpr float matrixDestDx = 908.0f;
constexpr float lfoRowY[4] = { 2299.0f, 2381.0f, 2463.0f, 2545.0f };
constexpr float adsrX[4] = { 2705.0f, 2802.0f, 2899.0f, 2996.0f };

inline const std::vector<Fader>& faders()
{
    // The lambda runs once, on the first call. It yields 21 rows in this order: 4 envelope, 6
    // matrix, 5 for each LFO, then the delay feedback.
    static const std::vector<Fader> table = []
    {
        std::vector<Fader> t;
        // The array goes away with the lambda, but the literals it points to last, so the rows may
        // keep the pointers.
        const char* adsr[] = { "attack", "decay", "sustain", "release" };
        for (int i = 0; i < 4; ++i)
            t.push_back ({ adsr[i], { adsrX[i], 2184 }, { adsrX[i], 1534 }, "adsr_pomello", false });
        for (int k = 0; k < 6; ++k)
        {
            // Has to be static: the rows keep pointers into these strings, which would dangle if
            // the array ended with the loop.
            static const juce::String ids[6] = { "mod1_amount", "mod2_amount", "mod3_amount",
                                                 "mod4_amount", "mod5_amount", "mod6_amount" };
            t.push_back (
                { ids[k].toRawUTF8(), { 2610, matrixRowY[k] }, { 3089, matrixRowY[k] }, "matrix_pomello", false });
        }
        static const char* lfoIds[2][5] = { { "lfo1_rate", "lfo1_depth", "lfo1_delay", "lfo1_fadein", "lfo1_note" },
                                            { "lfo2_rate", "lfo2_depth", "lfo2_delay", "lfo2_fadein", "lfo2_note" } };
        for (int l = 0; l < 2; ++l)
        {
            // 0 for LFO 1 and 987 for LFO 2, so the second set of tracks runs from 4870 to 5440.
            const float dx = (float) l * lfoStep;
            for (int row = 0; row < 4; ++row)
                t.push_back (
                    { lfoIds[l][row], { 3883 + dx, lfoRowY[row] }, { 4453 + dx, lfoRowY[row] }, "lfo_pomello", false });
            // The note fader lies on exactly the same track as the rate fader in row 0. A search
            // by position finds both, so tell them apart by `param`.
            t.push_back ({ lfoIds[l][4], { 3883 + dx, lfoRowY[0] }, { 4453 + dx, lfoRowY[0] }, "lfo_pomello", true });
        }
        t.push_back ({ "fx_delay_feedback", { 5031, 3229 }, { 5031, 2983 }, "delay_fader_pomello", false });
        return t;
    }();
    return table;
}

// Wave buttons of oscillator 1 in the order of the wave choice (sine, triangle, saw, square, noise, pulse).
constexpr const char* oscWaveNames[6] = { "sine", "triangle", "saw", "square", "noise", "pulse" };
// The index is the wave choice, not the place on the panel: in the lower row square (3) is on the
// left, pulse (5) in the middle and noise (4) on the right. Keep it in step with oscWaveNames.
const juce::Rectangle<float> oscWaveZones[6] = { { 806, 706, 230, 141 },  { 1176, 706, 230, 141 },
                                                 { 1548, 706, 230, 141 }, { 805, 930, 230, 141 },
                                                 { 1548, 930, 230, 141 }, { 1176, 930, 230, 141 } };
// Lies inside the pulse button's zone, with a margin of 17 at each side.
const juce::Rectangle<float> pulseFrame{ 1193, 941, 200, 122 };
const juce::Rectangle<float> pwRegion{ 1100, 1180, 280, 340 };
const juce::Rectangle<float> distRegion{ 1490, 1180, 260, 310 };

// LFO 1 wave lamps in the order of the wave choice (sine, tri, saw up, saw down, square, S&H).
constexpr const char* lfoWaveNames[6] = { "sine", "tri", "saw_up", "saw_dw", "sqr", "sh" };
// Again ordered by choice: saw down (3) sits under saw up on the right, square (4) on the left and
// S&H (5) between them. Add lfoStep to x for LFO 2.
const juce::Rectangle<float> lfoWaveZones[6] = { { 3847.5f, 2054, 185, 78 }, { 4075.5f, 2051, 185, 78 },
                                                 { 4304.5f, 2049, 185, 78 }, { 4304.5f, 2154, 185, 78 },
                                                 { 3846.5f, 2161, 185, 78 }, { 4075.5f, 2154, 185, 78 } };
const juce::Rectangle<float> lfoRetrigZone{ 4088.1f, 2600.5f, 105, 85 };
const juce::Rectangle<float> lfoSyncZone{ 4240.2f, 2600.5f, 105, 85 };
const juce::Rectangle<float> lfoNoteZone{ 4338.8f, 2603.9f, 165, 80 };

struct VoiceButton
{
    const char* name;
    // Differs from the array position: MONO comes first but has mode 1, and POLY has mode 0. Use
    // this field, not the index.
    int mode;
    juce::Point<float> centre;
};
const VoiceButton voiceButtons[3] = { { "MONO", 1, { 3827.8f, 262.9f } },
                                      { "POLY", 0, { 4096.7f, 262.9f } },
                                      { "LEGATO", 2, { 4365.6f, 262.9f } } };

const juce::Rectangle<float> filterHpZone{ 5137.5f, 1290, 125, 66 };
const juce::Rectangle<float> filterLpZone{ 5137.5f, 1361, 125, 66 };
const juce::Rectangle<float> slopeHpRect{ 5262, 1295, 70, 62 };
const juce::Rectangle<float> slopeLpRect{ 5262, 1363, 70, 62 };
const juce::Rectangle<float> hardSyncZone{ 3857, 1581, 140, 140 };

const juce::Rectangle<float> delayTimeZone{ 4824.5f, 2960, 125, 60 };
const juce::Rectangle<float> delayNoteZone{ 4824.5f, 3042, 125, 60 };
// Stereo is second in the list but lowest on the panel, at y 3868, with ping-pong above it at
// 3784.
const juce::Rectangle<float> delayModeZones[3] = { { 4592.5f, 3700, 195, 62 },   // mono
                                                   { 4595.5f, 3868, 195, 62 },   // stereo
                                                   { 4589.5f, 3784, 195, 62 } }; // ping-pong
const juce::Rectangle<float> stereoRatioLettering{ 4812, 3820, 216, 148 };

const juce::Rectangle<float> subFixZone{ 2364, 3476, 120, 120 };
const juce::Rectangle<float> subFilterZone{ 2364, 3685, 120, 120 };
const juce::Rectangle<float> subOnZone{ 2745, 3924.5f, 210, 85 };
// Centres without a size, so whatever is placed here brings its own.
const juce::Point<float> subWaveCentres[3] = { { 3312, 3616 }, { 3312, 3748 }, { 3313, 3883 } };

const juce::Rectangle<float> distTubeZone{ 1028, 3959.5f, 230, 95 };
const juce::Rectangle<float> distDriveZone{ 1343, 3959.5f, 230, 95 };

// Centred on the canvas: 2290 + 1120 / 2 = 2850.
const juce::Rectangle<float> presetBar{ 2290, 195, 1120, 135 };
const juce::Rectangle<float> logoRect{ 1844, 142, 109, 109 };
const juce::Rectangle<float> hqPanel{ 1799, 93, 198, 209 };
// Shares its centre x of 1898.5 with logoRect and overlaps it; both lie inside hqPanel.
const juce::Rectangle<float> hqSwitch{ 1858, 182, 81, 81 };
const juce::Rectangle<float> creditsZone{ 440, 150, 1360, 85 };
// Centred on the canvas both ways, at 2850, 2100.
const juce::Rectangle<float> creditsPanel{ 660, 918, 4380, 2364 };

// Mirrors gridRight about the canvas middle: each inner edge is 359 from x = 2850, so move the two
// together.
const juce::Rectangle<float> gridLeft{ 2041, 1809, 450, 406 };
const juce::Rectangle<float> gridRight{ 3209, 1809, 450, 406 };
const juce::Rectangle<float> meterBars[2] = { { 3484, 719, 20, 825 }, { 3548, 719, 20, 825 } };

const juce::Point<float> pitchBendUp{ 350.5f, 3656.5f };
const juce::Point<float> pitchBendDown{ 350.5f, 4080 };

// Where the value texts of the editor are drawn; the artwork gives each a dark window.
struct ValueWindow
{
    // The middle of the window, not its corner, which is also how art::valueWindow takes it.
    juce::Point<float> centre;
    float width, height;
};

} // namespace panel
