#pragma once

#include "engine/simd/ReverbKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The framework's reverb (same settings, same smoothing, bit-equal output) with its 16 comb
// filters stepped side by side in vector lanes instead of one after the other.
class LaneReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    LaneReverb();

    void setParameters (const Parameters& newParams);
    // Sizes the filters for the rate (allocates: not on the audio thread) and snaps the ramps.
    void setSampleRate (double sampleRate);
    void reset();
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int rampLength = 256;

    Parameters parameters;
    float gain = 0.0f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    simd::ReverbNetwork network;
    std::vector<float> combSamples;
    std::vector<float> allPassSamples[2][simd::ReverbNetwork::allPassesPerChannel];
    float ramps[5][rampLength]{};
};
