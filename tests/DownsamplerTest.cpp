// The down-sampler must give exactly what the framework's polyphase IIR oversampler gives
// for the same render-rate signal (its latency too), on every instruction set.
#include "engine/Downsampler.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
constexpr int maxBlock = 512;

// Blocks of uneven lengths: a loud noisy stretch, then a tail decaying through the level
// where the filters' states are cleared, then silence.
std::vector<int> blockLengths()
{
    return { 512, 1, 37, 512, 200, 511, 64, 3, 512, 512, 512, 512, 512, 512, 300, 512, 512, 512 };
}

float sampleAt (std::mt19937& random, int position)
{
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
    const float envelope = position < 8000 ? 1.0f : std::pow (0.97f, (float) (position - 8000));
    return noise (random) * envelope;
}
} // namespace

TEST (Downsampler, MatchesTheFrameworkOversamplerBitForBitOnEveryTarget)
{
    for (const int factor : { 2, 4 })
        for (const auto target : simd::availableTargets())
        {
            SCOPED_TRACE (juce::String (factor) + "x " + simd::targetName (target));
            simd::ScopedForcedTarget forced (target);

            juce::dsp::Oversampling<float> framework (
                2, factor == 4 ? 2 : 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
            framework.initProcessing (maxBlock);
            Downsampler ours (factor, maxBlock);
            EXPECT_EQ (ours.getLatencyInSamples(), framework.getLatencyInSamples());

            std::mt19937 random (3);
            juce::AudioBuffer<float> expected (2, maxBlock), actual (2, maxBlock);
            int position = 0, differing = 0;
            for (int round = 0; round < 2; ++round)
            {
                for (const int n : blockLengths())
                {
                    expected.clear();
                    juce::dsp::AudioBlock<float> host (expected.getArrayOfWritePointers(), 2, (size_t) n);
                    auto up = framework.processSamplesUp (host);
                    float* frames = ours.renderRateFrames();
                    for (int i = 0; i < n * factor; ++i, ++position)
                        for (int c = 0; c < 2; ++c)
                            frames[2 * i + c] = up.getChannelPointer ((size_t) c)[i] = sampleAt (random, position);
                    framework.processSamplesDown (host);
                    ours.process (actual.getWritePointer (0), actual.getWritePointer (1), n);

                    for (int c = 0; c < 2; ++c)
                        differing += std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c),
                                                  (size_t) n * sizeof (float)) != 0;
                }
                // A render-rate switch resets both; they must start again alike.
                framework.reset();
                ours.reset();
                position = 0;
            }
            EXPECT_EQ (differing, 0);
        }
}
