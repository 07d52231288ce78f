#include "LiveTestSupport.h"

#include <functional>

namespace
{

using editortest::EditorWindow;
using livetest::Access;

// A misspelt id fails the test instead of crashing it.
void setPlain (ZendravoxAudioProcessor& processor, const char* id, float value)
{
    if (processor.apvts.getParameter (id) == nullptr)
        FAIL() << "no parameter " << id;
    else
        livetest::setPlain (processor, id, value);
}

// Pixels where two pictures of the same size differ, and by how much at most.
struct Difference
{
    int pixels = 0;
    int largest = 0;
    juce::Point<int> first{ -1, -1 };
};

Difference compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Difference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const int most = std::max ({ std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                         std::abs (ca.getBlue() - cb.getBlue()) });
            if (most == 0)
                continue;
            if (d.pixels++ == 0)
                d.first = { x, y };
            d.largest = std::max (d.largest, most);
        }
    return d;
}

// The editor's repaints go over a composed picture of what does not move; every state of the
// panel must come out as when each element is drawn in turn. The steps run in one editor, so
// each also checks the layer composed again after the step before it.
struct LayerStep
{
    const char* name;
    std::function<void (ZendravoxAudioProcessor&, ZendravoxAudioProcessorEditor&)> change;
};

const LayerStep layerSteps[] = {
    { "the sound as it opens", [] (auto&, auto&) {} },
    { "a chord lights the grids and the meter",
      [] (auto&, auto& e)
      {
          Access::midiActivityLevel (e) = 1.0f;
          Access::gridFlashLevel (e) = 0.6f;
          Access::meterLevel (e)[0] = 0.7f;
          Access::meterLevel (e)[1] = 1.1f;
      } },
    { "lamps and lettering half way through their fades",
      [] (auto&, auto& e)
      {
          Access::pulseWidthGlowLevel (e)[0] = 0.5f;
          Access::oscLabelLevel (e)[1] = 0.4f;
          Access::oscFlashLevel (e)[1] = 0.3f;
          Access::masterFlashLevel (e) = 0.5f;
          Access::voiceModeFlashLevel (e) = 0.7f;
          Access::filterFlashLevel (e) = 0.2f;
          Access::lfoSwitchFlashLevel (e, 0, 0) = 0.8f;
          Access::activityGlowLevel (e)[2] = 0.6f;
      } },
    { "switches flipped: oscillator 2 off, pulse wave, high pass 24 dB, mono, synced delay",
      [] (auto& p, auto& e)
      {
          setPlain (p, "osc2_level", 0.0f);
          setPlain (p, "osc1_wave", 5.0f);
          setPlain (p, "osc1_pulse_width", 0.3f);
          setPlain (p, "filter_type", 1.0f);
          setPlain (p, "filter_slope_hp", 1.0f);
          setPlain (p, "voice_mode", 1.0f);
          setPlain (p, "fx_delay_sync", 1.0f);
          setPlain (p, "mod1_source", 2.0f);
          Access::hqPanelVisible (e) = true;
      } },
    { "knobs and faders turned, everything at rest again",
      [] (auto& p, auto& e)
      {
          for (const auto& [id, value] : { std::pair{ "osc1_semitone", 7.0f },
                                           { "filter_cutoff", 300.0f },
                                           { "level", 0.0f },
                                           { "lfo1_rate", 3.0f },
                                           { "lfo1_depth", 0.4f } })
              setPlain (p, id, value);
          Access::midiActivityLevel (e) = 0.0f;
          Access::gridFlashLevel (e) = 0.0f;
          Access::pulseWidthGlowLevel (e)[0] = 1.0f;
          Access::oscLabelLevel (e)[1] = 0.0f;
          Access::oscFlashLevel (e)[1] = 0.0f;
          Access::hqPanelVisible (e) = false;
      } },
};

class StaticLayer : public ::testing::TestWithParam<int>
{
};

