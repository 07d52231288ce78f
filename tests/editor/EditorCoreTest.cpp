/*
 * Checks the editor's access to parameters by id, its checksum over their values, and the state of
 * its animations just after opening. Writes go through the editor while a listener on the
 * parameter records what a host would be told. The animation test works in the opposite order: it
 * sets up the sound on the processor first and creates the window afterwards, because it is the
 * editor's starting state that is being examined.
 */
#include "EditorFixture.h"

namespace
{

using editortest::EditorWindow;

// Counts the gestures and value changes the host would see.
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so it must not outlive the parameter. The test
    // makes a new one for each case, which starts with an empty list.
    explicit HostView (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostView() override { parameter.removeListener (this); }

    // A change that arrives outside a gesture gets a different text, so comparing the event lists
    // is enough to catch it.
    void parameterValueChanged (int, float) override { events.add (gestureOpen ? "change" : "change outside"); }
    void parameterGestureChanged (int, bool starting) override
    {
        gestureOpen = starting;
        events.add (starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
    // Set by the gesture callback and read by the value callback, so the order in which the two
    // arrive decides the recorded text.
    bool gestureOpen = false;
};

TEST (EditorCoreTest, SetParameterValueSnapsAndIsOneGesture)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();

    struct Case
    {
        const char* id;
        float written, stored;
    };
    // Both numbers are in the parameter's own units. Whole-number parameters round to the nearest,
    // so -4.6 becomes -5 and not -4; 40 voices are held at the upper end, 8; the cutoff is
    // continuous and keeps 440.
    const Case cases[] = { { "osc1_semitone", 2.4f, 2.0f },
                           { "osc1_semitone", -4.6f, -5.0f },
                           { "fx_delay_mode", 1.2f, 1.0f },
                           { "unison_voices", 40.0f, 8.0f },
                           { "filter_cutoff", 440.0f, 440.0f } };
    for (const auto& c : cases)
    {
        HostView host (*processor.apvts.getParameter (c.id));
        editor.setParameterValue (c.id, c.written);
        // The small tolerance allows for the trip through the normalised value, from which 440
        // need not come back exactly.
        EXPECT_NEAR (editor.getParameterValue (c.id), c.stored, 0.01f) << c.id << " " << c.written;
        EXPECT_EQ (editor.getParameterInt (c.id), juce::roundToInt (c.stored));
        // The whole list is compared, so a second change or an extra gesture fails as well as a
        // missing one.
        EXPECT_EQ (host.events, juce::StringArray ({ "begin", "change", "end" })) << c.id;
    }
}

TEST (EditorCoreTest, ToggleFlipsAroundTheMiddleAndUnknownIdsAreHarmless)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();

    // The middle itself counts as off: 0.5 goes up to 1, while 0.6 goes down to 0.
    editor.setParameterValue ("osc2_level", 0.5f);
    editor.toggleParameter ("osc2_level");
    EXPECT_FLOAT_EQ (editor.getParameterValue ("osc2_level"), 1.0f);
    editor.setParameterValue ("osc2_level", 0.6f);
    editor.toggleParameter ("osc2_level");
    EXPECT_FLOAT_EQ (editor.getParameterValue ("osc2_level"), 0.0f);

    // Nothing is written beforehand, so this also relies on hard_sync being off by default.
    editor.toggleParameter ("hard_sync");
    EXPECT_FLOAT_EQ (editor.getParameterValue ("hard_sync"), 1.0f);

    // The state is compared as text, so that a write to an unknown id would show wherever in the
    // saved parameters it landed.
    const auto before = processor.apvts.copyState().toXmlString();
    editor.setParameterValue ("no_such_parameter", 3.0f);
    editor.toggleParameter ("no_such_parameter");
    EXPECT_EQ (editor.getParameterValue ("no_such_parameter"), 0.0f);
    EXPECT_EQ (editor.getParameterInt ("no_such_parameter"), 0);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

// The timer polls this to notice host automation: every change counts, however small, and
// two changes that a weighted sum would cancel are still seen.
TEST (EditorCoreTest, ParameterChecksumSeesEveryChange)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();
    auto& parameters = processor.getParameters();

    auto last = editor.computeParameterChecksum();
    EXPECT_EQ (editor.computeParameterChecksum(), last) << "no change, same checksum";

    // Runs one change and tells whether the checksum differs from the previous one. It moves last
    // along by reference, so the next call is judged against this one.
    const auto changes = [&] (std::function<void()> change)
    {
        change();
        const auto now = editor.computeParameterChecksum();
        const bool changed = now != last;
        last = now;
        return changed;
    };

    // Multiplies each value by its position, counted from 1, in single precision. It is there for
    // contrast: the checks below show it unchanged in cases where the editor's checksum must
    // differ.
    const auto weightedSum = [&]
    {
        float sum = 0.0f;
        for (int i = 0; i < parameters.size(); ++i)
            sum += (float) (i + 1) * parameters[i]->getValue();
        return sum;
    };

    // A tiny step of the last parameter vanishes in a single-precision weighted sum.
    auto* highest = parameters.getLast();
    const float start = highest->getValue();
    const float sumBeforeStep = weightedSum();
    // The step goes towards the middle, so that it is not cut off at an end of the range: 1 goes
    // down and 0 goes up. It is large enough to alter the stored float, as the next line confirms,
    // yet too small to survive the rounding of the large sum.
    EXPECT_TRUE (changes ([&] { highest->setValueNotifyingHost (start > 0.5f ? start - 2.0e-7f : start + 2.0e-7f); }));
    EXPECT_NE (highest->getValue(), start);
    EXPECT_EQ (weightedSum(), sumBeforeStep) << "the case a weighted sum cannot see";
    // With nothing changed the answer must be false; otherwise a checksum that differed at every
    // call would pass the other checks.
    EXPECT_FALSE (changes ([] {}));

    // The first two parameters moved by +2d and -d: a sum weighted by position stays the same.
    auto* first = parameters[0];
    auto* second = parameters[1];
    first->setValueNotifyingHost (0.25f);
    second->setValueNotifyingHost (0.5f);
    // The two writes above did not go through changes(), so last is taken afresh. Without this the
    // next check would succeed because of them.
    last = editor.computeParameterChecksum();
    const float sumBefore = weightedSum();
    EXPECT_TRUE (changes (
        [&]
        {
            // The first parameter gains 0.2 with weight 1 and the second loses 0.1 with weight 2,
            // so the two contributions cancel.
            first->setValueNotifyingHost (0.45f);
            second->setValueNotifyingHost (0.4f);
        }));
    EXPECT_EQ (weightedSum(), sumBefore) << "the case a weighted sum cannot see";
}

} // namespace

