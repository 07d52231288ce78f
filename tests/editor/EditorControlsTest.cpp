/*
 * Drives the editor's knobs, faders and sync switches with synthetic mouse input and checks what
 * happens to the processor's parameters. Each test builds its own processor and window, then aims
 * either at the centre of a slider found by its parameter id or at a fixed canvas point converted
 * to pixels. Results are mostly compared as normalised values from 0 to 1, for one parameter or
 * for snapshots of the whole list taken before and after a gesture. Where two controls share a
 * place, the sync switch has to be set before the mouse is used, because a hidden slider receives
 * no clicks.
 */
#include "EditorFixture.h"

#include <map>

namespace
{

using editortest::EditorWindow;

// The values are in the order of getParameters(), so an index into the result is also a parameter
// index and two snapshots can be compared element by element.
std::vector<float> normalisedValues (ZendravoxAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Throws instead of returning null, so a mistyped id fails the test with its name in the message
// and callers can use the reference without a check.
juce::RangedAudioParameter& parameter (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *p;
}

// Takes the normalised value, unlike editor.setParameterValue(), which takes the parameter's own
// units such as 5000 for a cutoff.
void setNormalised (ZendravoxAudioProcessor& processor, const juce::String& id, float value)
{
    parameter (processor, id).setValueNotifyingHost (value);
}

// The other control of a shared place is shown by its sync switch.
const std::map<juce::String, juce::String> syncSwitchOf = {
    { "fx_delay_note", "fx_delay_sync" },
    { "lfo1_note", "lfo1_sync" },
    { "lfo2_note", "lfo2_sync" },
};

// Sets the sync switches so that the control of `id` is the one shown at its place.
void showControl (ZendravoxAudioProcessorEditor& editor, const juce::String& id)
{
    // An id that is not in the map, such as level, gives end(), and the loop then writes 0 to all
    // three switches. For lfo1_note it writes 1 to lfo1_sync and 0 to the others. The comparison
    // with end() must come first in the condition, since sync->second may not be read when nothing
    // was found.
    const auto sync = syncSwitchOf.find (id);
    for (const auto& [shown, switchId] : syncSwitchOf)
        editor.setParameterValue (switchId, sync != syncSwitchOf.end() && switchId == sync->second ? 1.0f : 0.0f);
}

// A common view of knobs and faders, so that one loop can test both. The slider is not owned here,
// so a Control must not be used after its window is gone.
struct Control
{
    juce::String id;
    quorv::HiddenSlider* slider;
    bool isKnob;
    bool vertical;
};

// Knobs are marked vertical because they are dragged up and down; EditorDragTest asks isKnob first
// and so does not read the flag for them.
std::vector<Control> allControls (ZendravoxAudioProcessorEditor& editor)
{
    std::vector<Control> controls;
    for (const auto& k : EditorTestAccess::rotaryKnobs (editor))
        controls.push_back ({ k.paramId, k.slider, true, true });
    for (const auto& t : EditorTestAccess::linearSliders (editor))
        controls.push_back ({ t.paramId, t.slider, false, t.isVertical() });
    return controls;
}

// Returns null for an id that has no slider, so callers assert on the result before they use it.
// Taking the first match is enough because the build test below requires one slider per id.
quorv::HiddenSlider* sliderFor (ZendravoxAudioProcessorEditor& editor, const juce::String& id)
{
    for (const auto& c : allControls (editor))
        if (c.id == id)
            return c.slider;
    return nullptr;
}

// The totals belong together: 53 knobs and 21 faders make 74 sliders, and there must be as many
// attachments. A control added to the panel changes several of these numbers at once.
TEST (EditorControlsTest, BuildsEveryKnobFaderAndZoneEachBoundToItsParameter)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();

    EXPECT_EQ (EditorTestAccess::rotaryKnobs (editor).size(), 53u);
    EXPECT_EQ (EditorTestAccess::linearSliders (editor).size(), 21u);
    EXPECT_EQ (EditorTestAccess::clickZones (editor).size(), 78u);
    EXPECT_EQ (EditorTestAccess::sliders (editor).size(), 74u);

    // A reversed fader lowers its parameter when dragged up or to the right. The drag test reads
    // the same flag to choose the direction it expects.
    int reversed = 0;
    for (const auto& t : EditorTestAccess::linearSliders (editor))
        reversed += t.slider->reversed ? 1 : 0;
    EXPECT_EQ (reversed, 2);

    const auto& attachments = EditorTestAccess::attachments (editor);
    ASSERT_EQ (attachments.size(), 74u);
    for (size_t i = 0; i < attachments.size(); ++i)
        EXPECT_NE (attachments[i], nullptr) << "slider " << i;

    // Every continuous parameter a musician edits on the panel has a slider, once.
    std::map<juce::String, int> count;
    // operator[] starts a new id at 0, so an id with two sliders ends at 2 and fails the check
    // below.
    for (const auto& c : allControls (editor))
        ++count[c.id];
    for (const auto& [id, n] : count)
        EXPECT_EQ (n, 1) << id;
    for (const auto* id : { "osc3_dist_send", "mod6_amount", "lfo2_fadein", "fx_delay_feedback", "stack_voices" })
        EXPECT_EQ (count.count (id), 1u) << id;
    // count() leaves the map as it is, where operator[] would insert the very id that should be
    // absent.
    for (const auto* id : { "mod7_amount", "fx_dist_drive", "osc1_attack", "hq" })
        EXPECT_EQ (count.count (id), 0u) << id;
}

// Every knob and fader, dragged through the window at two sizes, moves its own parameter the
// way the artwork shows and leaves every other parameter alone.
class EditorDragTest : public testing::TestWithParam<int>
{
};

// The test parameter is the window width in pixels. Faders are dragged by 35 % of their own
// length, so their drag grows with the window, while knobs get the same 120 pixels at both sizes.
TEST_P (EditorDragTest, EveryControlMovesOnlyItsOwnParameterTheRightWay)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, GetParam());
    auto& editor = window.editor();

    for (const auto& c : allControls (editor))
    {
        SCOPED_TRACE (c.id.toStdString());
        // Has to come before the snapshot: it writes the sync switches, which would otherwise
        // count as other parameters that moved.
        showControl (editor, c.id);
        ASSERT_TRUE (c.slider->isVisible());

        // The middle leaves room both ways, which the reversed faders need. A stepped parameter
        // may settle beside 0.5, so the starting value is read back below instead of being
        // assumed.
        setNormalised (processor, c.id, 0.5f);
        const auto before = normalisedValues (processor);
        const float start = parameter (processor, c.id).getValue();

        const auto centre = c.slider->getBounds().toFloat().getCentre();
        // Negative y is up. A vertical fader 200 pixels tall is dragged 70 pixels up, and a
        // horizontal one 200 pixels wide is dragged 70 pixels to the right.
        juce::Point<float> delta;
        if (c.isKnob)
            delta = { 0.0f, -120.0f };
        else if (c.vertical)
            delta = { 0.0f, -0.35f * (float) c.slider->getHeight() };
        else
            delta = { 0.35f * (float) c.slider->getWidth(), 0.0f };
        window.drag (centre, centre + delta);

        const float after = parameter (processor, c.id).getValue();
        if (c.slider->reversed)
            EXPECT_LT (after, start);
        else
            EXPECT_GT (after, start);

        const auto now = normalisedValues (processor);
        const int own = parameter (processor, c.id).getParameterIndex();
        for (size_t i = 0; i < now.size(); ++i)
        {
            if ((int) i == own)
                continue;
            // Exact equality is intended: a parameter that nobody wrote keeps the same float, so
            // even a tiny rewrite counts as a move.
            EXPECT_EQ (now[i], before[i]) << processor.getParameters()[(int) i]->getName (64);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EditorSizes, EditorDragTest, testing::Values (760, 1900));

TEST (EditorControlsTest, DoubleClickAndAltClickRestoreTheDefault)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();

    for (const auto& c : allControls (editor))
    {
        SCOPED_TRACE (c.id.toStdString());
        showControl (editor, c.id);

        auto& p = parameter (processor, c.id);
        // Picks the side away from the default, which leaves a distance of at least 0.4 before any
        // snapping: a default of 0.5 gives 0.9, and one of 0.7 gives 0.1.
        const float away = p.getDefaultValue() > 0.5f ? 0.1f : 0.9f;
        const auto centre = c.slider->getBounds().toFloat().getCentre();

        p.setValueNotifyingHost (away);
        // Without this, a stepped parameter that snapped back onto its default would pass although
        // no reset took place.
        ASSERT_NE (p.getValue(), p.getDefaultValue());
        window.doubleClick (centre);
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue()) << "double-click";

        // The double-click has already restored the default, so the value is moved away again to
        // give the Alt-click something to do.
        p.setValueNotifyingHost (away);
        window.click (centre, juce::ModifierKeys::altModifier);
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue()) << "Alt-click";
    }

    // The loop accepts whatever default a parameter declares; these two lines pin the actual
    // values in the parameters' own units.
    EXPECT_FLOAT_EQ (editor.getParameterValue ("filter_cutoff"), 5000.0f);
    EXPECT_FLOAT_EQ (editor.getParameterValue ("level"), 0.7f);
}

