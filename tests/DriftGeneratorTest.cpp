#include "engine/dsp/DriftGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<float> walk (int voiceIndex, int blocks, float rate = 0.5f, float depth = 1.0f)
{
    DriftGenerator drift (voiceIndex);
    drift.reset (96000.0);
    drift.rate = rate;
    drift.depth = depth;
    std::vector<float> values;
    for (int b = 0; b < blocks; ++b)
    {
        drift.advance (512);
        for (int c = 0; c < DriftGenerator::numChannels; ++c)
            values.push_back (drift.getChannelValue (c));
    }
    return values;
}
} // namespace

// The seed comes from the voice index, so each voice wanders its own way, the same on every run.
TEST (DriftGenerator, WalkIsFixedByTheVoiceIndex)
{
    for (int voice = 0; voice < 8; ++voice)
    {
        EXPECT_EQ (walk (voice, 2000), walk (voice, 2000)) << "voice " << voice;
        for (int other = voice + 1; other < 8; ++other)
            EXPECT_NE (walk (voice, 50), walk (other, 50)) << "voices " << voice << " and " << other;
    }

    // The first draws are those of a generator seeded voiceIndex * 7919 + 24301.
    DriftGenerator drift (5);
    drift.reset (48000.0);
    juce::Random reference (5 * 7919 + 24301);
    for (int c = 0; c < DriftGenerator::numChannels; ++c)
    {
        EXPECT_EQ (drift.from[c], 0.0f);
        EXPECT_EQ (drift.target[c], 2.0f * reference.nextFloat() - 1.0f);
        EXPECT_EQ (drift.phase[c], (double) reference.nextFloat());
    }
}

// A wandering that a listener hears as slow: bounded by the depth, and smooth from block to block.
TEST (DriftGenerator, WandersSmoothlyWithinItsDepth)
{
    const auto values = walk (3, 20000, 1.0f, 0.6f);
    float lowest = 1.0f, highest = -1.0f;
    for (size_t i = 0; i < values.size(); ++i)
    {
        ASSERT_LE (std::abs (values[i]), 0.6f);
        lowest = std::min (lowest, values[i]);
        highest = std::max (highest, values[i]);
        // At 4 Hz and 512-sample blocks of 96 kHz a smoothstep moves at most 1.5 * 2 * 0.6 * 0.0213 a block.
        if (i >= 3)
        {
            ASSERT_LT (std::abs (values[i] - values[i - 3]), 0.04f) << "block " << i / 3;
        }
    }
    EXPECT_LT (lowest, -0.3f);
    EXPECT_GT (highest, 0.3f);
}

TEST (DriftGenerator, TargetsChangeAtTheRateFrequency)
{
    struct Case
    {
        float rate;
        double hz;
    };
    for (const Case c :
         { Case{ 0.0f, 0.1 }, Case{ 0.5f, 0.1 * std::sqrt (40.0) }, Case{ 1.0f, 4.0 }, Case{ 3.0f, 4.0 } })
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate);
        EXPECT_NEAR (DriftGenerator::segmentFrequency (c.rate), c.hz, 1e-12);

        DriftGenerator drift (1);
        drift.reset (48000.0);
        drift.rate = c.rate;
        drift.depth = 1.0f;
        for (int c2 = 0; c2 < 3; ++c2)
            drift.phase[c2] = 0.0;
        int changes[3] = {};
        for (int b = 0; b < 48000 * 20 / 480; ++b) // 20 s
        {
            float before[3];
            std::copy (drift.target, drift.target + 3, before);
            drift.advance (480);
            for (int ch = 0; ch < 3; ++ch)
                changes[ch] += drift.target[ch] != before[ch];
        }
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR (changes[ch], 20.0 * c.hz, 1.0) << "channel " << ch;
    }
}

TEST (DriftGenerator, EdgeCases)
{
    // Below depth 0.001 every channel is exactly 0 and the walk stands still, so raising the
    // depth resumes the old walk.
    {
        DriftGenerator drift (2);
        drift.reset (48000.0);
        drift.depth = 0.0009f;
        const DriftGenerator before = drift;
        drift.advance (100000);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ (drift.getChannelValue (c), 0.0f);
            EXPECT_EQ (drift.phase[c], before.phase[c]);
            EXPECT_EQ (drift.target[c], before.target[c]);
        }
        EXPECT_EQ (drift.getValue(), 0.0f);
        drift.depth = 0.001f;
        EXPECT_NE (drift.getValue(), 0.0f);
    }

    // Without a rate nothing moves.
    {
        DriftGenerator drift (2);
        drift.depth = 1.0f;
        drift.advance (4096);
        EXPECT_EQ (drift.phase[0], 0.0);
        EXPECT_EQ (drift.getValue(), 0.0f);
    }

    // The value is the smoothstep between from and target, scaled by depth.
    {
        DriftGenerator drift;
        drift.depth = 0.5f;
        drift.from[1] = -0.2f;
        drift.target[1] = 0.6f;
        drift.phase[1] = 0.25;
        EXPECT_FLOAT_EQ (drift.getChannelValue (1), (-0.2f + 0.8f * (3.0f - 0.5f) * 0.0625f) * 0.5f);
    }

    // A block longer than whole segments passes several targets at once; only the last is heard.
    {
        DriftGenerator drift (4);
        drift.reset (1000.0);
        drift.rate = 1.0f;
        drift.depth = 1.0f;
        for (int c = 0; c < 3; ++c)
            drift.phase[c] = 0.5;
        juce::Random reference (4 * 7919 + 24301);
        for (int i = 0; i < 6; ++i)
            reference.nextFloat(); // the reset's draws

        drift.advance (625); // 2.5 segments at 4 Hz
        for (int c = 0; c < 3; ++c)
        {
            const float first = 2.0f * reference.nextFloat() - 1.0f;
            const float second = 2.0f * reference.nextFloat() - 1.0f;
            const float third = 2.0f * reference.nextFloat() - 1.0f;
            juce::ignoreUnused (first);
            EXPECT_EQ (drift.from[c], second) << "channel " << c;
            EXPECT_EQ (drift.target[c], third) << "channel " << c;
            EXPECT_NEAR (drift.phase[c], 0.0, 1e-9);
        }
    }
}
