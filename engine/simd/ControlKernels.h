#pragma once

// Vector kernels of the voice's control passes, one source for every instruction set (see
// SimdTargets.h).
namespace simd
{
// Lanes are taken a whole number of the widest vectors at a time.
constexpr int smootherLaneBlock = 16;

// count one-pole smoothers in lanes (count a multiple of smootherLaneBlock), with the same
// operations as the voice's smoother: value += (target - value) * coefficient, then the
// target wherever the value came closer to it than 0.00001. Every lane steps once per sample
// and sample s of lane k goes to out[s * stride + k]. Returns the first sample whose step left
// every lane where it was, from which the values hold for good, or numSamples.
int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples) noexcept;
} // namespace simd
