/*
 * Paints the editor from named pictures placed on one canvas, with parameter values choosing,
 * turning or labelling them. paint tracks the display scale and picks between drawing directly
 * through paintPanel and drawing over a prepared static layer. paintPanel works from back to
 * front: background, grids, the sections, activity glows, then the HQ panel and preset arrows.
 * Fades go through the shared drawOpacity, which FadedDraw changes for the length of a scope, and
 * layerVariant tells apart repeated draws of the same oscillator block.
 */
#include "editor/PaintGeometry.h"
#include "editor/ValuePopup.h"
#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/Tables.h"

#include <array>

using namespace paintgeom;

namespace
{

// Element and parameter names composed once, so that a repaint builds no strings.
struct OscNames
{
    // These and rowParams are parameter IDs; the frame and title strings below are picture names.
    juce::String level, wave, pulseWidth;
    juce::String rowParams[6];
    juce::String frameOn, titleOn, frameOff, titleOff;
};

// Tables are indexed by the number they depict: knob rows follow oscKnobRows, and waveSelected and
// subWaves follow the rounded wave parameters. The row ticks are shared by all three oscillators,
// which differ just by a vertical offset.
struct LeftHalfNames
{
    OscNames osc[3];
    juce::String rowTickOn[6], rowTickOff[6], rowTickNeutral[6];
    juce::String waveSelected[6];
    juce::String pulsePictures[pulsePictureCount];
    juce::String matrixSource[matrixRows], matrixDest[matrixRows];
    juce::String subWaves[3];
};

const LeftHalfNames& leftHalfNames()
{
    // Built on the first call and kept for the rest of the program, so references to it stay valid
    // between repaints.
    static const LeftHalfNames names = []
    {
        LeftHalfNames t;
        for (int i = 0; i < 3; ++i)
        {
            auto& osc = t.osc[i];
            // Parameter names count from 1 while the arrays count from 0: i = 0 gives
            // "osc1_level".
            const juce::String prefix = "osc" + juce::String (i + 1) + "_";
            const juce::String word = oscWords[i];
            osc.level = prefix + "level";
            osc.wave = prefix + "wave";
            osc.pulseWidth = prefix + "pulse_width";
            for (int row = 0; row < 6; ++row)
                osc.rowParams[row] = prefix + oscKnobRows[row].suffix;
            osc.frameOn = "cornice_OSC_" + word + "_ON";
            osc.titleOn = "titolo_OSCILLATOR_" + word + "_ON";
            osc.frameOff = "cornice_OSC_" + word;
            osc.titleOff = "titolo_OSCILLATOR_" + word;
        }
        for (int row = 0; row < 6; ++row)
        {
            const juce::String tick = juce::String ("osc_") + oscKnobRows[row].tickWord + "_tacca_";
            t.rowTickOn[row] = tick + "ON";
            t.rowTickOff[row] = tick + "OFF";
            t.rowTickNeutral[row] = tick + "ON_neutro";
        }
        for (int w = 0; w < 6; ++w)
            t.waveSelected[w] = juce::String ("osc_onda_") + oscWaveNames[w] + "_SEL";
        // Padded to two digits, so picture 3 is "osc_pulse_pw_03".
        for (int p = 0; p < pulsePictureCount; ++p)
            t.pulsePictures[p] = "osc_pulse_pw_" + juce::String (p).paddedLeft ('0', 2);
        for (int r = 0; r < matrixRows; ++r)
        {
            t.matrixSource[r] = "mod" + juce::String (r + 1) + "_source";
            t.matrixDest[r] = "mod" + juce::String (r + 1) + "_dest";
        }
        for (int w = 0; w < 3; ++w)
            t.subWaves[w] = juce::String ("sub_onda_") + subWaveNames[w] + "_ON";
        return t;
    }();
    return names;
}

juce::String panText (float pan)
{
    // Tiny offsets such as 0.004 would otherwise read "R0"; -0.25 gives "L25".
    if (std::abs (pan) < 0.005f)
        return "C";
    return (pan < 0.0f ? "L" : "R") + juce::String (juce::roundToInt (std::abs (pan) * 100.0f));
}

juce::Colour whiteAt (float alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f));
}

} // namespace

