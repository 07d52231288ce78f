/*
 * Draws the filter, LFO and effects sections and the level meter of the editor from the current
 * parameter values, and works out which pixels a change of meter level makes stale. The paint
 * methods layer named elements from back to front, so the order of the draw calls decides what
 * covers what. Names that depend on a mode, slope or wave come from a table filled on first use.
 * Flash, fade and meter levels are editor members that are only read here. The repaint region
 * relies on the bar shape used by the meter painting, so the proportions in both must change
 * together.
 */
#include "editor/PaintGeometry.h"
#include "editor/ValuePopup.h"
#include "editor/ZendravoxAudioProcessorEditor.h"

#include <cmath>
#include <cstring>

using namespace paintgeom;

namespace
{

// Element and parameter names composed once, so that a repaint builds no strings.
struct LfoNames
{
    juce::String wave, sync, retrig, note;
};

struct RightHalfNames
{
    // Indexed by position in voiceModeButtons, not by the value of the voice_mode parameter.
    juce::String voiceOff[3], voiceOn[3], voiceBright[3];
    // By slope (0: 12 dB, 1: 24 dB).
    juce::String highPassOn[2], highPassOff[2], highPassBright[2];
    juce::String lowPassOn[2], lowPassOff[2], lowPassBright[2];
    // These are parameter ids, unlike the element names around them.
    LfoNames lfo[2];
    // Indexed by the rounded value of an LFO's wave parameter, so lfoWaveNames has to keep the
    // order of that parameter's values.
    juce::String lfoWaveOn[6], lfoWaveBright[6];
    juce::String lfoSyncBright{ "lfo_sync_BRIGHT" }, lfoRetrigBright{ "lfo_retrig_BRIGHT" };
    juce::String delayModeOn[3];
};

// The table is a function-local static: the first call builds it, and later calls return the same
// object, so references to its strings stay valid from one repaint to the next.
const RightHalfNames& rightHalfNames()
{
    static const RightHalfNames names = []
    {
        RightHalfNames t;
        for (int b = 0; b < 3; ++b)
        {
            const juce::String base = juce::String ("voice_") + voiceModeButtons[b].name;
            t.voiceOff[b] = base + "_OFF";
            t.voiceOn[b] = base + "_ON";
            t.voiceBright[b] = base + "_BRIGHT";
        }
        for (int slope = 0; slope < 2; ++slope)
        {
            const juce::String db = slope == 1 ? "24" : "12";
            t.highPassOn[slope] = "filtro_HP" + db + "_ON";
            t.highPassOff[slope] = "filtro_HP" + db + "_OFF";
            t.highPassBright[slope] = "filtro_HP" + db + "_BRIGHT";
            t.lowPassOn[slope] = "filtro_LP" + db + "_ON";
            t.lowPassOff[slope] = "filtro_LP" + db + "_OFF";
            t.lowPassBright[slope] = "filtro_LP" + db + "_BRIGHT";
        }
        for (int j = 0; j < 2; ++j)
        {
            // The ids count from 1 while the array counts from 0: j = 0 gives "lfo1_wave", j = 1
            // gives "lfo2_wave".
            const juce::String prefix = "lfo" + juce::String (j + 1) + "_";
            t.lfo[j] = { prefix + "wave", prefix + "sync", prefix + "retrig", prefix + "note" };
        }
        for (int w = 0; w < 6; ++w)
        {
            t.lfoWaveOn[w] = juce::String ("lfo_onda_") + lfoWaveNames[w] + "_ON";
            t.lfoWaveBright[w] = juce::String ("lfo_onda_") + lfoWaveNames[w] + "_BRIGHT";
        }
        for (int m = 0; m < 3; ++m)
            t.delayModeOn[m] = juce::String ("delay_") + delayModeNames[m] + "_ON";
        return t;
    }();
    return names;
}

} // namespace

// Returns the text of the selected choice. The cast gives null for a parameter that is not a
// choice, and the result is then an empty string.
juce::String ZendravoxAudioProcessorEditor::getChoiceName (const juce::String& id) const
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (lookUpParameter (id).parameter))
        return choice->choices[choice->getIndex()];
    return {};
}

