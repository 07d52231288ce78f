/*
 * Opens the credits overlay from its zone on the panel and checks its links, fades, mouse cursor
 * and cached picture. The fixture replaces the overlay's link callback, so a click on a link is
 * noted in a list and opens no browser. The fades need a running message loop, so the tests run it
 * until nothing is animating before they examine the settled state. Most of them use a window 2850
 * pixels wide, where one pixel is two canvas units.
 */
#include "EditorFixture.h"

using editortest::EditorWindow;

namespace
{
// Holds the processor, which thereby outlives the windows that the tests create on it, and the
// list that the link callback fills.
class CreditsTest : public testing::Test
{
protected:
    ZendravoxAudioProcessor processor;
    juce::StringArray opened;

    // Opens the credits the way a user does, from the zone on the panel, and waits out the fade.
    quorv::CreditsOverlay& openCredits (EditorWindow& window)
    {
        auto& overlay = EditorTestAccess::creditsOverlay (window.editor());
        overlay.openLink = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
        // A visible overlay would take this click itself, as one beside its links, and fade out;
        // so the zone is clicked only while the overlay is hidden.
        if (! overlay.isVisible())
            window.click (window.toPixels ({ 440.0f + 680.0f, 150.0f + 42.0f }));
        waitForAnimations();
        return overlay;
    }

    // Asks the animator shared by the whole desktop, so a moving component other than the overlay
    // counts too.
    static bool isAnimating() { return juce::Desktop::getInstance().getAnimator().isAnimating(); }

    // Runs the loop until the fades are done; painting the largest editor slows the frames.
    static void waitForAnimations (std::function<void()> eachFrame = {})
    {
        // Gives up after 200 turns of 10 ms, two seconds or more when painting is slow, so a fade
        // that never ends fails the test instead of hanging it.
        for (int i = 0; i < 200 && isAnimating(); ++i)
        {
            editortest::runMessageLoop (10);
            // The default argument is an empty function, which tests false; calling it would
            // throw.
            if (eachFrame)
                eachFrame();
        }
        // ASSERT returns from the function it stands in, so a failure here is recorded but the
        // calling test carries on.
        ASSERT_FALSE (isAnimating());
    }
};
} // namespace

TEST_F (CreditsTest, LinkAreasAtTheLargestSizeOpenThePageAndOtherClicksFadeOut)
{
    EditorWindow window (processor, 2850);
    // The pixel positions below are worked out for this scale and mean something else at any
    // other.
    ASSERT_FLOAT_EQ (window.editor().canvasScale(), 0.5f);

    // Left and top edges belong to an area, right and bottom edges do not: pixel 1240 is canvas
    // 2480, the first position inside, and pixel 1600 is canvas 3200, the first one outside.
    const struct
    {
        juce::Point<float> pixel;
        bool opensLink;
    } cases[] = {
        { { 1240.0f, 905.0f }, true },   // canvas (2480, 1810): the first area's corner
        { { 1599.5f, 1302.0f }, true },  // just inside its right and bottom edges
        { { 1600.0f, 905.0f }, false },  // canvas x 3200, just right of it
        { { 1239.5f, 1000.0f }, false }, // just left of it
        { { 1315.0f, 1562.5f }, true },  // canvas (2630, 3125): the second area's corner
        { { 1534.5f, 1607.0f }, true },  // canvas (3069, 3214): inside its far corner
        { { 1315.0f, 1607.5f }, false }, // canvas y 3215: its bottom edge is outside
        { { 200.0f, 200.0f }, false },   // off the panel altogether
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pixel.toString());
        auto& overlay = openCredits (window);
        ASSERT_TRUE (overlay.isVisible());
        // Cleared after opening, so the list holds just what the click under test adds.
        opened.clear();

        window.click (c.pixel);
        EXPECT_EQ (overlay.hitTestLink (c.pixel), c.opensLink);
        if (c.opensLink)
        {
            ASSERT_EQ (opened.size(), 1);
            // The expected address passes through juce::URL as well, so both sides are written in
            // the same form.
            EXPECT_EQ (opened[0], juce::URL (QUORVANE_MAKER_PAGE_URL).toString (false));
            EXPECT_TRUE (overlay.isVisible());
        }
        else
        {
            EXPECT_TRUE (opened.isEmpty());
            EXPECT_FALSE (overlay.isVisible()); // at once, so it takes no further click
            // Leaves the hidden overlay at full alpha, so the next case opens it from that state.
            overlay.setAlpha (1.0f);
        }
        waitForAnimations();
    }
}