TEST (EditorControlsTest, DraggedSteppedParametersLandOnTheirSteps)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();

    struct Case
    {
        const char* id;
        double step;
    };
    // Integer and choice controls land on whole values, the 0.01-stepped levels on hundredths.
    const Case cases[] = { { "osc1_semitone", 1.0 }, { "master_octave", 1.0 }, { "unison_voices", 1.0 },
                           { "fx_delay_note", 1.0 }, { "level", 0.01 },        { "osc2_level", 0.01 } };
    // fx_delay_note shares its place with the delay time and has to be the one shown before it can
    // be dragged.
    editor.setParameterValue ("fx_delay_sync", 1.0f);

    // The value is not reset between drags, so each one starts where the last ended. Positive
    // distances go up, and -13 goes down.
    for (const auto& c : cases)
        for (const float pixels : { 7.0f, 23.0f, 41.0f, -13.0f })
        {
            SCOPED_TRACE (juce::String (c.id) + " by " + juce::String (pixels));
            auto* slider = sliderFor (editor, c.id);
            ASSERT_NE (slider, nullptr);
            const auto centre = slider->getBounds().toFloat().getCentre();
            window.drag (centre, centre + juce::Point<float> (0.0f, -pixels));
            const double value = editor.getParameterValue (c.id);
            // A value on the grid is a whole number of steps: 0.37 with a step of 0.01 gives 37,
            // while 0.375 would give 37.5 and fail. The tolerance takes up float rounding.
            const double steps = value / c.step;
            EXPECT_NEAR (steps, std::round (steps), 1e-3) << value;
        }
}

