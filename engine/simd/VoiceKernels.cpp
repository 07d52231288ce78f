#include "engine/simd/VoiceKernels.h"

#include "engine/dsp/AdaaDistortion.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// exp (t) for t in [-40, 0]: t = n ln2 + r with |r| <= ln2 / 2, exp (r) from its Taylor series
// to degree 12 (under 2e-16 relative), 2^n built in the exponent bits. The narrow range needs
// neither the general exp's int64 conversions nor its overflow handling.
template <class D, class V> HWY_INLINE V expOfNonPositive (D d, V t)
{
    const hn::RebindToSigned<D> di;
    // Adding 1.5 * 2^52 rounds t / ln2 to a whole number held in the low mantissa bits.
    const auto shifter = hn::Set (d, 6755399441055744.0);
    const auto shifted = hn::MulAdd (t, hn::Set (d, 1.4426950408889634074), shifter);
    const auto n = hn::Sub (shifted, shifter);
    auto r = hn::MulAdd (n, hn::Set (d, -0.693147180369123816490), t);
    r = hn::MulAdd (n, hn::Set (d, -1.90821492927058770002e-10), r);

    const auto r2 = hn::Mul (r, r), r4 = hn::Mul (r2, r2), r8 = hn::Mul (r4, r4);
    const auto c = [d] (double value) { return hn::Set (d, value); };
    const auto p01 = hn::MulAdd (r, c (1.0), c (1.0));
    const auto p23 = hn::MulAdd (r, c (1.0 / 6.0), c (1.0 / 2.0));
    const auto p45 = hn::MulAdd (r, c (1.0 / 120.0), c (1.0 / 24.0));
    const auto p67 = hn::MulAdd (r, c (1.0 / 5040.0), c (1.0 / 720.0));
    const auto p89 = hn::MulAdd (r, c (1.0 / 362880.0), c (1.0 / 40320.0));
    const auto p1011 = hn::MulAdd (r, c (1.0 / 39916800.0), c (1.0 / 3628800.0));
    const auto p03 = hn::MulAdd (p23, r2, p01);
    const auto p47 = hn::MulAdd (p67, r2, p45);
    const auto p811 = hn::MulAdd (p1011, r2, p89);
    const auto p812 = hn::MulAdd (c (1.0 / 479001600.0), r4, p811);
    const auto p = hn::MulAdd (p812, r8, hn::MulAdd (p47, r4, p03));

    // n is in [-58, 0]: the low bits of shifted hold it, and n + 1023 shifted into the exponent
    // field is 2^n.
    const auto scale = hn::BitCast (d, hn::ShiftLeft<52> (hn::Add (hn::BitCast (di, shifted), hn::Set (di, 1023))));
    return hn::Mul (p, scale);
}

// distortion_detail::logCosh on a vector, a + log1p (exp (-2a)) - ln2, with exp and log1p
// narrowed to the ranges they meet here. Where e = exp (-2a) exceeds sqrt 2 - 1 the log is
// taken of (1 + e) / 2, which also saves adding and taking back ln2 near a = 0. The log is the
// classic libm one on [sqrt 2 / 2, sqrt 2] (its minimax coefficients, as Highway's own).
// Below e^-40 the log1p term is under a thousandth of an ulp of a (which is 20 or more there).
template <class D, class V> HWY_INLINE V logCosh (D d, V a)
{
    using namespace distortion_detail;
    const auto c = [d] (double value) { return hn::Set (d, value); };
    const auto e = expOfNonPositive (d, hn::Max (hn::Mul (c (-2.0), a), c (-40.0)));

    const auto halved = hn::Gt (e, c (0.41421356237309504880));
    const auto f = hn::IfThenElse (halved, hn::Mul (hn::Sub (e, c (1.0)), c (0.5)), e); // 1 + f in [0.707, 1.414]
    const auto s = hn::Div (f, hn::Add (c (2.0), f));
    const auto z = hn::Mul (s, s), w = hn::Mul (z, z);
    const auto odd =
        hn::Mul (z, hn::MulAdd (hn::MulAdd (hn::MulAdd (c (1.479819860511658591e-01), w, c (1.818357216161805012e-01)),
                                            w, c (2.857142874366239149e-01)),
                                w, c (6.666666666666735130e-01)));
    const auto even =
        hn::Mul (w, hn::MulAdd (hn::MulAdd (c (1.531383769920937332e-01), w, c (2.222219843214978396e-01)), w,
                                c (3.999999999940941908e-01)));
    const auto halfSquare = hn::Mul (hn::Mul (c (0.5), f), f);
    const auto logOfOnePlusF =
        hn::Add (hn::Sub (hn::Mul (s, hn::Add (halfSquare, hn::Add (odd, even))), halfSquare), f);
    return hn::Add (a, hn::Add (logOfOnePlusF, hn::IfThenZeroElse (halved, c (-ln2))));
}

