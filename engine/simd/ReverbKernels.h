#pragma once

#include <cstdint>

// The reverb's filter network: 8 comb filters per channel with all 16 in the lanes of the
// vectors (each lane reads and writes its own comb's buffer), then 4 allpass filters in series
// per channel. Same operations in the same order as the framework's reverb, so the output is
// bit-equal to it.
namespace simd
{
struct ReverbNetwork
{
    static constexpr int combsPerChannel = 8;
    static constexpr int numCombs = 2 * combsPerChannel; // left's 8, then right's 8
    static constexpr int allPassesPerChannel = 4;

    // One block of memory holds every comb's buffer; a comb's samples start at its offset.
    float* combSamples = nullptr;
    alignas (64) int32_t combOffset[numCombs]{};
    alignas (64) int32_t combLength[numCombs]{};
    alignas (64) int32_t combIndex[numCombs]{};
    alignas (64) float combLast[numCombs]{};

    float* allPassSamples[2][allPassesPerChannel]{};
    int allPassLength[2][allPassesPerChannel]{};
    int allPassIndex[2][allPassesPerChannel]{};
};

// Per-sample values of the reverb's smoothed settings for one stretch of samples.
struct ReverbRamps
{
    const float* damping;
    const float* feedback;
    const float* dry;
    const float* wet1;
    const float* wet2;
};

// In place on left and right, as the framework's processStereo.
void processReverb (ReverbNetwork& network, float inputGain, const ReverbRamps& ramps, float* left, float* right,
                    int numSamples) noexcept;

// The reverb's EQ: three second-order filters in series, both channels side by side in the
// lanes, each computed as the framework's IIR filter does (transposed direct form II).
struct ReverbEq
{
    static constexpr int numBands = 3;
    // Per band b0, b1, b2, a1, a2, already divided by a0.
    float coefficients[numBands][5]{};
    // Per band the two states, each for left and right.
    alignas (16) float state[numBands][2][2]{};

    void reset() noexcept;
};

// In place; true when every band's last two outputs were zero in both channels (then, with
// silent input, the states are all zero).
bool processReverbEq (ReverbEq& eq, float* left, float* right, int numSamples) noexcept;
} // namespace simd
