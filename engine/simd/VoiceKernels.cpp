#include "engine/simd/VoiceKernels.h"

#include "engine/dsp/AdaaDistortion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/VoiceKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Room for the lanes of the widest vector of doubles.
constexpr int maxVectorLanes = 16;

// Unknown curve numbers shape as tube.
inline int curveOf (int type)
{
    return type == distortionClip || type == distortionOverdrive ? type : distortionTube;
}

// The distortion kernels carry this many independent vectors through each step together: each
// curve is a long chain of dependent multiply-adds, and one vector at a time leaves the
// processor waiting on every result. Once several are in flight, Horner's form (the fewest
// operations) runs as fast as Estrin's shallower one; eight run about a tenth faster than
// four on AVX2 and AVX-512, the spills they cost on AVX2 included.
constexpr int chainsInFlight = 8;

// c[0] + c[1] x + ... + c[N - 1] x^(N - 1) in Horner's form.
template <size_t N, class D, class V> HWY_INLINE V polynomial (D d, V x, const double (&c)[N])
{
    V p = hn::Set (d, c[N - 1]);
    for (size_t i = N - 1; i-- > 0;)
        p = hn::MulAdd (p, x, hn::Set (d, c[i]));
    return p;
}

// e^-q for |q| <= ln2 / 4, minimax (1.6e-13 relative), from the constant term up; its square is
// e^-2q. The degree is odd, so the error is the same at both ends of the range and
// e^-2a = 2^m (e^-q)^2 keeps no step where m changes: what reaches a difference quotient is the
// slope of the error, under 1.3e-10. tools/fit-logcosh.py makes both tables.
constexpr double expCoefficients[] = { 0.9999999999998445,    -1.0000000000009595,    0.5000000001667436,
                                       -0.16666666642461545,  0.041666638806630546,   -0.008333347607874724,
                                       0.0013903766016302385, -0.00019824726255684402 };
// 2 atanh (s) / s in z = s^2 for s in [0, 1/3], minimax (1.1e-12 absolute in the log, its slope
// in a under 3.3e-10), 2 exactly at 0.
constexpr double logCoefficients[] = { 2.0,
                                       0.6666666606934049,
                                       0.4000008302815195,
                                       0.28567310737028073,
                                       0.22319302884067702,
                                       0.17012073016296556,
                                       0.22183818020197946 };

// s = e / (2 + e) for e = exp (-2a), a in [0, 20]: e = 2^m p with -2a = m ln2 + r, |r| <= ln2 / 2,
// taken as r = -2q with q = a + m ln2 / 2, and p = e^-2q the square of the minimax polynomial of
// degree 7 for e^-q (3.2e-13 relative). The narrow range needs neither the general exp's int64
// conversions nor its overflow handling, and folding the -2 into the polynomial saves forming
// -2a. s is formed as p / (p + 2^(1 - m)), the same quotient scaled by 2^-m in both terms and so
// the same bits, without the product 2^m p. reducedArgument gives q and shifted (a above 20
// taken as 20), logArgumentOf s from q and 2^(1 - m).
template <class D, class V> HWY_INLINE void reducedArgument (D d, V a, V& q, V& shifted)
{
    // Adding 1.5 * 2^52 rounds -2a / ln2 to a whole number held in the low mantissa bits.
    const auto shifter = hn::Set (d, 6755399441055744.0);
    // The clamp formed twice, not held: held, the AVX-512 pass ran a few per cent slower.
    shifted = hn::MulAdd (hn::Min (a, hn::Set (d, 20.0)), hn::Set (d, -2.8853900817779268), shifter);
    // ln2 / 2 in one part: its rounding, 2.8e-17 times m, stays far below the polynomial's error,
    // and the fused product is rounded once.
    q = hn::MulAdd (hn::Sub (shifted, shifter), hn::Set (d, 0.34657359027997264), hn::Min (a, hn::Set (d, 20.0)));
}

// m is in [-58, 0] and the low bits of shifted hold it: 1024 - m shifted into the exponent field
// (the high bits fall out) is 2^(1 - m).
template <class D, class V> HWY_INLINE V twoOverScaleOf (D d, V shifted)
{
    const hn::RebindToSigned<D> di;
    return hn::BitCast (d, hn::ShiftLeft<52> (hn::Sub (hn::Set (di, 1024), hn::BitCast (di, shifted))));
}

// From shifted, 2^(1 - m) is formed after the polynomial, the faster order on AVX-512.
template <bool fromShifted, class D, class V> HWY_INLINE V logArgumentOf (D d, V q, V scale)
{
    const auto root = polynomial (d, q, expCoefficients);
    const auto p = hn::Mul (root, root);
    if constexpr (fromShifted)
        return hn::Div (p, hn::Add (p, twoOverScaleOf (d, scale)));
    else
        return hn::Div (p, hn::Add (p, scale));
}

// s for n vectors of a, each division issued as soon as its p is known. Where the scales come
// first, each chain holds q and 2^(1 - m) through its polynomial instead of q and shifted: the
// faster order on AVX2, the slower on AVX-512.
template <bool scalesFirst, int n, class D, class V> HWY_INLINE void logArguments (D d, const V (&a)[n], V (&s)[n])
{
    V q[n], shifted[n];
    for (int g = 0; g < n; ++g)
    {
        reducedArgument (d, a[g], q[g], shifted[g]);
        if constexpr (scalesFirst)
            shifted[g] = twoOverScaleOf (d, shifted[g]);
    }
    for (int g = 0; g < n; ++g)
        s[g] = logArgumentOf<! scalesFirst> (d, q[g], shifted[g]);
}

// distortion_detail::logCosh, a + log1p (exp (-2a)) - ln2, from a and its s = e / (2 + e) of
// logArguments, with exp and log1p narrowed to the ranges they meet here: with e = exp (-2a) in
// (0, 1], log1p (e) = s Q (s^2) for s in (0, 1/3], Q the minimax polynomial of degree 6 for
// 2 atanh (s) / s (1.1e-12 absolute in the log). One polynomial over the whole range leaves no
// seam in F for a quotient to straddle. Below e^-40 the log1p term is under a thousandth of an
// ulp of a (which is 20 or more there). The quotient divides a jump in F by a step as small as
// 1e-5, but a smooth error only by its slope: F stays within 1.3e-12 of the exact value, with
// no jumps and a slope under 5e-10, so that a stage handed from the scalar record (libm) to
// these kernels moves by at most 1.3e-7 in that one quotient, and every other quotient by
// 5e-10. The division stays: the divider runs beside the multiply-adds, which are what bound
// the kernel.
template <class D, class V> HWY_INLINE V logCoshOf (D d, V a, V s)
{
    const auto q = polynomial (d, hn::Mul (s, s), logCoefficients);
    return hn::Add (a, hn::MulAdd (s, q, hn::Set (d, -distortion_detail::ln2)));
}

// distortion_detail::logCoshArgument for the tube and overdrive curves.
template <int curve, class D, class V> HWY_INLINE V logCoshArgumentOf (D d, V x)
{
    using namespace distortion_detail;
    if constexpr (curve == distortionOverdrive)
    {
        const auto magnitude = hn::Abs (hn::Mul (hn::Set (d, overdrivePreGain), x));
        return hn::Abs (
            hn::Mul (hn::Sub (magnitude, hn::Set (d, overdriveKnee)), hn::Set (d, 1.0 / overdriveShoulder)));
    }
    else
        return hn::Abs (hn::Add (x, hn::Set (d, 1.1)));
}

// distortion_detail::antiderivativeWithLogCosh for the tube and overdrive curves, its divisions
// by constants as products with their reciprocals and its products and sums fused.
template <int curve, class D, class V> HWY_INLINE V antiderivativeWithLogCoshOf (D d, V x, V logCoshValue)
{
    using namespace distortion_detail;
    if constexpr (curve == distortionOverdrive)
    {
        const auto half = hn::Set (d, 0.5);
        const auto inversePreGain = hn::Set (d, 1.0 / overdrivePreGain);
        const auto knee = hn::Set (d, overdriveKnee);
        const auto driven = hn::Mul (hn::Set (d, overdrivePreGain), x);
        const auto magnitude = hn::Abs (driven);
        const auto linear = hn::Mul (hn::Mul (hn::Mul (driven, half), driven), inversePreGain);
        const auto shoulder = hn::Mul (hn::MulAdd (logCoshValue, hn::Set (d, overdriveShoulderSquared),
                                                   hn::MulSub (magnitude, knee, hn::Set (d, overdriveKneeSquaredHalf))),
                                       inversePreGain);
        return hn::IfThenElse (hn::Le (magnitude, knee), linear, shoulder);
    }
    else
        return hn::NegMulAdd (x, hn::Set (d, distortionBias), logCoshValue);
}

template <class D, class V> HWY_INLINE V clipAntiderivativeOf (D d, V x)
{
    const auto half = hn::Set (d, 0.5);
    const auto magnitude = hn::Abs (x);
    return hn::IfThenElse (hn::Le (magnitude, hn::Set (d, 1.0)), hn::Mul (hn::Mul (x, half), x),
                           hn::Sub (magnitude, half));
}