// distortionAntiderivative on a vector, operation for operation.
template <int curve, class D, class V> HWY_INLINE V antiderivative (D d, V x)
{
    using namespace distortion_detail;
    const auto half = hn::Set (d, 0.5);

    if constexpr (curve == distortionClip)
    {
        const auto magnitude = hn::Abs (x);
        return hn::IfThenElse (hn::Le (magnitude, hn::Set (d, 1.0)), hn::Mul (hn::Mul (x, half), x),
                               hn::Sub (magnitude, half));
    }

    else if constexpr (curve == distortionOverdrive)
    {
        const auto preGain = hn::Set (d, overdrivePreGain);
        const auto knee = hn::Set (d, overdriveKnee);
        const auto driven = hn::Mul (preGain, x);
        const auto magnitude = hn::Abs (driven);
        const auto argument = hn::Abs (hn::Div (hn::Sub (magnitude, knee), hn::Set (d, overdriveShoulder)));
        const auto linear = hn::Div (hn::Mul (hn::Mul (driven, half), driven), preGain);
        const auto shoulder =
            hn::Div (hn::Sub (hn::Add (hn::Mul (logCosh (d, argument), hn::Set (d, overdriveShoulderSquared)),
                                       hn::Mul (magnitude, knee)),
                              hn::Set (d, overdriveKneeSquaredHalf)),
                     preGain);
        return hn::IfThenElse (hn::Le (magnitude, knee), linear, shoulder);
    }

    else
        return hn::Sub (logCosh (d, hn::Abs (hn::Add (x, hn::Set (d, 1.1)))), hn::Mul (x, hn::Set (d, distortionBias)));
}

// Two vectors in each step, so that the two share every constant of the curve.
template <int curve, class D>
HWY_INLINE void antiderivativesOf (D d, const float* input, const float* drive, double* u, double* fu, int count,
                                   int numSamples)
{
    const hn::Rebind<float, D> df;
    const int lanes = (int) hn::Lanes (d);
    const int perSample = (count + lanes - 1) / lanes;
    const int total = perSample * numSamples;
    const auto offset = [=] (int vector) { return vector / perSample * voiceLanes + vector % perSample * lanes; };
    for (int vector = 0; vector < total; vector += 2)
    {
        // An odd last vector goes twice.
        const int first = offset (vector), second = offset (std::min (vector + 1, total - 1));
        const auto x0 =
            hn::Mul (hn::PromoteTo (d, hn::LoadU (df, input + first)), hn::Set (d, (double) drive[first / voiceLanes]));
        const auto x1 = hn::Mul (hn::PromoteTo (d, hn::LoadU (df, input + second)),
                                 hn::Set (d, (double) drive[second / voiceLanes]));
        const auto f0 = antiderivative<curve> (d, x0);
        const auto f1 = antiderivative<curve> (d, x1);
        hn::StoreU (x0, d, u + first);
        hn::StoreU (f0, d, fu + first);
        hn::StoreU (x1, d, u + second);
        hn::StoreU (f1, d, fu + second);
    }
}

