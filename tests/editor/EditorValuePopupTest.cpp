/*
 * Checks the popup that shows a control's value: its text, where it is placed, how long it stays
 * and how it is drawn. Most tests open an editor window, press or hover over a control, set its
 * parameter in plain units and read the popup's state back through EditorTestAccess. The gesture
 * has to come before the change, since a change to a control that is neither held nor under the
 * pointer shows no popup. Other tests use a popup on its own, with bounds chosen to reach its
 * limits. Positions in canvas units are multiplied by the editor's scale to get pixels.
 */
#include "EditorFixture.h"

#include <cmath>

using editortest::EditorWindow;

namespace
{
class ValuePopupTest : public testing::Test
{
protected:
    ZendravoxAudioProcessor processor;

    // Looks through the rotary knobs first, then the linear sliders, and skips hidden ones: an
    // LFO's rate control, for one, is only found while its sync is off. With no match it records a
    // failure and returns null, but does not end the test.
    static quorv::HiddenSlider* sliderFor (ZendravoxAudioProcessorEditor& editor, const juce::String& id)
    {
        for (auto& knob : EditorTestAccess::rotaryKnobs (editor))
            if (knob.paramId == id && knob.slider->isVisible())
                return knob.slider;
        for (auto& fader : EditorTestAccess::linearSliders (editor))
            if (fader.paramId == id && fader.slider->isVisible())
                return fader.slider;
        ADD_FAILURE() << "no visible control for " << id;
        return nullptr;
    }

    // Takes the value in the parameter's own units and converts it to the 0..1 the host call
    // expects. A failed assertion leaves this helper only; the calling test goes on.
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The button is held on the control while its value changes from elsewhere (the host,
    // mid-gesture), so the popup shows the exact value set.
    // Returns where the button is held.
    juce::Point<float> changeWhileHeld (EditorWindow& window, const juce::String& id, float value)
    {
        auto* slider = sliderFor (window.editor(), id);
        const auto position = slider != nullptr ? slider->getBounds().getCentre().toFloat() : juce::Point<float>();
        window.press (position);
        setPlain (id, value);
        return position;
    }

    // The pointer itself rests over the control: the framework asks the display where it is.
    static void hoverOver (EditorWindow& window, juce::Point<float> position)
    {
        juce::Desktop::setMousePosition (window.editor().localPointToGlobal (position).roundToInt());
        window.moveTo (position);
    }

    // A pixel counts only if red, green and blue are all above 225. The area is clipped to the
    // image first, so one lying outside it gives 0 instead of reading beyond the pixels.
    static int countNearWhite (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                count += (c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 225) ? 1 : 0;
            }
        return count;
    }
};

struct PopupCase
{
    const char* id;
    float value;
    const char* text;
    // From 0 up, the number selects how the box is placed; the switch in the test below spells out
    // the edge or centre checked for the numbers used there.
    int placement; // -1: badge beside the knob
};

} // namespace

