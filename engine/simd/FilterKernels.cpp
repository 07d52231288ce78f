#include "engine/simd/FilterKernels.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/FilterKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Paths are transposed in groups of four: a group's samples lie four floats apart.
constexpr int groupPaths = 4;
constexpr int groupFloats = groupPaths * maxFilterSamples;

// Stores the samples of v that lie below numSamples, the vector starting at sample s.
template <class D, class V> HWY_INLINE void storeBelow (D d, V v, float* row, int s, int numSamples)
{
    const int lanes = (int) hn::Lanes (d);
    if (s + lanes <= numSamples)
        hn::StoreU (v, d, row + s);
    else
        hn::BlendedStore (v, hn::FirstN (d, (size_t) (numSamples - s)), d, row + s);
}

// voice_filter::svfStage on a vector of paths.
template <bool highPass, class V> HWY_INLINE V stage (V input, V& s1, V& s2, V g, V kPlusG, V h)
{
    const V hp = hn::Mul (hn::Sub (hn::Sub (input, hn::Mul (kPlusG, s1)), s2), h);
    const V u1 = hn::Mul (g, hp);
    const V bp = hn::Add (u1, s1);
    s1 = hn::Add (bp, u1);
    const V u2 = hn::Mul (g, bp);
    const V lp = hn::Add (u2, s2);
    s2 = hn::Add (lp, u2);
    return highPass ? hp : lp;
}

// The recurrence of `groups` vectors of paths from path `first` on, side by side so that
// their chains overlap; the states stay in registers for the whole stretch.
template <bool highPass, bool slope24, bool held, int groups, class D>
void filterLaneGroups (D d, float* bySample, int first, const FilterStretchCoefficients& c,
                       const FilterPathStates& states, int numSamples)
{
    using V = hn::Vec<D>;
    const int lanes = (int) hn::Lanes (d);
    float* at[groups];
    V s1[groups], s2[groups], s3[groups], s4[groups];
    for (int q = 0; q < groups; ++q)
    {
        const int k = first + q * lanes;
        at[q] = bySample + k / groupPaths * groupFloats + k % groupPaths;
        s1[q] = hn::LoadU (d, states.s1 + k);
        s2[q] = hn::LoadU (d, states.s2 + k);
        s3[q] = hn::LoadU (d, states.s3 + k);
        s4[q] = hn::LoadU (d, states.s4 + k);
    }

    // A held set is read once; the compiler keeps it in registers.
    const V damping = hn::Set (d, c.k), secondDamping = hn::Set (d, sqrt2Damping);
    V gs = hn::Set (d, c.g[0]), h1s = hn::Set (d, c.h1[0]), h2s = slope24 ? hn::Set (d, c.h2[0]) : h1s;
    V kPlusG1 = hn::Add (damping, gs), kPlusG2 = hn::Add (secondDamping, gs);
    for (int s = 0; s < numSamples; ++s)
    {
        if (! held)
        {
            gs = hn::Set (d, c.g[s]);
            h1s = hn::Set (d, c.h1[s]);
            kPlusG1 = hn::Add (damping, gs);
            if (slope24)
            {
                h2s = hn::Set (d, c.h2[s]);
                kPlusG2 = hn::Add (secondDamping, gs);
            }
        }
        for (int q = 0; q < groups; ++q)
        {
            float* sample = at[q] + s * groupPaths;
            V y = stage<highPass> (hn::LoadU (d, sample), s1[q], s2[q], gs, kPlusG1, h1s);
            if (slope24)
                y = stage<highPass> (y, s3[q], s4[q], gs, kPlusG2, h2s);
            hn::StoreU (y, d, sample);
        }
    }

    for (int q = 0; q < groups; ++q)
    {
        const int k = first + q * lanes;
        hn::StoreU (s1[q], d, states.s1 + k);
        hn::StoreU (s2[q], d, states.s2 + k);
        hn::StoreU (s3[q], d, states.s3 + k);
        hn::StoreU (s4[q], d, states.s4 + k);
    }
}

