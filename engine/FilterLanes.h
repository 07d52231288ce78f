#pragma once

#include "engine/ZendravoxVoice.h"

#include "engine/simd/FilterKernels.h"

// The voice's state-variable filter: one set of coefficients shared by every signal path.

namespace voice_filter
{
constexpr float sqrt2 = simd::sqrt2Damping;

// The 12 filtered paths: pairs (left, right) of the main, plus and minus weights of the
// Oscillators 2 and 3 (0-5, plus and minus always silent) and of oscillator 1 (6-11).
enum Path : int
{
    mainL = 0,
    mainR = 1,
    osc1MainL = 6,
    osc1MainR = 7,
    osc1PlusL = 8,
    osc1PlusR = 9,
    osc1MinusL = 10,
    osc1MinusR = 11
};

inline float svfStage (float input, float& s1, float& s2, float g, float k, float h, bool highPass) noexcept
{
    const float hp = (input - (k + g) * s1 - s2) * h;
    const float u1 = g * hp;
    const float bp = u1 + s1;
    s1 = bp + u1;
    const float u2 = g * bp;
    const float lp = u2 + s2;
    s2 = lp + u2;
    return highPass ? hp : lp;
}

struct FilterCoefficients
{
    float g = 0.0f, k = 1.0f, h1 = 1.0f, h2 = 1.0f;
    bool highPass = false, slope24 = false;

    float process (float input, SvfState& state) const noexcept
    {
        float y = svfStage (input, state.s1, state.s2, g, k, h1, highPass);
        if (slope24)
            y = svfStage (y, state.s3, state.s4, g, sqrt2, h2, highPass);
        return y;
    }
};

// The active paths' filter states side by side for a block, filtered a stretch at a time by a
// vector kernel with the same operations as FilterCoefficients::process.
struct FilterLanes
{
    static constexpr int maxPaths = simd::maxFilterPaths;
    static constexpr int paths[maxPaths] = { mainL,     mainR,     osc1MainL,  osc1MainR,
                                             osc1PlusL, osc1PlusR, osc1MinusL, osc1MinusR };
    float s1[maxPaths]{}, s2[maxPaths]{}, s3[maxPaths]{}, s4[maxPaths]{};
    int count = 4;

    void load (const SvfState* states, int numPaths) noexcept
    {
        count = numPaths;
        for (int k = 0; k < count; ++k)
        {
            const auto& state = states[paths[k]];
            s1[k] = state.s1;
            s2[k] = state.s2;
            s3[k] = state.s3;
            s4[k] = state.s4;
        }
    }

    void store (SvfState* states) const noexcept
    {
        for (int k = 0; k < count; ++k)
            states[paths[k]] = { s1[k], s2[k], s3[k], s4[k] };
    }

    // Filters the active paths in place, path k at first[k * stride], sample s with g[s * step],
    // h1[s * step] and h2[s * step] (a step of 0 or 1), after the balance pan where balance is not null (see
    // simd::filterPaths for how far the rows are read).
    void process (float* first, int stride, const float* balance, const float* g, const float* h1, const float* h2,
                  int step, const FilterCoefficients& f, int numSamples) noexcept
    {
        const auto job = stretch (first, stride, balance, g, h1, h2, step, f, numSamples);
        simd::filterPaths (job.paths, job.stride, job.count, job.balance, job.coefficients, job.states, numSamples);
    }

    // The same work as process, for simd::filterStretches to do beside other voices'.
    simd::FilterStretch stretch (float* first, int stride, const float* balance, const float* g, const float* h1,
                                 const float* h2, int step, const FilterCoefficients& f, int numSamples) noexcept
    {
        return { first,     stride, count, balance, { g, h1, h2, step, f.k, f.highPass, f.slope24 }, { s1, s2, s3, s4 },
                 numSamples };
    }
};

} // namespace voice_filter
