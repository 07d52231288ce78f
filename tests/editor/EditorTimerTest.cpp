/*
 * Drives the editor's timer callback by hand, on a clock the tests own, and checks what the panel
 * shows after each tick. A test publishes a signal or sets a parameter on the processor, calls
 * tick(), then reads the result back from the editor through Access. The clock `now` is shared by
 * the fixture and the editor, and it advances after the callback, so the first tick following a
 * change sees it at age 0. open() has to run before anything that touches the editor. Where
 * painting is checked, the message loop must run as well, because a tick only asks for repaints.
 */
#include "LiveTestSupport.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{

using editortest::EditorWindow;
using livetest::Access;
using livetest::setPlain;

constexpr juce::uint32 tickMs = 33;

// The editor with its own timer stopped: each tick is one call of its callback at a time the
// test sets, so the figures below are exact, not subject to the machine's timing.
class TimerTicks : public ::testing::Test
{
protected:
    // Parameters set before the editor opens are its resting state: nothing flashes for them.
    void open (const std::vector<std::pair<const char*, float>>& initial = {})
    {
        for (const auto& [id, value] : initial)
            setPlain (processor, id, value);
        // Parameters are set above, before the window exists, so the editor finds them already in
        // place and has no change to react to.
        window = std::make_unique<EditorWindow> (processor, 760);
        // Several tests run the message loop, where a live timer would add ticks of its own and
        // spoil the counts.
        Access::stopTimer (editor());
        // The editor calls this each time it wants the time, so moving `now` moves the editor's
        // clock at once.
        Access::clock (editor()) = [this] { return now; };
    }

    ZendravoxAudioProcessorEditor& editor() { return window->editor(); }

