#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The parameters the processor-level modulation and the two effects read once per block,
// looked up by id once at construction: a lookup by id on the audio thread would search
// the tree's table and build id strings.
struct EffectParameters
{
    explicit EffectParameters (juce::AudioProcessorValueTreeState& apvts);

    struct LfoParameters
    {
        std::atomic<float>* wave;
        std::atomic<float>* depth;
        std::atomic<float>* sync;
        std::atomic<float>* note;
        std::atomic<float>* rate;
    };

    struct SlotParameters
    {
        std::atomic<float>* source;
        std::atomic<float>* dest;
        std::atomic<float>* amount;
    };

    LfoParameters lfo[2];
    SlotParameters slot[12];

    std::atomic<float>* delayMix;
    std::atomic<float>* delayFeedback;
    std::atomic<float>* delayTime;
    std::atomic<float>* delaySync;
    std::atomic<float>* delayNote;
    std::atomic<float>* delayMode;
    std::atomic<float>* delayStereoRatio;

    std::atomic<float>* reverbMix;
    std::atomic<float>* reverbSize;
    std::atomic<float>* reverbDamp;
    std::atomic<float>* reverbPreDelay;
    std::atomic<float>* reverbEqLow;
    std::atomic<float>* reverbEqMid;
    std::atomic<float>* reverbEqHigh;
};

// The block's modulation of destinations 35 to 38 ("Delay Time", "Delay Feedback",
// "Delay Mix", "Reverb Mix"), ramped linearly from the previous block's value so that
// it reaches the new one on the block's last sample.
struct ProcessorModulation
{
    static constexpr int firstDestination = 35;
    static constexpr int delayTime = 0, delayFeedback = 1, delayMix = 2, reverbMix = 3;

    float from[4]{};
    float to[4]{};
    bool routed[4]{};
    float invN = 1.0f;

    float at (int index, int sample) const noexcept
    {
        return from[index] + (to[index] - from[index]) * (float) (sample + 1) * invN;
    }

    // The same value at every sample of the block.
    bool steady (int index) const noexcept { return from[index] == to[index]; }
};
