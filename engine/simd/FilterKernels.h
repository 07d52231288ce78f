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

// Per-sample coefficients: with a step of 1 sample s reads g[s], h1[s] and h2[s]; a step of 0
// holds g[0], h1[0] and h2[0] for the whole stretch. h2 is read only for the 24 dB slope.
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

// The most paths of one voice, and the most voices whose stretches one pass packs together.
constexpr int maxFilterPaths = 8;
constexpr int maxFilterStretches = 8;

// One voice's paths for one stretch, as filterPaths takes them.
struct FilterStretch
{
    float* paths;
    int stride;
    int count;
    const float* balance;
    FilterStretchCoefficients coefficients;
    FilterPathStates states;
    int numSamples;
};

// Each stretch filtered as filterPaths filters it, bit for bit, but the stretches of one type,
// slope and length together: their paths packed side by side into the lanes of a vector (two
// voices of four paths to eight floats, four to sixteen), each lane with its own voice's g, h1,
// h2 and k, and the chains of several vectors interleaved so that the processor overlaps their
// latencies. Stretches never share paths or states.
void filterStretches (const FilterStretch* stretches, int numStretches) noexcept;

// The filter's coefficients for each sample's cutoff exponent: cutoff = baseCutoff * 2^exponent
// held within [20, maxCutoff], g = tan (pi cutoff / renderRate) rounded to float, h1 and h2 the
// first and second stages' input gains for damping k and sqrt2Damping (h2 left out where null).
// 2^x and tan come from short double polynomials, far closer than a float ulp; the rare lanes
// whose rounding to float could differ from libm's are taken from libm's exp2f and tan, so
// every float equals the scalar form's. The exponents must be readable up to numSamples
// rounded up to 16.
void filterCoefficients (const float* exponent, float baseCutoff, float maxCutoff, double renderRate, float k, float* g,
                         float* h1, float* h2, int numSamples) noexcept;

// The oscillators' left and right sums of a stretch; null where an oscillator is silent.
struct PathSources
{
    const float* left[3];
    const float* right[3];
};

// The filter's input paths of a stretch, in the filter lanes' order, path p at
// paths[p * stride]: paths 0 and 1 the sums of oscillators 2 and 3 from zero, the others
// oscillator 1's left (even paths) or right times its weight (main, plus, minus:
// weights[p / 2 - 1]), zero where it is silent; every path then times the unison gain. count is
// at most 8. Sources and the unison gain must be readable up to numSamples rounded up to 16;
// only samples below numSamples are written.
void mixPaths (const PathSources& sources, const float* weights, const float* unisonGain, float* paths, int stride,
               int count, int numSamples) noexcept;
} // namespace simd
