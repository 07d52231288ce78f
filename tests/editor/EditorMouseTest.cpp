/*
 * Sends real mouse, wheel and key input to an editor window and checks what reaches the processor.
 * The pitch-bend numbers get most of the attention: how near a press must be, when it counts as a
 * click or a drag, and how the typing box takes, limits and stores an entry. The rest covers the
 * HQ panel behind the logo and the mouse cursor. A test sets its parameters, calls `open`, and
 * then gives points in canvas units that `px` turns into window pixels.
 */
#include "LiveTestSupport.h"

namespace
{

using editortest::EditorWindow;
using livetest::Access;
using livetest::plain;
using livetest::setPlain;

// Centres of the two numbers in canvas units. The hit test takes such points directly; mouse calls
// need them passed through `px` first.
const juce::Point<float> upValue{ 350.5f, 3656.5f };
const juce::Point<float> downValue{ 350.5f, 4080.0f };
const juce::Point<float> bareHq{ 1810.0f, 100.0f }; // on the HQ panel, outside its switch
const juce::Point<float> hqSwitch{ 1898.5f, 222.5f };
const juce::Point<float> logo{ 1898.5f, 196.5f };
const juce::Point<float> bareCanvas{ 60.0f, 1800.0f }; // no slider, zone or value here

// A real window with the keyboard focus, as a host's editor window has it.
class MouseInput : public ::testing::Test
{
protected:
    // Has to run before `editor`, `box` or `px`, which all go through `window`. Tests set
    // parameters before it when the editor should start from them.
    void open (int width = 1000)
    {
        window = std::make_unique<EditorWindow> (processor, width);
        window->focus();
    }

    ZendravoxAudioProcessorEditor& editor() { return window->editor(); }
    juce::TextEditor& box() { return Access::valueEntryEditor (editor()); }
    juce::Point<float> px (juce::Point<float> canvas) { return window->toPixels (canvas); }

    // Sends one key press per character, so an empty text sends nothing and leaves the box as it
    // was.
    void type (const juce::String& text)
    {
        for (auto c : text)
            window->keyPress (juce::KeyPress ((int) c, {}, c));
    }

    // A press on `at`, moved up by `up` pixels, released there.
    void pressMoveRelease (juce::Point<float> at, float up)
    {
        // Screen y grows downwards, so moving up by `up` pixels means subtracting it.
        window->press (at);
        window->dragTo (at - juce::Point<float> (0, up));
        window->release (at - juce::Point<float> (0, up));
    }

    // The text box answers Return and Escape through a message it posts to itself.
    void pressKey (int keyCode)
    {
        window->keyPress (juce::KeyPress (keyCode));
        editortest::runMessageLoop (20);
    }