TEST (EditorControlsTest, AClickOnAFaderTrackDoesNotJumpTheValue)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    auto& attack = parameter (processor, "attack");
    attack.setValueNotifyingHost (0.2f);

    auto* slider = sliderFor (editor, "attack");
    ASSERT_NE (slider, nullptr);

    // Near the top of the track, far from the thumb at 20 %.
    const auto bounds = slider->getBounds().toFloat();
    const juce::Point<float> top (bounds.getCentreX(), bounds.getY() + 0.15f * bounds.getHeight());
    window.click (top);
    EXPECT_FLOAT_EQ (attack.getValue(), 0.2f);

    // The drag starts from the same distant point, so the upper limit tells relative from absolute
    // movement: ten pixels add a little to 0.2, while a jump to the pointer would end far above
    // 0.5.
    window.drag (top, top + juce::Point<float> (0.0f, -10.0f));
    EXPECT_GT (attack.getValue(), 0.2f);
    EXPECT_LT (attack.getValue(), 0.5f);
}

TEST (EditorControlsTest, TheWheelTurnsAKnob)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    const float before = window.editor().getParameterValue ("filter_resonance");
    // The point is in canvas units and has to lie on the resonance knob, so a change to the
    // panel's layout must be followed here.
    window.wheel (window.toPixels ({ 4863.0f, 998.0f }), 0.25f);
    EXPECT_GT (window.editor().getParameterValue ("filter_resonance"), before);
}