template <bool highPass, bool slope24, bool held>
void filterAllLanes (float* bySample, int count, const FilterStretchCoefficients& c, const FilterPathStates& states,
                     int numSamples)
{
    const hn::CappedTag<float, groupPaths> d;
    const int lanes = (int) hn::Lanes (d);
    int k = 0;
    for (; k + 2 * lanes <= count; k += 2 * lanes)
        filterLaneGroups<highPass, slope24, held, 2> (d, bySample, k, c, states, numSamples);
    for (; k < count; k += lanes)
        filterLaneGroups<highPass, slope24, held, 1> (d, bySample, k, c, states, numSamples);
}

void filterPaths (float* paths, int stride, int count, const float* balance, FilterStretchCoefficients c,
                  FilterPathStates states, int numSamples)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0f), zero = hn::Zero (d), minusOne = hn::Set (d, -1.0f);
    alignas (64) float bySample[2 * groupFloats];

    // Sample-major once per stretch, so that each sample's paths load as one vector.
    for (int q = 0; q < count / groupPaths; ++q)
    {
        const float* row = paths + q * groupPaths * stride;
        float* into = bySample + q * groupFloats;
        for (int s = 0; s < numSamples; s += lanes)
        {
            auto r0 = hn::LoadU (d, row + s), r1 = hn::LoadU (d, row + stride + s);
            auto r2 = hn::LoadU (d, row + 2 * stride + s), r3 = hn::LoadU (d, row + 3 * stride + s);
            if (balance != nullptr)
            {
                const auto position = hn::Min (hn::Max (hn::LoadU (d, balance + s), minusOne), one);
                const auto left = hn::IfThenElse (hn::Gt (position, zero), hn::Sub (one, position), one);
                const auto right = hn::IfThenElse (hn::Lt (position, zero), hn::Add (one, position), one);
                r0 = hn::Mul (r0, left);
                r1 = hn::Mul (r1, right);
                r2 = hn::Mul (r2, left);
                r3 = hn::Mul (r3, right);
            }
            hn::StoreInterleaved4 (r0, r1, r2, r3, d, into + s * groupPaths);
        }
    }

    using Filter = void (*) (float*, int, const FilterStretchCoefficients&, const FilterPathStates&, int);
    static constexpr Filter filters[2][2][2] = {
        { { filterAllLanes<false, false, false>, filterAllLanes<false, false, true> },
          { filterAllLanes<false, true, false>, filterAllLanes<false, true, true> } },
        { { filterAllLanes<true, false, false>, filterAllLanes<true, false, true> },
          { filterAllLanes<true, true, false>, filterAllLanes<true, true, true> } }
    };
    filters[c.highPass][c.slope24][c.step == 0](bySample, count, c, states, numSamples);

    for (int q = 0; q < count / groupPaths; ++q)
    {
        float* row = paths + q * groupPaths * stride;
        const float* from = bySample + q * groupFloats;
        for (int s = 0; s < numSamples; s += lanes)
        {
            hn::Vec<decltype (d)> r0, r1, r2, r3;
            hn::LoadInterleaved4 (d, from + s * groupPaths, r0, r1, r2, r3);
            storeBelow (d, r0, row, s, numSamples);
            storeBelow (d, r1, row + stride, s, numSamples);
            storeBelow (d, r2, row + 2 * stride, s, numSamples);
            storeBelow (d, r3, row + 3 * stride, s, numSamples);
        }
    }
}

// The lanes of v whose rounding to float, f, lies so near the middle between two floats that
// libm, rounding the same value within its own error, may round it the other way: further than
// `within` of the way from f to that middle.
template <class D, class DF>
HWY_INLINE hn::Mask<D> nearMidpoint (D d, DF df, hn::Vec<D> v, hn::Vec<DF> f, double within)
{
    const hn::RebindToUnsigned<decltype (df)> du;
    const auto bits = hn::BitCast (du, f);
    // f's ulp from its exponent bits; tiny floats flush it to zero, which counts as near.
    const auto scale = hn::BitCast (df, hn::And (bits, hn::Set (du, 0x7F800000u)));
    const auto ulp = hn::Mul (scale, hn::Set (df, 1.0f / 8388608.0f));
    // Below a power of two the floats lie half as far apart.
    const auto powerOfTwo = hn::RebindMask (df, hn::Eq (hn::And (bits, hn::Set (du, 0x007FFFFFu)), hn::Zero (du)));
    const auto spacing = hn::PromoteTo (d, hn::IfThenElse (powerOfTwo, hn::Mul (ulp, hn::Set (df, 0.5f)), ulp));
    return hn::Ge (hn::Abs (hn::Sub (v, hn::PromoteTo (d, f))), hn::Mul (spacing, hn::Set (d, 0.5 * within)));
}