    // One tick at the current time; the clock then moves on by one timer interval.
    void tick()
    {
        Access::tick (editor());
        now += tickMs;
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    // Declared before the window so that it is destroyed after it: the editor must not outlive its
    // processor.
    ZendravoxAudioProcessor processor;
    std::unique_ptr<EditorWindow> window;
    // Starts well clear of 0, because a popup hide time of 0 stands for no deadline.
    juce::uint32 now = 100000;
};

TEST_F (TimerTicks, MidiLightAndMeterLightUpThenDecayByTheirFactorEachTick)
{
    open();
    auto& e = editor();

    struct Case
    {
        const char* what;
        std::function<void()> signal; // what the audio thread publishes for one tick
        std::function<float()> shown;
        float peak;
        float factor;
        // The last tick with a level above zero; on the next one the level must be exactly 0, not
        // merely small. The MIDI light is at 0.88^43, about 0.0041, on tick 43, and would be about
        // 0.0036 on tick 44. The meter is at 0.5 x 0.86^45, about 0.00056, on tick 45. A changed
        // factor or cut-off in the editor moves these counts.
        int lastShownTick;
    };
    const Case cases[] = {
        { "MIDI light", [this] { processor.noteOnSeen = true; }, [&e] { return Access::midiActivityLevel (e); }, 1.0f,
          0.88f, 43 },
        { "meter",
          [this]
          {
              processor.outputPeak[0] = 0.5f;
              processor.outputPeak[1] = 0.5f;
          },
          [&e] { return Access::meterLevel (e)[1]; }, 0.5f, 0.86f, 45 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A steady signal holds the level.
        for (int i = 0; i < 3; ++i)
        {
            // Published anew for each tick, since the tick resets what it reads; published once,
            // the level would start to decay on the second pass.
            c.signal();
            tick();
            EXPECT_FLOAT_EQ (c.shown(), c.peak);
        }
        // The tick took what was published.
        EXPECT_FALSE (processor.noteOnSeen.load());
        EXPECT_EQ (processor.outputPeak[0].load(), 0.0f);

        auto expected = c.peak;
        for (int t = 1; t <= c.lastShownTick; ++t)
        {
            tick();
            expected *= c.factor;
            ASSERT_NEAR (c.shown(), expected, 1e-6f) << "tick " << t;
            ASSERT_GT (c.shown(), 0.0f) << "tick " << t;
        }
        tick();
        EXPECT_EQ (c.shown(), 0.0f) << "tick " << c.lastShownTick + 1;
    }
}

TEST_F (TimerTicks, OscillatorLetteringFlashesAndFadesInOverTenTicksAndOutOverNineWithoutFlash)
{
    // With the level at 0 the lettering starts dark, which leaves the whole fade-in to be seen.
    open ({ { "osc2_level", 0.0f } });
    auto& e = editor();
    ASSERT_EQ (Access::oscLabelLevel (e)[1], 0.0f);

    setPlain (processor, "osc2_level", 0.5f);
    const auto start = now;
    auto peak = 0.0f;
    for (int t = 1; t <= 10; ++t)
    {
        tick();
        peak = std::max (peak, Access::oscFlashLevel (e)[1]);
        // Nine steps of 0.11 reach 0.99 and the tenth would give 1.10, so the clamp is what makes
        // the level end on exactly 1.
        EXPECT_NEAR (Access::oscLabelLevel (e)[1], std::min (1.0f, 0.11f * (float) t), 1e-5f) << "tick " << t;
    }
    EXPECT_EQ (Access::oscLabelLevel (e)[1], 1.0f);

    // The flash runs 0.6 s from the tick that saw the level rise.
    while (now - start < 600)
    {
        tick();
        peak = std::max (peak, Access::oscFlashLevel (e)[1]);
        if (now - tickMs - start < 600)
        {
            EXPECT_GT (Access::oscFlashLevel (e)[1], 0.0f) << "at " << now - tickMs - start << " ms";
        }
    }
    tick();
    // Ticks fall on multiples of 33 ms and can miss the very top of the curve, hence 0.99 and not
    // 1.
    EXPECT_GT (peak, 0.99f);
    EXPECT_EQ (Access::oscFlashLevel (e)[1], 0.0f);
    EXPECT_EQ (Access::oscLabelLevel (e)[0], 1.0f) << "the other oscillators stay as they were";

    setPlain (processor, "osc2_level", 0.0f);
    for (int t = 1; t <= 9; ++t)
    {
        tick();
        // Eight steps of 0.12 leave 0.04 and the ninth is clamped to 0. Fading out is one tick
        // shorter than fading in because its step is larger.
        EXPECT_NEAR (Access::oscLabelLevel (e)[1], std::max (0.0f, 1.0f - 0.12f * (float) t), 1e-5f) << "tick " << t;
        EXPECT_EQ (Access::oscFlashLevel (e)[1], 0.0f);
    }
    EXPECT_EQ (Access::oscLabelLevel (e)[1], 0.0f);
}

TEST_F (TimerTicks, EachSwitchFlashesForItsLengthOrNotAtAll)
{
    struct Case
    {
        const char* id;
        float from;
        float to;
        std::function<float (ZendravoxAudioProcessorEditor&)> flash;
        int lengthMs; // 0: no flash
    };
    const auto lfo = [] (int n, int sw)
    { return [n, sw] (auto& e) { return Access::lfoSwitchFlashLevel (e, n, sw); }; };
    const auto activity = [] (int i) { return [i] (auto& e) { return Access::activityGlowLevel (e)[i]; }; };
    // A switch may flash in one direction only: the sync and retrigger rows expect nothing when
    // turned off, while the wave rows flash both ways. Writing the value a parameter already has,
    // as in voice_mode 1 to 1, is no change. The level rows appear twice because one rise starts
    // two flashes of different length, 600 ms and 2500 ms.
    const Case cases[] = {
        { "lfo1_sync", 0, 1, lfo (0, 1), 1600 },
        { "lfo1_sync", 1, 0, lfo (0, 1), 0 },
        { "lfo2_retrig", 0, 1, lfo (1, 2), 1600 },
        { "lfo2_retrig", 1, 0, lfo (1, 2), 0 },
        { "lfo1_wave", 0, 3, lfo (0, 0), 1600 },
        { "lfo1_wave", 3, 0, lfo (0, 0), 1600 },
        { "voice_mode", 0, 1, [] (auto& e) { return Access::voiceModeFlashLevel (e); }, 1600 },
        { "voice_mode", 1, 1, [] (auto& e) { return Access::voiceModeFlashLevel (e); }, 0 },
        { "filter_slope_lp", 0, 1, [] (auto& e) { return Access::filterFlashLevel (e); }, 1600 },
        { "filter_type", 1, 0, [] (auto& e) { return Access::filterFlashLevel (e); }, 1600 },
        { "level", 0, 0.7f, [] (auto& e) { return Access::masterFlashLevel (e); }, 600 },
        { "level", 0, 0.7f, [] (auto& e) { return Access::gridFlashLevel (e); }, 2500 },
        { "level", 0.7f, 0, [] (auto& e) { return Access::masterFlashLevel (e); }, 0 },
        { "unison_voices", 1, 4, activity (0), 600 },
        { "glide_time", 0, 0.2f, activity (6), 600 },
        { "glide_time", 0.2f, 0, activity (6), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.from) + " -> " + juce::String (c.to));
        // The old window goes first; open() builds the new one before it assigns the pointer, so
        // two editors would otherwise exist on one processor for a moment.
        window.reset();
        open ({ { c.id, c.from } });
        ticks (3);
        ASSERT_EQ (c.flash (editor()), 0.0f) << "nothing flashes when the editor opens";

        setPlain (processor, c.id, c.to);
        const auto start = now;
        auto peak = 0.0f;
        // Runs 100 ms past the end of the flash, and for at least 1100 ms, so that a row expecting
        // no flash is watched for a while too.
        while (now - start < (juce::uint32) std::max (c.lengthMs, 1000) + 100)
        {
            const auto age = now - start;
            tick();
            const auto level = c.flash (editor());
            peak = std::max (peak, level);
            // The tick that notices the change is the flash's time zero, where the curve is still
            // at 0. With a length of 0 this branch covers every age.
            if (age == 0 || age >= (juce::uint32) c.lengthMs)
                ASSERT_EQ (level, 0.0f) << "at " << age << " ms";
            else
                ASSERT_GT (level, 0.0f) << "at " << age << " ms";
        }
        if (c.lengthMs > 0)
        {
            EXPECT_GT (peak, 0.99f);
        }
    }
}

TEST_F (TimerTicks, FlashShapesRiseHoldAndFallWithEachBoundaryInTheLaterPhase)
{
    struct Case
    {
        float (*shape) (float);
        float t;
        float expected;
    };
    // Times are in seconds. Halfway up a rise the level is 0.5, but halfway down a fall it is
    // 0.25, which fits a squared fall: 1.05 s lies midway between 0.5 s and 1.6 s, and (1 - 0.5)^2
    // = 0.25. A time before the start gives 0.
    const Case cases[] = {
        { Access::flashEnvelope, -0.01f, 0.0f },       { Access::flashEnvelope, 0.15f, 0.5f },
        { Access::flashEnvelope, 0.3f, 1.0f },         { Access::flashEnvelope, 0.45f, 0.25f },
        { Access::flashEnvelope, 0.6f, 0.0f },         { Access::switchFlashEnvelope, 0.06f, 0.5f },
        { Access::switchFlashEnvelope, 0.12f, 1.0f },  { Access::switchFlashEnvelope, 0.5f, 1.0f },
        { Access::switchFlashEnvelope, 1.05f, 0.25f }, { Access::switchFlashEnvelope, 1.6f, 0.0f },
        { Access::levelFlashEnvelope, 0.1f, 0.5f },    { Access::levelFlashEnvelope, 1.0f, 1.0f },
        { Access::levelFlashEnvelope, 1.75f, 0.25f },  { Access::levelFlashEnvelope, 2.5f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.shape (c.t), c.expected, 1e-5f) << "t " << c.t;
}

TEST_F (TimerTicks, HardSyncFlashesThenHoldsItsGlowAndFadesItOutWhenTurnedOff)
{
    open ({ { "hard_sync", 0.0f } });
    auto& e = editor();
    const auto glow = [&e] { return Access::activityGlowLevel (e)[7]; };
    ASSERT_EQ (glow(), 0.0f);

    setPlain (processor, "hard_sync", 1.0f);
    ticks (25); // past the 0.6 s flash
    EXPECT_FLOAT_EQ (glow(), 0.6f);
    ticks (30);
    EXPECT_FLOAT_EQ (glow(), 0.6f) << "the glow holds while the switch is on";

    setPlain (processor, "hard_sync", 0.0f);
    for (int t = 1; t <= 10; ++t)
    {
        tick();
        // The fade scales the held 0.6: tick 9 leaves 0.6 x 0.01 = 0.006, and tick 10 is clamped
        // to 0.
        EXPECT_NEAR (glow(), 0.6f * std::max (0.0f, 1.0f - 0.11f * (float) t), 1e-5f) << "tick " << t;
    }
    EXPECT_EQ (glow(), 0.0f);
}

TEST_F (TimerTicks, HostAutomationFromAnotherThreadShowsOnTheNextTickEvenBelowAFloatSumsResolution)
{
    open ({ { "lfo1_sync", 0.0f } });
    auto& e = editor();
    livetest::PaintProbe probe (e, e.getLocalBounds());
    ticks (3);
    // Paints still pending from opening are let through before the counter is cleared, or they
    // would pass for the automation's repaint.
    editortest::runMessageLoop (60);
    probe.paints = 0;

    const auto visibleSlider = [&e] (const juce::String& id)
    {
        for (const auto& track : Access::linearSliders (e))
            if (track.paramId == id)
                return track.slider->isVisible();
        return false;
    };
    ASSERT_TRUE (visibleSlider ("lfo1_rate"));

    // The host's automation thread, as a wrapper delivers it.
    std::thread ([this] { setPlain (processor, "lfo1_sync", 1.0f); }).join();
    tick();
    EXPECT_TRUE (visibleSlider ("lfo1_note"));
    EXPECT_FALSE (visibleSlider ("lfo1_rate"));
    editortest::runMessageLoop (60);
    EXPECT_GT (probe.paints, 0);

    // The smallest step of the last continuous parameter: lost in a float sum of i x value,
    // which is what makes this case worth testing.
    const auto& parameters = processor.getParameters();
    juce::RangedAudioParameter* target = nullptr;
    // A range interval of 0 means values are not snapped to steps, so a tiny nudge can survive.
    for (int i = parameters.size(); --i >= 0 && target == nullptr;)
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
            f != nullptr && f->range.interval == 0.0f)
            target = f;
    ASSERT_NE (target, nullptr);

    const auto floatSum = [&parameters]
    {
        float sum = 0.0f;
        for (int i = 0; i < parameters.size(); ++i)
            sum += (float) (i + 1) * parameters[i]->getValue();
        return sum;
    };
    const auto before = floatSum();
    const auto oldValue = target->getValue();
    auto nudged = oldValue;
    // One step of the 0..1 value may vanish on the way to the plain value and back, so it is
    // raised until the round trip yields a different number.
    while (target->convertTo0to1 (target->convertFrom0to1 (nudged)) == oldValue)
        nudged = std::nextafter (nudged, 2.0f);
    std::thread ([target, nudged] { target->setValueNotifyingHost (nudged); }).join();
    ASSERT_NE (target->getValue(), oldValue);
    ASSERT_EQ (floatSum(), before) << "pick a change a float sum cannot see";

    probe.paints = 0;
    tick();
    editortest::runMessageLoop (60);
    EXPECT_GT (probe.paints, 0) << "the tick repainted the panel for the change";
}

TEST_F (TimerTicks, AnIdleEditorStopsRepaintingAndTheMidiLightRepaintsOnlyItsGrid)
{
    open();
    auto& e = editor();
    // 100 ticks are 3.3 s, longer than the longest flash of 2.5 s.
    ticks (100); // every opening animation has settled

    // Given as fractions of the 5700 x 4200 canvas, so it fits any editor size: at 760 pixels wide
    // the left edge is 3468 / 7.5, about 462.
    const auto meter = e.getLocalBounds().getProportion (
        juce::Rectangle<float> (3468.0f / 5700, 703.0f / 4200, 121.0f / 5700, 1005.0f / 4200));
    livetest::PaintProbe whole (e, e.getLocalBounds());
    livetest::PaintProbe meterArea (e, meter);
    // Whatever was asked before, the opening animations and the window's exposure included,
    // is painted with the probes' first paint; counting starts after it.
    ASSERT_TRUE (editortest::runMessageLoopUntil ([&] { return whole.paints > 0 && meterArea.paints > 0; }));
    whole.paints = meterArea.paints = 0;
    ticks (5);
    editortest::runMessageLoop (100);
    EXPECT_EQ (whole.paints, 0) << "an idle tick repaints nothing";

    processor.noteOnSeen = true;
    tick();
    EXPECT_TRUE (editortest::runMessageLoopUntil ([&] { return whole.paints > 0; }))
        << "the light's grid was repainted";
    // Extra time for a late repaint of the meter to arrive; checking at once could miss it.
    editortest::runMessageLoop (100);
    EXPECT_EQ (meterArea.paints, 0) << "the meter, far from the grid, was not";
}

TEST_F (TimerTicks, PresetNameValuePopupAndImageRebuildFollowOnTheirTicks)
{
    open();
    auto& e = editor();
    auto& label = Access::presetNameLabel (e);

    // A program change from the host loads a factory preset by index.
    processor.setCurrentProgram (3);
    const auto loaded = processor.presetName;
    ASSERT_TRUE (loaded.isNotEmpty());
    // Proves that the tick, and not the program change itself, updates the label.
    ASSERT_NE (label.getText(), loaded);
    tick();
    EXPECT_EQ (label.getText(), loaded);

    label.showEditor();
    processor.setCurrentProgram (4);
    tick();
    EXPECT_EQ (label.getText(), loaded) << "a rename in progress is left alone";
    label.hideEditor (true);

    auto& popup = Access::valuePopup (e);
    popup.setVisible (true);
    Access::valuePopupHideTimeMs (e) = now + 100;
    now += 100;
    // Calls the callback directly, because the fixture's tick() would also move the clock by 33 ms
    // and overshoot the one-millisecond boundary.
    Access::tick (e);
    EXPECT_TRUE (popup.isVisible()) << "hidden only after its time";
    now += 1;
    Access::tick (e);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (Access::valuePopupHideTimeMs (e), 0u);

    // The cache is rebuilt once the scale has held for more than 250 ms.
    const auto rendered = Access::renderedScale (e);
    Access::pendingScale (e) = rendered * 1.5f;
    Access::pendingScaleTimeMs (e) = now;
    now += 250;
    Access::tick (e);
    EXPECT_EQ (Access::renderedScale (e), rendered);
    now += 1;
    Access::tick (e);
    EXPECT_EQ (Access::renderedScale (e), rendered * 1.5f);
}

} // namespace