    // Declared before `window` because members are destroyed in reverse order: the editor goes
    // first, while its processor still exists.
    ZendravoxAudioProcessor processor;
    std::unique_ptr<EditorWindow> window;
};

// The radius is 56 canvas units and the edge itself misses: 55.9 away hits, 56.0 does not. The
// midpoint between the numbers is 211.75 from either, well outside both.
TEST_F (MouseInput, PitchBendValuesAreHitStrictlyWithinTheirRadius)
{
    open();
    const struct
    {
        juce::Point<float> at;
        const char* expected;
    } cases[] = {
        { upValue, "pitchbend_up" },
        { upValue + juce::Point<float> (55.9f, 0), "pitchbend_up" },
        { upValue + juce::Point<float> (56.0f, 0), "" },
        { upValue + juce::Point<float> (0, -56.0f), "" },
        { downValue + juce::Point<float> (0, 55.9f), "pitchbend_down" },
        { downValue + juce::Point<float> (-56.0f, 0), "" },
        { { 350.5f, 3868.25f }, "" }, // halfway between the two
    };
    for (const auto& c : cases)
        EXPECT_EQ (Access::hitTestPitchBendValue (editor(), c.at), juce::String (c.expected)) << c.at.toString();
}

TEST_F (MouseInput, APressMovedThreePixelsOpensTheTypingBoxAndFourPixelsStepsTheValue)
{
    setPlain (processor, "pitchbend_down", 2);
    open();
    const auto at = px (downValue);

    pressMoveRelease (at, 3);
    EXPECT_EQ (plain (processor, "pitchbend_down"), 2.0f);
    ASSERT_TRUE (box().isVisible());
    EXPECT_EQ (box().getText(), "2");
    EXPECT_EQ (box().getHighlightedRegion(), juce::Range<int> (0, 1)) << "typing replaces the old value";
    pressKey (juce::KeyPress::escapeKey);
    EXPECT_FALSE (box().isVisible());

    // Escape left the value at 2, so a result of 3 is exactly one step from this second press.
    pressMoveRelease (at, 4);
    EXPECT_EQ (plain (processor, "pitchbend_down"), 3.0f) << "4 / 6 rounds to one step";
    EXPECT_FALSE (box().isVisible());
}

TEST_F (MouseInput, DraggingStopsAtTheLimitAndBackToTheStartRestoresTheStartValue)
{
    setPlain (processor, "pitchbend_up", 20);
    open();
    const auto at = px (upValue);

    window->press (at);
    // At 6 pixels a step, 200 pixels ask for about 33 steps above 20, which is limited to 24.
    window->dragTo (at - juce::Point<float> (0, 200));
    EXPECT_EQ (plain (processor, "pitchbend_up"), 24.0f);
    // The value follows the distance from the press and the value held then. Counting back from
    // the limited 24 instead would take these 200 pixels far below 20.
    window->dragTo (at);
    EXPECT_EQ (plain (processor, "pitchbend_up"), 20.0f);
    window->release (at);
    EXPECT_FALSE (box().isVisible()) << "a press that moved is not a click";
}

TEST_F (MouseInput, TheWheelStepsAValueAndWritesItAgainAtItsLimit)
{
    setPlain (processor, "pitchbend_up", 24);
    setPlain (processor, "pitchbend_down", 0);
    open();

    // The cases for one id build on each other: the first leaves 24, from which the second steps
    // down to 23. A delta of 0.25 still moves a whole step, from 0 to 1, so its sign matters here
    // and not its size.
    const struct
    {
        const char* id;
        juce::Point<float> at;
        float delta;
        float expected;
    } cases[] = {
        { "pitchbend_up", upValue, 1.0f, 24 },
        { "pitchbend_up", upValue, -1.0f, 23 },
        { "pitchbend_down", downValue, -0.5f, 0 },
        { "pitchbend_down", downValue, 0.25f, 1 },
    };
    for (const auto& c : cases)
    {
        livetest::GestureCounter host (processor, c.id);
        window->wheel (px (c.at), c.delta);
        EXPECT_EQ (plain (processor, c.id), c.expected) << c.id << " " << c.delta;
        EXPECT_EQ (host.gestures, 1) << "written as one gesture even when unchanged";
    }

    // Comparing the values of the whole processor also catches a write to some parameter the test
    // does not name.
    const auto before = livetest::allValues (processor);
    window->wheel (px (bareCanvas), 1.0f);
    EXPECT_TRUE (livetest::changedIds (before, livetest::allValues (processor)).isEmpty());
}

TEST_F (MouseInput, TypedValuesAreLimitedAndOnlyReturnOrAClickElsewhereStoresThem)
{
    // An expected 5 means nothing is stored, since each case starts from 5. "30" is limited to 24,
    // and an emptied box keeps the old value.
    const struct
    {
        const char* typed;
        const char* finish;
        float expected;
    } cases[] = {
        { "30", "return", 24 }, { "", "return", 5 }, { "7", "escape", 5 }, { "7", "click", 7 }, { "0", "return", 0 },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\" then " + c.finish);
        setPlain (processor, "pitchbend_up", 5);
        livetest::GestureCounter host (processor, "pitchbend_up");

        window->click (px (upValue));
        ASSERT_TRUE (box().isVisible());
        // The box opens with its old number selected, so one backspace empties it.
        if (juce::String (c.typed).isEmpty())
            pressKey (juce::KeyPress::backspaceKey);
        type (c.typed);

        if (juce::String (c.finish) == "return")
            pressKey (juce::KeyPress::returnKey);
        else if (juce::String (c.finish) == "escape")
            pressKey (juce::KeyPress::escapeKey);
        else
            window->click (px (bareCanvas));

        editortest::runMessageLoop (20);
        EXPECT_FALSE (box().isVisible());
        EXPECT_EQ (plain (processor, "pitchbend_up"), c.expected);
        // Cases that keep 5 must not write at all, not even the same value again.
        EXPECT_EQ (host.gestures, c.expected != 5 ? 1 : 0) << "stored at most once";
    }
}

TEST_F (MouseInput, TheTypingBoxFollowsItsNumberWhenTheWindowIsResized)
{
    open (760);
    window->click (px (downValue));
    ASSERT_TRUE (box().isVisible());
    editortest::writePng (window->snapshot(), "typing-box-over-pitch-bend-down-at-760");

    window->resizeTo (2850, 2100);
    const auto s = editor().getUiScale();
    // At width 2850 the scale is 0.5, so the box of 84 by 92 units starts at (154.25, 2017) and
    // measures 42 by 46. Rounded outwards to whole pixels that is x 154 to 197 and y 2017 to 2063.
    // The font height becomes 54.
    const auto expected =
        (juce::Rectangle<float> (downValue.x - 42, downValue.y - 46, 84, 92) * s).getSmallestIntegerContainer();
    EXPECT_EQ (box().getBounds(), expected);
    EXPECT_NEAR (box().getFont().getHeight(), 108.0f * s, 0.01f);
    EXPECT_TRUE (box().isVisible()) << "the entry goes on at the new size";

    type ("9");
    editortest::runMessageLoop (400); // past the deferred rebuild of the artwork at the new scale
    editortest::writePng (window->snapshot(), "typing-box-moved-with-its-number-to-2850");
    pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (plain (processor, "pitchbend_down"), 9.0f);
}

