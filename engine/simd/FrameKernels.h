#pragma once

// Vector kernels of the processor's frame around the voices, one source for every
// instruction set (see SimdTargets.h).
namespace simd
{
// out = saturate (first + second + third) per channel, then the stereo widener; the same
// operations in the same order as outputstage::saturate and applyStereoWidth, so the result
// is bit-equal to them on every target. pairs[c], pairs[c + 2], pairs[c + 4] are the three
// stereo pairs of channel c.
void sumVoicePairsAndWiden (const float* const pairs[6], float* left, float* right, int numSamples) noexcept;

// dry[i] = (1 - gains[i]) * dry[i] + gains[i] * wet[i]: an effect's blend of its wet signal,
// rounded as the scalar expression is.
void blendWet (float* dry, const float* wet, const float* gains, int numSamples) noexcept;

// The largest |x| of the samples, 0 for none; a NaN is passed over, as a comparison with it
// is false.
float peakMagnitude (const float* samples, int numSamples) noexcept;

// Whether lowest <= |x| <= highest for every sample (false for a NaN).
bool magnitudesWithin (const float* samples, int numSamples, float lowest, float highest) noexcept;

// outputstage::gainAndSoftClip on every sample in place; returns the largest magnitude of the
// result.
float gainAndSoftClip (float* samples, int numSamples) noexcept;
} // namespace simd