// distortionAntiderivative on n vectors, fu[g] = F(x[g]).
template <int curve, int n, class D, class V> HWY_INLINE void antiderivatives (D d, const V (&x)[n], V (&fu)[n])
{
    if constexpr (curve == distortionClip)
        for (int g = 0; g < n; ++g)
            fu[g] = clipAntiderivativeOf (d, x[g]);
    else
    {
        V a[n], s[n];
        for (int g = 0; g < n; ++g)
            a[g] = logCoshArgumentOf<curve> (d, x[g]);
        logArguments<false> (d, a, s);
        for (int g = 0; g < n; ++g)
            a[g] = logCoshOf (d, a[g], s[g]);
        for (int g = 0; g < n; ++g)
            fu[g] = antiderivativeWithLogCoshOf<curve> (d, x[g], a[g]);
    }
}

// With sixteen vector registers, eight chains of exp, division and log in one go spill (about
// thirty stores and reloads for eight vectors on AVX2): the stretch then runs in two passes, the
// first to s (stored where F goes), the second from s to F, each of which keeps few values live
// per chain. The same operations on every lane, so the same bits; x is stored and read back
// exactly, and the argument of logCosh is formed again from it. Three passes (q and 2^(1 - m)
// stored too) and the second pass run inside the quotients' were slower.
#if HWY_TARGET <= HWY_AVX3
constexpr bool antiderivativesInTwoPasses = false;
#else
constexpr bool antiderivativesInTwoPasses = true;
#endif

// How a pass reaches the lanes: vector g of a group starts at lane at[g] of sample sample[g].
template <int n> struct VectorPlaces
{
    int sample[n];
    int at[n];
};

// u = input * drive for vector g.
template <int n, class D>
HWY_INLINE hn::Vec<D> drivenAt (D d, const float* input, const float* drive, const VectorPlaces<n>& places, int g)
{
    const hn::Rebind<float, D> df;
    return hn::Mul (hn::PromoteTo (d, hn::LoadU (df, input + places.at[g])),
                    hn::Set (d, (double) drive[places.sample[g]]));
}

// u = input * drive and F(u) for n vectors of lanes.
template <int curve, int n, class D>
HWY_INLINE void antiderivativesAt (D d, const float* input, const float* drive, double* u, double* fu,
                                   const VectorPlaces<n>& places)
{
    using V = hn::Vec<D>;
    V x[n], f[n];
    for (int g = 0; g < n; ++g)
        x[g] = drivenAt (d, input, drive, places, g);
    antiderivatives<curve> (d, x, f);
    for (int g = 0; g < n; ++g)
    {
        hn::StoreU (x[g], d, u + places.at[g]);
        hn::StoreU (f[g], d, fu + places.at[g]);
    }
}

// The first of two passes: u = input * drive, and in fu the s of logArguments for u.
template <int curve, int n, class D>
HWY_INLINE void logArgumentsAt (D d, const float* input, const float* drive, double* u, double* fu,
                                const VectorPlaces<n>& places)
{
    using V = hn::Vec<D>;
    V a[n], s[n];
    for (int g = 0; g < n; ++g)
    {
        const auto x = drivenAt (d, input, drive, places, g);
        hn::StoreU (x, d, u + places.at[g]);
        a[g] = logCoshArgumentOf<curve> (d, x);
    }
    logArguments<true> (d, a, s);
    for (int g = 0; g < n; ++g)
        hn::StoreU (s[g], d, fu + places.at[g]);
}

// The second pass: F(u) from u and the s the first pass left in fu.
template <int curve, int n, class D>
HWY_INLINE void antiderivativesFromArgumentsAt (D d, const double* u, double* fu, const VectorPlaces<n>& places)
{
    for (int g = 0; g < n; ++g)
    {
        const auto x = hn::LoadU (d, u + places.at[g]);
        const auto logCoshValue = logCoshOf (d, logCoshArgumentOf<curve> (d, x), hn::LoadU (d, fu + places.at[g]));
        hn::StoreU (antiderivativeWithLogCoshOf<curve> (d, x, logCoshValue), d, fu + places.at[g]);
    }
}

// Hands take the places of every vector of lanes of each sample that holds stages,
// chainsInFlight vectors at a time and the rest one by one: where more than the last vector of
// a sample holds stages, all eight lanes go (whole vectors on every target), else the vectors
// that reach the last stage.
template <class D, class Take> HWY_INLINE void forEachStageVector (D d, int count, int numSamples, Take take)
{
    constexpr int lanes = (int) hn::MaxLanes (d);
    static_assert (voiceLanes % lanes == 0, "whole vectors in each sample");
    constexpr int rowVectors = voiceLanes / lanes;
    const int perSample = count > voiceLanes - lanes ? rowVectors : (count + lanes - 1) / lanes;
    const int numVectors = perSample * numSamples;
    int v = 0;
    // Whole rows lie end to end: vector v starts at lane v * lanes, in sample v / rowVectors.
    if (perSample == rowVectors)
    {
        for (; v + chainsInFlight <= numVectors; v += chainsInFlight)
        {
            VectorPlaces<chainsInFlight> places;
            for (int g = 0; g < chainsInFlight; ++g)
            {
                places.sample[g] = (v + g) / rowVectors;
                places.at[g] = (v + g) * lanes;
            }
            take (places);
        }
        for (; v < numVectors; ++v)
            take (VectorPlaces<1>{ { v / rowVectors }, { v * lanes } });
        return;
    }
    // The sample and first lane of the next vector to take.
    int s = 0, k = 0;
    const auto next = [&]
    {
        k += lanes;
        if (k == perSample * lanes)
        {
            k = 0;
            ++s;
        }
    };
    for (; v + chainsInFlight <= numVectors; v += chainsInFlight)
    {
        VectorPlaces<chainsInFlight> places;
        for (int g = 0; g < chainsInFlight; ++g)
        {
            places.sample[g] = s;
            places.at[g] = s * voiceLanes + k;
            next();
        }
        take (places);
    }
    for (; v < numVectors; ++v)
    {
        take (VectorPlaces<1>{ { s }, { s * voiceLanes + k } });
        next();
    }
}

template <int curve, class D>
HWY_INLINE void antiderivativesOf (D d, const float* input, const float* drive, double* u, double* fu, int count,
                                   int numSamples)
{
    if constexpr (curve == distortionClip || ! antiderivativesInTwoPasses)
        forEachStageVector (d, count, numSamples,
                            [&] (const auto& places) { antiderivativesAt<curve> (d, input, drive, u, fu, places); });
    else
    {
        forEachStageVector (d, count, numSamples,
                            [&] (const auto& places) { logArgumentsAt<curve> (d, input, drive, u, fu, places); });
        forEachStageVector (d, count, numSamples,
                            [&] (const auto& places) { antiderivativesFromArgumentsAt<curve> (d, u, fu, places); });
    }
}

template <int curve, class D>
HWY_INLINE void antiderivativesAlongOf (D d, const float* input, const float* drive, double* u, double* fu,
                                        int numSamples)
{
    using V = hn::Vec<D>;
    const hn::Rebind<float, D> df;
    const int lanes = (int) hn::Lanes (d);
    const auto driven = [&] (const float* x, const float* gain)
    { return hn::Mul (hn::PromoteTo (d, hn::LoadU (df, x)), hn::PromoteTo (d, hn::LoadU (df, gain))); };
    int s = 0;
    for (; s + chainsInFlight * lanes <= numSamples; s += chainsInFlight * lanes)
    {
        V x[chainsInFlight], f[chainsInFlight];
        for (int g = 0; g < chainsInFlight; ++g)
            x[g] = driven (input + s + g * lanes, drive + s + g * lanes);
        antiderivatives<curve> (d, x, f);
        for (int g = 0; g < chainsInFlight; ++g)
        {
            hn::StoreU (x[g], d, u + s + g * lanes);
            hn::StoreU (f[g], d, fu + s + g * lanes);
        }
    }
    // The last samples a vector at a time, the very last through one padded vector, so that
    // nothing past the stretch is read.
    for (; s < numSamples; s += lanes)
    {
        const int left = std::min (lanes, numSamples - s);
        alignas (64) float x[maxVectorLanes]{}, gain[maxVectorLanes]{};
        alignas (64) double us[maxVectorLanes], fus[maxVectorLanes];
        std::copy (input + s, input + s + left, x);
        std::copy (drive + s, drive + s + left, gain);
        V x0[1], f0[1];
        x0[0] = driven (x, gain);
        antiderivatives<curve> (d, x0, f0);
        hn::Store (x0[0], d, us);
        hn::Store (f0[0], d, fus);
        std::copy (us, us + left, u + s);
        std::copy (fus, fus + left, fu + s);
    }
}

void distortionAntiderivatives (const float* input, const float* drive, int type, double* u, double* fu, int count,
                                int numSamples)
{
    const hn::ScalableTag<double> d;
    switch (curveOf (type))
    {
    case distortionClip:
        return antiderivativesOf<distortionClip> (d, input, drive, u, fu, count, numSamples);
    case distortionOverdrive:
        return antiderivativesOf<distortionOverdrive> (d, input, drive, u, fu, count, numSamples);
    default:
        return antiderivativesOf<distortionTube> (d, input, drive, u, fu, count, numSamples);
    }
}