// Room for the lanes of the widest vector.
constexpr int maxVectorLanes = 16;

void filterCoefficients (const float* exponent, float baseCutoff, float maxCutoff, double renderRate, float k, float* g,
                         float* h1, float* h2, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const auto ln2 = hn::Set (d, 0.693147180559945309417232121458);
    // The float pi of the scalar form, widened, over the rate.
    const auto radiansPerHertz = hn::Set (d, (double) 3.1415927f), rate = hn::Set (d, renderRate);
    const auto base = hn::Set (df, baseCutoff), lowest = hn::Set (df, 20.0f), highest = hn::Set (df, maxCutoff);
    const auto one = hn::Set (df, 1.0f), damping = hn::Set (df, k), secondDamping = hn::Set (df, sqrt2Damping);
    alignas (64) double angles[maxVectorLanes];
    alignas (64) float values[maxVectorLanes];
    for (int s = 0; s < numSamples; s += lanes)
    {
        const int valid = std::min (lanes, numSamples - s);

        // Highway's double exp is far closer than a float ulp, so its rounding is libm's but for
        // the rare lanes near a midpoint; those come from libm itself. libm's exp2f is off by up
        // to 0.502 ulp, so that is near.
        const auto exactPower = hn::Exp (d, hn::Mul (hn::PromoteTo (d, hn::LoadU (df, exponent + s)), ln2));
        auto power = hn::DemoteTo (df, exactPower);
        if (! hn::AllFalse (d, nearMidpoint (d, df, exactPower, power, 0.98)))
        {
            for (int l = 0; l < lanes; ++l)
                values[l] = l < valid ? std::exp2 (exponent[s + l]) : 1.0f;
            power = hn::Load (df, values);
        }
        const auto cutoff = hn::Min (hn::Max (hn::Mul (base, power), lowest), highest);

        // tan as sin over cos, in double, the same way; libm's double tan and this quotient lie
        // a few double ulps apart, a hundred-millionth of a float ulp.
        const auto angle = hn::Div (hn::Mul (radiansPerHertz, hn::PromoteTo (d, cutoff)), rate);
        const auto exactG = hn::Div (hn::Sin (d, angle), hn::Cos (d, angle));
        auto gs = hn::DemoteTo (df, exactG);
        if (! hn::AllFalse (d, nearMidpoint (d, df, exactG, gs, 0.9998)))
        {
            hn::Store (angle, d, angles);
            for (int l = 0; l < lanes; ++l)
                values[l] = l < valid ? (float) std::tan (angles[l]) : 0.0f;
            gs = hn::Load (df, values);
        }

        const auto gg = hn::Mul (gs, gs);
        storeBelow (df, gs, g, s, numSamples);
        storeBelow (df, hn::Div (one, hn::Add (hn::Add (one, hn::Mul (damping, gs)), gg)), h1, s, numSamples);
        if (h2 != nullptr)
            storeBelow (df, hn::Div (one, hn::Add (hn::Add (one, hn::Mul (secondDamping, gs)), gg)), h2, s, numSamples);
    }
}

// The main pair and three weighted pairs of oscillator 1.
constexpr int maxMixedPaths = 8;