TEST_F (MouseInput, WithoutATypefaceTheTypingBoxUsesTheFrameworksFont)
{
    open (1000);
    // A reference to the editor's own pointer, so assigning to it below swaps the set this editor
    // uses. The typeface is removed from a copy, because the original set can be shared with other
    // editors. The swap comes before the click that opens the box.
    auto& assets = Access::assets (editor());
    auto bare = std::make_shared<quorv::Assets> (*assets);
    bare->typeface = nullptr;
    assets = bare;

    window->click (px (upValue));
    ASSERT_TRUE (box().isVisible());
    EXPECT_NE (box().getFont().getTypefacePtr(), nullptr);
    EXPECT_NEAR (box().getFont().getHeight(), 108.0f * editor().getUiScale(), 0.01f);

    type ("8");
    editortest::runMessageLoop (40);
    const auto shot = window->snapshot();
    editortest::writePng (shot, "typing-box-without-typeface-shows-8");
    // The snapshot has one pixel per editor pixel, so the box's bounds can index it directly.
    const auto area = box().getBounds();
    int bright = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            bright += shot.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (bright, 10) << "the typed digit is drawn in white";
}

TEST_F (MouseInput, TheLogoOpensTheHqPanelWhoseSwitchTogglesHqUntilAClickElsewhereClosesIt)
{
    setPlain (processor, "hq", 0);
    open (2850);
    auto& e = editor();
    // The panel's rectangle in pixels, drawn in by 4 on each side so that its blended edge does
    // not affect the mean colour. At scale 0.5 it is 92 by 97 pixels.
    const auto panel =
        (juce::Rectangle<float> (1799, 93, 198, 209) * e.getUiScale()).getSmallestIntegerContainer().reduced (4);
    const auto panelColour = [&] { return editortest::meanColour (window->snapshot(), panel); };
    // Taken before the first click as the reference that the closed panel must match again later.
    const auto closed = panelColour();

    window->click (px (logo));
    EXPECT_TRUE (Access::hqPanelVisible (e));
    EXPECT_EQ (plain (processor, "hq"), 0.0f) << "a click on the logo only opens the panel";
    const auto openOff = window->snapshot();
    editortest::writePng (openOff, "hq-panel-open-switch-off");

    window->click (px (hqSwitch));
    EXPECT_EQ (plain (processor, "hq"), 1.0f);
    EXPECT_TRUE (Access::hqPanelVisible (e));
    const auto openOn = window->snapshot();
    editortest::writePng (openOn, "hq-panel-open-switch-on");
    EXPECT_NE (editortest::meanColour (openOff, panel), editortest::meanColour (openOn, panel));
    EXPECT_NE (editortest::meanColour (openOff, panel), closed);

    const auto before = livetest::allValues (processor);
    window->click (px (bareHq));
    EXPECT_FALSE (Access::hqPanelVisible (e));
    EXPECT_TRUE (livetest::changedIds (before, livetest::allValues (processor)).isEmpty());
    EXPECT_EQ (panelColour(), closed);

    // A press on a pitch-bend value is handled first and leaves the panel open.
    window->click (px (logo));
    window->click (px (upValue));
    EXPECT_TRUE (Access::hqPanelVisible (e));
    // Closes the typing box that the click on the number opened, so the next click acts on the
    // preset arrow alone.
    pressKey (juce::KeyPress::escapeKey);

    // A click on a preset arrow closes the panel and steps the preset.
    const auto name = processor.presetName;
    window->click (px ({ 3335, 292 }));
    EXPECT_FALSE (Access::hqPanelVisible (e));
    EXPECT_NE (processor.presetName, name);
}

TEST_F (MouseInput, TheCursorShowsWhatThePointUnderItDoes)
{
    open();
    const struct
    {
        juce::Point<float> at;
        juce::MouseCursor::StandardCursorType expected;
    } cases[] = {
        { { 921, 776 }, juce::MouseCursor::PointingHandCursor }, // a wave button
        { upValue, juce::MouseCursor::UpDownResizeCursor },
        { logo, juce::MouseCursor::PointingHandCursor },
        { bareCanvas, juce::MouseCursor::NormalCursor },
    };
    for (const auto& c : cases)
    {
        window->moveTo (px (c.at));
        EXPECT_TRUE (editor().getMouseCursor() == c.expected) << c.at.toString();
    }

    window->click (px (logo));
    // The pointer is moved again after the click so that the cursor is worked out with the panel
    // open.
    window->moveTo (px (logo));
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::PointingHandCursor) << "the switch over the logo";
    // The logo point has the same hand cursor whether the panel is open or closed; this point
    // shows that the hand is limited to the switch.
    window->moveTo (px (bareHq));
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::NormalCursor) << "the panel outside its switch";
}

} // namespace