// distortionShape at the midpoints of lanes whose input barely moved, on a whole vector (tanh
// within 4 ulp). Out of line: most stretches never need it.
template <class D> HWY_NOINLINE hn::Vec<D> midpointShapes (D d, hn::Vec<D> x, int type)
{
    using namespace distortion_detail;
    if (type == distortionClip)
        return hn::Min (hn::Max (x, hn::Set (d, -1.0)), hn::Set (d, 1.0));
    if (type == distortionOverdrive)
    {
        const auto knee = hn::Set (d, overdriveKnee);
        const auto u = hn::Mul (hn::Set (d, overdrivePreGain), x);
        const auto magnitude = hn::Abs (u);
        const auto shoulder = hn::Tanh (d, hn::Div (hn::Sub (magnitude, knee), hn::Set (d, overdriveShoulder)));
        return hn::IfThenElse (hn::Le (magnitude, knee), u,
                               hn::CopySign (hn::MulAdd (hn::Set (d, overdriveShoulder), shoulder, knee), u));
    }
    return hn::Sub (hn::Tanh (d, hn::Add (x, hn::Set (d, 1.1))), hn::Set (d, distortionBias));
}

// The longest stretch quotientsOf takes at once.
constexpr int maxQuotientSamples = 64;

// group vectors of lanes, from lane k on, through the stretch together, so that they share
// the wet amounts and the test for the ill-conditioned quotient. Where the vectors reach past
// the stages (masked), the lanes past them count as moving, so that they never take the slow
// path; the blend with the dry signal is there only when a wet amount is given. A side chain
// (sided), which has a sample of its own for every sample here, takes its steps in between.
template <bool masked, bool blended, int group, bool sided, class D>
HWY_INLINE void quotientsOf (D d, double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                             const double* u, const double* fu, int type, const float* wet, float* output, int k,
                             int count, int numSamples, const DcBlockerChain* side)
{
    using V = hn::Vec<D>;
    using M = hn::Mask<D>;
    const hn::Rebind<float, D> df;
    constexpr int lanes = (int) hn::MaxLanes (d);
    const auto minimumStep = hn::Set (d, AdaaDistortion::minimumStep);
    const auto pole = hn::Set (d, AdaaDistortion::dcPole);
    M unused[group];
    V x0[group], f0[group], y0[group], dc[group];
    for (int g = 0; g < group; ++g)
    {
        const int at = k + g * lanes;
        unused[g] = hn::Ge (hn::Iota (d, (double) at), hn::Set (d, (double) count));
        x0[g] = hn::LoadU (d, lastInput + at);
        f0[g] = hn::LoadU (d, lastAntiderivative + at);
        y0[g] = hn::LoadU (d, lastShaped + at);
        dc[g] = hn::LoadU (d, dcOutput + at);
    }
    double sideShaped = sided ? *side->lastShaped : 0.0, sideOutput = sided ? *side->dcOutput : 0.0;
    // The chain's arrays held here: the vector stores may alias anything, *side included, which
    // would have them read again every sample.
    const double* sideIn = sided ? side->shaped : nullptr;
    const float* sideWet = sided ? side->wet : nullptr;
    const float* sideDry = sided ? side->dry : nullptr;
    float* sideOut = sided ? side->output : nullptr;
    // The dry gains formed first, so that the loop broadcasts each from memory instead of
    // subtracting it between a load and a broadcast.
    alignas (32) float dryGains[blended ? maxQuotientSamples : 1];
    if constexpr (blended)
    {
        for (int s = 0; s < numSamples; ++s)
            dryGains[s] = 1.0f - wet[s];
    }

    // Two samples a round, so that the history moves from one set of registers to the other
    // instead of being copied.
#pragma GCC unroll 2
    for (int s = 0; s < numSamples; ++s)
    {
        const int at = s * voiceLanes + k;
        V x[group], f[group], y[group];
        M moved[group];
        for (int g = 0; g < group; ++g)
        {
            x[g] = hn::LoadU (d, u + at + g * lanes);
            f[g] = hn::LoadU (d, fu + at + g * lanes);
            const auto step = hn::Sub (x[g], x0[g]);
            y[g] = hn::Div (hn::Sub (f[g], f0[g]), step);
            moved[g] = hn::Gt (hn::Abs (step), minimumStep);
            if constexpr (masked)
            {
                y[g] = hn::IfThenZeroElse (unused[g], y[g]);
                moved[g] = hn::Or (moved[g], unused[g]);
            }
        }
        auto allMoved = moved[0];
        for (int g = 1; g < group; ++g)
            allMoved = hn::And (allMoved, moved[g]);
        // The difference quotient loses its precision: the curve at the midpoint.
        if (HWY_UNLIKELY (! hn::AllTrue (d, allMoved)))
            for (int g = 0; g < group; ++g)
                y[g] = hn::IfThenElse (moved[g], y[g],
                                       midpointShapes (d, hn::Mul (hn::Add (x[g], x0[g]), hn::Set (d, 0.5)), type));

        // Read before the first store, which the compiler cannot tell apart from wet.
        const auto dryGain = hn::Set (df, blended ? dryGains[s] : 0.0f);
        const auto wetGain = hn::Set (df, blended ? wet[s] : 0.0f);
        if constexpr (sided)
        {
            // With the operations of the stage's own blocker and blend.
            sideOutput = (sideIn[s] - sideShaped) + AdaaDistortion::dcPole * sideOutput;
            sideShaped = sideIn[s];
            sideOut[s] = sideWet[s] * static_cast<float> (sideOutput) + (1.0f - sideWet[s]) * sideDry[s];
        }
        V out[group];
        for (int g = 0; g < group; ++g)
        {
            out[g] = hn::Add (hn::Sub (y[g], y0[g]), hn::Mul (pole, dc[g]));
            x0[g] = x[g];
            f0[g] = f[g];
            y0[g] = y[g];
            dc[g] = out[g];
        }
#if HWY_TARGET != HWY_SCALAR
        if constexpr (blended && group == 2)
        {
            // The two vectors' floats fill one float vector, blended in one go.
            const hn::Twice<decltype (df)> dw;
            const auto shaped = hn::Combine (dw, hn::DemoteTo (df, out[1]), hn::DemoteTo (df, out[0]));
            float* to = output + at;
            hn::StoreU (hn::Add (hn::Mul (hn::Set (dw, dryGains[s]), hn::LoadU (dw, to)),
                                 hn::Mul (hn::Set (dw, wet[s]), shaped)),
                        dw, to);
        }
        else
#endif
            for (int g = 0; g < group; ++g)
            {
                auto shaped = hn::DemoteTo (df, out[g]);
                float* to = output + at + g * lanes;
                if constexpr (blended)
                    shaped = hn::Add (hn::Mul (dryGain, hn::LoadU (df, to)), hn::Mul (wetGain, shaped));
                hn::StoreU (shaped, df, to);
            }
    }

    for (int g = 0; g < group; ++g)
    {
        const int at = k + g * lanes;
        hn::StoreU (x0[g], d, lastInput + at);
        hn::StoreU (f0[g], d, lastAntiderivative + at);
        hn::StoreU (y0[g], d, lastShaped + at);
        hn::StoreU (dc[g], d, dcOutput + at);
    }
    if constexpr (sided)
    {
        *side->lastShaped = sideShaped;
        *side->dcOutput = sideOutput;
    }
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, const float* wet, float* output, int count,
                          int numSamples, const DcBlockerChain* side)
{
    // Longer stretches in parts, the history carried from one to the next in the arrays.
    if (numSamples > maxQuotientSamples)
    {
        for (int start = 0; start < numSamples; start += maxQuotientSamples)
        {
            const int length = std::min (maxQuotientSamples, numSamples - start);
            DcBlockerChain part{};
            if (side != nullptr)
                part = { side->shaped + start, side->lastShaped,  side->dcOutput,
                         side->wet + start,    side->dry + start, side->output + start };
            HWY_NAMESPACE::distortionQuotients (lastInput, lastAntiderivative, lastShaped, dcOutput,
                                                u + start * voiceLanes, fu + start * voiceLanes, type,
                                                wet != nullptr ? wet + start : nullptr, output + start * voiceLanes,
                                                count, length, side != nullptr ? &part : nullptr);
        }
        return;
    }
    const hn::ScalableTag<double> d;
    constexpr int lanes = (int) hn::MaxLanes (d);
    for (int k = 0; k < count;)
    {
        const auto run = [&] (auto masking, auto blending, auto grouping)
        {
            constexpr bool masked = decltype (masking)::value, blended = decltype (blending)::value;
            constexpr int group = decltype (grouping)::value;
            if (side != nullptr && k == 0)
                quotientsOf<masked, blended, group, true> (d, lastInput, lastAntiderivative, lastShaped, dcOutput, u,
                                                           fu, type, wet, output, k, count, numSamples, side);
            else
                quotientsOf<masked, blended, group, false> (d, lastInput, lastAntiderivative, lastShaped, dcOutput, u,
                                                            fu, type, wet, output, k, count, numSamples, nullptr);
            k += group * lanes;
        };
        const auto withGroup = [&] (auto grouping)
        {
            const bool masked = k + decltype (grouping)::value * lanes > count;
            if (masked && wet != nullptr)
                run (std::true_type{}, std::true_type{}, grouping);
            else if (masked)
                run (std::true_type{}, std::false_type{}, grouping);
            else if (wet != nullptr)
                run (std::false_type{}, std::true_type{}, grouping);
            else
                run (std::false_type{}, std::false_type{}, grouping);
        };
        if (count - k > lanes)
            withGroup (std::integral_constant<int, 2>{});
        else
            withGroup (std::integral_constant<int, 1>{});
    }
}