void ZendravoxAudioProcessorEditor::paintFilterSection (juce::Graphics& g)
{
    const auto& names = rightHalfNames();

    drawElement (g, "FILTER_UNISON_TUNE_blocco", 0, 0);
    drawElement (g, "velocity_blocco", 0, 0);

    // Unlit buttons first, so the lit one and its flash lie on top; modes without a button light none.
    const int mode = juce::roundToInt (getParameterValue ("voice_mode"));
    for (int b = 0; b < 3; ++b)
        if (voiceModeButtons[b].mode != mode)
            drawElement (g, names.voiceOff[b], 0, 0);
    for (int b = 0; b < 3; ++b)
    {
        if (voiceModeButtons[b].mode != mode)
            continue;
        drawElement (g, names.voiceOn[b], 0, 0);
        // A flash that has all but faded is skipped, which saves drawing an invisible element.
        if (voiceModeFlashLevel > 0.001f)
        {
            FadedDraw fade (drawOpacity, voiceModeFlashLevel);
            drawElement (g, names.voiceBright[b], 0, 0);
        }
    }

    for (const auto& tick : filterTicks)
        drawRotatedElement (g, tick.element, getNormalisedValue (tick.paramId), 0, 0, tick.sweep);

    // Only a rounded value of 1 selects high-pass; any other value is shown as low-pass.
    const bool highPass = juce::roundToInt (getParameterValue ("filter_type")) == 1;
    drawElement (g, highPass ? "filtro_HP_ON" : "filtro_LP_ON", 0, 0);

    // Each slope switch keeps its own setting; only the selected type's is lit.
    const int hpSlope = juce::roundToInt (getParameterValue ("filter_slope_hp")) == 1 ? 1 : 0;
    const int lpSlope = juce::roundToInt (getParameterValue ("filter_slope_lp")) == 1 ? 1 : 0;
    // Exactly one of the two switches is drawn lit. With high-pass selected, hpSlope 1 and lpSlope
    // 0, this draws filtro_HP24_ON and then filtro_LP12_OFF.
    drawElement (g, highPass ? names.highPassOn[hpSlope] : names.highPassOff[hpSlope], 0, 0);
    drawElement (g, highPass ? names.lowPassOff[lpSlope] : names.lowPassOn[lpSlope], 0, 0);
    if (filterFlashLevel > 0.001f)
    {
        FadedDraw fade (drawOpacity, filterFlashLevel);
        drawElement (g, highPass ? names.highPassBright[hpSlope] : names.lowPassBright[lpSlope], 0, 0);
    }

    drawElement (g, getParameterValue ("hard_sync") > 0.5f ? "hard_sync_ON" : "hard_sync_OFF", 0, 0);

    for (const auto& value : filterValueTexts)
    {
        const float plain = getParameterValue (value.paramId);
        // Percent texts scale the plain value by 100 and carry no sign character of their own, so
        // 0.42 reads "42"; the others go through the signed formatter.
        const auto text = value.text == FilterText::percent ? juce::String (juce::roundToInt (plain * 100.0f))
                                                            : formatSignedInt (juce::roundToInt (plain));
        drawValueText (g, text, value.anchor.centre.point(), value.anchor.height, juce::Colours::white,
                       value.anchor.maxWidth);
    }
}