// Gives the position within the parameter's range, from 0 to 1, for turning ticks and placing
// thumbs. Number texts use getParameterValue instead. An unknown ID gives 0, which puts a slider
// thumb at the start of its track.
float ZendravoxAudioProcessorEditor::getNormalisedValue (const juce::String& id) const
{
    if (auto* parameter = lookUpParameter (id).parameter)
        return parameter->getValue();
    return 0.0f;
}

// Rows without a glow count as fully lit, so callers can treat 1 as "draw the plain lit picture".
float ZendravoxAudioProcessorEditor::oscGlowLevel (paintgeom::OscRowGlow glow, int oscIndex) const
{
    switch (glow)
    {
    case OscRowGlow::pulseWidth:
        return pulseWidthGlowLevel[oscIndex];
    case OscRowGlow::distSend:
        return distSendGlowLevel[oscIndex];
    case OscRowGlow::none:
        break;
    }
    return 1.0f;
}

void ZendravoxAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor() * canvasScale();
    // The tolerance ignores rounding noise. A real change stamps the time anew, so during a resize
    // the time refers to the latest change.
    if (std::abs (physicalScale - pendingScale) > 0.0001f)
    {
        pendingScale = physicalScale;
        pendingScaleTimeMs = nowMs();
    }
    // Only the first paint builds the cache; later scale changes wait for the timer, so that
    // dragging the window corner does not rescale every picture on every frame.
    if (renderedScale == 0.0f)
        resetScaledImageCache (pendingScale);

    // Until the pictures are resampled for this scale they are drawn scaled, without the layer.
    if (renderedScale != pendingScale || paintPass != PaintPass::plain)
    {
        // Passes other than plain also come here, whatever the two scales are.
        paintPanel (g);
        return;
    }
    // Takes the display's own pixel factor alone, whereas physicalScale above also includes
    // canvasScale().
    paintOverStaticLayer (g, g.getInternalContext().getPhysicalPixelScaleFactor());
}

void ZendravoxAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    // Below the background only where it falls short of the window's last row or column.
    if (paintPass == PaintPass::plain || paintPass == PaintPass::layer)
        g.fillAll (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawElement (g, "SFONDO", 0, 0);

    if (masterLevel < 0.999f)
    {
        // The unlit grids lie over the background and thin out as the master level rises: at 0.3
        // they are drawn at opacity 0.7.
        FadedDraw fade (drawOpacity, 1.0f - masterLevel);
        drawElement (g, "griglia_sinistra_SPENTA", 0, 0);
        drawElement (g, "griglia_destra_SPENTA", 0, 0);
    }
    // The stronger of the two sources wins rather than their sum, and a dark master suppresses
    // both. With 0.4, 0.8 and a master level of 0.5, flash is 0.4 and the grids are drawn at 0.3.
    if (const float flash = juce::jmax (gridFlashLevel, midiActivityLevel) * masterLevel; flash > 0.0f)
    {
        FadedDraw fade (drawOpacity, 0.75f * flash);
        drawElement (g, "griglia_sinistra_FORMA", 0, 0);
        drawElement (g, "griglia_destra_FORMA", 0, 0);
    }

    paintOscillators (g);
    paintMasterSection (g);
    paintSubOscillator (g);
    paintFilterSection (g);
    paintLfoAndEffects (g);
    paintLevelMeter (g);

    for (int i = 0; i < (int) std::size (activityGlows); ++i)
        if (activityGlowLevel[i] > 0.001f)
            drawElementWithGlow (g, activityGlows[i].name, 0, 0, activityGlowLevel[i]);

    // Comes after the glows so that they don't shine over the open panel. The mouse code opens and
    // closes it through hqPanelVisible.
    if (hqPanelVisible)
        drawElement (g, getParameterValue ("hq") > 0.5f ? "hq_ON" : "hq_OFF", 0, 0);

    drawElement (g, "preset_freccia_su", 0, 0);
    drawElement (g, "preset_freccia_giu", 0, 0);
}

