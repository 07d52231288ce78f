#pragma once

// Where the painters put what the artwork leaves to the editor: value texts, knob sweeps,
// highlight regions and meter bars, in canvas units. The painters and the painting tests read
// these tables; nothing here is repeated in code.

#include "editor/ControlLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace paintgeom
{

struct CanvasPoint
{
    float x, y;
    juce::Point<float> point (float dx = 0.0f, float dy = 0.0f) const { return { x + dx, y + dy }; }
};

struct CanvasRect
{
    float x, y, w, h;
    juce::Rectangle<float> rect (float dx = 0.0f, float dy = 0.0f) const { return { x + dx, y + dy, w, h }; }
};

// A value text: its centre, its height and the width its ink is shrunk to fit.
struct TextAnchor
{
    CanvasPoint centre;
    float height;
    float maxWidth;
};

// Oscillators 2 and 3 repeat oscillator 1 this far down; their off block is laid out at
// oscillator 3 and moved up from there.
inline constexpr float oscStep = controllayout::oscillatorRowOffset;
inline constexpr float oscOffBlockDy = -2.0f * oscStep;
inline constexpr const char* oscWords[3] = { "one", "two", "three" };
inline constexpr const char* oscWaveNames[6] = { "sine", "triangle", "saw", "square", "noise", "pulse" };
inline constexpr int pulseWave = 5;
inline constexpr int pulsePictureCount = 17;
inline constexpr float oscLevelSweep = 144.8f;

enum class OscRowGlow
{
    none,
    pulseWidth,
    distSend
};

enum class OscRowText
{
    signedInt,
    percent,
    pan
};

// The six small knobs of oscillator 1, each with its tick and its value text.
struct OscKnobRow
{
    const char* tickWord;
    const char* suffix;
    OscRowGlow glow;
    float sweep;
    OscRowText text;
    TextAnchor anchor;
};

inline constexpr OscKnobRow oscKnobRows[6] = {
    { "semi", "semitone", OscRowGlow::none, 143.8f, OscRowText::signedInt, { { 827, 1388 }, 46, 62 } },
    { "oct", "octave", OscRowGlow::none, 143.8f, OscRowText::signedInt, { { 1012, 1388 }, 46, 62 } },
    { "pw", "pulse_width", OscRowGlow::pulseWidth, 143.8f, OscRowText::percent, { { 1198, 1390 }, 46, 62 } },
    { "pan", "pan", OscRowGlow::none, 143.8f, OscRowText::pan, { { 1384, 1388 }, 46, 62 } },
    { "dist", "dist_send", OscRowGlow::distSend, 143.8f, OscRowText::percent, { { 1569, 1389 }, 46, 62 } },
    { "detune", "detune", OscRowGlow::none, 135.0f, OscRowText::signedInt, { { 783, 433 }, 46, 66 } },
};

// Parts of oscillator 1's block that light up only while their control is in use.
struct OscGlowRegion
{
    CanvasRect area;
    OscRowGlow glow;
};

inline constexpr OscGlowRegion oscGlowRegions[2] = {
    { { 1100, 1180, 280, 340 }, OscRowGlow::pulseWidth },
    { { 1490, 1180, 260, 310 }, OscRowGlow::distSend },
};

// Modulation slots 1 to 6; the destination box repeats the source box to its right.
inline constexpr int matrixRows = 6;
inline constexpr float matrixBoxDy[matrixRows] = { 0, 104, 208, 313, 417, 521 };
// The names sit on the rows of the amount faders.
inline constexpr const float (&matrixTextY)[matrixRows] = controllayout::matrixRowY;
inline constexpr float matrixDestDx = 908.0f;
inline constexpr float matrixSourceTextX = 2395.0f;
inline constexpr float matrixDestTextX = 3303.0f;
inline constexpr float matrixTextHeight = 44.0f;
inline constexpr float matrixTextMaxWidth = 250.0f;

struct PitchBendText
{
    const char* paramId;
    TextAnchor anchor;
};

inline constexpr PitchBendText pitchBendTexts[2] = {
    { "pitchbend_up", { { 350.5f, 3656.5f }, 78, 60 } },
    { "pitchbend_down", { { 350.5f, 4080 }, 78, 60 } },
};

inline constexpr float masterSweep = 135.0f;
inline constexpr const char* subWaveNames[3] = { "sine", "triangle", "square" };
inline constexpr float subLevelSweep = 130.0f;
inline constexpr float subDistSweep = 135.0f;

struct KnobTick
{
    const char* element;
    const char* paramId;
    float sweep;
};

inline constexpr KnobTick filterTicks[14] = {
    { "unison_voice_tacca", "unison_voices", 135 },   { "unison_detune_tacca", "unison_detune", 135 },
    { "unison_spread_tacca", "unison_spread", 135 },  { "master_velocity_tacca", "velocity_sens", 135 },
    { "master_tune_tacca", "master_tune", 135 },      { "master_octave_tacca", "master_octave", 135 },
    { "filter_cutoff_tacca", "filter_cutoff", 135 },  { "filter_resonance_tacca", "filter_resonance", 135 },
    { "filter_env_tacca", "filter_env_amount", 135 }, { "filter_kf_tacca", "filter_keyfollow", 135 },
    { "filter_A_tacca", "filter_attack", 135 },       { "filter_D_tacca", "filter_decay", 135 },
    { "filter_S_tacca", "filter_sustain", 135 },      { "filter_R_tacca", "filter_release", 135 },
};

// The delay time tick follows the note value instead while the delay is synced.
inline constexpr const char* delayTimeTick = "delay_time_tacca";
inline constexpr const char* delaySyncedParam = "fx_delay_note";

inline constexpr KnobTick effectTicks[13] = {
    { "reverb_pre_tacca", "fx_reverb_predelay", 135 },
    { "reverb_size_tacca", "fx_reverb_size", 135 },
    { "reverb_damp_tacca", "fx_reverb_damp", 135 },
    { "reverb_low_tacca", "fx_reverb_eq_low", 135 },
    { "reverb_mid_tacca", "fx_reverb_eq_mid", 135 },
    { "reverb_high_tacca", "fx_reverb_eq_high", 135 },
    { "reverb_mix_tacca", "fx_reverb_mix", 135 },
    { delayTimeTick, "fx_delay_time", 135 },
    { "delay_mix_tacca", "fx_delay_mix", 135 },
    { "rate_tacca", "drift_rate", 126 },
    { "depth_tacca", "drift_depth", 126 },
    { "glide_time_tacca", "glide_time", 125.7f },
    { "stack_voice_tacca", "stack_voices", 125.6f },
};

enum class FilterText
{
    percent,
    signedInt
};

struct FilterValueText
{
    const char* paramId;
    FilterText text;
    TextAnchor anchor;
};

inline constexpr FilterValueText filterValueTexts[3] = {
    { "velocity_sens", FilterText::percent, { { 4667, 413 }, 52, 82 } },
    { "master_tune", FilterText::signedInt, { { 4965, 413 }, 52, 82 } },
    { "master_octave", FilterText::signedInt, { { 5264, 413 }, 52, 82 } },
};

// LFO 2 repeats LFO 1 this far right.
inline constexpr float lfoStep = controllayout::lfoColumnOffset;
inline constexpr const char* lfoWaveNames[6] = { "sine", "tri", "saw_up", "saw_dw", "sqr", "sh" };
inline constexpr TextAnchor lfoNoteText{ { 4421.3f, 2643.9f }, 32, 112 };

inline constexpr const char* delayModeNames[3] = { "MONO", "STEREO", "PINGPONG" };
inline constexpr float delayRatioSweep = 135.0f;
inline constexpr TextAnchor delayValueText{ { 4675, 3158 }, 46, 114 };
inline constexpr TextAnchor stackText{ { 5421, 3850 }, 48, 66 };

inline constexpr CanvasRect meterBars[2] = { { 3484, 719, 20, 825 }, { 3548, 719, 20, 825 } };
inline constexpr float meterFloorDb = -60.0f;
inline constexpr float meterRedAboveDb = -1.0f;
// The whole meter with the glow around its bars, in canvas units.
inline constexpr CanvasRect meterArea{ 3468, 703, 121, 1005 };

inline float meterDb (float level)
{
    return level > 0.0f ? std::max (meterFloorDb, 20.0f * std::log10 (level)) : meterFloorDb;
}

// How much of its rectangle a bar fills, from 0 (no bar) to 1.
inline float meterFraction (float level)
{
    return std::min (1.0f, (meterDb (level) - meterFloorDb) / -meterFloorDb);
}

// Sets the drawing primitives' opacity for the draws of one scope and puts it back to 1, so
// that every painter starts and ends at full opacity.
class FadedDraw
{
public:
    FadedDraw (float& opacityToSet, float opacity) : target (opacityToSet) { target = opacity; }
    ~FadedDraw() { target = 1.0f; }
    FadedDraw (const FadedDraw&) = delete;
    FadedDraw& operator= (const FadedDraw&) = delete;

private:
    float& target;
};

} // namespace paintgeom
