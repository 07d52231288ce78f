// The lane reverb must sound exactly like the framework's reverb it replaces: same samples
// for the same settings, ramps, freezes and resets, at any rate and on every instruction set.
#include "engine/LaneReverb.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

TEST (LaneReverb, MatchesTheFrameworkReverbBitForBitOnEveryTarget)
{
    struct Settings
    {
        float roomSize, damping, wet, dry, width, freeze;
    };
    // Changed every few blocks, so the ramps are caught mid-way; freezing stops the input.
    const Settings settings[] = {
        { 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f },  { 1.0f, 0.1f, 0.7f, 0.3f, 0.5f, 0.0f },
        { 0.2f, 0.9f, 0.33f, 0.4f, 0.0f, 0.0f }, { 0.8f, 0.3f, 1.0f, 0.0f, 1.0f, 1.0f },
        { 0.8f, 0.3f, 1.0f, 0.0f, 1.0f, 0.0f },
    };
    const int blockLengths[] = { 512, 17, 256, 511, 1, 300, 512 };

    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto target : simd::availableTargets())
        {
            SCOPED_TRACE (juce::String (rate) + " Hz " + simd::targetName (target));
            simd::ScopedForcedTarget forced (target);
            juce::Reverb framework;
            LaneReverb lanes;
            framework.setSampleRate (rate);
            lanes.setSampleRate (rate);

            std::mt19937 random (11);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> expected[2], actual[2];
            int differing = 0, block = 0;
            for (int round = 0; round < 40; ++round)
            {
                const auto& s = settings[(size_t) (round / 3) % std::size (settings)];
                juce::Reverb::Parameters p;
                p.roomSize = s.roomSize;
                p.damping = s.damping;
                p.wetLevel = s.wet;
                p.dryLevel = s.dry;
                p.width = s.width;
                p.freezeMode = s.freeze;
                framework.setParameters (p);
                lanes.setParameters (p);
                if (round == 30)
                {
                    framework.reset();
                    lanes.reset();
                }

                const int n = blockLengths[(size_t) block++ % std::size (blockLengths)];
                for (int c = 0; c < 2; ++c)
                {
                    expected[c].resize ((size_t) n);
                    // Sound for the first rounds, then the tail alone.
                    for (auto& x : expected[c])
                        x = round < 20 ? noise (random) : 0.0f;
                    actual[c] = expected[c];
                }
                framework.processStereo (expected[0].data(), expected[1].data(), n);
                lanes.processStereo (actual[0].data(), actual[1].data(), n);
                for (int c = 0; c < 2; ++c)
                    differing += std::memcmp (expected[c].data(), actual[c].data(), (size_t) n * sizeof (float)) != 0;
            }
            EXPECT_EQ (differing, 0);
        }
}
