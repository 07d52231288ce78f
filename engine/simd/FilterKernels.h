#pragma once

// The voice filter's vector kernels (one source for every instruction set, see SimdTargets.h).
namespace simd
{
// The longest stretch the filter kernel takes at once.
constexpr int maxFilterSamples = 64;

// The 24 dB slope's second stage damps by the square root of two, whatever the resonance.
constexpr float sqrt2Damping = 1.4142135f;

// The state-variable filter's integrators of each path, one array of count floats each.
struct FilterPathStates
{
    float* s1;
    float* s2;
    float* s3;
    float* s4;
};

// Per-sample coefficients: sample s reads g[s * step] (and h1, h2 likewise), so a step of 0
// holds one set for the whole stretch.
struct FilterStretchCoefficients
{
    const float* g;
    const float* h1;
    const float* h2;
    int step;
    float k;
    bool highPass, slope24;
};

// Filters count paths (4 or 8) of numSamples samples in place, path p at paths[p * stride],
// with the same operations in the same order as voice_filter::FilterCoefficients::process,
// so bit-equal to each path filtered alone. Where balance is not null, even paths are first
// multiplied by the left and odd paths by the right factor of the balance pan (clamped to
// [-1, 1]; a positive position lowers the left). The rows (and balance) must be readable up
// to numSamples rounded up to 16, and at most maxFilterSamples long; only samples below
// numSamples are written.
void filterPaths (float* paths, int stride, int count, const float* balance, FilterStretchCoefficients coefficients,
                  FilterPathStates states, int numSamples) noexcept;
} // namespace simd