TEST_P (StaticLayer, PaintsEveryStateAsDrawingEachElementInTurnDoes)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, GetParam());
    auto& editor = window.editor();
    Access::stopTimer (editor);

    const auto bounds = editor.getLocalBounds();
    juce::Image frame (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    for (const auto& step : layerSteps)
    {
        SCOPED_TRACE (step.name);
        step.change (processor, editor);

        juce::Image expected (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (expected);
            Access::paintElementByElement (editor, g);
        }
        // A region as the timer repaints it first, the whole panel after.
        const auto region = editor.getLocalBounds().reduced (bounds.getWidth() / 3, bounds.getHeight() / 4);
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (region);
            editor.paint (g);
        }
        // The renderer rounds the first pixel of a faded span that starts at a clip edge one
        // level apart from the same pixel inside a span, so a region may differ by that much.
        const auto inRegion = compare (frame, expected, region);
        EXPECT_LE (inRegion.largest, 1) << inRegion.pixels << " pixels, first at " << inRegion.first.toString();
        {
            juce::Graphics g (frame);
            editor.paint (g);
        }
        const auto whole = compare (frame, expected, bounds);
        EXPECT_LE (whole.largest, 1) << whole.pixels << " pixels, first at " << whole.first.toString();
        if (whole.largest > 1)
        {
            editortest::writePng (frame, juce::String ("layer-") + juce::String (GetParam()) + "-" + step.name);
            editortest::writePng (expected,
                                  juce::String ("layer-") + juce::String (GetParam()) + "-expected-" + step.name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EditorLayer, StaticLayer, ::testing::Values (760, 1900));

} // namespace

namespace
{

// On a display scaled by 1.5 the layer holds device pixels; it must still land where each
// element drawn in turn would.
TEST (EditorLayerScaled, PaintsAtAFractionalDisplayScaleAsDrawingEachElementInTurnDoes)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    Access::stopTimer (editor);
    constexpr float displayScale = 1.5f;
    const auto size = (editor.getLocalBounds().toFloat() * displayScale).getSmallestIntegerContainer();

    const auto paintScaled = [&] (bool layered)
    {
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        if (layered)
            editor.paint (g);
        else
            Access::paintElementByElement (editor, g);
        return image;
    };
    // The first paint at this scale records it; the pictures are then resampled for it, as the
    // timer does once the size holds still.
    paintScaled (true);
    Access::rebuildScaledImageCache (editor, Access::pendingScale (editor));
    Access::midiActivityLevel (editor) = 1.0f;
    Access::meterLevel (editor)[0] = 0.5f;

    const auto expected = paintScaled (false);
    const auto layered = paintScaled (true);
    const auto d = compare (layered, expected, layered.getBounds());
    EXPECT_LE (d.largest, 1) << d.pixels << " pixels, first at " << d.first.toString();
}

// The timer repaints only the part of the meter that a change of level moves; the panel must
// come out as when it is drawn whole at the new levels.
TEST (EditorMeterRepaint, RepaintsWhereTheBarsMovedAndComesOutAsAWholePaint)
{
    struct Case
    {
        const char* name;
        float from[2], to[2];
        bool wholeMeter;
    };
    const Case cases[] = {
        { "both bars fall a tick", { 0.5f, 0.3f }, { 0.43f, 0.258f }, false },
        { "one rises, one stands", { 0.3f, 0.6f }, { 0.8f, 0.6f }, false },
        { "a bar turns red", { 0.8f, 0.2f }, { 1.0f, 0.172f }, true },
        { "a bar falls silent", { 0.2f, 0.2f }, { 0.0f, 0.172f }, true },
        { "a bar too short for its rounded ends", { 0.0015f, 0.4f }, { 0.0013f, 0.4f }, true },
    };

    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1900);
    auto& editor = window.editor();
    Access::stopTimer (editor);
    const auto bounds = editor.getLocalBounds();
    const auto meter = (paintgeom::meterArea.rect() * editor.canvasScale()).getSmallestIntegerContainer();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image frame (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        std::copy (std::begin (c.from), std::end (c.from), Access::meterLevel (editor));
        {
            juce::Graphics g (frame);
            editor.paint (g);
        }

        std::copy (std::begin (c.to), std::end (c.to), Access::meterLevel (editor));
        const float lowest[2] = { std::min (c.from[0], c.to[0]), std::min (c.from[1], c.to[1]) };
        const float highest[2] = { std::max (c.from[0], c.to[0]), std::max (c.from[1], c.to[1]) };
        const auto region = Access::meterRepaintRegion (editor, lowest, highest);
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (region);
            editor.paint (g);
        }
        juce::Image expected (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (expected);
            Access::paintElementByElement (editor, g);
        }

        const auto d = compare (frame, expected, bounds);
        EXPECT_EQ (d.largest, 0) << d.pixels << " pixels, first at " << d.first.toString();
        if (c.wholeMeter)
            EXPECT_TRUE (region.containsRectangle (meter)) << region.getBounds().toString();
        else
            EXPECT_LT (region.getBounds().getHeight(), meter.getHeight() / 2) << region.getBounds().toString();
        if (d.largest > 0)
            editortest::writePng (frame, juce::String ("meter-repaint-") + c.name);
    }
}

} // namespace