// Draws three strips of the same layout, each oscStep below the last. Shared pictures are moved by
// dy, while frames and titles have a picture per oscillator and are drawn without an offset.
void ZendravoxAudioProcessorEditor::paintOscillators (juce::Graphics& g)
{
    const auto& names = leftHalfNames();

    for (int i = 0; i < 3; ++i)
    {
        const auto& osc = names.osc[i];
        const float dy = (float) i * oscStep;
        // There is no separate switch: an oscillator counts as off when its level is practically
        // zero.
        const bool on = getParameterValue (osc.level) > 0.0005f;

        if (on)
        {
            drawElement (g, osc.frameOn, 0, 0);
            drawElement (g, osc.titleOn, 0, 0);
            paintOscOnBlock (g, i);

            // Clamped because the value indexes the six names in waveSelected.
            const int wave = juce::jlimit (0, 5, juce::roundToInt (getParameterValue (osc.wave)));
            drawElement (g, names.waveSelected[wave], 0, dy);
            if (wave == pulseWave)
            {
                const float pw = getParameterValue (osc.pulseWidth);
                // Maps widths from 0.01 to 0.99 onto steps 0 to 16, so 0.5 gives 0.49 / 0.98 * 16
                // = 8. The clamp keeps the index inside pulsePictures.
                const int picture =
                    juce::jlimit (0, pulsePictureCount - 1, juce::roundToInt ((pw - 0.01f) / 0.98f * 16.0f));
                drawElement (g, names.pulsePictures[picture], 0, dy);
            }

            for (int row = 0; row < 6; ++row)
            {
                const auto& knob = oscKnobRows[row];
                const float v = getNormalisedValue (osc.rowParams[row]);
                if (knob.glow == OscRowGlow::none)
                {
                    drawRotatedElement (g, names.rowTickOn[row], v, 0, dy, knob.sweep);
                    continue;
                }
                // The tick lights up as its control becomes active: a neutral tick fades under the lit one.
                const float glow = oscGlowLevel (knob.glow, i);
                // At a glow of 0.3 the neutral tick has opacity 0.7 and the lit one 0.3. At either
                // end just one of them is drawn.
                if (glow < 1.0f)
                {
                    FadedDraw fade (drawOpacity, 1.0f - glow);
                    drawRotatedElement (g, names.rowTickNeutral[row], v, 0, dy, knob.sweep);
                }
                if (glow > 0.0f)
                {
                    FadedDraw fade (drawOpacity, glow);
                    drawRotatedElement (g, names.rowTickOn[row], v, 0, dy, knob.sweep);
                }
            }
            // The level tick belongs to the lit state; the off branch draws none.
            drawRotatedElement (g, "osc_volume_tacca_ON", getNormalisedValue (osc.level), 0, dy, oscLevelSweep);
        }
        else
        {
            drawElement (g, osc.frameOff, 0, 0);
            drawElement (g, osc.titleOff, 0, 0);
            // The off block and its ticks share an extra offset, so they must move together. The
            // value texts below don't use it and stay put in both states.
            drawElement (g, "OSC_OFF_blocco", 0, dy + oscOffBlockDy);
            for (int row = 0; row < 6; ++row)
                drawRotatedElement (g, names.rowTickOff[row], getNormalisedValue (osc.rowParams[row]), 0,
                                    dy + oscOffBlockDy, oscKnobRows[row].sweep);
        }

        if (oscLabelLevel[i] > 0.001f)
        {
            {
                // The inner braces end this fade before the flash is drawn, otherwise the label
                // level would dim the flash too.
                FadedDraw fade (drawOpacity, oscLabelLevel[i]);
                drawElement (g, "osc_scritte", 0, dy);
            }
            if (oscFlashLevel[i] > 0.001f)
                drawElementWithGlow (g, "osc_scritte", 0, dy, oscFlashLevel[i]);
        }

        const auto colour = whiteAt (on ? 0.95f : 0.45f);
        for (int row = 0; row < 6; ++row)
        {
            const auto& knob = oscKnobRows[row];
            // Texts need the plain value in the parameter's own units, not the normalised one used
            // for the ticks.
            const float plain = getParameterValue (osc.rowParams[row]);
            juce::String text;
            switch (knob.text)
            {
            case OscRowText::signedInt:
                text = formatSignedInt (juce::roundToInt (plain));
                break;
            case OscRowText::percent:
                text = juce::String (juce::roundToInt (plain * 100.0f));
                break;
            case OscRowText::pan:
                text = panText (plain);
                break;
            }
            drawValueText (g, text, knob.anchor.centre.point (0, dy), knob.anchor.height, colour, knob.anchor.maxWidth);
        }
    }
}