// The quotients of one stage along a stretch: u[-1] and fu[-1] hold its history.
template <class D>
HWY_INLINE void quotientsAlongOf (D d, const double* u, const double* fu, int type, double* shaped, int numSamples)
{
    constexpr int lanes = (int) hn::MaxLanes (d);
    const auto minimumStep = hn::Set (d, AdaaDistortion::minimumStep);
    const auto one = [&] (const double* x1, const double* f1, double* y)
    {
        const auto x = hn::LoadU (d, x1), x0 = hn::LoadU (d, x1 - 1);
        const auto step = hn::Sub (x, x0);
        auto quotient = hn::Div (hn::Sub (hn::LoadU (d, f1), hn::LoadU (d, f1 - 1)), step);
        const auto moved = hn::Gt (hn::Abs (step), minimumStep);
        if (HWY_UNLIKELY (! hn::AllTrue (d, moved)))
            quotient =
                hn::IfThenElse (moved, quotient, midpointShapes (d, hn::Mul (hn::Add (x, x0), hn::Set (d, 0.5)), type));
        hn::StoreU (quotient, d, y);
    };
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
        one (u + s, fu + s, shaped + s);
    if (s == numSamples)
        return;
    // The last samples through one padded vector whose extra lanes move, so that they never
    // ask for the midpoint curve.
    const int left = numSamples - s;
    alignas (64) double x[maxVectorLanes + 1], f[maxVectorLanes + 1]{}, y[maxVectorLanes];
    for (int i = 0; i <= lanes; ++i)
    {
        x[i] = i <= left ? u[s - 1 + i] : x[i - 1] + 1.0;
        f[i] = i <= left ? fu[s - 1 + i] : 0.0;
    }
    one (x + 1, f + 1, y);
    for (int i = 0; i < left; ++i)
        shaped[s + i] = y[i];
}

void distortionQuotientsAlong (const float* input, const float* drive, int type, double* u, double* fu, double* shaped,
                               int numSamples)
{
    const hn::ScalableTag<double> d;
    switch (curveOf (type))
    {
    case distortionClip:
        antiderivativesAlongOf<distortionClip> (d, input, drive, u, fu, numSamples);
        break;
    case distortionOverdrive:
        antiderivativesAlongOf<distortionOverdrive> (d, input, drive, u, fu, numSamples);
        break;
    default:
        antiderivativesAlongOf<distortionTube> (d, input, drive, u, fu, numSamples);
        break;
    }
    quotientsAlongOf (d, u, fu, type, shaped, numSamples);
}

// The lanes where polyBlep (t, dt) is not 0: t within a step of either end of the cycle.
template <class D, class V> HWY_INLINE auto nearStep (D d, V t, V dt)
{
    return hn::Or (hn::Lt (t, dt), hn::Gt (t, hn::Sub (hn::Set (d, 1.0), dt)));
}

// polyBlep on a vector, both branches, 0 in the lanes away from a step.
template <class D, class V> HWY_INLINE V polyBlep (D d, V t, V dt)
{
    const auto one = hn::Set (d, 1.0), two = hn::Set (d, 2.0);
    const auto early = hn::Lt (t, dt);
    const auto late = hn::Gt (t, hn::Sub (one, dt));
    const auto x1 = hn::Div (t, dt);
    const auto rising = hn::Sub (hn::Sub (hn::Mul (two, x1), hn::Mul (x1, x1)), one);
    const auto x2 = hn::Div (hn::Sub (t, one), dt);
    const auto falling = hn::Add (hn::Add (hn::Mul (x2, x2), hn::Mul (two, x2)), one);
    return hn::IfThenElse (early, rising, hn::IfThenElseZero (late, falling));
}

// The phase after a step to next: the fractional part where the step left [0, 1), where a
// tiny negative phase rounds up to 1.0 and becomes 0; wrapped is 1 there, else 0.
template <class D, class V> HWY_INLINE V advancePhase (D d, V next, V& wrapped)
{
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0);
    const auto inside = hn::And (hn::Ge (next, zero), hn::Lt (next, one));
    // Most samples wrap in no lane.
    if (hn::AllTrue (d, inside))
    {
        wrapped = zero;
        return next;
    }
    const auto fraction = hn::Sub (next, hn::Floor (next));
    wrapped = hn::IfThenZeroElse (inside, one);
    return hn::IfThenElse (inside, next, hn::IfThenElseZero (hn::Lt (fraction, one), fraction));
}

// 2t - 1 in one rounding: doubling is exact, so the fused form has the bits of the product
// and the difference taken one after the other.
template <class D, class V> HWY_INLINE V rampOf (D d, V t)
{
    return hn::MulAdd (hn::Set (d, 2.0), t, hn::Set (d, -1.0));
}

// The raw value of one sample of a shape at phase t and step dt (w the pulse width).
template <OscillatorShape shape, class D, class V> HWY_INLINE V rawSample (D d, V t, V dt, V w)
{
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0), two = hn::Set (d, 2.0), half = hn::Set (d, 0.5);
    const auto minusOne = hn::Set (d, -1.0);
    if constexpr (shape == OscillatorShape::triangle)
    {
        return rampOf (d, hn::Abs (rampOf (d, t)));
    }
    else if constexpr (shape == OscillatorShape::square)
    {
        auto halfCycle = hn::Add (t, half);
        halfCycle = hn::IfThenElse (hn::Ge (halfCycle, one), hn::Sub (halfCycle, one), halfCycle);
        const auto level = hn::IfThenElse (hn::Lt (t, half), one, minusOne);
        // Most samples are near no step in any lane, and adding and taking away 0 changes no bit.
        if (hn::AllFalse (d, hn::Or (nearStep (d, t, dt), nearStep (d, halfCycle, dt))))
            return level;
        return hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, halfCycle, dt));
    }
    else if constexpr (shape == OscillatorShape::pulse)
    {
        auto fall = hn::Sub (t, w);
        fall = hn::IfThenElse (hn::Lt (fall, zero), hn::Add (fall, one), fall);
        const auto level = hn::IfThenElse (hn::Lt (t, w), one, minusOne);
        const auto dc = hn::Sub (hn::Mul (two, w), one);
        if (hn::AllFalse (d, hn::Or (nearStep (d, t, dt), nearStep (d, fall, dt))))
            return hn::Sub (level, dc);
        return hn::Sub (hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, fall, dt)), dc);
    }
    else
    {
        const auto ramp = rampOf (d, t);
        if (hn::AllFalse (d, nearStep (d, t, dt)))
            return ramp;
        return hn::Sub (ramp, polyBlep (d, t, dt));
    }
}

// The float output of a raw value, times the gains where scaled.
template <bool scaled, class D, class V, class VF> HWY_INLINE VF outputOf (D, V raw, VF gains, VF kindGains)
{
    const hn::Rebind<float, D> df;
    auto value = hn::DemoteTo (df, raw);
    if constexpr (scaled)
        value = hn::Mul (hn::Mul (value, gains), kindGains);
    return value;
}

// One sample of every lane at step dt: the output, the float of the raw value (times the
// gains where scaled), with the phase moved on.
template <OscillatorShape shape, bool scaled, class D, class V, class VF>
HWY_INLINE VF nextSamples (D d, V& t, V& lastIncrement, V& wrapped, V dt, V w, VF gains, VF kindGains)
{
    const auto raw = rawSample<shape> (d, t, dt, w);
    lastIncrement = dt;
    t = advancePhase (d, hn::Add (t, dt), wrapped);
    return outputOf<scaled> (d, raw, gains, kindGains);
}

// The least and the greatest pitch of a stretch; lo is NaN where any pitch is. held: every
// pitch has the bits of the first.
struct PitchRange
{
    double lo;
    double hi;
    bool held;
};

HWY_INLINE PitchRange pitchRangeOf (const double* pitch, int numSamples)
{
    if (numSamples <= 0)
        return { 0.0, 0.0, false };
    const hn::ScalableTag<double> d;
    const hn::RebindToUnsigned<decltype (d)> du;
    const int lanes = (int) hn::Lanes (d);
    const auto first = hn::Set (d, pitch[0]);
    auto lo = first, hi = first;
    auto unordered = hn::IsNaN (first);
    auto same = hn::Eq (hn::BitCast (du, first), hn::BitCast (du, first));
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
    {
        const auto p = hn::LoadU (d, pitch + s);
        lo = hn::Min (lo, p);
        hi = hn::Max (hi, p);
        unordered = hn::Or (unordered, hn::IsNaN (p));
        same = hn::And (same, hn::Eq (hn::BitCast (du, p), hn::BitCast (du, first)));
    }
    double least = hn::GetLane (hn::MinOfLanes (d, lo)), greatest = hn::GetLane (hn::MaxOfLanes (d, hi));
    bool nan = ! hn::AllFalse (d, unordered);
    bool held = hn::AllTrue (du, same);
    for (; s < numSamples; ++s)
    {
        least = std::min (least, pitch[s]);
        greatest = std::max (greatest, pitch[s]);
        nan = nan || std::isnan (pitch[s]);
        held = held && std::memcmp (pitch + s, pitch, sizeof (double)) == 0;
    }
    return { nan ? std::numeric_limits<double>::quiet_NaN() : least, greatest, held };
}

