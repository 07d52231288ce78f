#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Slow three-channel random walk (pitch, level, cutoff of one voice): a smoothstep between
// successive random targets. Seeded from the voice index, so every voice wanders differently
// and the same way on every run.
struct DriftGenerator
{
    static constexpr int numChannels = 3;
    // Below this depth the walk stands still and every channel reads 0.
    static constexpr float minimumDepth = 0.001f;

    double sampleRate = 0.0;
    float rate = 0.5f;
    float depth = 0.0f;
    float from[numChannels] = {};
    float target[numChannels] = {};
    double phase[numChannels] = {};
    juce::Random random;

    explicit DriftGenerator (int voiceIndex = 0) : random (seedForVoice (voiceIndex)) {}

    static juce::int64 seedForVoice (int voiceIndex) noexcept
    {
        return static_cast<juce::int64> (voiceIndex) * 7919 + 24301;
    }

    // Segment frequency in Hz: 0.1 Hz at rate 0 up to 4 Hz at rate 1.
    static double segmentFrequency (float driftRate) noexcept
    {
        return 0.1 * std::pow (40.0, static_cast<double> (juce::jlimit (0.0f, 1.0f, driftRate)));
    }

    void advance (int numSamples) noexcept
    {
        if (depth < minimumDepth || sampleRate <= 0.0)
            return;

        const double step = segmentFrequency (rate) * numSamples / sampleRate;

        // One generator feeds all channels, in channel order, so the walk is reproducible.
        for (int c = 0; c < numChannels; ++c)
        {
            phase[c] += step;
            while (phase[c] >= 1.0)
            {
                phase[c] -= 1.0;
                from[c] = target[c];
                target[c] = 2.0f * random.nextFloat() - 1.0f;
            }
        }
    }

    float getChannelValue (int channel) const noexcept
    {
        if (depth < minimumDepth)
            return 0.0f;

        const float t = static_cast<float> (phase[channel]);
        return (from[channel] + (target[channel] - from[channel]) * (3.0f - 2.0f * t) * t * t) * depth;
    }

    float getValue() const noexcept { return getChannelValue (0); }

    // Start a fresh walk at a new render rate: every channel begins at 0, heading for a random
    // target from a random point of its first segment.
    void reset (double newRate) noexcept
    {
        sampleRate = newRate;
        for (int c = 0; c < numChannels; ++c)
            from[c] = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            target[c] = 2.0f * random.nextFloat() - 1.0f;
            phase[c] = random.nextFloat();
        }
    }
};
