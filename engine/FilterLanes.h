#pragma once

#include "engine/ZendravoxVoice.h"

#include <xmmintrin.h>

// The voice's state-variable filter: one set of coefficients shared by every signal path.

namespace voice_filter
{
constexpr float sqrt2 = 1.4142135f;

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

// The active paths' filter states side by side for a block, four paths a step (SSE is part of
// every x86-64 processor), with the same operations as FilterCoefficients::process.
struct FilterLanes
{
    static constexpr int maxPaths = 8;
    static constexpr int paths[maxPaths] = { mainL,     mainR,     osc1MainL,  osc1MainR,
                                             osc1PlusL, osc1PlusR, osc1MinusL, osc1MinusR };
    alignas (16) float s1[maxPaths]{}, s2[maxPaths]{}, s3[maxPaths]{}, s4[maxPaths]{};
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

    static __m128 stage (__m128 input, float* s1p, float* s2p, __m128 g, __m128 kPlusG, __m128 h,
                         bool highPass) noexcept
    {
        const __m128 s1v = _mm_load_ps (s1p), s2v = _mm_load_ps (s2p);
        const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (kPlusG, s1v)), s2v), h);
        const __m128 u1 = _mm_mul_ps (g, hp);
        const __m128 bp = _mm_add_ps (u1, s1v);
        _mm_store_ps (s1p, _mm_add_ps (bp, u1));
        const __m128 u2 = _mm_mul_ps (g, bp);
        const __m128 lp = _mm_add_ps (u2, s2v);
        _mm_store_ps (s2p, _mm_add_ps (lp, u2));
        return highPass ? hp : lp;
    }

    // Filters path[paths[k]] in place for every active path.
    void process (float* path, const FilterCoefficients& f) noexcept
    {
        processEach (f, [path] (int k) -> float& { return path[paths[k]]; });
    }

    // Filters first[k * stride] in place for every active path k.
    void process (float* first, int stride, const FilterCoefficients& f) noexcept
    {
        processEach (f, [first, stride] (int k) -> float& { return first[k * stride]; });
    }

private:
    template <typename PathAt> void processEach (const FilterCoefficients& f, PathAt pathAt) noexcept
    {
        const __m128 g = _mm_set1_ps (f.g);
        const __m128 kPlusG1 = _mm_set1_ps (f.k + f.g), kPlusG2 = _mm_set1_ps (sqrt2 + f.g);
        const __m128 h1 = _mm_set1_ps (f.h1), h2 = _mm_set1_ps (f.h2);
        for (int k = 0; k < count; k += 4)
        {
            __m128 y = _mm_setr_ps (pathAt (k), pathAt (k + 1), pathAt (k + 2), pathAt (k + 3));
            y = stage (y, s1 + k, s2 + k, g, kPlusG1, h1, f.highPass);
            if (f.slope24)
                y = stage (y, s3 + k, s4 + k, g, kPlusG2, h2, f.highPass);
            alignas (16) float out[4];
            _mm_store_ps (out, y);
            for (int q = 0; q < 4; ++q)
                pathAt (k + q) = out[q];
        }
    }
};

} // namespace voice_filter