// 2^-30: how far a run of samples keeps each lane's phase from a step, far more than the
// rounding of a stretch of additions can move it (under 2^-46).
constexpr double runMargin = 1.0 / 1073741824.0;

// What tells how many samples ahead no lane comes near a step or a wrap. Every increment of
// the stretch is at most dtMax where the step, the ratio and the pitch are all at least 0
// (rounding keeps the order of products of such numbers); other lanes are not usable.
template <class D> struct SafeRuns
{
    hn::Vec<D> dtMax;
    hn::Vec<D> inverse;  // about 1 / dtMax
    hn::Vec<D> pastHalf; // a square's lane above half a cycle is clear of that step from here
    hn::Mask<D> usable;
};

template <class D, class V> HWY_INLINE SafeRuns<D> safeRunsOf (D d, V step, V copyRatio, V pitchLo, V pitchHi)
{
    const auto zero = hn::Zero (d);
    SafeRuns<D> runs;
    runs.dtMax = hn::Mul (step, hn::Mul (copyRatio, pitchHi));
    runs.inverse = hn::Div (hn::Set (d, 1.0), runs.dtMax);
    runs.pastHalf = hn::Add (hn::Add (hn::Set (d, 0.5), runs.dtMax), hn::Set (d, 2.0 * runMargin));
    // Steps backwards, of a quarter cycle or more, or NaN, go sample by sample.
    runs.usable = hn::And (hn::And (hn::Ge (step, zero), hn::Ge (copyRatio, zero)),
                           hn::And (hn::Ge (pitchLo, zero), hn::Le (runs.dtMax, hn::Set (d, 0.25))));
    return runs;
}

// For each lane, how many samples from phase t on it comes near no step and does not wrap
// (0 where that is not known), so that they need neither corrections nor wrap tests. A phase
// that starts at least dtMax past a step and ends the run at most `limit` (by the sum of the
// run's dtMax, within rounding) meets no step: while t + dt stays under 1, t stays under
// 1 - dt as rounded, and the phase only grows.
template <OscillatorShape shape, class D, class V> HWY_INLINE V clearSamples (D d, V t, const SafeRuns<D>& runs)
{
    auto usable = runs.usable;
    auto limit = hn::Set (d, 1.0 - runMargin);
    if constexpr (shape == OscillatorShape::square)
    {
        // The square's second step is at half a cycle: a lane stays on its side of it.
        const auto low = hn::Lt (t, hn::Set (d, 0.5));
        limit = hn::IfThenElse (low, hn::Set (d, 0.5 - runMargin), limit);
        usable = hn::And (usable, hn::Ge (t, hn::IfThenElse (low, runs.dtMax, runs.pastHalf)));
    }
    else if constexpr (shape == OscillatorShape::saw)
    {
        usable = hn::And (usable, hn::Ge (t, runs.dtMax));
    }
    const auto samples = hn::Mul (hn::Sub (limit, t), runs.inverse);
    return hn::IfThenElseZero (hn::And (usable, hn::Ge (samples, hn::Zero (d))), samples);
}

// The samples clear in every lane of every vector, at most `remaining`. The vectors' counts
// meet in one minimum, so that their latencies overlap.
template <OscillatorShape shape, int N, class D, class V>
HWY_INLINE int safeSamples (D d, const V (&t)[N], const SafeRuns<D> (&runs)[N], int remaining)
{
    auto clear = hn::Min (clearSamples<shape> (d, t[0], runs[0]), hn::Set (d, (double) remaining));
    for (int i = 1; i < N; ++i)
        clear = hn::Min (clear, clearSamples<shape> (d, t[i], runs[i]));
    return (int) hn::GetLane (hn::MinOfLanes (d, clear));
}

// The state of one vector of lanes.
template <class V> struct LaneVectors
{
    V t;
    V lastIncrement;
    V wrapped;
    V step;
    V ratio;
};

// Samples taken one by one after a run meets a step, before the next run is sought: a lane
// near a step stays near it for a sample or two.
constexpr int samplesNearStep = 2;

// The raw value of a saw or triangle sample clear of every step.
template <OscillatorShape shape, class D, class V> HWY_INLINE V clearRaw (D d, V t)
{
    static_assert (shape == OscillatorShape::saw || shape == OscillatorShape::triangle, "a square holds its level");
    if constexpr (shape == OscillatorShape::saw)
        return rampOf (d, t);
    else
        return rawSample<shape> (d, t, t, t);
}

// Away from both its steps a square holds its level.
template <class D, class V> HWY_INLINE V squareLevel (D d, V t)
{
    return hn::IfThenElse (hn::Lt (t, hn::Set (d, 0.5)), hn::Set (d, 1.0), hn::Set (d, -1.0));
}

// Samples [0, numSamples) as runs clear of every step, clearRun (s, end) for the clearSamples
// (s) from s on, and between them a few samples near a step by nearRun (s, end).
template <class Clear, class ClearRun, class NearRun>
HWY_INLINE void clearRunsAndSteps (int numSamples, Clear clearSamples, ClearRun clearRun, NearRun nearRun)
{
    for (int s = 0; s < numSamples;)
    {
        const int clear = clearSamples (s);
        if (clear > 0)
        {
            clearRun (s, s + clear);
            s += clear;
            if (s == numSamples)
                break;
        }
        const int near = std::min (numSamples, s + samplesNearStep);
        nearRun (s, near);
        s = near;
    }
}

// Vectors of lanes through a stretch side by side, so that their phases' additions overlap:
// pitchAt (s, i) gives each lane of vector i its pitch at sample s, widthAt (s, i) the pulse
// width, store (s, i, value) takes the output. Runs of samples in which no lane comes near a
// step or a wrap go without the tests and the corrections (the pulse, whose width moves its
// step, always has them): there the corrections and the wrap would change no bit, so the
// samples are those of nextSamples. With oneMultiplier every vector has the ratios and the
// pitch of the first, so that a run works out their product once a sample.
template <OscillatorShape shape, bool scaled, int N, bool oneMultiplier = false, class D, class VF, class PitchAt,
          class WidthAt, class Store>
HWY_INLINE void laneSamples (D d, LaneVectors<hn::Vec<D>> (&lanes)[N], const VF (&gains)[N], VF kindGains,
                             const SafeRuns<D> (&runs)[N], PitchAt pitchAt, WidthAt widthAt, Store store,
                             int numSamples)
{
    using V = hn::Vec<D>;
    // Locals, so that the stores (which may alias anything) leave the state in registers.
    V t[N], lastIncrement[N], wrapped[N], step[N], ratio[N];
    for (int i = 0; i < N; ++i)
    {
        t[i] = lanes[i].t;
        lastIncrement[i] = lanes[i].lastIncrement;
        wrapped[i] = lanes[i].wrapped;
        step[i] = lanes[i].step;
        ratio[i] = lanes[i].ratio;
    }
    const auto exactSamples = [&] (int s, int end)
    {
        for (; s < end; ++s)
            for (int i = 0; i < N; ++i)
            {
                const auto dt = hn::Mul (step[i], hn::Mul (ratio[i], pitchAt (s, i)));
                auto w = hn::Zero (d);
                if constexpr (shape == OscillatorShape::pulse)
                    w = widthAt (s, i);
                store (s, i,
                       nextSamples<shape, scaled> (d, t[i], lastIncrement[i], wrapped[i], dt, w, gains[i], kindGains));
            }
    };

    if constexpr (shape == OscillatorShape::pulse)
    {
        exactSamples (0, numSamples);
    }
    else
    {
        const auto clearRun = [&] (int s, int end)
        {
            V dt[N];
            for (int i = 0; i < N; ++i)
                dt[i] = lastIncrement[i];
            // A shared product is taken before any store, which may alias anything.
            const auto increment = [&] (int s, int i)
            {
                if constexpr (oneMultiplier)
                {
                    if (i == 0)
                    {
                        const auto multiplier = hn::Mul (ratio[0], pitchAt (s, 0));
                        for (int k = 0; k < N; ++k)
                            dt[k] = hn::Mul (step[k], multiplier);
                    }
                }
                else
                {
                    dt[i] = hn::Mul (step[i], hn::Mul (ratio[i], pitchAt (s, i)));
                }
            };
            if constexpr (shape == OscillatorShape::square)
            {
                VF value[N];
                for (int i = 0; i < N; ++i)
                    value[i] = outputOf<scaled> (d, squareLevel (d, t[i]), gains[i], kindGains);
                for (; s < end; ++s)
                    for (int i = 0; i < N; ++i)
                    {
                        increment (s, i);
                        store (s, i, value[i]);
                        t[i] = hn::Add (t[i], dt[i]);
                    }
            }
            else
            {
                for (; s < end; ++s)
                    for (int i = 0; i < N; ++i)
                    {
                        increment (s, i);
                        store (s, i, outputOf<scaled> (d, clearRaw<shape> (d, t[i]), gains[i], kindGains));
                        t[i] = hn::Add (t[i], dt[i]);
                    }
            }
            for (int i = 0; i < N; ++i)
            {
                lastIncrement[i] = dt[i];
                wrapped[i] = hn::Zero (d);
            }
        };
        clearRunsAndSteps (
            numSamples, [&] (int s) { return safeSamples<shape> (d, t, runs, numSamples - s); }, clearRun,
            exactSamples);
    }
    for (int i = 0; i < N; ++i)
    {
        lanes[i].t = t[i];
        lanes[i].lastIncrement = lastIncrement[i];
        lanes[i].wrapped = wrapped[i];
    }
}