// Which parameter a drag at a canvas point moves.
juce::String parameterMovedAt (EditorWindow& window, ZendravoxAudioProcessor& processor, juce::Point<float> canvas,
                               juce::Point<float> delta)
{
    // Puts the controls that share places back in the middle, so that none is stuck at an end
    // after earlier drags. The substring match may catch other ids too; that does not show,
    // because the snapshot is taken afterwards.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID().contains ("_note") || ranged->getParameterID().contains ("_rate") ||
                ranged->getParameterID() == "fx_delay_time")
                ranged->setValueNotifyingHost (0.5f);
    const auto before = normalisedValues (processor);
    const auto at = window.toPixels (canvas);
    window.drag (at, at + delta);
    const auto after = normalisedValues (processor);
    // The ids are joined with spaces and the last space is trimmed: one moved parameter gives just
    // its id, two give both ids, none gives an empty string. A caller's comparison with a single
    // id therefore also fails if a second parameter moves.
    juce::String moved;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            moved << dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) i])->getParameterID()
                  << " ";
    return moved.trim();
}

TEST (EditorControlsTest, SyncSwitchesSwapTheControlsThatShareAPlace)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    // The places are in canvas units and go through toPixels(), while the drags below are window
    // pixels and are added as they are.
    const juce::Point<float> delayKnob (4675.0f, 3032.0f), lfo1Fader (4168.0f, 2299.0f), lfo2Fader (5155.0f, 2299.0f);
    const juce::Point<float> up (0.0f, -60.0f), right (40.0f, 0.0f);
    for (const auto* id : { "fx_delay_sync", "lfo1_sync", "lfo2_sync" })
        editor.setParameterValue (id, 0.0f);

    EXPECT_EQ (parameterMovedAt (window, processor, delayKnob, up), "fx_delay_time");
    editor.setParameterValue ("fx_delay_sync", 1.0f);
    EXPECT_EQ (parameterMovedAt (window, processor, delayKnob, up), "fx_delay_note");
    editor.setParameterValue ("fx_delay_sync", 0.0f);
    EXPECT_EQ (parameterMovedAt (window, processor, delayKnob, up), "fx_delay_time");

    EXPECT_EQ (parameterMovedAt (window, processor, lfo1Fader, right), "lfo1_rate");
    EXPECT_EQ (parameterMovedAt (window, processor, lfo2Fader, right), "lfo2_rate");
    // Only the first LFO is synced here, so the second fader must still move lfo2_rate; the two
    // pairs have to work independently. The steps after this test the opposite combination.
    editor.setParameterValue ("lfo1_sync", 1.0f);
    EXPECT_EQ (parameterMovedAt (window, processor, lfo1Fader, right), "lfo1_note");
    EXPECT_EQ (parameterMovedAt (window, processor, lfo2Fader, right), "lfo2_rate");
    editor.setParameterValue ("lfo2_sync", 1.0f);
    editor.setParameterValue ("lfo1_sync", 0.0f);
    EXPECT_EQ (parameterMovedAt (window, processor, lfo1Fader, right), "lfo1_rate");
    EXPECT_EQ (parameterMovedAt (window, processor, lfo2Fader, right), "lfo2_note");
}

TEST (EditorControlsTest, LfoNoteFaderGrowsLikeTheRateFader)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    editor.setParameterValue ("lfo1_sync", 1.0f);

    auto* slider = sliderFor (editor, "lfo1_note");
    ASSERT_NE (slider, nullptr);
    const auto b = slider->getBounds().toFloat();

    // To the far right: the shortest note value, index 0 ("1/64"); to the far left the longest.
    window.drag ({ b.getCentreX(), b.getCentreY() }, { b.getRight() + 200.0f, b.getCentreY() });
    EXPECT_EQ (editor.getParameterInt ("lfo1_note"), 0);
    // The press is at the centre although the value now stands at index 0. Since a press does not
    // make the fader jump, the drag has to cover the full range by distance alone, hence the
    // longer reach of 400 pixels beyond the edge.
    window.drag ({ b.getCentreX(), b.getCentreY() }, { b.getX() - 400.0f, b.getCentreY() });
    EXPECT_EQ (editor.getParameterInt ("lfo1_note"), 22);
}

} // namespace