TEST_F (CreditsTest, FadesInAndOutAndShowsThePanelOverTheDimmedEditor)
{
    EditorWindow window (processor, 2850);
    auto& overlay = EditorTestAccess::creditsOverlay (window.editor());
    const auto closed = window.snapshot();

    // Clicks the zone directly, at the same point as openCredits(), since that helper would wait
    // out the fade whose beginning is checked here.
    window.click (window.toPixels ({ 1120.0f, 192.0f }));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_LT (overlay.getAlpha(), 0.5f);
    EXPECT_TRUE (isAnimating());
    int framesBetween = 0;
    // Counts the frames that are neither clear nor fully shown. An overlay that appeared in a
    // single step would leave the count at 0.
    waitForAnimations ([&] { framesBetween += (overlay.getAlpha() > 0.0f && overlay.getAlpha() < 1.0f) ? 1 : 0; });
    EXPECT_GT (framesBetween, 0);
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);

    const auto open = window.snapshot();
    editortest::writePng (open, "credits-overlay-open-2850");

    // Outside the panel the editor is dimmed to 0.45 of its brightness; inside lies the panel.
    const juce::Rectangle<int> corner (20, 1700, 200, 200);
    const auto before = editortest::meanColour (closed, corner);
    const auto after = editortest::meanColour (open, corner);
    // 0.45 of 255 is about 115, so a red of 200 should become 200 x 115 / 255, which is 90. The
    // margin of 3 allows for rounding in the blend.
    EXPECT_NEAR (after.getRed(), before.getRed() * 115 / 255, 3);
    EXPECT_NEAR (after.getGreen(), before.getGreen() * 115 / 255, 3);
    const auto* panel = EditorTestAccess::assets (window.editor())->findElement ("credits_pannello");
    ASSERT_NE (panel, nullptr);
    // Canvas units times 0.5 are pixels at this width. The area is reduced by 100 pixels on each
    // side below, to stay clear of the panel's edges.
    const auto panelArea = juce::Rectangle<float> (panel->x, panel->y, panel->w, panel->h) * 0.5f;
    EXPECT_NE (editortest::meanColour (open, panelArea.reduced (100.0f).toNearestInt()),
               editortest::meanColour (closed, panelArea.reduced (100.0f).toNearestInt()));

    // Fading in again while fully shown changes nothing.
    overlay.fadeIn();
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);
    EXPECT_FALSE (isAnimating());

    window.click ({ 100.0f, 100.0f });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (isAnimating()); // the framework's snapshot of it fades
    waitForAnimations();
    EXPECT_EQ (editortest::meanColour (window.snapshot(), corner), before);
}

TEST_F (CreditsTest, PointingHandOverALinkAndTheNormalCursorElsewhere)
{
    EditorWindow window (processor, 2850);
    auto& overlay = openCredits (window);

    // In canvas units the three points are (2800, 2200) in the first link area, (2800, 2800) in
    // the gap beneath it and (2800, 3180) in the second area.
    window.moveTo ({ 1400.0f, 1100.0f });
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    window.moveTo ({ 1400.0f, 1400.0f });
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    window.moveTo ({ 1400.0f, 1590.0f });
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (CreditsTest, ThePanelIsResampledOncePerPaintedSize)
{
    EditorWindow window (processor, 2850);
    auto& overlay = openCredits (window);
    window.snapshot();
    ASSERT_TRUE (overlay.cachedPanelImage.isValid());
    // The picture is kept at the size it is painted: 4380 x 2364 canvas units at a scale of 0.5.
    EXPECT_EQ (overlay.cachedPanelImage.getBounds(), juce::Rectangle<int> (0, 0, 2190, 1182));
    const auto* pixels = overlay.cachedPanelImage.getPixelData();

    window.snapshot();
    // The same pixel address after another painting shows that the picture was reused and not
    // resampled.
    EXPECT_EQ (overlay.cachedPanelImage.getPixelData(), pixels);

    window.resizeTo (760, 560);
    editortest::writePng (window.snapshot(), "credits-overlay-open-760");
    // The scale is now 760 / 5700, so the width is 584 and the height 315.2, rounded to 315. The
    // old picture must not be kept and stretched.
    EXPECT_EQ (overlay.cachedPanelImage.getBounds(),
               juce::Rectangle<int> (0, 0, juce::roundToInt (4380.0f * 760.0f / 5700.0f),
                                     juce::roundToInt (2364.0f * 760.0f / 5700.0f)));
    EXPECT_EQ (overlay.getBounds(), window.editor().getLocalBounds());
}

TEST_F (CreditsTest, WithoutThePanelOnlyTheDimmingShowsAndTheLinksStillWork)
{
    EditorWindow window (processor, 1900);
    auto& overlay = openCredits (window);
    // Takes away the picture while the overlay is open. The link areas have to work without it:
    // canvas (2500, 1900), clicked below, lies in the first one.
    overlay.panelElement = nullptr;
    const auto image = window.snapshot();
    const auto centre = editortest::meanColour (image, juce::Rectangle<int> (40, 40).withCentre ({ 950, 700 }));
    EXPECT_LT (centre.getBrightness(), 0.2f);

    window.click (window.toPixels ({ 2500.0f, 1900.0f }));
    EXPECT_EQ (opened.size(), 1);
    EXPECT_TRUE (overlay.isVisible());
}