// laneSamples with the pitch from pitchOf (s, i), or the first sample's where every lane's
// pitch is held, so that the increments are worked out once.
template <OscillatorShape shape, bool scaled, int N, class D, class VF, class PitchOf, class WidthAt, class Store>
HWY_INLINE void laneSamplesOf (D d, LaneVectors<hn::Vec<D>> (&lanes)[N], const VF (&gains)[N], VF kindGains,
                               const SafeRuns<D> (&runs)[N], bool held, PitchOf pitchOf, WidthAt widthAt, Store store,
                               int numSamples)
{
    if (held)
    {
        std::array<hn::Vec<D>, N> pitch;
        for (int i = 0; i < N; ++i)
            pitch[(size_t) i] = pitchOf (0, i);
        laneSamples<shape, scaled, N> (
            d, lanes, gains, kindGains, runs, [pitch] (int, int i) { return pitch[(size_t) i]; }, widthAt, store,
            numSamples);
    }
    else
    {
        laneSamples<shape, scaled, N> (d, lanes, gains, kindGains, runs, pitchOf, widthAt, store, numSamples);
    }
}

// One vector's worth of one job's lanes, from lane `first` on.
struct JobVector
{
    const OscillatorLanesJob* job;
    int first;
    PitchRange range;
};

template <int N, class V> HWY_INLINE void storeLanes (const JobVector (&vectors)[N], const LaneVectors<V> (&lanes)[N])
{
    const hn::ScalableTag<double> d;
    for (int i = 0; i < N; ++i)
    {
        const auto& state = vectors[i].job->lanes;
        const int k = vectors[i].first;
        hn::StoreU (lanes[i].t, d, state.phase + k);
        hn::StoreU (lanes[i].lastIncrement, d, state.lastIncrement + k);
        hn::StoreU (lanes[i].wrapped, d, state.wrapped + k);
    }
}

template <OscillatorShape shape, bool scaled, int N>
HWY_INLINE void jobVectorSamples (const JobVector (&vectors)[N], float kindGain, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    using VF = hn::Vec<decltype (df)>;
    LaneVectors<hn::Vec<decltype (d)>> lanes[N];
    SafeRuns<hn::ScalableTag<double>> runs[N];
    VF gains[N];
    const double* pitch[N];
    const float* width[N];
    float* output[N];
    bool held = true, oneMultiplier = N > 1;
    for (int i = 0; i < N; ++i)
    {
        const auto& job = *vectors[i].job;
        const int k = vectors[i].first;
        lanes[i] = { hn::LoadU (d, job.lanes.phase + k), hn::LoadU (d, job.lanes.lastIncrement + k),
                     hn::LoadU (d, job.lanes.wrapped + k), hn::LoadU (d, job.lanes.step + k),
                     hn::LoadU (d, job.ratio + k) };
        const auto& range = vectors[i].range;
        runs[i] = safeRunsOf (d, lanes[i].step, lanes[i].ratio, hn::Set (d, range.lo), hn::Set (d, range.hi));
        gains[i] = hn::Set (df, job.gain);
        pitch[i] = job.pitch;
        width[i] = job.pulseWidth;
        output[i] = job.output + k;
        held = held && range.held;
        const auto& lead = vectors[0];
        oneMultiplier = oneMultiplier && job.pitch == lead.job->pitch && job.ratio + k == lead.job->ratio + lead.first;
    }
    const auto widthAt = [&] (int s, int i) { return hn::Set (d, (double) width[i][s]); };
    const auto store = [&] (int s, int i, VF value) { hn::StoreU (value, df, output[i] + s * voiceLanes); };
    // Vectors of the same copies of one voice's oscillators share their ratios and pitch; a
    // pitch that holds takes the multipliers once anyway. Only the saw, the shape of the
    // heaviest unison sounds, takes the code (a square's run stores one value, the pulse has no
    // runs), so that the kernels' compile time stays as it was.
    if constexpr (N > 1 && shape == OscillatorShape::saw)
        if (oneMultiplier && ! held)
        {
            laneSamples<shape, scaled, N, true> (
                d, lanes, gains, hn::Set (df, kindGain), runs, [&] (int s, int) { return hn::Set (d, pitch[0][s]); },
                widthAt, store, numSamples);
            return storeLanes (vectors, lanes);
        }
    laneSamplesOf<shape, scaled, N> (
        d, lanes, gains, hn::Set (df, kindGain), runs, held, [&] (int s, int i) { return hn::Set (d, pitch[i][s]); },
        widthAt, store, numSamples);
    storeLanes (vectors, lanes);
}

// Each job through vectors of its own lanes, two vectors at a time (of one job or of two).
// The shape and whether any gain differs from 1 (a product with 1 changes no bit) are fixed
// for the whole call, so that no sample branches on them. Jobs in a row with one pitch and one
// set of ratios (a voice's oscillators) pair their vectors of the same copies first, so that
// the pair shares its multipliers.
template <OscillatorShape shape, bool scaled>
HWY_INLINE void jobsAloneOf (const OscillatorLanesJob* jobs, const PitchRange* ranges, int numJobs, float kindGain,
                             int numSamples)
{
    const int lanes = (int) hn::Lanes (hn::ScalableTag<double>());
    JobVector pair[2];
    int pending = 0;
    for (int first = 0; first < numJobs;)
    {
        int end = first + 1, most = jobs[first].count;
        for (; end < numJobs && jobs[end].pitch == jobs[first].pitch && jobs[end].ratio == jobs[first].ratio; ++end)
            most = std::max (most, jobs[end].count);
        for (int k = 0; k < most; k += lanes)
            for (int j = first; j < end; ++j)
                if (k < jobs[j].count)
                {
                    pair[pending++] = { jobs + j, k, ranges[j] };
                    if (pending == 2)
                    {
                        jobVectorSamples<shape, scaled, 2> (pair, kindGain, numSamples);
                        pending = 0;
                    }
                }
        first = end;
    }
    if (pending == 1)
    {
        const JobVector last[1] = { pair[0] };
        jobVectorSamples<shape, scaled, 1> (last, kindGain, numSamples);
    }
}

template <OscillatorShape shape>
HWY_INLINE void jobsAlone (const OscillatorLanesJob* jobs, const PitchRange* ranges, int numJobs, float kindGain,
                           int numSamples)
{
    bool scaled = kindGain != 1.0f;
    for (int j = 0; j < numJobs; ++j)
        scaled = scaled || jobs[j].gain != 1.0f;
    if (scaled)
        jobsAloneOf<shape, true> (jobs, ranges, numJobs, kindGain, numSamples);
    else
        jobsAloneOf<shape, false> (jobs, ranges, numJobs, kindGain, numSamples);
}

void oscillatorSamples (OscillatorShape shape, OscillatorLanesState state, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count, int numSamples)
{
    const OscillatorLanesJob job{ state, ratio, pitch, pulseWidth, output, gain, count };
    const auto range = pitchRangeOf (pitch, numSamples);
    switch (shape)
    {
    case OscillatorShape::triangle:
        return jobsAlone<OscillatorShape::triangle> (&job, &range, 1, kindGain, numSamples);
    case OscillatorShape::square:
        return jobsAlone<OscillatorShape::square> (&job, &range, 1, kindGain, numSamples);
    case OscillatorShape::pulse:
        return jobsAlone<OscillatorShape::pulse> (&job, &range, 1, kindGain, numSamples);
    default:
        return jobsAlone<OscillatorShape::saw> (&job, &range, 1, kindGain, numSamples);
    }
}

// Several jobs' lanes packed into whole vectors. A packed run holds up to maxPackedLanes lanes
// copied from the jobs; each of its vectors holds up to maxPackedSegments pieces of jobs, and
// each piece takes its own job's pitch and pulse width and goes back to its own job's rows.
constexpr int maxPackedLanes = 64;
constexpr int maxPackedSegments = 4;

// Vector lanes from `first` on hold the job's `count` lanes from `from` on.
struct PackedSegment
{
    const OscillatorLanesJob* job;
    int first;
    int from;
    int count;
    PitchRange range;
};

struct PackedRun
{
    // Room for a whole vector written from the last lane.
    alignas (64) double phase[maxPackedLanes + maxVectorLanes];
    alignas (64) double lastIncrement[maxPackedLanes + maxVectorLanes];
    alignas (64) double wrapped[maxPackedLanes + maxVectorLanes];
    alignas (64) double step[maxPackedLanes + maxVectorLanes];
    alignas (64) double ratio[maxPackedLanes + maxVectorLanes];
    alignas (64) float gain[maxPackedLanes + maxVectorLanes];
    // Per vector; runs are packed only where a vector holds two lanes or more.
    PackedSegment segments[maxPackedLanes / 2][maxPackedSegments];
    int numSegments[maxPackedLanes / 2];
    int numVectors;
};

