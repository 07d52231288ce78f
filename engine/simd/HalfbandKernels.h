#pragma once

// The frame's down-sampler: a 2x polyphase half-band decimator (two cascades of first-order
// allpass sections, one per phase) for a stereo pair, with all four cascades side by side in
// the lanes of one vector: left direct, right direct, left delayed, right delayed.
namespace simd
{
struct HalfbandStage
{
    static constexpr int maxSections = 16;
    static constexpr int lanes = 4;

    int sections = 0;        // of the direct path
    int delayedSections = 0; // the delayed path has as many or one fewer
    alignas (16) float alpha[maxSections][lanes]{};
    alignas (16) float state[maxSections][lanes]{};
    float delayedOut[2]{}; // each channel's last delayed-path output, half a sample behind

    void reset() noexcept;
};

// numOut interleaved stereo frames at half the rate of the 2 * numOut frames read. Each
// section computes y = a x + s, s = x - a y, the output is (delayed + direct) / 2, and
// states within 1e-8 of zero are cleared after each call, all as the framework's
// polyphase IIR oversampler does, so the output is bit-equal to it.
void decimateInterleaved (HalfbandStage& stage, const float* in, float* out, int numOut) noexcept;

// The down-sampler's fractional delay for interleaved stereo frames, in place: the first-order
// allpass y[t] = x[t - 1] + alpha (x[t] - y[t - 1]) per channel, as the framework's Thiran
// delay line computes it for delays from 0.618 to 1.618 samples.
struct FractionalDelay
{
    float alpha = 0.0f;
    float previousIn[2]{};
    float previousOut[2]{};

    void reset() noexcept;
};

void delayInterleaved (FractionalDelay& delay, float* frames, int numFrames) noexcept;

void deinterleave (const float* frames, float* left, float* right, int numFrames) noexcept;
} // namespace simd
