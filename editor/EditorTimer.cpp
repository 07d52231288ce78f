/*
 * Drives what moves in the editor: a timer tick reads the parameters and the processor's note flag
 * and output peaks, turns them into light and meter levels, and repaints the areas these touch
 * when they move. Flashes are worked out from a start stamp, through flashAge and one of the
 * envelopes, so their length does not depend on the tick rate. Held lights step toward a target
 * through fadeToward, so their speed does. A change in the parameter checksum repaints the whole
 * editor.
 */
#include "editor/ZendravoxAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Smoothstep rise, optional hold at 1, squared fall; each boundary belongs to the later phase.
float envelope (float t, float rise, float holdEnd, float end)
{
    // The early return also takes flashAge's -1 and ages past the end. It keeps both divisors
    // above 0: u is reached only with t below rise, v only with holdEnd below end.
    if (t < 0.0f || t >= end)
        return 0.0f;

    if (t < rise)
    {
        const auto u = t / rise;
        return (3.0f - 2.0f * u) * u * u;
    }

    if (t < holdEnd)
        return 1.0f;

    // v runs from 1 at holdEnd down to 0 at end. For flashEnvelope at 0.45 s it is 1 - 0.15 / 0.3
    // = 0.5, so the light is at 0.25.
    const auto v = 1.0f - (t - holdEnd) / (end - holdEnd);
    return v * v;
}

// Moves level one step and clamps it to target, so a finished fade equals the target exactly and
// callers may compare the two with == and !=. The step is per call: 0 to 1 by 0.11 takes ten
// ticks.
float fadeToward (float level, float target, float up, float down)
{
    return target > level ? std::min (level + up, target) : std::max (level - down, target);
}

juce::Rectangle<float> bounds (const LayoutElement& e)
{
    return { e.x, e.y, e.w, e.h };
}

constexpr float oscillatorSpacing = 1146.73f;
} // namespace

// Rise and hold end together at 0.3 s, so there is no hold: the light peaks there and is out at
// 0.6 s.
float ZendravoxAudioProcessorEditor::flashEnvelope (float t)
{
    return envelope (t, 0.3f, 0.3f, 0.6f);
}
float ZendravoxAudioProcessorEditor::switchFlashEnvelope (float t)
{
    return envelope (t, 0.12f, 0.5f, 1.6f);
}
float ZendravoxAudioProcessorEditor::levelFlashEnvelope (float t)
{
    return envelope (t, 0.2f, 1.0f, 2.5f);
}

// Answers as 1 or 0 to serve as the target of fadeOscillatorTick. The index test stands first so
// that ids is not read out of range; 5 is paintgeom::pulseWave.
float ZendravoxAudioProcessorEditor::isPulseWaveActive (int n) const
{
    static const char* const ids[] = { "osc1_wave", "osc2_wave", "osc3_wave" };
    return juce::isPositiveAndBelow (n, 3) && juce::roundToInt (getParameterValue (ids[n])) == 5 ? 1.0f : 0.0f;
}

float ZendravoxAudioProcessorEditor::isDistSendActive (int n) const
{
    static const char* const ids[] = { "osc1_dist_send", "osc2_dist_send", "osc3_dist_send" };
    return juce::isPositiveAndBelow (n, 3) && getParameterValue (ids[n]) > 0.0005f ? 1.0f : 0.0f;
}

// i is the position in activityGlows, so the cases must keep that table's order. The unison lights
// need more than one voice, with 1.5 as the line between 1 and 2.
bool ZendravoxAudioProcessorEditor::isActivityGlowActive (int i) const
{
    const auto value = [this] (const char* id) { return getParameterValue (id); };
    const auto unison = value ("unison_voices") > 1.5f;
    const auto drift = value ("drift_depth") > 0.0005f;

    switch (i)
    {
    case 0:
        return unison;
    case 1:
        return unison && value ("unison_detune") > 0.0005f;
    case 2:
        return unison && value ("unison_spread") > 0.0005f;
    case 3:
        return drift && value ("drift_rate") > 0.0005f;
    case 4:
    case 5:
        return drift;
    case 6:
        return value ("glide_time") > 0.0005f;
    case 7:
        return value ("hard_sync") > 0.5f;
    default:
        return false;
    }
}