void ZendravoxAudioProcessorEditor::paintLfoAndEffects (juce::Graphics& g)
{
    const auto& names = rightHalfNames();
    const bool delaySynced = getParameterValue ("fx_delay_sync") > 0.5f;

    drawElement (g, "LFO_FX_blocco", 0, 0);
    drawElement (g, "lfo_riga", 0, 0);
    drawElement (g, "lfo_scritte_centro", 0, 0);

    for (const auto& tick : effectTicks)
    {
        // The delay time tick serves two parameters: while the delay is synced it turns by the
        // synced one, otherwise by its own. strcmp compares the characters, as the element name is
        // a C string and == would compare addresses.
        const bool followsNote = delaySynced && std::strcmp (tick.element, delayTimeTick) == 0;
        drawRotatedElement (g, tick.element, getNormalisedValue (followsNote ? delaySyncedParam : tick.paramId), 0, 0,
                            tick.sweep);
    }

    for (int j = 0; j < 2; ++j)
    {
        const auto& lfo = names.lfo[j];
        // Both LFOs share the same artwork; the second is drawn lfoStep further along x.
        const float dx = (float) j * lfoStep;
        // The limit keeps the index inside the six-entry wave name tables.
        const int wave = juce::jlimit (0, 5, juce::roundToInt (getParameterValue (lfo.wave)));
        const bool sync = getParameterValue (lfo.sync) > 0.5f;
        const bool retrig = getParameterValue (lfo.retrig) > 0.5f;

        drawElement (g, names.lfoWaveOn[wave], dx, 0);
        drawElement (g, sync ? "lfo_sync_ON" : "lfo_sync_OFF", dx, 0);
        drawElement (g, retrig ? "lfo_retrig_ON" : "lfo_retrig_OFF", dx, 0);

        // A switch that was just turned off has nothing to flash.
        const float flashes[3] = { lfoSwitchFlashLevel[j][0], sync ? lfoSwitchFlashLevel[j][1] : 0.0f,
                                   retrig ? lfoSwitchFlashLevel[j][2] : 0.0f };
        // Same order as flashes (wave, sync, retrig), so that k pairs each level with its element.
        const juce::String* bright[3] = { &names.lfoWaveBright[wave], &names.lfoSyncBright, &names.lfoRetrigBright };
        for (int k = 0; k < 3; ++k)
        {
            if (flashes[k] <= 0.001f)
                continue;
            FadedDraw fade (drawOpacity, flashes[k]);
            drawElement (g, *bright[k], dx, 0);
        }

        // The lit captions come after the flashes, so a flash never covers them.
        if (retrig)
            drawElement (g, "lfo_retrig_scritta_ON", dx, 0);
        if (sync)
        {
            drawElement (g, "lfo_sync_scritta_ON", dx, 0);
            drawElement (g, "lfo_note_box_ON", dx, 0);
            drawElement (g, "lfo_note_ON", dx, 0);
        }

        // The note stays readable, dimmed, while the LFO runs free.
        drawValueText (g, getChoiceName (lfo.note), lfoNoteText.centre.point (dx, 0), lfoNoteText.height,
                       juce::Colours::white.withAlpha ((juce::uint8) (sync ? 242 : 89)), lfoNoteText.maxWidth);
    }

    drawElement (g, delaySynced ? "delay_NOTE_ON" : "delay_TIME_ON", 0, 0);

    // The OFF caption fades out as delayRatioLevel rises: at 0.25 it is drawn with 0.75, and near
    // 1 it is left out.
    if (delayRatioLevel < 0.999f)
    {
        FadedDraw fade (drawOpacity, 1.0f - delayRatioLevel);
        drawElement (g, "delay_st_ratio_scritta_OFF", 0, 0);
    }
    // The limit keeps the index inside the three mode names.
    drawElement (g, names.delayModeOn[juce::jlimit (0, 2, juce::roundToInt (getParameterValue ("fx_delay_mode")))], 0,
                 0);
    {
        // Dimmed, not hidden, outside the stereo mode.
        FadedDraw fade (drawOpacity, 0.35f + 0.65f * delayRatioLevel);
        // The fade runs from 0.35 at level 0 to 1 at level 1; halfway it is 0.675.
        drawRotatedElement (g, "delay_st_ratio_tacca", getNormalisedValue ("fx_delay_stereo_ratio"), 0, 0,
                            delayRatioSweep);
    }

    // The free time is held in seconds and shown in whole milliseconds, so 0.25 reads "250 ms".
    const auto delayText =
        delaySynced ? getChoiceName (delaySyncedParam)
                    : juce::String (juce::roundToInt (getParameterValue ("fx_delay_time") * 1000.0f)) + " ms";
    drawValueText (g, delayText, delayValueText.centre.point(), delayValueText.height, juce::Colours::white,
                   delayValueText.maxWidth);

    for (const auto& track : linearSliders)
    {
        if (! (track.thumbElement == "lfo_pomello" || track.thumbElement == "delay_fader_pomello"))
            continue;
        // The sync switches hide one fader of each pair.
        if (track.slider == nullptr || ! track.slider->isVisible())
            continue;
        const float v = getNormalisedValue (track.paramId);
        // The thumb lies on the straight line from start to end in proportion to the value. A
        // reversed slider runs the other way: a value of 0.25 puts its thumb three quarters along.
        drawElementCentred (g, track.thumbElement,
                            track.start + (track.end - track.start) * (track.slider->reversed ? 1.0f - v : v));
    }

    drawValueText (g, juce::String (juce::roundToInt (getParameterValue ("stack_voices"))), stackText.centre.point(),
                   stackText.height, juce::Colours::white, stackText.maxWidth);
}

