#include "engine/simd/ControlKernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/ControlKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto c = hn::Set (d, coefficient);
    const auto snap = hn::Set (d, 1.0e-5f);

    for (int s = 0; s < numSamples; ++s)
    {
        auto moving = hn::FirstN (d, 0);
        float* row = out + s * stride;
        for (int k = 0; k < count; k += lanes)
        {
            const auto value = hn::LoadU (d, values + k);
            const auto target = hn::LoadU (d, targets + k);
            auto next = hn::Add (value, hn::Mul (hn::Sub (target, value), c));
            next = hn::IfThenElse (hn::Lt (hn::Abs (hn::Sub (target, next)), snap), target, next);
            moving = hn::Or (moving, hn::Ne (next, value));
            hn::StoreU (next, d, values + k);
            hn::StoreU (next, d, row + k);
        }
        if (hn::AllFalse (d, moving))
            return s;
    }
    return numSamples;
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (smoothLanes);

int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (smoothLanes) (values, targets, count, coefficient, out, stride, numSamples);
}
} // namespace simd
#endif
