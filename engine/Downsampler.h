#pragma once

#include "engine/simd/HalfbandKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Brings the voices' stereo sum from the render rate (2x or 4x) down to the host rate: the
// framework's maximum-quality polyphase IIR design and its integer-latency fractional delay,
// with the output of its oversampler, but with both channels and both phases in the lanes of
// one vector. Nothing is up-sampled: the voices write the render-rate signal themselves.
class Downsampler
{
public:
    // factor 2 or 4; maxBlock host samples per call at most.
    Downsampler (int factor, int maxBlock);

    void reset();

    int getFactor() const noexcept { return factor; }
    // Latency in host samples, an integer.
    float getLatencyInSamples() const noexcept { return latency; }

    // Room for factor * maxBlock interleaved stereo frames at the render rate.
    float* renderRateFrames() noexcept { return frames.data(); }

    // Down-samples factor * numSamples frames of renderRateFrames() into left and right.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    int factor;
    int maxBlock;
    float latency = 0.0f;
    bool delays = false;
    // Stage 0 makes the host rate; at 4x, stage 1 comes first and halves 4x to 2x.
    std::vector<simd::HalfbandStage> stages;
    std::vector<float> frames, halfRate, hostFrames;
    simd::FractionalDelay delay;
};
