#include "engine/Lfo.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
Lfo makeLfo (int shape, double increment, float depth = 1.0f)
{
    Lfo lfo;
    lfo.shape = shape;
    lfo.increment = increment;
    lfo.depth = depth;
    return lfo;
}
} // namespace

TEST (Lfo, ShapesAtTheirPhases)
{
    struct Case
    {
        int shape;
        double phase;
        float expected;
    };
    const Case cases[] = {
        { Lfo::sine, 0.0, 0.0f },      { Lfo::sine, 0.25, 1.0f },     { Lfo::sine, 0.75, -1.0f },
        { Lfo::triangle, 0.0, 1.0f },  { Lfo::triangle, 0.25, 0.0f }, { Lfo::triangle, 0.5, -1.0f },
        { Lfo::triangle, 0.75, 0.0f }, { Lfo::sawUp, 0.0, -1.0f },    { Lfo::sawUp, 0.75, 0.5f },
        { Lfo::sawDown, 0.0, 1.0f },   { Lfo::sawDown, 0.75, -0.5f }, { Lfo::square, 0.0, 1.0f },
        { Lfo::square, 0.499, 1.0f },  { Lfo::square, 0.5, -1.0f },   { Lfo::sampleAndHold, 0.3, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto lfo = makeLfo (c.shape, 0.01, 0.5f);
        lfo.phase = c.phase;
        EXPECT_NEAR (lfo.nextSample(), 0.5f * c.expected, 1e-6) << "shape " << c.shape << " phase " << c.phase;
        EXPECT_NEAR (lfo.phase, c.phase + 0.01, 1e-12);
    }
}

// A 2 Hz sine at 1 kHz: one cycle is 500 samples, its peaks at depth, its mean zero.
TEST (Lfo, RendersItsRateAndDepth)
{
    auto lfo = makeLfo (Lfo::sine, Lfo::freeIncrement (2.0f, 1000.0), 0.7f);
    int risingCrossings = 0;
    float previous = lfo.nextSample(), peak = std::abs (previous);
    double sum = previous;
    for (int i = 1; i < 5000; ++i)
    {
        const float s = lfo.nextSample();
        risingCrossings += previous < 0.0f && s >= 0.0f;
        peak = std::max (peak, std::abs (s));
        sum += s;
        previous = s;
    }
    EXPECT_EQ (risingCrossings, 9); // ten cycles, the first starts at 0
    EXPECT_NEAR (peak, 0.7f, 1e-4);
    EXPECT_NEAR (sum / 5000.0, 0.0, 1e-4);
}

// One second of delay at 88.2 kHz is exactly 88200 zeros, during which the phase stands still.
TEST (Lfo, DelayIsCountedInSamples)
{
    for (bool retrigger : { false, true })
    {
        SCOPED_TRACE (retrigger ? "retrigger" : "free running");
        auto lfo = makeLfo (Lfo::sawUp, 0.001);
        lfo.resetForSampleRate (88200.0);
        lfo.phase = 0.6;
        lfo.delaySamples = 1.0 * lfo.sampleRate;
        lfo.restartForNote (retrigger);

        const double startPhase = lfo.phase;
        EXPECT_EQ (startPhase, retrigger ? 0.0 : 0.6);
        for (int i = 0; i < 88200; ++i)
            ASSERT_EQ (lfo.nextSample(), 0.0f) << "sample " << i;
        EXPECT_EQ (lfo.phase, startPhase);
        EXPECT_FLOAT_EQ (lfo.nextSample(), (float) (2.0 * startPhase - 1.0));

        // The next note restarts the delay.
        lfo.restartForNote (retrigger);
        EXPECT_EQ (lfo.nextSample(), 0.0f);
    }
}

// An empty stretch or skip, as a block of no samples gives, moves nothing: not even the delay.
TEST (Lfo, EmptyStretchesAndSkipsLeaveItAsItWas)
{
    auto lfo = makeLfo (Lfo::sawUp, 0.01);
    lfo.delaySamples = 3.0;
    lfo.fadeSamples = 10.0;
    auto untouched = lfo;
    float out[Lfo::maxSamples];
    std::fill_n (out, Lfo::maxSamples, 7.0f);
    lfo.renderSamples (out, 0);
    lfo.skip (0);
    EXPECT_EQ (out[0], 7.0f) << "an empty stretch writes nothing";
    EXPECT_EQ (lfo.delayCounter, untouched.delayCounter);
    EXPECT_EQ (lfo.fadeCounter, untouched.fadeCounter);
    EXPECT_EQ (lfo.phase, untouched.phase);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ (lfo.nextSample(), untouched.nextSample()) << "sample " << i;
}

TEST (Lfo, FadeInFollowsTheDelay)
{
    struct Case
    {
        const char* name;
        double delay, fade;
    };
    const Case cases[] = { { "no fade", 0.0, 0.0 }, { "fade only", 0.0, 100.0 }, { "delay then fade", 50.0, 100.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto lfo = makeLfo (Lfo::square, 0.0); // constant +1, so the output is the fade itself
        lfo.delaySamples = c.delay;
        lfo.fadeSamples = c.fade;
        for (int i = 0; i < (int) c.delay; ++i)
            ASSERT_EQ (lfo.nextSample(), 0.0f);
        for (int i = 0; i < 150; ++i)
        {
            const float expected = c.fade > 0.0 ? (float) std::min (i / c.fade, 1.0) : 1.0f;
            ASSERT_FLOAT_EQ (lfo.nextSample(), expected) << "sample " << i << " after the delay";
        }
    }
}

TEST (Lfo, SyncedRatesFollowTheNoteValuesAndTempo)
{
    constexpr double rate = 48000.0;
    for (int i = 0; i < numNoteValues; ++i)
    {
        const double seconds = noteValueBeats[i] * 60.0 / 120.0;
        EXPECT_NEAR (Lfo::syncedIncrement (i, 120.0f, rate) * seconds * rate, 1.0, 1e-6) << "note value " << i;
    }

    // Index 9 is a quarter note: at the 1 BPM floor it lasts 60 s.
    EXPECT_NEAR (noteValueBeats[9], 1.0f, 0.0f);
    EXPECT_DOUBLE_EQ (Lfo::syncedIncrement (9, 0.0f, rate), 1.0 / (60.0 * rate));
    EXPECT_DOUBLE_EQ (Lfo::syncedIncrement (9, -30.0f, rate), 1.0 / (60.0 * rate));
    EXPECT_DOUBLE_EQ (Lfo::syncedIncrement (-4, 120.0f, rate), Lfo::syncedIncrement (0, 120.0f, rate));
    EXPECT_DOUBLE_EQ (Lfo::syncedIncrement (99, 120.0f, rate), Lfo::syncedIncrement (22, 120.0f, rate));
    EXPECT_EQ (Lfo::syncedIncrement (9, 120.0f, 0.0), 0.0);

    EXPECT_DOUBLE_EQ (Lfo::freeIncrement (5.0f, 44100.0), 5.0 / 44100.0);
    EXPECT_EQ (Lfo::freeIncrement (5.0f, 0.0), 0.0);

    // Rendered: a 1/16 note at 150 BPM and 1 kHz is 25 samples a cycle.
    auto lfo = makeLfo (Lfo::sawUp, Lfo::syncedIncrement (0, 150.0f, 1000.0));
    float previous = lfo.nextSample();
    int wraps = 0;
    for (int i = 1; i < 1010; ++i)
    {
        const float s = lfo.nextSample();
        wraps += s < previous;
        previous = s;
    }
    EXPECT_EQ (wraps, 40);
}

TEST (Lfo, SampleAndHoldChangesOnlyAtWraps)
{
    auto lfo = makeLfo (Lfo::sampleAndHold, 0.01);
    lfo.heldRandom = 0.4f;
    lfo.resetForSampleRate (1000.0);
    lfo.restartForNote (false);

    // Without retrigger the rate reset's 0 holds until the first wrap.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (lfo.nextSample(), 0.0f) << "sample " << i;

    std::set<float> values;
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        const float held = lfo.nextSample();
        ASSERT_GE (held, -1.0f);
        ASSERT_LT (held, 1.0f);
        for (int i = 1; i < 100; ++i)
            ASSERT_EQ (lfo.nextSample(), held) << "cycle " << cycle << " sample " << i;
        values.insert (held);
    }
    EXPECT_GT (values.size(), 40u);

    // A retrigger draws a new value at once.
    lfo.heldRandom = 5.0f;
    lfo.restartForNote (true);
    EXPECT_EQ (lfo.phase, 0.0);
    const float drawn = lfo.nextSample();
    EXPECT_GE (drawn, -1.0f);
    EXPECT_LT (drawn, 1.0f);
}

TEST (Lfo, FreeRateZeroHoldsItsValue)
{
    auto lfo = makeLfo (Lfo::sine, Lfo::freeIncrement (0.0f, 48000.0));
    lfo.phase = 0.1;
    const float first = lfo.nextSample();
    EXPECT_NEAR (first, std::sin (0.2 * juce::MathConstants<double>::pi), 1e-6);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (lfo.nextSample(), first);
}

// A rate reset restarts phase, held value and fade, but keeps the delay's progress.
TEST (Lfo, RateResetAndNoteRestart)
{
    Lfo lfo;
    lfo.phase = 0.7;
    lfo.heldRandom = 0.3f;
    lfo.fadeCounter = 12.0;
    lfo.delayCounter = 34.0;
    lfo.resetForSampleRate (96000.0);
    EXPECT_EQ (lfo.sampleRate, 96000.0);
    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_EQ (lfo.heldRandom, 0.0f);
    EXPECT_EQ (lfo.fadeCounter, 0.0);
    EXPECT_EQ (lfo.delayCounter, 34.0);

    lfo.phase = 0.7;
    lfo.fadeCounter = 12.0;
    lfo.restartForNote (false);
    EXPECT_EQ (lfo.phase, 0.7);
    EXPECT_EQ (lfo.heldRandom, 0.0f);
    EXPECT_EQ (lfo.fadeCounter, 0.0);
    EXPECT_EQ (lfo.delayCounter, 0.0);
}

// The voice takes an LFO a stretch at a time, and steps one nobody reads without its values:
// both must leave it where sample-by-sample stepping does, and the stretch must sound the same
// (the sine within its float rounding, on every instruction set), through delay and fade-in.
// The increments take the stepping through the cases of its rounding: many steps between two
// powers of two, an increment exact in every unit that lands on the wrap exactly, two halfway
// between two units from an odd phase (where the rounding of a tie moves it once), one too
// small to move the phase, and one that wraps every few samples.
TEST (Lfo, StretchesAndSkipsStepLikeSingleSamples)
{
    struct Case
    {
        double increment, phase;
        int blocks;
    };
    constexpr double unit = 0x1p-53; // of the phases from 0.5 to 1
    const Case cases[] = {
        { 0.0173, 0.0, 8 },
        { 3.1e-6, 0.0, 300 },
        { 0x1p-10, 0.0, 80 },
        { 1.5 * unit, 0.75 + unit, 4 },
        { 0.5 * unit, 0.75 + unit, 4 },
        { 0.25 * unit, 0.75, 4 },
        { 0.37, 0.0, 20 },
        { 1.0e-4 / 3.0, 0.49999, 40 },
    };
    for (const auto target : simd::availableTargets())
        for (int shape : { Lfo::sine, Lfo::triangle, Lfo::sawUp, Lfo::sawDown, Lfo::square, Lfo::sampleAndHold })
            for (const auto& test : cases)
                for (const double fade : { 150.0, 0.0 })
                {
                    const simd::ScopedForcedTarget forced (target);
                    SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", shape " << shape
                                                     << ", increment " << test.increment << ", fade " << fade);
                    auto stretched = makeLfo (shape, test.increment, 0.8f);
                    stretched.phase = test.phase;
                    stretched.delaySamples = 70.5;
                    stretched.fadeSamples = fade;
                    auto single = stretched, skipped = stretched;

                    float worst = 0.0f;
                    for (int block = 0; block < test.blocks; ++block)
                    {
                        float out[Lfo::maxSamples];
                        const int length = block % 4 == 3 ? 17 : block % 7 == 5 ? 1 : Lfo::maxSamples;
                        stretched.renderSamples (out, length);
                        skipped.skip (length);
                        for (int s = 0; s < length; ++s)
                            worst = std::max (worst, std::abs (out[s] - single.nextSample()));
                        for (const auto* lfo : { &stretched, &skipped })
                        {
                            ASSERT_EQ (lfo->phase, single.phase) << "block " << block;
                            ASSERT_EQ (lfo->delayCounter, single.delayCounter);
                            ASSERT_EQ (lfo->fadeCounter, single.fadeCounter);
                            ASSERT_EQ (lfo->heldRandom, single.heldRandom);
                        }
                    }
                    EXPECT_LE (worst, shape == Lfo::sine ? 1.0e-7f : 0.0f);
                }
}