template <int curve, class D>
HWY_INLINE void antiderivativesAlongOf (D d, const float* input, const float* drive, double* u, double* fu,
                                        int numSamples)
{
    const hn::Rebind<float, D> df;
    const int lanes = (int) hn::Lanes (d);
    const auto driven = [&] (const float* x, const float* gain)
    { return hn::Mul (hn::PromoteTo (d, hn::LoadU (df, x)), hn::PromoteTo (d, hn::LoadU (df, gain))); };
    int s = 0;
    for (; s + 2 * lanes <= numSamples; s += 2 * lanes)
    {
        const auto x0 = driven (input + s, drive + s), x1 = driven (input + s + lanes, drive + s + lanes);
        const auto f0 = antiderivative<curve> (d, x0);
        const auto f1 = antiderivative<curve> (d, x1);
        hn::StoreU (x0, d, u + s);
        hn::StoreU (f0, d, fu + s);
        hn::StoreU (x1, d, u + s + lanes);
        hn::StoreU (f1, d, fu + s + lanes);
    }
    // The last samples through one padded vector, so that nothing past the stretch is read.
    for (; s < numSamples; s += lanes)
    {
        const int left = std::min (lanes, numSamples - s);
        alignas (64) float x[maxVectorLanes]{}, gain[maxVectorLanes]{};
        alignas (64) double us[maxVectorLanes], fus[maxVectorLanes];
        std::copy (input + s, input + s + left, x);
        std::copy (drive + s, drive + s + left, gain);
        const auto x0 = driven (x, gain);
        hn::Store (x0, d, us);
        hn::Store (antiderivative<curve> (d, x0), d, fus);
        std::copy (us, us + left, u + s);
        std::copy (fus, fus + left, fu + s);
    }
}

