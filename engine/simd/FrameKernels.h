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
} // namespace simd