TEST_F (ValuePopupTest, ShowsTheValueInTheBadgeOrBoxOfTheControlUnderTheMouse)
{
    EditorWindow window (processor, 1900);
    auto& editor = window.editor();
    auto& popup = EditorTestAccess::valuePopup (editor);
    const auto s = editor.canvasScale();

    setPlain ("lfo1_sync", 0.0f);
    setPlain ("lfo2_sync", 0.0f);
    // The rate controls replace the synced ones on a timer tick, so the loop has to run before
    // sliderFor can find them.
    editortest::runMessageLoop (100);

    // Units change with size: 950 stays in Hz while 4626.3 becomes 4.63 kHz, and 0.25 s reads as
    // 250 ms while 1.5 s keeps its seconds. Gains carry a plus sign, except at zero.
    const PopupCase cases[] = {
        { "filter_cutoff", 950.0f, "950 Hz", -1 },
        { "filter_cutoff", 4626.3f, "4.63 kHz", -1 },
        { "unison_detune", 12.0f, "12 ct", -1 },
        { "attack", 0.25f, "250 ms", 3 },
        { "attack", 1.5f, "1.50 s", 3 },
        { "fx_reverb_eq_low", 3.0f, "+3.0 dB", 4 },
        { "fx_reverb_eq_low", 0.0f, "0.0 dB", 4 },
        { "mod1_amount", 0.5f, "+50 %", 5 },
        { "lfo1_rate", 2.0f, "2.00 Hz", 6 },
        { "lfo2_rate", 2.0f, "2.00 Hz", 5 },
        { "filter_resonance", 0.5f, "0.50", -1 },
        { "fx_delay_feedback", 0.25f, "25 %", 1 },
        { "fx_delay_stereo_ratio", 0.5f, "0.50", 0 },
    };

    // Canvas points of the boxes placed by the text table.
    const std::map<juce::String, juce::Point<float>> points{
        { "attack", { 2705, 2338 } },    { "fx_reverb_eq_low", { 3933, 3737 } }, { "mod1_amount", { 3466, 2575 } },
        { "lfo1_rate", { 3780, 2299 } }, { "lfo2_rate", { 5532, 2299 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.value));
        const auto held = changeWhileHeld (window, c.id, c.value);
        // Releases the button at the end of each pass, also when an assertion leaves the test
        // early, so the next press starts from a button that is up.
        const juce::ScopeGuard release{ [&] { window.release (held); } };

        ASSERT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.text, c.text);
        EXPECT_EQ (popup.image.isValid(), c.placement < 0);
        EXPECT_EQ (popup.isRound, c.placement == 0);

        const auto b = popup.getBounds();
        // Controls without an entry get a point of zero, which their placements never read. With a
        // scale of 1/3, the attack point (2705, 2338) becomes (902, 779).
        const auto point = points.count (c.id) > 0 ? (points.at (c.id) * s).roundToInt() : juce::Point<int>();
        switch (c.placement)
        {
        // The box hangs from its point: top edge on it, centred across. Centres are allowed one
        // pixel, since a box of odd width has no whole-pixel middle.
        case 3:
            EXPECT_EQ (b.getY(), point.y);
            EXPECT_NEAR (b.getCentreX(), point.x, 1);
            break;
        // The box stands on its point, bottom edge on it.
        case 4:
            EXPECT_NEAR (b.getBottom(), point.y, 1);
            EXPECT_NEAR (b.getCentreX(), point.x, 1);
            break;
        // The box starts at its point and runs to the right.
        case 5:
            EXPECT_EQ (b.getX(), point.x);
            EXPECT_NEAR (b.getCentreY(), point.y, 1);
            break;
        // The mirror of the case above: the box ends at its point.
        case 6:
            EXPECT_NEAR (b.getRight(), point.x, 1);
            EXPECT_NEAR (b.getCentreY(), point.y, 1);
            break;
        // Placed from the control's own bounds, 4 pixels below it, not from a canvas point.
        case 1:
        {
            auto* slider = sliderFor (editor, c.id);
            EXPECT_EQ (b.getY(), slider->getBottom() + 4);
            EXPECT_NEAR (b.getCentreX(), slider->getBounds().getCentreX(), 1);
            break;
        }
        // A circle centred across the control; equal width and height keep it round.
        case 0:
            EXPECT_NEAR (b.getCentreX(), sliderFor (editor, c.id)->getBounds().getCentreX(), 1);
            EXPECT_EQ (b.getWidth(), b.getHeight());
            break;
        default:
            break;
        }
    }

    // The cutoff badge sits at its own spot beside the knob, turned with the artwork.
    window.release (changeWhileHeld (window, "filter_cutoff", 4626.3f));
    EXPECT_FLOAT_EQ (popup.angleDegrees, -21.2f);
    EXPECT_FLOAT_EQ (popup.size, 79.5f * s);
    EXPECT_NEAR (popup.getBounds().getCentreX(), 4626.0f * s, 1.0f);
    EXPECT_NEAR (popup.getBounds().getCentreY(), 956.0f * s, 1.0f);
}