// One stretch of at most maxFilterSamples samples, every path in one pass over it. A silent
// oscillator reads as zeros, each term in the form that leaves a sum as it was: the main sums
// run (0 + a) + b, equal to 0 + a where b is 0 (0 + a is never -0), and a silent oscillator 1
// is 0 times a weight of 1, the 0 that its rows are multiplied from.
template <int fixedCount, class D>
HWY_INLINE void mixPathsStretch (D d, const PathSources& sources, const float* weights, const float* unisonGain,
                                 float* paths, int stride, int runCount, int numSamples)
{
    alignas (64) static constexpr float silence[maxFilterSamples] = {};
    const int count = fixedCount > 0 ? fixedCount : runCount;
    const int lanes = (int) hn::Lanes (d);
    const float *first[2], *second[2], *weighted[2];
    for (int side = 0; side < 2; ++side)
    {
        const float* const* from = side == 0 ? sources.left : sources.right;
        first[side] = from[1] != nullptr ? from[1] : silence;
        second[side] = from[2] != nullptr ? from[2] : silence;
        weighted[side] = from[0] != nullptr ? from[0] : silence;
    }
    float weight[maxMixedPaths]{};
    for (int p = 2; p < count; ++p)
        weight[p] = (p % 2 == 0 ? sources.left : sources.right)[0] != nullptr ? weights[p / 2 - 1] : 1.0f;

    const auto mixAt = [&] (int s, auto store)
    {
        const auto gain = hn::LoadU (d, unisonGain + s);
        for (int side = 0; side < 2; ++side)
        {
            const auto sum =
                hn::Add (hn::Add (hn::Zero (d), hn::LoadU (d, first[side] + s)), hn::LoadU (d, second[side] + s));
            store (hn::Mul (sum, gain), paths + side * stride + s);
            const auto x = hn::LoadU (d, weighted[side] + s);
            for (int p = 2 + side; p < count; p += 2)
                store (hn::Mul (hn::Mul (x, hn::Set (d, weight[p])), gain), paths + p * stride + s);
        }
    };
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
        mixAt (s, [&] (auto v, float* at) { hn::StoreU (v, d, at); });
    if (s < numSamples)
    {
        const auto below = hn::FirstN (d, (size_t) (numSamples - s));
        mixAt (s, [&] (auto v, float* at) { hn::BlendedStore (v, below, d, at); });
    }
}

template <class D>
HWY_INLINE void mixPathsOf (D d, const PathSources& sources, const float* weights, const float* unisonGain,
                            float* paths, int stride, int count, int numSamples)
{
    if (count == 4)
        mixPathsStretch<4> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
    else if (count == maxMixedPaths)
        mixPathsStretch<maxMixedPaths> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
    else
        mixPathsStretch<0> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
}

void mixPaths (const PathSources& sources, const float* weights, const float* unisonGain, float* paths, int stride,
               int count, int numSamples)
{
    const hn::ScalableTag<float> d;
    if (numSamples <= maxFilterSamples)
        return mixPathsOf (d, sources, weights, unisonGain, paths, stride, count, numSamples);

    // Longer stretches in pieces, as long as the silence that stands in for a silent oscillator.
    for (int start = 0; start < numSamples; start += maxFilterSamples)
    {
        PathSources from = sources;
        for (int i = 0; i < 3; ++i)
        {
            from.left[i] = from.left[i] != nullptr ? from.left[i] + start : nullptr;
            from.right[i] = from.right[i] != nullptr ? from.right[i] + start : nullptr;
        }
        mixPathsOf (d, from, weights, unisonGain + start, paths + start, stride, count,
                    std::min (maxFilterSamples, numSamples - start));
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (filterPaths);
HWY_EXPORT (mixPaths);
HWY_EXPORT (filterCoefficients);

void filterCoefficients (const float* exponent, float baseCutoff, float maxCutoff, double renderRate, float k, float* g,
                         float* h1, float* h2, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (filterCoefficients) (exponent, baseCutoff, maxCutoff, renderRate, k, g, h1, h2, numSamples);
}

void mixPaths (const PathSources& sources, const float* weights, const float* unisonGain, float* paths, int stride,
               int count, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (mixPaths) (sources, weights, unisonGain, paths, stride, count, numSamples);
}

void filterPaths (float* paths, int stride, int count, const float* balance, FilterStretchCoefficients coefficients,
                  FilterPathStates states, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (filterPaths) (paths, stride, count, balance, coefficients, states, numSamples);
}
} // namespace simd
#endif