// Draws the lit block with holes where a glow region is below full level, then fills each hole
// with the neutral block and the lit one faded over it. With a region at 0.4, that area gets the
// neutral picture at full opacity and the lit picture at 0.4.
void ZendravoxAudioProcessorEditor::paintOscOnBlock (juce::Graphics& g, int oscIndex)
{
    const float dy = (float) oscIndex * oscStep;
    const float s = canvasScale();

    std::array<juce::Rectangle<int>, std::size (oscGlowRegions)> pixels;
    std::array<float, std::size (oscGlowRegions)> levels{};
    for (size_t k = 0; k < pixels.size(); ++k)
    {
        // Rounded to whole pixels once and used for both cutting out and filling in, so the two
        // clips match without a gap or overlap along the edges.
        pixels[k] = (oscGlowRegions[k].area.rect (0, dy) * s).getSmallestIntegerContainer();
        levels[k] = oscGlowLevel (oscGlowRegions[k].glow, oscIndex);
    }

    // The static layer tells these draws apart by the clip they are drawn through.
    {
        juce::Graphics::ScopedSaveState state (g);
        // The full block is numbered 1 plus a bit for each hole, so a hole in region 0 gives 3.
        // Region fills start at 16. Three regions reach 15 at most; a fourth would set bit 16 and
        // clash with the fill numbers.
        layerVariant = 1;
        for (size_t k = 0; k < pixels.size(); ++k)
            if (levels[k] < 1.0f)
            {
                g.excludeClipRegion (pixels[k]);
                layerVariant |= 2 << k;
            }
        drawElement (g, "OSC_ON_blocco", 0, dy);
    }

    for (size_t k = 0; k < pixels.size(); ++k)
    {
        if (levels[k] >= 1.0f)
            continue;
        juce::Graphics::ScopedSaveState state (g);
        // The clip lasts until the saved state is restored at the end of this pass of the loop, so
        // the next region starts from the full area.
        g.reduceClipRegion (pixels[k]);
        layerVariant = 16 + (int) k;
        drawElement (g, "OSC_ON_blocco_neutro", 0, dy);
        if (levels[k] > 0.0f)
        {
            FadedDraw fade (drawOpacity, levels[k]);
            drawElement (g, "OSC_ON_blocco", 0, dy);
        }
    }
    // Back to 0, so that later draws aren't taken for variants of this block.
    layerVariant = 0;
}