TEST_F (ValuePopupTest, ValueTextFollowsTheKindOfParameter)
{
    EditorWindow window (processor, 760);
    auto& editor = window.editor();

    // Signs and units depend on the parameter, not only on the number: osc1_detune shows +12 ct
    // but unison_detune a bare 30 ct. A pan of 0.004 is under half a percent and reads as centre.
    // The LFO delay is held in seconds, so 0.5 gives 500 ms, while the reverb pre-delay is already
    // in milliseconds.
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        { "osc1_pan", 0.004f, "C" },         { "osc1_pan", -0.5f, "L50" },
        { "osc2_pan", 0.25f, "R25" },        { "osc1_semitone", 3.0f, "+3" },
        { "osc1_octave", -1.0f, "-1" },      { "unison_voices", 4.0f, "4" },
        { "osc1_detune", 12.0f, "+12 ct" },  { "master_tune", -5.0f, "-5 ct" },
        { "unison_detune", 30.0f, "30 ct" }, { "lfo1_delay", 0.5f, "500 ms" },
        { "glide_time", 2.0f, "2.00 s" },    { "fx_reverb_predelay", 20.0f, "20 ms" },
        { "mod2_amount", -0.25f, "-25 %" },  { "filter_env_amount", 0.4f, "+40 %" },
        { "sustain", 0.5f, "50 %" },         { "filter_cutoff", 1500.0f, "1.50 kHz" },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        EXPECT_EQ (EditorTestAccess::valueText (editor, c.id), c.text) << c.id << " = " << c.value;
    }

    auto* wave = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("sub_wave"));
    ASSERT_NE (wave, nullptr);
    // A choice parameter shows the name of its current choice, not its index.
    EXPECT_EQ (EditorTestAccess::valueText (editor, "sub_wave"), wave->getCurrentChoiceName());
    EXPECT_EQ (EditorTestAccess::valueText (editor, "no_such_parameter"), "");
}