namespace
{

// The animations start at rest for the sound as it is: opening the editor on a sound with
// oscillators on, Mono, a 24 dB high-pass, hard sync and synced LFOs flashes and fades nothing.
TEST (EditorCoreTest, OpeningStartsEveryAnimationAtRest)
{
    ZendravoxAudioProcessor processor;
    const std::pair<const char*, float> sound[] = {
        { "osc2_level", 0.8f },      { "osc3_level", 0.0f },    { "voice_mode", 1.0f },    { "filter_type", 1.0f },
        { "filter_slope_hp", 1.0f }, { "hard_sync", 1.0f },     { "lfo1_sync", 1.0f },     { "lfo2_retrig", 1.0f },
        { "osc1_wave", 5.0f },       { "fx_delay_mode", 1.0f }, { "unison_voices", 4.0f }, { "level", 0.0f },
    };
    for (const auto& [id, value] : sound)
    {
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The table holds values in the parameters' own units, such as 4 voices, but this call
        // expects 0 to 1.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Must follow the loop: with the editor already open, these writes would be changes that it
    // may animate.
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();
    // Gives the editor's timer time to run, so that a flash started by its first look at the
    // parameters would be seen below.
    editortest::runMessageLoop (150);

    const auto* label = EditorTestAccess::oscLabelLevel (editor);
    // The level of the third oscillator was set to 0, so its label rests dark while the other two
    // rest fully lit.
    EXPECT_FLOAT_EQ (label[0], 1.0f);
    EXPECT_FLOAT_EQ (label[1], 1.0f);
    EXPECT_FLOAT_EQ (label[2], 0.0f);
    for (int n = 0; n < 3; ++n)
        EXPECT_FLOAT_EQ (EditorTestAccess::oscFlashLevel (editor)[n], 0.0f) << n;
    EXPECT_FLOAT_EQ (EditorTestAccess::voiceModeFlashLevel (editor), 0.0f);
    EXPECT_FLOAT_EQ (EditorTestAccess::filterFlashLevel (editor), 0.0f);
    EXPECT_FLOAT_EQ (EditorTestAccess::masterFlashLevel (editor), 0.0f);
    // lfo1_sync and lfo2_retrig were set to 1 above; a switch found on at opening must not be
    // taken for one just pressed.
    for (int lfo = 0; lfo < 2; ++lfo)
        for (int sw = 0; sw < 3; ++sw)
            EXPECT_FLOAT_EQ (EditorTestAccess::lfoSwitchFlashLevel (editor, lfo, sw), 0.0f) << lfo << " " << sw;
    // Hard sync is the one sustained glow: it rests at its held level, the others dark.
    const auto* glow = EditorTestAccess::activityGlowLevel (editor);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (glow[i], 0.0f) << activityGlows[i].name;
    EXPECT_FLOAT_EQ (glow[7], 0.6f);
}

} // namespace