// A value per lane of one vector, each segment's own from its array at sample s; later
// segments start further on, so each overrides the lanes from its first on.
template <int numSegments, class D, class M, typename T>
HWY_INLINE hn::Vec<D> perSegment (D d, const M (&starts)[numSegments], const T* const (&values)[numSegments], int s)
{
    auto v = hn::Set (d, (double) values[0][s]);
    for (int g = 1; g < numSegments; ++g)
        v = hn::IfThenElse (starts[g], hn::Set (d, (double) values[g][s]), v);
    return v;
}

template <OscillatorShape shape, bool scaled, int numSegments>
HWY_INLINE void packedVectorSamples (PackedRun& run, int vector, float kindGain, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const hn::RebindToSigned<decltype (df)> di;
    constexpr int lanes = (int) hn::MaxLanes (d);
    const int k = vector * lanes;
    const PackedSegment* segment = run.segments[vector];

    using Mask = decltype (hn::FirstN (d, 0));
    using Indices = decltype (hn::IndicesFromVec (df, hn::Zero (di)));
    Mask starts[numSegments];
    Indices shifts[numSegments];
    const double* pitch[numSegments];
    const float* width[numSegments];
    float* output[numSegments];
    const double* lo[numSegments];
    const double* hi[numSegments];
    bool held = true;
    for (int g = 0; g < numSegments; ++g)
    {
        starts[g] = hn::Ge (hn::Iota (d, 0.0), hn::Set (d, (double) segment[g].first));
        // Lane l of the stored vector is lane l + first of the computed one (the lanes past
        // the vector repeat its last: they fall past the segment, where writing is allowed).
        shifts[g] = hn::IndicesFromVec (
            df, hn::Min (hn::Add (hn::Iota (di, 0), hn::Set (di, segment[g].first)), hn::Set (di, lanes - 1)));
        pitch[g] = segment[g].job->pitch;
        width[g] = segment[g].job->pulseWidth;
        output[g] = segment[g].job->output + segment[g].from;
        lo[g] = &segment[g].range.lo;
        hi[g] = &segment[g].range.hi;
        held = held && segment[g].range.held;
    }
    // The first segment may continue a job from the vector before; its store must stay in
    // the job's rows.
    const auto inRow = hn::FirstN (df, (size_t) (voiceLanes - segment[0].from));

    LaneVectors<hn::Vec<decltype (d)>> lane[1] = { { hn::Load (d, run.phase + k), hn::Load (d, run.lastIncrement + k),
                                                     hn::Load (d, run.wrapped + k), hn::Load (d, run.step + k),
                                                     hn::Load (d, run.ratio + k) } };
    const hn::Vec<decltype (df)> gains[1] = { hn::Load (df, run.gain + k) };
    const SafeRuns<hn::ScalableTag<double>> runs[1] = { safeRunsOf (
        d, lane[0].step, lane[0].ratio, perSegment (d, starts, lo, 0), perSegment (d, starts, hi, 0)) };
    laneSamplesOf<shape, scaled, 1> (
        d, lane, gains, hn::Set (df, kindGain), runs, held,
        [&] (int s, int) { return perSegment (d, starts, pitch, s); },
        [&] (int s, int) { return perSegment (d, starts, width, s); },
        [&] (int s, int, hn::Vec<decltype (df)> value)
        {
            hn::BlendedStore (value, inRow, df, output[0] + s * voiceLanes);
            for (int g = 1; g < numSegments; ++g)
                hn::StoreU (hn::TableLookupLanes (value, shifts[g]), df, output[g] + s * voiceLanes);
        },
        numSamples);

    hn::Store (lane[0].t, d, run.phase + k);
    hn::Store (lane[0].lastIncrement, d, run.lastIncrement + k);
    hn::Store (lane[0].wrapped, d, run.wrapped + k);
}

template <OscillatorShape shape, bool scaled>
HWY_INLINE void packedRunSamples (PackedRun& run, float kindGain, int numSamples)
{
    for (int v = 0; v < run.numVectors; ++v)
    {
        switch (run.numSegments[v])
        {
        case 1:
            packedVectorSamples<shape, scaled, 1> (run, v, kindGain, numSamples);
            break;
        case 2:
            packedVectorSamples<shape, scaled, 2> (run, v, kindGain, numSamples);
            break;
        case 3:
            packedVectorSamples<shape, scaled, 3> (run, v, kindGain, numSamples);
            break;
        default:
            packedVectorSamples<shape, scaled, maxPackedSegments> (run, v, kindGain, numSamples);
            break;
        }
    }
}

// Copies count values from one lane array to another, a vector at a time where the source
// holds a whole vector from `from` on (a job's arrays hold voiceLanes), else lane by lane; the
// vectors may write past the count.
template <typename T> HWY_INLINE void copyLanes (const T* from, int available, T* to, int count)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<T, decltype (d)> dt;
    constexpr int lanes = (int) hn::MaxLanes (d);
    if (lanes <= available)
        hn::StoreU (hn::LoadU (dt, from), dt, to);
    else
        // A bound the compiler knows, so that the loop unrolls rather than calling memcpy.
        for (int l = 0; l < lanes; ++l)
            if (l < count)
                to[l] = from[l];
}

// Lays jobs [first, end) out in the run's lanes, or as many of them as fit; returns the end of
// those taken. Lanes no job holds stand still and are never stored.
HWY_INLINE int packJobs (PackedRun& run, const OscillatorLanesJob* jobs, const PitchRange* ranges, int first, int end)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    constexpr int lanes = (int) hn::MaxLanes (d);
    // The copies write whole vectors past their lanes; where no segment follows in the
    // vector, its lanes from `at` on stand still instead.
    const auto closeVector = [&run, d] (int at)
    {
        const int start = at - at % lanes;
        const auto taken = hn::FirstN (d, (size_t) (at - start));
        for (double* lane : { run.step + start, run.ratio + start, run.phase + start })
            hn::Store (hn::IfThenElseZero (taken, hn::Load (d, lane)), d, lane);
    };
    run.numVectors = 0;
    int at = 0; // the next free lane
    int j = first;
    for (; j < end; ++j)
    {
        const auto& job = jobs[j];
        // A vector with all its segments taken gets no more jobs.
        if (at % lanes != 0 && run.numSegments[at / lanes] == maxPackedSegments)
        {
            closeVector (at);
            at += lanes - at % lanes;
        }
        if (at + job.count > maxPackedLanes)
            break;
        for (int from = 0; from < job.count;)
        {
            const int vector = at / lanes, firstLane = at % lanes;
            const int n = std::min (job.count - from, lanes - firstLane);
            if (firstLane == 0)
            {
                run.numSegments[vector] = 0;
                run.numVectors = vector + 1;
            }
            run.segments[vector][run.numSegments[vector]++] = { &job, firstLane, from, n, ranges[j] };
            const int available = voiceLanes - from;
            copyLanes (job.lanes.phase + from, available, run.phase + at, n);
            copyLanes (job.lanes.lastIncrement + from, available, run.lastIncrement + at, n);
            copyLanes (job.lanes.wrapped + from, available, run.wrapped + at, n);
            copyLanes (job.lanes.step + from, available, run.step + at, n);
            copyLanes (job.ratio + from, available, run.ratio + at, n);
            hn::StoreU (hn::Set (df, job.gain), df, run.gain + at);
            at += n;
            from += n;
        }
    }
    if (at % lanes != 0)
        closeVector (at);
    return j;
}

// Each segment's lanes back to its job.
HWY_INLINE void unpackJobs (const PackedRun& run)
{
    const hn::ScalableTag<double> d;
    constexpr int lanes = (int) hn::MaxLanes (d);
    for (int v = 0; v < run.numVectors; ++v)
        for (int g = 0; g < run.numSegments[v]; ++g)
        {
            const auto& segment = run.segments[v][g];
            const auto& state = segment.job->lanes;
            const int at = v * lanes + segment.first;
            const auto taken = hn::FirstN (d, (size_t) segment.count);
            hn::BlendedStore (hn::LoadU (d, run.phase + at), taken, d, state.phase + segment.from);
            hn::BlendedStore (hn::LoadU (d, run.lastIncrement + at), taken, d, state.lastIncrement + segment.from);
            hn::BlendedStore (hn::LoadU (d, run.wrapped + at), taken, d, state.wrapped + segment.from);
        }
}

// The jobs of a window: the pitch range of each (a voice's oscillators share one pitch), then
// alone or packed, whichever fills the fewer vectors. (Jobs side by side, a job a lane, filled
// as few vectors but were slower: a run clear of steps had to be clear in all their lanes.)
constexpr int maxWindowJobs = 64;