void ZendravoxAudioProcessorEditor::paintMasterSection (juce::Graphics& g)
{
    const auto& names = leftHalfNames();

    drawElement (g, "staffa_collegamento", 0, 0);
    drawElement (g, "distortion_scritta", 0, 0);
    drawElement (g, "pitchbend", 0, 0);

    for (const auto& bend : pitchBendTexts)
    {
        // The value being typed shows in the entry box instead.
        if (valueEntryEditor.isVisible() && valueEntryParamId == bend.paramId)
            continue;
        drawValueText (g, juce::String (juce::roundToInt (getParameterValue (bend.paramId))),
                       bend.anchor.centre.point(), bend.anchor.height, juce::Colours::white, bend.anchor.maxWidth);
    }

    // One parameter drives both buttons: a value rounding to 0 lights tube and anything else
    // lights drive, so exactly one is lit.
    const bool tube = juce::roundToInt (getParameterValue ("fx_dist_type")) == 0;
    drawElement (g, tube ? "tasto_tube_ON" : "tasto_tube_OFF", 0, 0);
    drawElement (g, tube ? "tasto_drive_OFF" : "tasto_drive_ON", 0, 0);

    drawElement (g, "MASTER_ADSR_MATRIX_blocco", 0, 0);
    drawElement (g, "matrix_frecce", 0, 0);

    if (masterLevel < 0.999f)
    {
        // Cross-fades with the lit lettering below. At the ends of the range the invisible picture
        // is skipped altogether.
        FadedDraw fade (drawOpacity, 1.0f - masterLevel);
        drawElement (g, "master_scritta_OFF", 0, 0);
    }
    if (masterLevel > 0.001f)
    {
        {
            FadedDraw fade (drawOpacity, masterLevel);
            drawElement (g, "master_scritta", 0, 0);
        }
        // Nested under the level check, so the lettering can't flash while the master is dark.
        if (masterFlashLevel > 0.001f)
            drawElementWithGlow (g, "master_scritta", 0, 0, masterFlashLevel);
    }

    drawRotatedElement (g, getParameterValue ("level") > 0.0005f ? "master_tacca_ON" : "master_tacca_OFF",
                        getNormalisedValue ("level"), 0, 0, masterSweep);

    for (int r = 0; r < matrixRows; ++r)
    {
        const int source = juce::roundToInt (getParameterValue (names.matrixSource[r]));
        const int dest = juce::roundToInt (getParameterValue (names.matrixDest[r]));
        // A row without a source is dimmed as a whole, including its destination, but its names
        // are still shown.
        const bool unused = source <= 0;
        {
            FadedDraw fade (drawOpacity, unused ? 0.45f : 1.0f);
            drawElement (g, "matrix_riquadro_ON", 0, matrixBoxDy[r]);
            // The destination box is the source box's picture again, shifted sideways.
            drawElement (g, "matrix_riquadro_ON", matrixDestDx, matrixBoxDy[r]);
        }
        const auto colour = whiteAt (unused ? 0.5f : 0.95f);
        // Guards the name list against values outside it; index 0 passes, so the first name is
        // drawn too.
        if (juce::isPositiveAndBelow (source, modSourceNames.size()))
            drawValueText (g, modSourceNames[source], { matrixSourceTextX, matrixTextY[r] }, matrixTextHeight, colour,
                           matrixTextMaxWidth);
        if (juce::isPositiveAndBelow (dest, modDestinationNames.size()))
            drawValueText (g, modDestinationNames[dest], { matrixDestTextX, matrixTextY[r] }, matrixTextHeight, colour,
                           matrixTextMaxWidth);
    }

    // The list also holds sliders that don't belong to this section, so thumbs are chosen by
    // picture name. The centre runs straight from start to end, which suits any track direction:
    // 0.25 lies a quarter of the way along.
    for (const auto& track : linearSliders)
        if (track.thumbElement == "adsr_pomello" || track.thumbElement == "matrix_pomello")
            drawElementCentred (g, track.thumbElement,
                                track.start + (track.end - track.start) * getNormalisedValue (track.paramId));
}

void ZendravoxAudioProcessorEditor::paintSubOscillator (juce::Graphics& g)
{
    const auto& names = leftHalfNames();
    const bool on = getParameterValue ("sub_on") > 0.5f;
    const bool fix = getParameterValue ("sub_fix") > 0.5f;
    const bool toFilter = getParameterValue ("sub_to_filter") > 0.5f;

    drawElement (g, on ? "SUB_OSC_ON_blocco" : "SUB_OSC_OFF_blocco", 0, 0);
    if (on)
    {
        // The wave picture and both switch circles appear just when the section is on; the clamp
        // keeps the index within the three names.
        drawElement (g, names.subWaves[juce::jlimit (0, 2, juce::roundToInt (getParameterValue ("sub_wave")))], 0, 0);
        drawElement (g, fix ? "sub_fix_cerchio_ON" : "sub_fix_cerchio_SPENTO", 0, 0);
        drawElement (g, toFilter ? "sub_fltr_cerchio_ON" : "sub_fltr_cerchio_SPENTO", 0, 0);
    }

    // The knob keeps its angle when the section is off and merely changes picture, so the stored
    // setting stays readable.
    drawRotatedElement (g, on ? "sub_mix_tacca_ON" : "sub_mix_tacca_OFF", getNormalisedValue ("sub_level"), 0, 0,
                        subLevelSweep);
    drawRotatedElement (g, on ? "sub_dist_tacca_ON" : "sub_dist_tacca_OFF", getNormalisedValue ("sub_dist_send"), 0, 0,
                        subDistSweep);
    // The two switch marks are pictures of their own, not turned.
    drawElement (g, on && fix ? "sub_fix_tacca_ON" : "sub_fix_tacca_OFF", 0, 0);
    // Lit when both the section and its switch are on, so a set switch looks unlit while the
    // section is off.
    drawElement (g, on && toFilter ? "sub_fltr_tacca_ON" : "sub_fltr_tacca_OFF", 0, 0);
}
