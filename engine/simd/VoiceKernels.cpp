#include "engine/simd/VoiceKernels.h"

#include "engine/dsp/AdaaDistortion.h"

#include <cmath>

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

// distortion_detail::logCosh on a vector.
template <class D, class V> V logCosh (D d, V a)
{
    using namespace distortion_detail;
    return hn::Sub (hn::Add (a, hn::Log1p (d, hn::Exp (d, hn::Mul (hn::Set (d, -2.0), a)))), hn::Set (d, ln2));
}

// distortionAntiderivative on a vector, operation for operation.
template <class D, class V> V antiderivative (D d, V x, int curve)
{
    using namespace distortion_detail;
    const auto half = hn::Set (d, 0.5);

    if (curve == distortionClip)
    {
        const auto magnitude = hn::Abs (x);
        return hn::IfThenElse (hn::Le (magnitude, hn::Set (d, 1.0)), hn::Mul (hn::Mul (x, half), x),
                               hn::Sub (magnitude, half));
    }

    if (curve == distortionOverdrive)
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

    return hn::Sub (logCosh (d, hn::Abs (hn::Add (x, hn::Set (d, 1.1)))), hn::Mul (x, hn::Set (d, distortionBias)));
}

void distortionAntiderivatives (const float* input, const float* drive, int type, double* u, double* fu, int count,
                                int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const int curve = curveOf (type);

    for (int s = 0; s < numSamples; ++s)
    {
        const auto gain = hn::Set (d, (double) drive[s]);
        for (int k = 0; k < count; k += lanes)
        {
            const int at = s * voiceLanes + k;
            const auto x = hn::Mul (hn::PromoteTo (d, hn::LoadU (df, input + at)), gain);
            hn::StoreU (x, d, u + at);
            hn::StoreU (antiderivative (d, x, curve), d, fu + at);
        }
    }
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, float* output, int count, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const auto minimumStep = hn::Set (d, AdaaDistortion::minimumStep);
    const auto pole = hn::Set (d, AdaaDistortion::dcPole);

    for (int k = 0; k < count; k += lanes)
    {
        // Lanes past the stages count as moving, so that they never take the slow path.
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
            auto y = hn::IfThenZeroElse (unused, hn::Div (hn::Sub (f, f0), step));
            const auto moved = hn::Or (hn::Gt (hn::Abs (step), minimumStep), unused);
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
            hn::StoreU (hn::DemoteTo (df, out), df, output + at);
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
template <class D, class V> V advancePhase (D d, V next, V& wrapped)
{
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0);
    const auto inside = hn::And (hn::Ge (next, zero), hn::Lt (next, one));
    const auto fraction = hn::Sub (next, hn::Floor (next));
    wrapped = hn::IfThenZeroElse (inside, one);
    return hn::IfThenElse (inside, next, hn::IfThenElseZero (hn::Lt (fraction, one), fraction));
}

void oscillatorSamples (OscillatorShape shape, OscillatorLanesState state, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count, int numSamples)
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
            switch (shape)
            {
            case OscillatorShape::triangle:
                raw = hn::Sub (hn::Mul (two, hn::Abs (hn::Sub (hn::Mul (two, t), one))), one);
                break;
            case OscillatorShape::square:
            {
                auto halfCycle = hn::Add (t, half);
                halfCycle = hn::IfThenElse (hn::Ge (halfCycle, one), hn::Sub (halfCycle, one), halfCycle);
                const auto level = hn::IfThenElse (hn::Lt (t, half), one, minusOne);
                raw = hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, halfCycle, dt));
                break;
            }
            case OscillatorShape::pulse:
            {
                const auto w = hn::Set (d, (double) pulseWidth[s]);
                auto fall = hn::Sub (t, w);
                fall = hn::IfThenElse (hn::Lt (fall, zero), hn::Add (fall, one), fall);
                const auto level = hn::IfThenElse (hn::Lt (t, w), one, minusOne);
                raw = hn::Sub (hn::Sub (hn::Add (level, polyBlep (d, t, dt)), polyBlep (d, fall, dt)),
                               hn::Sub (hn::Mul (two, w), one));
                break;
            }
            default:
                raw = hn::Sub (hn::Sub (hn::Mul (two, t), one), polyBlep (d, t, dt));
                break;
            }

            lastIncrement = dt;
            t = advancePhase (d, hn::Add (t, dt), wrapped);

            const auto value = hn::Mul (hn::Mul (hn::DemoteTo (df, raw), gains), kindGains);
            hn::StoreU (value, df, output + s * voiceLanes + k);
        }

        hn::StoreU (t, d, state.phase + k);
        hn::StoreU (lastIncrement, d, state.lastIncrement + k);
        hn::StoreU (wrapped, d, state.wrapped + k);
    }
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
HWY_EXPORT (distortionQuotients);
HWY_EXPORT (oscillatorSamples);
HWY_EXPORT (sineOfCycles);

void sineOfCycles (const double* cycles, float* out, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (sineOfCycles) (cycles, out, numSamples);
}

void distortionAntiderivatives (const float* input, const float* drive, int type, double* u, double* fu, int count,
                                int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionAntiderivatives) (input, drive, type, u, fu, count, numSamples);
}

void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, float* output, int count,
                          int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (distortionQuotients)
    (lastInput, lastAntiderivative, lastShaped, dcOutput, u, fu, type, output, count, numSamples);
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