// Turns a start stamp into seconds. Across the wrap, a start of 0xFFFFFF00 and a current
// 0x00000100 differ by 0x200, which is 512 ms or 0.512 s.
float ZendravoxAudioProcessorEditor::flashAge (juce::uint32 startMs) const
{
    if (startMs == 0)
        return -1.0f; // never started: every envelope is 0 before its start

    // Unsigned difference keeps the age right across the counter's wrap.
    return (float) (juce::uint32) (nowMs() - startMs) / 1000.0f;
}

// Rounds outward, so pixels that are only partly covered are included: at scale 0.25 a span from
// 10 to 21 becomes 2.5 to 5.25 and then 2 to 6.
juce::Rectangle<int> ZendravoxAudioProcessorEditor::canvasToPixelArea (juce::Rectangle<float> canvasArea) const
{
    const auto s = canvasScale();
    return juce::Rectangle<float> (canvasArea.getX() * s, canvasArea.getY() * s, canvasArea.getWidth() * s,
                                   canvasArea.getHeight() * s)
        .getSmallestIntegerContainer();
}

void ZendravoxAudioProcessorEditor::repaintCanvasArea (juce::Rectangle<float> canvasArea, int marginPx)
{
    const auto area = canvasToPixelArea (canvasArea);
    repaint (area.getX() - marginPx, area.getY() - marginPx, std::max (0, area.getWidth() + 2 * marginPx),
             std::max (0, area.getHeight() + 2 * marginPx));
}

void ZendravoxAudioProcessorEditor::repaintElement (const juce::String& name, int marginPx, float dy)
{
    if (const auto* e = assets->findElement (name))
        repaintCanvasArea (bounds (*e).translated (0.0f, dy), marginPx);
}

void ZendravoxAudioProcessorEditor::repaintGridGlow()
{
    repaintElement ("griglia_sinistra_MAX", 2);
    repaintElement ("griglia_destra_MAX", 2);
}

// An idle light returns at once and costs no repaint. Otherwise the element's box is joined with
// fixedArea, both given for oscillator 1, and dy moves the result to the right row.
void ZendravoxAudioProcessorEditor::fadeOscillatorTick (float& level, float target, const char* element,
                                                        juce::Rectangle<float> fixedArea, float dy)
{
    if (level == target)
        return;

    level = fadeToward (level, target, 0.11f, 0.11f);
    auto area = fixedArea;
    if (const auto* e = assets->findElement (element))
        area = area.getUnion (bounds (*e));
    repaintCanvasArea (area.translated (0.0f, dy), 2);
}

