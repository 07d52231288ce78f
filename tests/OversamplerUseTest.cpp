// The processor writes the voices' sum straight into the framework oversampler's last-stage
// buffer, whose block it takes once after preparation, and runs only the way down. That must
// give exactly what up-sampling the silent host block before every chunk gave: the buffer
// must stay where it was, through resets too, and the unused up-filters must not matter.
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

TEST (OversamplerUse, WritingTheLastStageOnceTakenEqualsUpSamplingSilenceFirst)
{
    constexpr int maxBlock = 512;
    const int blockLengths[] = { 512, 1, 37, 512, 200, 511, 64, 3, 512, 300 };
    using Oversampling = juce::dsp::Oversampling<float>;

    for (const size_t exponent : { 1u, 2u })
    {
        SCOPED_TRACE (exponent);
        const int factor = 1 << exponent;
        Oversampling before (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
        Oversampling now (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
        before.initProcessing (maxBlock);
        now.initProcessing (maxBlock);

        juce::AudioBuffer<float> silence (2, maxBlock);
        silence.clear();
        const auto taken = now.processSamplesUp (juce::dsp::AudioBlock<const float> (silence));

        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
        juce::AudioBuffer<float> expected (2, maxBlock), actual (2, maxBlock);
        int differing = 0;
        for (int round = 0; round < 3; ++round)
        {
            for (const int n : blockLengths)
            {
                expected.clear();
                actual.clear();
                juce::dsp::AudioBlock<float> beforeHost (expected.getArrayOfWritePointers(), 2, (size_t) n);
                juce::dsp::AudioBlock<float> nowHost (actual.getArrayOfWritePointers(), 2, (size_t) n);
                auto up = before.processSamplesUp (beforeHost);
                for (int i = 0; i < n * factor; ++i)
                    for (size_t c = 0; c < 2; ++c)
                        up.getChannelPointer (c)[i] = taken.getChannelPointer (c)[i] = noise (random);
                before.processSamplesDown (beforeHost);
                now.processSamplesDown (nowHost);
                for (int c = 0; c < 2; ++c)
                    differing += std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c),
                                              (size_t) n * sizeof (float)) != 0;
            }
            // A render-rate switch resets the oversampler; the taken block must still be its buffer.
            before.reset();
            now.reset();
        }
        EXPECT_EQ (differing, 0);
    }
}
