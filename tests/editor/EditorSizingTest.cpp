/*
 * Checks how the editor chooses its size, keeps it within limits and lays out its controls from
 * it. The width decides: the height follows from the 5700 by 4200 canvas, and width / 5700 is the
 * scale for bounds, fonts and thumbs. Size also passes through the processor, which supplies a
 * saved width when a window opens and receives the actual size back. The tests cover the default
 * for a work area, saved widths, a corner drag, exact pixel bounds at one scale, and the painted
 * panel at both extremes.
 */
#include "EditorFixture.h"

namespace
{

using Editor = ZendravoxAudioProcessorEditor;
using editortest::EditorWindow;

TEST (EditorSizingTest, DefaultWidthFitsTheWorkAreaWithinTheLimits)
{
    struct Case
    {
        int areaWidth, areaHeight, width, height;
    };
    // Height decides in the first, second and fourth case: the editor is 102 pixels lower than the
    // area, as in 1040 - 102 = 938, which makes 1273 wide. The third stops at 1900, and the last
    // two fall back to the minimum of 760 by 560.
    const Case cases[] = {
        { 1920, 1040, 1273, 938 }, { 2560, 1400, 1762, 1298 }, { 3840, 2100, 1900, 1400 },
        { 1366, 728, 850, 626 },   { 800, 600, 760, 560 },     { 0, 0, 760, 560 },
    };
    for (const auto& c : cases)
    {
        const int width = Editor::defaultEditorWidthForArea ({ 0, 0, c.areaWidth, c.areaHeight });
        EXPECT_EQ (width, c.width) << c.areaWidth << " x " << c.areaHeight;
        EXPECT_EQ (Editor::heightForWidth (width), c.height) << c.areaWidth << " x " << c.areaHeight;
    }
}

TEST (EditorSizingTest, FreshInstanceOpensFittedToThePrimaryDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const int expected = Editor::defaultEditorWidthForArea (display->userArea);

    ZendravoxAudioProcessor processor;
    // Zero means that no width has been saved, which makes the editor fit itself to the display.
    ASSERT_EQ (processor.editorWidth, 0);
    EditorWindow window (processor);

    EXPECT_EQ (window.editor().getWidth(), expected);
    EXPECT_EQ (window.editor().getHeight(), Editor::heightForWidth (expected));
    EXPECT_EQ (processor.editorWidth, expected);
    EXPECT_EQ (processor.editorHeight, Editor::heightForWidth (expected));
}

TEST (EditorSizingTest, SavedWidthIsClampedAndTheHeightFollowsTheAspect)
{
    struct Case
    {
        int saved, width, height;
    };
    // 500 is raised to 760 and 3000 cut to 2850, so a saved width may exceed the 1900 at which the
    // default stops. For 1000 the height is 1000 x 4200 / 5700 = 736.8, rounded to 737.
    const Case cases[] = { { 500, 760, 560 }, { 1000, 1000, 737 }, { 3000, 2850, 2100 }, { 1900, 1900, 1400 } };
    for (const auto& c : cases)
    {
        ZendravoxAudioProcessor processor;
        // The saved height is never read; a stale one must not matter.
        processor.editorHeight = 123;
        EditorWindow window (processor, c.saved);
        EXPECT_EQ (window.editor().getWidth(), c.width) << "saved " << c.saved;
        EXPECT_EQ (window.editor().getHeight(), c.height) << "saved " << c.saved;
        EXPECT_EQ (processor.editorWidth, c.width);
        EXPECT_EQ (processor.editorHeight, c.height);
    }
}

TEST (EditorSizingTest, CornerDragResizesAtTheAspectAndStoresTheSize)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();

    // The framework's resizer sits in the bottom-right corner.
    const auto corner = [&]
    { return juce::Point<float> ((float) editor.getWidth() - 4.0f, (float) editor.getHeight() - 4.0f); };
    window.drag (corner(), corner() + juce::Point<float> (300.0f, 300.0f));

    EXPECT_GT (editor.getWidth(), 1000);
    // Whole pixels cannot hit the ratio of about 1.357 exactly, hence the small tolerance.
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 5700.0 / 4200.0, 0.003);
    EXPECT_EQ (processor.editorWidth, editor.getWidth());
    EXPECT_EQ (processor.editorHeight, editor.getHeight());

    // corner() reads the current size, so this drag starts from where the first one left the
    // corner. Its target asks for far less than the minimum, and the size must stop there.
    window.drag (corner(), { 10.0f, 10.0f });
    EXPECT_EQ (editor.getWidth(), 760);
    EXPECT_EQ (editor.getHeight(), 560);
    EXPECT_EQ (processor.editorWidth, 760);
    EXPECT_EQ (processor.editorHeight, 560);
}