template <OscillatorShape shape>
HWY_INLINE void windowSamplesOf (const OscillatorLanesJob* jobs, int numJobs, float kindGain, int numSamples)
{
    const hn::ScalableTag<double> d;
    const int lanes = (int) hn::Lanes (d);
    PitchRange ranges[maxWindowJobs];
    // Packing pays where it saves whole vectors.
    int vectorsAlone = 0, totalLanes = 0;
    bool scaled = kindGain != 1.0f;
    for (int j = 0; j < numJobs; ++j)
    {
        vectorsAlone += (jobs[j].count + lanes - 1) / lanes;
        totalLanes += jobs[j].count;
        scaled = scaled || jobs[j].gain != 1.0f;
        ranges[j] =
            j > 0 && jobs[j].pitch == jobs[j - 1].pitch ? ranges[j - 1] : pitchRangeOf (jobs[j].pitch, numSamples);
    }
    if (lanes < 2 || (totalLanes + lanes - 1) / lanes >= vectorsAlone)
        return jobsAlone<shape> (jobs, ranges, numJobs, kindGain, numSamples);

    PackedRun run;
    for (int first = 0; first < numJobs;)
    {
        const int end = packJobs (run, jobs, ranges, first, numJobs);
        if (scaled)
            packedRunSamples<shape, true> (run, kindGain, numSamples);
        else
            packedRunSamples<shape, false> (run, kindGain, numSamples);
        unpackJobs (run);
        first = end;
    }
}

template <OscillatorShape shape>
HWY_INLINE void jobSamplesOf (const OscillatorLanesJob* jobs, int numJobs, float kindGain, int numSamples)
{
    for (int first = 0; first < numJobs; first += maxWindowJobs)
        windowSamplesOf<shape> (jobs + first, std::min (maxWindowJobs, numJobs - first), kindGain, numSamples);
}

void oscillatorJobSamples (OscillatorShape shape, float kindGain, const OscillatorLanesJob* jobs, int numJobs,
                           int numSamples)
{
    switch (shape)
    {
    case OscillatorShape::triangle:
        return jobSamplesOf<OscillatorShape::triangle> (jobs, numJobs, kindGain, numSamples);
    case OscillatorShape::square:
        return jobSamplesOf<OscillatorShape::square> (jobs, numJobs, kindGain, numSamples);
    case OscillatorShape::pulse:
        return jobSamplesOf<OscillatorShape::pulse> (jobs, numJobs, kindGain, numSamples);
    default:
        return jobSamplesOf<OscillatorShape::saw> (jobs, numJobs, kindGain, numSamples);
    }
}

#if HWY_TARGET != HWY_SCALAR
// Four rows to their first k columns within every 128-bit block: rows[t] holds four lanes of
// sample t; afterwards columns[q] holds lane q of samples 0..3. Columns past k cost nothing.
template <size_t k, class D, class V> HWY_INLINE void columnsOfFour (D d, const V (&rows)[4], V* columns)
{
    static_assert (k >= 1 && k <= 4, "a block holds four lanes");
    const hn::Repartition<double, D> dd;
    const auto lower64 = [&] (V a, V b)
    { return hn::BitCast (d, hn::InterleaveLower (dd, hn::BitCast (dd, a), hn::BitCast (dd, b))); };
    const auto upper64 = [&] (V a, V b)
    { return hn::BitCast (d, hn::InterleaveUpper (dd, hn::BitCast (dd, a), hn::BitCast (dd, b))); };
    const auto a = hn::InterleaveLower (d, rows[0], rows[1]);
    const auto c = hn::InterleaveLower (d, rows[2], rows[3]);
    columns[0] = lower64 (a, c);
    if constexpr (k > 1)
        columns[1] = upper64 (a, c);
    if constexpr (k > 2)
    {
        const auto b = hn::InterleaveUpper (d, rows[0], rows[1]);
        const auto e = hn::InterleaveUpper (d, rows[2], rows[3]);
        columns[2] = lower64 (b, e);
        if constexpr (k > 3)
            columns[3] = upper64 (b, e);
    }
}
#endif

// Lanes first.. of the samples' rows (voiceLanes apart) to one vector per copy, for the copies
// below count, four lanes at a time. Eight lanes take samples 0..3 and 4..7 as the two 128-bit
// blocks, so that a single in-block transpose gives whole columns and only the lanes the mix
// reads are moved.
template <int first, int count, class D> HWY_INLINE void copyColumns (D d, const float* rows, hn::Vec<D>* columns)
{
#if HWY_TARGET == HWY_SCALAR
    // One sample: a copy is a lane of its own.
    for (int j = 0; j < count; ++j)
        columns[j] = hn::LoadU (d, rows + j);
#else
    using V = hn::Vec<D>;
    constexpr size_t lanes = hn::MaxLanes (d);
    static_assert (lanes == 4 || lanes == 8, "a sample's lanes in blocks of four");
    V four[4];
    if constexpr (lanes == 8)
    {
        const hn::Half<D> dh;
        for (int t = 0; t < 4; ++t)
            four[t] = hn::Combine (d, hn::LoadU (dh, rows + (t + 4) * voiceLanes + first),
                                   hn::LoadU (dh, rows + t * voiceLanes + first));
    }
    else
    {
        for (int t = 0; t < 4; ++t)
            four[t] = hn::LoadU (d, rows + t * voiceLanes + first);
    }
    columnsOfFour<(size_t) std::min (4, count - first)> (d, four, columns + first);
    if constexpr (first + 4 < count)
        copyColumns<first + 4, count> (d, rows, columns);
#endif
}

template <int count, class D>
HWY_INLINE void mixCopiesOf (D d, const float* copies, const float* level, const float* panLeft, const float* panRight,
                             int panStride, float* left, float* right, int numSamples)
{
    constexpr int lanes = (int) hn::MaxLanes (d);
    for (int s = 0; s < numSamples; s += lanes)
    {
        hn::Vec<D> copy[count > 0 ? count : 1];
        if constexpr (count > 0)
            copyColumns<0, count> (d, copies + s * voiceLanes, copy);
        const auto gain = hn::LoadU (d, level + s);
        auto sumLeft = hn::Zero (d), sumRight = hn::Zero (d);
        for (int j = 0; j < count; ++j)
        {
            const int at = j * panStride + s;
            const auto x = hn::Mul (copy[j], gain);
            sumLeft = hn::Add (sumLeft, hn::Mul (x, hn::LoadU (d, panLeft + at)));
            sumRight = hn::Add (sumRight, hn::Mul (x, hn::LoadU (d, panRight + at)));
        }
        hn::StoreU (sumLeft, d, left + s);
        hn::StoreU (sumRight, d, right + s);
    }
}

// One body per number of copies, so that every loop over copies unrolls and no vector moves
// lanes that no copy fills; a count out of range mixes none.
template <class D, size_t... counts> constexpr auto mixCopiesBodies (std::index_sequence<counts...>)
{
    return std::array{ &mixCopiesOf<(int) counts, D>... };
}

void mixCopies (const float* copies, const float* level, const float* panLeft, const float* panRight, int panStride,
                float* left, float* right, int count, int numSamples)
{
    using D = hn::CappedTag<float, voiceLanes>;
    static constexpr auto bodies = mixCopiesBodies<D> (std::make_index_sequence<voiceLanes + 1>());
    bodies[count >= 0 && count <= voiceLanes ? count : 0](D(), copies, level, panLeft, panRight, panStride, left, right,
                                                          numSamples);
}

void sineOfCycles (const double* cycles, float* out, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const auto twoPi = hn::Set (d, 6.283185307179586476925286766559);
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
        hn::StoreU (hn::DemoteTo (df, hn::Sin (d, hn::Mul (twoPi, hn::LoadU (d, cycles + s)))), df, out + s);
    for (; s < numSamples; ++s)
    {
        const auto x = hn::Set (d, cycles[s]);
        out[s] = (float) hn::GetLane (hn::Sin (d, hn::Mul (twoPi, x)));
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (distortionAntiderivatives);
HWY_EXPORT (distortionQuotientsAlong);
HWY_EXPORT (distortionQuotients);
HWY_EXPORT (oscillatorSamples);
HWY_EXPORT (oscillatorJobSamples);
HWY_EXPORT (sineOfCycles);
HWY_EXPORT (mixCopies);

void mixCopies (const float* copies, const float* level, const float* panLeft, const float* panRight, int panStride,
                float* left, float* right, int count, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (mixCopies) (copies, level, panLeft, panRight, panStride, left, right, count, numSamples);
}

void sineOfCycles (const double* cycles, float* out, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (sineOfCycles) (cycles, out, numSamples);
}

void distortionAntiderivatives (const float* input, const float* drive, int type, double* u, double* fu, int count,
                                int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionAntiderivatives) (input, drive, type, u, fu, count, numSamples);
}

void distortionQuotientsAlong (const float* input, const float* drive, int type, double* u, double* fu, double* shaped,
                               int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionQuotientsAlong) (input, drive, type, u, fu, shaped, numSamples);
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, const float* wet, float* output, int count,
                          int numSamples, const DcBlockerChain* side) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionQuotients)
    (lastInput, lastAntiderivative, lastShaped, dcOutput, u, fu, type, wet, output, count, numSamples, side);
}

void oscillatorSamples (OscillatorShape shape, OscillatorLanesState lanes, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count,
                        int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (oscillatorSamples)
    (shape, lanes, ratio, pitch, pulseWidth, gain, kindGain, output, count, numSamples);
}

void oscillatorJobSamples (OscillatorShape shape, float kindGain, const OscillatorLanesJob* jobs, int numJobs,
                           int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (oscillatorJobSamples) (shape, kindGain, jobs, numJobs, numSamples);
}
} // namespace simd
#endif