void ZendravoxAudioProcessorEditor::timerCallback()
{
    // MIDI light
    const auto previousMidiLevel = midiActivityLevel;
    // exchange reads and clears the flag in one step, so a note arriving between two ticks is
    // still seen. Without a note the light loses 12 % a tick and is cut to 0 on the 44th, when it
    // drops below 0.004.
    if (audioProcessor.noteOnSeen.exchange (false))
        midiActivityLevel = 1.0f;
    else if ((midiActivityLevel *= 0.88f) < 0.004f)
        midiActivityLevel = 0.0f;

    // Oscillator lettering
    static const char* const oscLevelIds[] = { "osc1_level", "osc2_level", "osc3_level" };
    for (int k = 0; k < 3; ++k)
    {
        const auto target = getParameterValue (oscLevelIds[k]) > 0.0005f ? 1.0f : 0.0f;
        // A flash starts only from dark lettering. The fade below lifts the level to 0.11 on the
        // same tick, so the stamp is not renewed, and a level that returns in mid-fade does not
        // flash again.
        if (target == 1.0f && oscLabelLevel[k] <= 0.001f)
            oscFlashStartMs[k] = nowMs();

        const auto flash = flashEnvelope (flashAge (oscFlashStartMs[k]));
        // The new flash level is stored and compared here, outside the || below, because a
        // short-circuit there would leave the old level in place.
        const auto flashChanged = std::exchange (oscFlashLevel[k], flash) != flash;

        if (oscLabelLevel[k] != target || flashChanged)
        {
            oscLabelLevel[k] = fadeToward (oscLabelLevel[k], target, 0.11f, 0.12f);
            repaintElement ("osc_scritte", 2, (float) k * oscillatorSpacing);
        }
    }

    // Master section and grid
    const auto masterTarget = getParameterValue ("level") > 0.0005f ? 1.0f : 0.0f;
    if (masterTarget == 1.0f && masterLevel <= 0.001f)
        masterFlashStartMs = gridFlashStartMs = nowMs();

    const auto grid = levelFlashEnvelope (flashAge (gridFlashStartMs));
    if (std::exchange (gridFlashLevel, grid) != grid)
        repaintGridGlow();

    const auto masterFlash = flashEnvelope (flashAge (masterFlashStartMs));
    const auto masterFlashChanged = std::exchange (masterFlashLevel, masterFlash) != masterFlash;
    if (masterLevel != masterTarget || masterFlashChanged)
    {
        const auto before = masterLevel;
        masterLevel = fadeToward (masterLevel, masterTarget, 0.11f, 0.11f);
        repaintElement ("master_scritta", 8);
        if (masterLevel != before)
        {
            repaintElement ("griglia_sinistra_BASE", 2);
            repaintElement ("griglia_destra_BASE", 2);
        }
    }

    // Voice mode
    const auto mode = juce::roundToInt (getParameterValue ("voice_mode"));
    if (mode != lastVoiceMode)
    {
        lastVoiceMode = mode;
        voiceModeFlashStartMs = nowMs();
        // The area spans all three buttons because a switch changes both the one left and the one
        // chosen.
        if (const auto* poly = assets->findElement ("voice_POLY_OFF"))
        {
            auto area = bounds (*poly);
            for (const auto* other : { "voice_MONO_OFF", "voice_LEGATO_OFF" })
                if (const auto* e = assets->findElement (other))
                    area = area.getUnion (bounds (*e));
            repaintCanvasArea (area, 0);
        }
    }

    const auto voiceFlash = switchFlashEnvelope (flashAge (voiceModeFlashStartMs));
    if (std::exchange (voiceModeFlashLevel, voiceFlash) != voiceFlash)
        for (const auto& button : voiceModeButtons)
            if (button.mode == mode)
                repaintElement ("voice_" + juce::String (button.name) + "_ON", 2);

    // LFO switches
    for (int k = 0; k < 2; ++k)
    {
        const auto prefix = "lfo" + juce::String (k + 1) + "_";
        const int values[] = { juce::roundToInt (getParameterValue (prefix + "wave")),
                               juce::roundToInt (getParameterValue (prefix + "sync")),
                               juce::roundToInt (getParameterValue (prefix + "retrig")) };

        auto anyChanged = false;
        for (int j = 0; j < 3; ++j)
        {
            if (values[j] != lastLfoSwitches[k][j])
            {
                lastLfoSwitches[k][j] = values[j];
                // Switching sync or retrigger off does not flash; every wave change does.
                if (j == 0 || values[j] == 1)
                    lfoSwitchFlashStartMs[k][j] = nowMs();
            }

            const auto level = switchFlashEnvelope (flashAge (lfoSwitchFlashStartMs[k][j]));
            anyChanged |= std::exchange (lfoSwitchFlashLevel[k][j], level) != level;
        }

        if (anyChanged)
            repaintCanvasArea ({ 3740.0f + 987.0f * (float) k, 1930.0f, 860.0f, 830.0f }, 0);
    }

    // Filter
    const auto filterCode = juce::roundToInt (getParameterValue ("filter_type")) +
                            2 * juce::roundToInt (getParameterValue ("filter_slope_hp")) +
                            4 * juce::roundToInt (getParameterValue ("filter_slope_lp"));
    // With each setting at 0 or 1, type 1, high-pass 0 and low-pass 1 pack into 1 + 0 + 4 = 5, so
    // a change in one setting changes the code.
    if (filterCode != lastFilterCode)
    {
        lastFilterCode = filterCode;
        filterFlashStartMs = nowMs();
    }

    const auto filterFlash = switchFlashEnvelope (flashAge (filterFlashStartMs));
    if (std::exchange (filterFlashLevel, filterFlash) != filterFlash)
        repaintCanvasArea ({ 5220.0f, 1250.0f, 160.0f, 220.0f }, 0);

    // Activity glows
    for (int i = 0; i < 8; ++i)
    {
        const auto active = isActivityGlowActive (i);
        // Only the step from off to on starts a flash, which is why the old state is compared
        // before it is overwritten.
        if (active && ! activityState[i])
            activityGlowStartMs[i] = nowMs();
        activityState[i] = active;

        auto level = flashEnvelope (flashAge (activityGlowStartMs[i]));
        if (activityGlows[i].sustained)
        {
            activitySustainLevel[i] = fadeToward (activitySustainLevel[i], active ? 1.0f : 0.0f, 0.11f, 0.11f);
            // A sustained glow rests at 0.6 and the flash shows only where it is brighter: a flash
            // of 0.25 over a full sustain still gives 0.6. Glows that are not sustained go dark
            // when the flash ends.
            level = std::max (0.6f * activitySustainLevel[i], level);
        }

        if (std::exchange (activityGlowLevel[i], level) != level)
            repaintElement (activityGlows[i].name, 8);
    }

    // Delay stereo ratio
    const auto ratioTarget = juce::roundToInt (getParameterValue ("fx_delay_mode")) == 1 ? 1.0f : 0.0f;
    if (delayRatioLevel != ratioTarget)
    {
        delayRatioLevel = fadeToward (delayRatioLevel, ratioTarget, 0.11f, 0.11f);
        if (const auto* tick = assets->findElement ("delay_st_ratio_tacca"))
            repaintCanvasArea (bounds (*tick).getUnion ({ 4812.0f, 3820.0f, 216.0f, 148.0f }), 2);
    }

    // Pulse-width and distortion-send ticks
    for (int k = 0; k < 3; ++k)
    {
        const auto dy = (float) k * oscillatorSpacing;
        // The fixed areas carry the same numbers as paintgeom::oscGlowRegions, so the two have to
        // be changed together.
        fadeOscillatorTick (pulseWidthGlowLevel[k], isPulseWaveActive (k), "osc_pw_tacca_ON",
                            { 1100.0f, 1180.0f, 280.0f, 340.0f }, dy);
        fadeOscillatorTick (distSendGlowLevel[k], isDistSendActive (k), "osc_dist_tacca_ON",
                            { 1490.0f, 1180.0f, 260.0f, 310.0f }, dy);
    }

    // Level meter
    auto meterChanged = false;
    for (int c = 0; c < 2; ++c)
    {
        // Taking the peak resets it to 0 for the next tick. The meter jumps up to a higher peak
        // and otherwise falls by 14 %: 0.5 with a peak of 0.3 gives 0.43.
        const auto peak = audioProcessor.outputPeak[c].exchange (0.0f);
        auto level = std::max (meterLevel[c] * 0.86f, peak);
        if (level < 0.0005f)
            level = 0.0f;
        meterChanged |= std::abs (level - meterLevel[c]) > 0.0001f;
        // The range also grows on ticks whose change is too small to repaint, so the next repaint
        // covers all the movement since the last one.
        meterLowest[c] = std::min ({ meterLowest[c], meterLevel[c], level });
        meterHighest[c] = std::max ({ meterHighest[c], meterLevel[c], level });
        meterLevel[c] = level;
    }
    if (meterChanged)
    {
        for (const auto& area : meterRepaintRegion (meterLowest, meterHighest))
            repaint (area);
        std::copy (std::begin (meterLevel), std::end (meterLevel), std::begin (meterLowest));
        std::copy (std::begin (meterLevel), std::end (meterLevel), std::begin (meterHighest));
    }

    // Parameter pick-up
    const auto checksum = computeParameterChecksum();
    if (checksum != parameterChecksum)
    {
        parameterChecksum = checksum;
        updateSyncVisibility();
        // The full repaint includes the grid, so the MIDI light needs its own repaint only on
        // ticks without a parameter change.
        repaint();
    }
    else if (midiActivityLevel != previousMidiLevel)
    {
        // The MIDI light is drawn into the grid glow.
        repaintGridGlow();
    }

    // Preset name
    if (! presetNameLabel.isBeingEdited() && presetNameLabel.getText() != audioProcessor.presetName)
        presetNameLabel.setText (audioProcessor.presetName, juce::dontSendNotification);

    // Value popup
    if (valuePopup.isVisible() && valuePopupHideTimeMs != 0 && nowMs() > valuePopupHideTimeMs)
    {
        valuePopup.setVisible (false);
        // 0 means that no hiding is planned, which keeps a popup open during a drag.
        valuePopupHideTimeMs = 0;
    }

    // Scaled images, rebuilt only once the size has held still for a while
    if (pendingScale > 0.0f && std::abs (pendingScale - renderedScale) > 0.0001f &&
        (juce::uint32) (nowMs() - pendingScaleTimeMs) > 250)
    {
        resetScaledImageCache (pendingScale);
        repaint();
    }
    else
    {
        // A few pictures a tick, so that a switch flipped later finds its picture ready without
        // the opening paying for every picture at once.
        warmScaledImageCache (256 * 256);
    }
}