void distortionAntiderivativesAlong (const float* input, const float* drive, int type, double* u, double* fu,
                                     int numSamples)
{
    const hn::ScalableTag<double> d;
    switch (curveOf (type))
    {
    case distortionClip:
        return antiderivativesAlongOf<distortionClip> (d, input, drive, u, fu, numSamples);
    case distortionOverdrive:
        return antiderivativesAlongOf<distortionOverdrive> (d, input, drive, u, fu, numSamples);
    default:
        return antiderivativesAlongOf<distortionTube> (d, input, drive, u, fu, numSamples);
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

// One vector of lanes, from lane k on, through the stretch. Where the vector reaches past the
// stages (masked), the lanes past them count as moving, so that they never take the slow path;
// the blend with the dry signal is there only when a wet amount is given.
template <bool masked, bool blended, class D>
HWY_INLINE void quotientsOf (D d, double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                             const double* u, const double* fu, int type, const float* wet, float* output, int k,
                             int count, int numSamples)
{
    const hn::Rebind<float, D> df;
    const int lanes = (int) hn::Lanes (d);
    const auto minimumStep = hn::Set (d, AdaaDistortion::minimumStep);
    const auto pole = hn::Set (d, AdaaDistortion::dcPole);
    const auto unused = hn::Ge (hn::Iota (d, (double) k), hn::Set (d, (double) count));
    auto x0 = hn::LoadU (d, lastInput + k);
    auto f0 = hn::LoadU (d, lastAntiderivative + k);
    auto y0 = hn::LoadU (d, lastShaped + k);
    auto dc = hn::LoadU (d, dcOutput + k);

    for (int s = 0; s < numSamples; ++s)
    {
        const int at = s * voiceLanes + k;
        const auto x = hn::LoadU (d, u + at);
        const auto f = hn::LoadU (d, fu + at);
        const auto step = hn::Sub (x, x0);
        auto y = hn::Div (hn::Sub (f, f0), step);
        auto moved = hn::Gt (hn::Abs (step), minimumStep);
        if constexpr (masked)
        {
            y = hn::IfThenZeroElse (unused, y);
            moved = hn::Or (moved, unused);
        }
        if (! hn::AllTrue (d, moved))
        {
            // The difference quotient loses its precision: the curve at the midpoint.
            alignas (64) double xs[maxVectorLanes], x0s[maxVectorLanes], ys[maxVectorLanes];
            hn::Store (x, d, xs);
            hn::Store (x0, d, x0s);
            hn::Store (y, d, ys);
            for (int l = 0; l < lanes && k + l < count; ++l)
                if (! (std::abs (xs[l] - x0s[l]) > AdaaDistortion::minimumStep))
                    ys[l] = distortionShape ((xs[l] + x0s[l]) * 0.5, type);
            y = hn::Load (d, ys);
        }
        const auto out = hn::Add (hn::Sub (y, y0), hn::Mul (pole, dc));
        auto shaped = hn::DemoteTo (df, out);
        if constexpr (blended)
            shaped = hn::Add (hn::Mul (hn::Set (df, 1.0f - wet[s]), hn::LoadU (df, output + at)),
                              hn::Mul (hn::Set (df, wet[s]), shaped));
        hn::StoreU (shaped, df, output + at);
        x0 = x;
        f0 = f;
        y0 = y;
        dc = out;
    }

    hn::StoreU (x0, d, lastInput + k);
    hn::StoreU (f0, d, lastAntiderivative + k);
    hn::StoreU (y0, d, lastShaped + k);
    hn::StoreU (dc, d, dcOutput + k);
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, const float* wet, float* output, int count,
                          int numSamples)
{
    const hn::ScalableTag<double> d;
    const int lanes = (int) hn::Lanes (d);
    for (int k = 0; k < count; k += lanes)
    {
        const auto run = [&] (auto masking, auto blending)
        {
            quotientsOf<decltype (masking)::value, decltype (blending)::value> (
                d, lastInput, lastAntiderivative, lastShaped, dcOutput, u, fu, type, wet, output, k, count, numSamples);
        };
        const bool masked = k + lanes > count;
        if (masked && wet != nullptr)
            run (std::true_type{}, std::true_type{});
        else if (masked)
            run (std::true_type{}, std::false_type{});
        else if (wet != nullptr)
            run (std::false_type{}, std::true_type{});
        else
            run (std::false_type{}, std::false_type{});
    }
}

// polyBlep on a vector: both branches where any lane is near a step, else nothing.
template <class D, class V> V polyBlep (D d, V t, V dt)
{
    const auto one = hn::Set (d, 1.0), two = hn::Set (d, 2.0);
    const auto early = hn::Lt (t, dt);
    const auto late = hn::Gt (t, hn::Sub (one, dt));
    if (hn::AllFalse (d, hn::Or (early, late)))
        return hn::Zero (d);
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

// The shape and whether the gains differ from 1 (a product with 1 changes no bit) are fixed
// for the whole call, so that no sample branches on them.
template <OscillatorShape shape, bool scaled>
HWY_INLINE void oscillatorSamplesOf (OscillatorLanesState state, const double* ratio, const double* pitch,
                                     const float* pulseWidth, float gain, float kindGain, float* output, int count,
                                     int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0), two = hn::Set (d, 2.0), half = hn::Set (d, 0.5);
    const auto minusOne = hn::Set (d, -1.0);
    const auto gains = hn::Set (df, gain), kindGains = hn::Set (df, kindGain);

    for (int k = 0; k < count; k += lanes)
    {
        auto t = hn::LoadU (d, state.phase + k);
        auto lastIncrement = hn::LoadU (d, state.lastIncrement + k);
        auto wrapped = hn::LoadU (d, state.wrapped + k);
        const auto step = hn::LoadU (d, state.step + k);
        const auto copyRatio = hn::LoadU (d, ratio + k);

        for (int s = 0; s < numSamples; ++s)
        {
            const auto dt = hn::Mul (step, hn::Mul (copyRatio, hn::Set (d, pitch[s])));

            hn::Vec<decltype (d)> raw;
            if constexpr (shape == OscillatorShape::triangle)
            {
                raw = hn::Sub (hn::Mul (two, hn::Abs (hn::Sub (hn::Mul (two, t), one))), one);
            }
            else if constexpr (shape == OscillatorShape::square)
            {
                auto halfCycle = hn::Add (t, half);
                halfCycle = hn::IfThenElse (hn::Ge (halfCycle, one), hn::Sub (halfCycle, one), halfCycle);
                const auto level = hn::IfThenElse (hn::Lt (t, half), one, minusOne);
                raw = hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, halfCycle, dt));
            }
            else if constexpr (shape == OscillatorShape::pulse)
            {
                const auto w = hn::Set (d, (double) pulseWidth[s]);
                auto fall = hn::Sub (t, w);
                fall = hn::IfThenElse (hn::Lt (fall, zero), hn::Add (fall, one), fall);
                const auto level = hn::IfThenElse (hn::Lt (t, w), one, minusOne);
                raw = hn::Sub (hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, fall, dt)),
                               hn::Sub (hn::Mul (two, w), one));
            }
            else
            {
                raw = hn::Sub (hn::Sub (hn::Mul (two, t), one), polyBlep (d, t, dt));
            }

            lastIncrement = dt;
            t = advancePhase (d, hn::Add (t, dt), wrapped);

            auto value = hn::DemoteTo (df, raw);
            if constexpr (scaled)
                value = hn::Mul (hn::Mul (value, gains), kindGains);
            hn::StoreU (value, df, output + s * voiceLanes + k);
        }

        hn::StoreU (t, d, state.phase + k);
        hn::StoreU (lastIncrement, d, state.lastIncrement + k);
        hn::StoreU (wrapped, d, state.wrapped + k);
    }
}