TEST_F (ValuePopupTest, OnlyOscillatorIdsMatchTheSilentListBySuffix)
{
    // An entry matches the whole id, or the end of an id that begins with osc and a number. The
    // ending must follow an underscore: osc3_detune ends in "tune" but does not match it, and
    // unison_detune fails against "detune" for want of the osc prefix.
    const struct
    {
        const char* id;
        const char* entry;
        bool matches;
    } cases[] = {
        { "osc2_semitone", "semitone", true }, { "master_tune", "master_tune", true },
        { "unison_detune", "detune", false },  { "osc1_fx_pan", "pan", true },
        { "osc1_pan", "pan", true },           { "osc1_level", "level", true },
        { "fx_delay_time", "time", false },    { "osc3_detune", "tune", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (paramIdMatches (c.id, c.entry), c.matches) << c.id << " against " << c.entry;

    // A drag on a silent control shows nothing; the knob beside it with a similar id shows its badge.
    EditorWindow window (processor, 1900);
    auto& popup = EditorTestAccess::valuePopup (window.editor());
    const auto detune = sliderFor (window.editor(), "osc1_detune")->getBounds().getCentre().toFloat();
    window.drag (detune, detune + juce::Point<float> (0.0f, -60.0f));
    // A popup outlasts the release of a drag by its hide delay, so checking after the drag still
    // tells whether one was shown.
    EXPECT_FALSE (popup.isVisible());

    const auto unison = sliderFor (window.editor(), "unison_detune")->getBounds().getCentre().toFloat();
    window.press (unison);
    window.dragTo (unison + juce::Point<float> (0.0f, -60.0f));
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (popup.image.isValid());
    // Only the unit is checked, as the exact value depends on how far the drag turns the knob.
    EXPECT_TRUE (popup.text.endsWith (" ct"));
    window.release (unison + juce::Point<float> (0.0f, -60.0f));
}

TEST_F (ValuePopupTest, HidesOnTheTimersScheduleAfterADragAndAfterAChangeUnderTheMouse)
{
    EditorWindow window (processor, 1900);
    auto& editor = window.editor();
    auto& popup = EditorTestAccess::valuePopup (editor);
    const auto knob = sliderFor (editor, "filter_resonance")->getBounds().getCentre().toFloat();

    // The editor's timer is stepped by hand on a clock the test sets, so a loaded machine
    // cannot move a tick past a deadline.
    juce::uint32 now = 100000;
    EditorTestAccess::stopTimer (editor);
    EditorTestAccess::clock (editor) = [&now] { return now; };
    // Still shown at `ms` after the gesture, hidden one tick later.
    const auto expectShownFor = [&] (juce::uint32 ms)
    {
        const auto start = now;
        // The popup is hidden once the clock is past the deadline, so a tick exactly on it must
        // still leave it up.
        now = start + ms;
        EditorTestAccess::tick (editor);
        EXPECT_TRUE (popup.isVisible()) << "at " << ms << " ms";
        now = start + ms + 33;
        EditorTestAccess::tick (editor);
        EXPECT_FALSE (popup.isVisible()) << "at " << ms + 33 << " ms";
        EXPECT_EQ (EditorTestAccess::valuePopupHideTimeMs (editor), 0u);
    };

    // While the button is held there is no deadline at all. (The message loop is not run
    // while holding: the display's own pointer, whose button is up, would end the drag.)
    window.press (knob);
    window.dragTo (knob + juce::Point<float> (0.0f, -80.0f));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (EditorTestAccess::valuePopupHideTimeMs (editor), 0u);
    now += 5000;
    EditorTestAccess::tick (editor);
    EXPECT_TRUE (popup.isVisible()) << "held, it stays";

    window.release (knob + juce::Point<float> (0.0f, -80.0f));
    EXPECT_EQ (EditorTestAccess::valuePopupHideTimeMs (editor), now + 700);
    // With the clock at 105000 on release, the deadline is 105700: the tick at 105700 still shows
    // the popup and the one at 105733 hides it and clears the deadline.
    expectShownFor (700);

    // A change under the resting pointer keeps it up a little longer than a drag does.
    hoverOver (window, knob);
    setPlain ("filter_resonance", 0.3f);
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.text, "0.30");
    EXPECT_EQ (EditorTestAccess::valuePopupHideTimeMs (editor), now + 900);
    expectShownFor (900);

    // A wheel turn is a short gesture of its own: shown, then hidden after the drag's delay.
    window.wheel (knob, 0.2f);
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (EditorTestAccess::valuePopupHideTimeMs (editor), now + 700);
    expectShownFor (700);

    // A change from elsewhere, away from the mouse, only repaints.
    hoverOver (window, { 5.0f, 5.0f });
    setPlain ("filter_resonance", 0.9f);
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (ValuePopupTest, BoxesStayInsideTheCanvasAndCirclesDoNot)
{
    quorv::ValuePopup popup;
    const juce::Rectangle<int> parent (0, 0, 950, 700);
    const auto s = 950.0f / 5700.0f;

    // placement, slider bounds, point, then what must hold of the popup's bounds
    popup.showForSlider ("+50 %", { 900, 300, 40, 20 }, parent, s, 5, { 940, 310 });
    EXPECT_EQ (popup.getRight(), parent.getRight());
    EXPECT_EQ (popup.getHeight(), juce::roundToInt (1.5f * popup.fontHeight));

    // The control ends at 690, so a box 4 pixels below it would start at 694 with only 6 pixels
    // left. It goes above instead and ends 4 pixels over the control's top.
    popup.showForSlider ("+50 %", { 100, 660, 200, 30 }, parent, s, 1, {});
    EXPECT_EQ (popup.getBottom(), 660 - 4);

    // Here the control ends at 630 and there is room below, so the box starts at 634.
    popup.showForSlider ("+50 %", { 100, 600, 200, 30 }, parent, s, 1, {});
    EXPECT_EQ (popup.getY(), 634);

    popup.showForSlider ("1.50 s", { 5, 5, 40, 40 }, parent, s, 2, { 2, 2 });
    EXPECT_EQ (popup.getPosition(), juce::Point<int> (0, 0));

    // The control's centre is at x = 0, so a circle centred on it must reach past the left edge;
    // moving it inside would take it off its control.
    popup.showForSlider ("0.50", { -10, 300, 20, 20 }, parent, s, 0, {});
    EXPECT_LT (popup.getX(), 0);
    EXPECT_TRUE (popup.isRound);
    EXPECT_FLOAT_EQ (popup.fontHeight, 11.0f); // 46 units at this scale is under the floor
}

TEST_F (ValuePopupTest, ALongBadgeTextShrinksToFitAndNoTypefaceStillDrawsText)
{
    auto assets = quorv::Assets::getShared();
    quorv::ValuePopup popup;
    popup.typeface = assets->typeface;
    const auto* badge = assets->findElement ("popup_modello");
    ASSERT_NE (badge, nullptr);

    popup.showForKnob ("12345.67 kHz", { 200.0f, 200.0f }, 40.0f, 0.0f, badge->image, { 152.0f, 145.0f }, 91.0f);
    // The usual text height is 0.62 of the size, 24.8 here, and the text may be at most 1.55 x 40
    // = 62 wide. Text that is too wide lowers the font height.
    EXPECT_LT (popup.fontHeight, 0.62f * 40.0f);
    EXPECT_LE (quorv::measureTextWidth (quorv::makeFont (popup.typeface, popup.fontHeight), popup.text),
               1.55f * 40.0f + 0.01f);
    // Only the text shrinks. The bounds stay a square centred on the given point: 136 + 64 = 200
    // on both axes.
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (136, 136, 128, 128));

    // An archive without its typeface: the default font measures and draws instead.
    quorv::ValuePopup plain;
    plain.showForSlider ("+3.0 dB", { 0, 0, 100, 100 }, { 0, 0, 1000, 1000 }, 0.5f, 2, { 200, 200 });
    ASSERT_GT (plain.getWidth(), 0);
    juce::Image image (juce::Image::ARGB, plain.getWidth(), plain.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        plain.paintEntireComponent (g, true);
    }
    EXPECT_GT (countNearWhite (image, image.getBounds()), 10);
}

TEST_F (ValuePopupTest, SnapshotShowsTheCutoffBadgeTurnedBesideTheKnob)
{
    EditorWindow window (processor, 2850);
    auto& editor = window.editor();
    const auto s = editor.canvasScale();
    const auto before = window.snapshot();

    const auto held = changeWhileHeld (window, "filter_cutoff", 4626.3f);
    // Long enough to paint, and well inside the 700 ms the popup stays after a gesture.
    editortest::runMessageLoop (50);
    const auto after = window.snapshot();
    window.release (held);
    editortest::writePng (after, "value-popup-cutoff-badge-4.63kHz-2850");

    // White text in the middle of the badge, and the faint ring around it.
    const auto centre = (juce::Point<float> (4626.0f, 956.0f) * s).roundToInt();
    const auto radius = 79.5f * s;
    const auto textArea = juce::Rectangle<int> (0, 0, (int) (1.6f * radius), (int) (0.7f * radius)).withCentre (centre);
    // Measured against the earlier picture, so white already present in the artwork does not count
    // as text.
    EXPECT_GT (countNearWhite (after, textArea), countNearWhite (before, textArea) + 30);

    // A patch at 0.94 of the radius, straight below the centre. At a scale of 0.5 the radius is
    // 39.75, which puts it 37 pixels down.
    const auto ringDistance = radius - 0.06f * radius;
    const auto ring = juce::Rectangle<int> (5, 5).withCentre (centre + juce::Point<int> (0, (int) ringDistance));
    EXPECT_GT (editortest::meanColour (after, ring).getBrightness(),
               editortest::meanColour (before, ring).getBrightness() + 0.03f);

    // Outside the badge nothing changed.
    const auto outside =
        juce::Rectangle<int> (20, 20).withCentre (centre + juce::Point<int> ((int) (2.2f * radius), 0));
    EXPECT_EQ (editortest::meanColour (after, outside), editortest::meanColour (before, outside));
}

TEST_F (ValuePopupTest, SnapshotShowsTheSecondLfoRateBoxMovedInsideTheRightEdge)
{
    EditorWindow window (processor, 760);
    auto& editor = window.editor();
    auto& popup = EditorTestAccess::valuePopup (editor);
    setPlain ("lfo2_sync", 0.0f);
    editortest::runMessageLoop (100);
    auto* slider = sliderFor (editor, "lfo2_rate");
    ASSERT_NE (slider, nullptr);
    // Hovering comes before the first picture, so whatever the hover itself changes is in both and
    // the comparison shows the popup alone. The resting pointer is also what lets the later change
    // bring up the box.
    hoverOver (window, slider->getBounds().getCentre().toFloat());
    editortest::runMessageLoop (50);
    const auto before = window.snapshot();

    setPlain ("lfo2_rate", 3.0f);
    editortest::runMessageLoop (50);
    const auto after = window.snapshot();
    EXPECT_EQ (popup.text, "3.00 Hz");
    editortest::writePng (after, "value-popup-lfo2-rate-box-inside-right-edge-760");

    // Right of its point the box would cross the editor's edge, so it is moved inside.
    const auto point = (juce::Point<float> (5532.0f, 2299.0f) * editor.canvasScale()).roundToInt();
    const auto box = popup.getBounds();
    EXPECT_EQ (box.getRight(), editor.getWidth());
    EXPECT_LT (box.getX(), point.x);
    EXPECT_NEAR (box.getCentreY(), point.y, 1);

    // The box brightens the panel inside it and leaves it alone to its left.
    const auto inside = box.reduced (3);
    EXPECT_GT (editortest::meanColour (after, inside).getBrightness(),
               editortest::meanColour (before, inside).getBrightness() + 0.05f);
    // The strip ends 2 pixels short of the box, so soft edge pixels cannot upset the exact
    // comparison.
    const auto left = juce::Rectangle<int> (box.getX() - 12, box.getY() + 2, 10, box.getHeight() - 4);
    EXPECT_EQ (editortest::meanColour (after, left), editortest::meanColour (before, left));
}