// Takes two levels for each bar and returns the pixels that differ between the bar drawn at one
// and at the other. lowest must not exceed highest, since the strip is measured from the higher
// top down to the lower one. The region is empty when neither bar changes in height or colour.
juce::RectangleList<int> ZendravoxAudioProcessorEditor::meterRepaintRegion (const float (&lowest)[2],
                                                                            const float (&highest)[2]) const
{
    constexpr int marginPx = 4;
    const auto pixels = [this] (juce::Rectangle<float> canvas)
    { return canvasToPixelArea (canvas).expanded (marginPx); };

    juce::RectangleList<int> region;
    for (int c = 0; c < 2; ++c)
    {
        const float low = meterFraction (lowest[c]), high = meterFraction (highest[c]);
        // Uses the same strict comparison as the painting. Equal heights alone do not prove that a
        // bar looks the same.
        const bool colourChanged = (meterDb (lowest[c]) > meterRedAboveDb) != (meterDb (highest[c]) > meterRedAboveDb);
        if (low == high && ! colourChanged)
            continue;

        // Between two heights only the top of a bar moves; its bottom and its sides stay as drawn.
        // A bar that changes colour, or is short enough that its rounded ends meet, is drawn anew.
        const auto& bar = meterBars[c];
        const float shorter = low * bar.h;
        // The glow's corners take up 0.6 of the bar's width at each end, 1.2 together, so twice
        // the width leaves some reserve. With a width of 10, a bar below 20 high is redrawn whole.
        // Returning here drops any strip already collected, as the whole meter area takes its
        // place.
        if (colourChanged || shorter < 2.0f * bar.w)
            return { pixels (meterArea.rect()) };

        const float bottom = bar.y + bar.h;
        const float cap = 0.6f * bar.w; // the glow's corner radius, the larger of the two
        // Covers the glow's full width and reaches from the higher top to just below the lower
        // bar's rounded corners. With bar.w 10, bar.h 100, bottom 200 and fractions 0.4 and 0.5,
        // the strip runs from y = 150 to 200 - 40 + 6 = 166.
        region.add (pixels (juce::Rectangle<float>::leftTopRightBottom (bar.x - 0.6f * bar.w, bottom - high * bar.h,
                                                                        bar.x + 1.6f * bar.w, bottom - shorter + cap)));
    }
    return region;
}

// Draws each bar as a faint wide rounded rectangle with a brighter, narrower one on top. Heights
// are worked out in canvas units and multiplied by the canvas scale when drawn.
void ZendravoxAudioProcessorEditor::paintLevelMeter (juce::Graphics& g)
{
    drawElement (g, "LR_meter_blocco", 0, 0);

    const float s = canvasScale();
    for (int c = 0; c < 2; ++c)
    {
        const auto& bar = meterBars[c];
        const float level = meterLevel[c];
        const float db = meterDb (level);
        const float fraction = meterFraction (level);
        if (fraction <= 0.0f)
            continue;

        // The bar grows upward from the bottom of its rectangle.
        const float bottom = bar.y + bar.h;
        const float top = bottom - fraction * bar.h;
        const float height = juce::jmax (bottom - top, 0.0f);
        const float left = bar.x * s;
        const float width = bar.w * s;
        const auto colour = db > meterRedAboveDb ? juce::Colour (0xffff3b30) : juce::Colours::white;
        // The glow sticks out by 0.6 of the bar's width on both sides, hence 2.2 widths in total:
        // a bar 10 wide gets a glow 22 wide that starts 6 to its left.
        const auto glowArea = juce::Rectangle<float> (left - 0.6f * width, top * s, width * 2.2f, height * s);
        // The area is given in physical pixels, rounded outward and widened by one so that partly
        // covered edge pixels count.
        if (! passDraws (g, false,
                         (glowArea * g.getInternalContext().getPhysicalPixelScaleFactor())
                             .getSmallestIntegerContainer()
                             .expanded (1)))
            continue;
        // The renderer builds a path's edge table over the whole clip; kept to the bar's own area.
        juce::Graphics::ScopedSaveState state (g);
        // The saved state undoes this clip at the end of each pass; otherwise the second bar would
        // be clipped to the first one's area.
        g.reduceClipRegion (glowArea.getSmallestIntegerContainer().expanded (1));

        // The cast selects the overload that takes alpha from 0 to 255; the float overload expects
        // 0 to 1.
        g.setColour (colour.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (left - 0.6f * width, top * s, juce::jmax (0.0f, width * 2.2f), height * s,
                                juce::jmax (0.0f, 0.6f * width));
        g.setColour (colour.withAlpha ((juce::uint8) 235));
        g.fillRoundedRectangle (left, top * s, width, height * s, juce::jmax (0.0f, 0.5f * width));
    }
}