template <OscillatorShape shape>
HWY_INLINE void oscillatorSamplesOf (OscillatorLanesState state, const double* ratio, const double* pitch,
                                     const float* pulseWidth, float gain, float kindGain, float* output, int count,
                                     int numSamples)
{
    if (gain == 1.0f && kindGain == 1.0f)
        oscillatorSamplesOf<shape, false> (state, ratio, pitch, pulseWidth, gain, kindGain, output, count, numSamples);
    else
        oscillatorSamplesOf<shape, true> (state, ratio, pitch, pulseWidth, gain, kindGain, output, count, numSamples);
}

void oscillatorSamples (OscillatorShape shape, OscillatorLanesState state, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count, int numSamples)
{
    switch (shape)
    {
    case OscillatorShape::triangle:
        return oscillatorSamplesOf<OscillatorShape::triangle> (state, ratio, pitch, pulseWidth, gain, kindGain, output,
                                                               count, numSamples);
    case OscillatorShape::square:
        return oscillatorSamplesOf<OscillatorShape::square> (state, ratio, pitch, pulseWidth, gain, kindGain, output,
                                                             count, numSamples);
    case OscillatorShape::pulse:
        return oscillatorSamplesOf<OscillatorShape::pulse> (state, ratio, pitch, pulseWidth, gain, kindGain, output,
                                                            count, numSamples);
    default:
        return oscillatorSamplesOf<OscillatorShape::saw> (state, ratio, pitch, pulseWidth, gain, kindGain, output,
                                                          count, numSamples);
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
HWY_EXPORT (distortionAntiderivativesAlong);
HWY_EXPORT (distortionQuotients);
HWY_EXPORT (oscillatorSamples);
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

void distortionAntiderivativesAlong (const float* input, const float* drive, int type, double* u, double* fu,
                                     int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionAntiderivativesAlong) (input, drive, type, u, fu, numSamples);
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, const float* wet, float* output, int count,
                          int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionQuotients)
    (lastInput, lastAntiderivative, lastShaped, dcOutput, u, fu, type, wet, output, count, numSamples);
}

void oscillatorSamples (OscillatorShape shape, OscillatorLanesState lanes, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count,
                        int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (oscillatorSamples)
    (shape, lanes, ratio, pitch, pulseWidth, gain, kindGain, output, count, numSamples);
}
} // namespace simd
#endif