// 1140 wide is a canvas scale of exactly 0.2.
TEST (EditorSizingTest, SliderBoundsAndThumbInsetFollowTheScale)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1140);
    auto& editor = window.editor();
    ASSERT_FLOAT_EQ (editor.getUiScale(), 0.2f);

    // An unknown id gives an empty rectangle, which fails the comparison instead of crashing.
    const auto knobBounds = [&] (const juce::String& id)
    {
        for (const auto& k : EditorTestAccess::rotaryKnobs (editor))
            if (k.paramId == id)
                return k.slider->getBounds();
        return juce::Rectangle<int>();
    };
    const auto fader = [&] (const juce::String& id) -> juce::Slider*
    {
        for (const auto& t : EditorTestAccess::linearSliders (editor))
            if (t.paramId == id)
                return t.slider;
        return nullptr;
    };

    // 2 x 248 x 0.2 = 99.2 rounds to 99; (426 - 248) x 0.2 = 35.6, (910 - 248) x 0.2 = 132.4.
    EXPECT_EQ (knobBounds ("osc1_level"), juce::Rectangle<int> (36, 132, 99, 99));
    EXPECT_EQ (knobBounds ("filter_env_amount"), juce::Rectangle<int> (1032, 191, 17, 17));

    struct FaderCase
    {
        const char* id;
        juce::Rectangle<int> bounds;
        int thumbPx;
    };
    // Bounds include the thumb's inset at both ends of the track. For "attack", y is (1534 - 45) x
    // 0.2 = 297.8, so 298, and the height 740 x 0.2 = 148. An inset of 45 makes a thumb of 9
    // pixels; 32 makes 6.4, so 6.
    const FaderCase faders[] = {
        // x 2660, y 1534 - 45, 90 wide, 650 + 90 high.
        { "attack", { 532, 298, 18, 148 }, 9 },
        // x 2610 - 45, y 2575 - 40, 479 + 90 wide, 80 high.
        { "mod1_amount", { 513, 507, 114, 16 }, 9 },
        // x 5031 - 45, y 2983 - 32, 246 + 64 high.
        { "fx_delay_feedback", { 997, 590, 18, 62 }, 6 },
        // x 3883 - 32, y 2299 - 40, 570 + 64 wide.
        { "lfo1_rate", { 770, 452, 127, 16 }, 6 },
        { "lfo2_note", { 968, 452, 127, 16 }, 6 },
    };
    for (const auto& f : faders)
    {
        auto* slider = fader (f.id);
        ASSERT_NE (slider, nullptr) << f.id;
        EXPECT_EQ (slider->getBounds(), f.bounds) << f.id;
        EXPECT_EQ ((int) slider->getProperties()["thumbPx"], f.thumbPx) << f.id;
        // JUCE shortens a linear slider's travel by this radius, so it has to equal the inset that
        // was added to the bounds.
        EXPECT_EQ (slider->getLookAndFeel().getSliderThumbRadius (*slider), f.thumbPx) << f.id;
    }

    const auto& label = EditorTestAccess::presetNameLabel (editor);
    // The canvas area 2290, 195, 1120 by 135 at a scale of 0.2; the font is 95 x 0.2 = 19 high.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (458, 39, 224, 27));
    EXPECT_NEAR (label.getFont().getHeight(), 19.0f, 0.01f);
    EXPECT_EQ (EditorTestAccess::creditsOverlay (editor).getBounds(), editor.getLocalBounds());
}

} // namespace

namespace
{

// The smallest and largest windows show the panel edge to edge; the snapshots are for a look.
TEST (EditorSizingTest, PanelFillsTheWindowAtTheSmallestAndLargestSize)
{
    for (const int width : { 760, 2850 })
    {
        ZendravoxAudioProcessor processor;
        EditorWindow window (processor, width);
        const auto image = window.snapshot();
        editortest::writePng (image, "panel-default-sound-" + juce::String (width));
        ASSERT_EQ (image.getWidth(), width);

        // Every tenth of the window, across and down, holds artwork rather than the bare fill.
        const int cw = image.getWidth() / 10, ch = image.getHeight() / 10;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
            {
                // The three channels of a cell's mean must add up to more than 36, an average
                // above 12 each, which a nearly black cell does not reach.
                const auto c = editortest::meanColour (image, { x * cw, y * ch, cw, ch });
                EXPECT_GT (c.getRed() + c.getGreen() + c.getBlue(), 3 * 12) << width << ": cell " << x << ", " << y;
            }
    }
}

} // namespace
