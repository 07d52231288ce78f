// The pre-delay that skips its unread input must read exactly what a line run on every
// sample reads, however long and however often it went unread.
#include "engine/dsp/PreDelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One run of samples, all read or all skipped; with resetFirst set, both lines are cleared before
// it.
struct Stretch
{
    int length;
    bool read;
    bool resetFirst = false;
};

struct Case
{
    const char* name;
    float delay;
    std::vector<Stretch> stretches;
};

constexpr int maxDelay = 1001;
} // namespace

// Each case feeds the same random samples to both lines. The plain line pushes and pops on every
// sample, while the other takes an unread stretch as one block and must still give equal values
// once reading resumes. For example, 1002 unread samples match the line's length exactly, since
// maxDelay + 1 is 1002.
TEST (PreDelayLine, ReadsWhatALineRunOnEverySampleReads)
{
    // The line here holds maxDelay + 1 samples.
    const Case cases[] = {
        { "read throughout", 250.0f, { { 3000, true } } },
        { "unread from the start", 250.0f, { { 100, false }, { 2000, true } } },
        { "unread shorter than the delay", 250.0f, { { 700, true }, { 90, false }, { 1500, true } } },
        { "unread longer than the delay, shorter than the line",
          250.0f,
          { { 700, true }, { 600, false }, { 1500, true } } },
        { "unread exactly the line", 999.0f, { { 700, true }, { 1002, false }, { 1500, true } } },
        { "unread longer than the line", 1000.0f, { { 700, true }, { 5000, false }, { 1500, true } } },
        { "unread in many short stretches",
          37.5f,
          { { 10, false }, { 5, true }, { 333, false }, { 1, true }, { 1, false }, { 900, false }, { 1200, true } } },
        { "fractional delay at the limit", 999.75f, { { 1500, false }, { 2500, true } } },
        { "reset while unread", 400.0f, { { 900, true }, { 300, false, true }, { 200, false }, { 1500, true } } },
        { "reset, then read at once", 400.0f, { { 900, false }, { 1500, true, true } } },
    };

    // The fixed seed gives the same input on every run, so a failing sample can be reproduced.
    juce::Random random (7);
    const juce::dsp::ProcessSpec spec{ 48000.0, 512, 2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreDelayLine skipping;
        skipping.prepare (spec, maxDelay);
        PreDelayLine::Line plain;
        plain.prepare (spec);
        plain.setMaximumDelayInSamples (maxDelay);
        plain.reset();
        // The lines must agree on their longest delay, or the cases near the limit could differ
        // for that reason alone.
        ASSERT_EQ (skipping.getMaximumDelayInSamples(), plain.getMaximumDelayInSamples());
        skipping.setDelay (c.delay);
        plain.setDelay (c.delay);

        int at = 0;
        int compared = 0;
        for (const auto& stretch : c.stretches)
        {
            if (stretch.resetFirst)
            {
                skipping.reset();
                plain.reset();
            }
            std::vector<float> input[2];
            for (auto& channel : input)
                for (int i = 0; i < stretch.length; ++i)
                    channel.push_back (random.nextFloat() * 2.0f - 1.0f);

            // catchUp runs once, before the first process call of a read stretch; skip takes both
            // channels' blocks in one call.
            if (stretch.read)
                skipping.catchUp();
            else
                skipping.skip (input[0].data(), input[1].data(), stretch.length);

            for (int i = 0; i < stretch.length; ++i, ++at)
                for (int ch = 0; ch < 2; ++ch)
                {
                    plain.pushSample (ch, input[ch][(size_t) i]);
                    // Popped even when nothing is compared, because popping is what moves the
                    // plain line's read position on.
                    const float expected = plain.popSample (ch);
                    if (! stretch.read)
                        continue;
                    const float got = skipping.process (ch, input[ch][(size_t) i]);
                    ASSERT_EQ (got, expected) << "sample " << at << " channel " << ch;
                    ++compared;
                }
        }
        // Without this, a case with no read stretch would pass having compared nothing.
        EXPECT_GT (compared, 0);
        // Every case ends with a read stretch, so nothing may be left unread.
        EXPECT_FALSE (skipping.hasUnread());
    }
}
