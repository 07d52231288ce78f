/*
 * Halves the rate of interleaved stereo with allpass cascades, shifts stereo frames by a fraction
 * of a sample, and splits frames into separate channels. The filters' memory lives in the caller's
 * HalfbandStage and FractionalDelay and is carried from call to call, so the blocks of one stream
 * must pass through the same object in order. The scalar target has its own form of both filters,
 * as the vector forms need four and two lanes. Clearing tiny states is left to the public
 * decimateInterleaved, after whichever kernel ran.
 */
#include "engine/simd/HalfbandKernels.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/HalfbandKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane at a time, the four cascades in the same order as the vector code.
void decimateInterleaved (HalfbandStage& stage, const float* in, float* out, int numOut)
{
    constexpr int lanes = HalfbandStage::lanes;
    for (int i = 0; i < numOut; ++i)
    {
        // One output frame takes two input frames: the first feeds the direct lanes 0 and 1, the
        // second the delayed lanes 2 and 3. For i = 3 these are floats 12 to 15, frames 6 and 7.
        float x[lanes] = { in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3] };
        for (int lane = 0; lane < lanes; ++lane)
        {
            const int sections = lane < 2 ? stage.sections : stage.delayedSections;
            for (int n = 0; n < sections; ++n)
            {
                const float a = stage.alpha[n][lane];
                // y must use the old state before the next line replaces it. With a = 0.5 and a
                // zero state, inputs 1, 0 give y = 0.5 and state 0.75, then y = 0.75 and state
                // -0.375.
                const float y = a * x[lane] + stage.state[n][lane];
                stage.state[n][lane] = x[lane] - a * y;
                x[lane] = y;
            }
        }
        // Pairs the direct result with the delayed path's result from the previous output frame,
        // so delayedOut may be replaced only afterwards. After a reset the first output is just
        // half the direct value.
        out[2 * i] = (stage.delayedOut[0] + x[0]) * 0.5f;
        out[2 * i + 1] = (stage.delayedOut[1] + x[1]) * 0.5f;
        stage.delayedOut[0] = x[2];
        stage.delayedOut[1] = x[3];
    }
}
#else
void decimateInterleaved (HalfbandStage& stage, const float* in, float* out, int numOut)
{
    const hn::FixedTag<float, HalfbandStage::lanes> d;
    const hn::Half<decltype (d)> h;
    const auto directLanes = hn::FirstN (d, 2);
    const auto half = hn::Set (h, 0.5f);
    // Held in a register through the loop and written back at the end, so the next block continues
    // where this one stopped.
    auto delayed = hn::LoadU (h, stage.delayedOut);

    for (int i = 0; i < numOut; ++i)
    {
        auto x = hn::LoadU (d, in + 4 * i);
        int n = 0;
        // These sections exist in both paths, so all four lanes advance together.
        for (; n < stage.delayedSections; ++n)
        {
            const auto a = hn::Load (d, stage.alpha[n]);
            const auto y = hn::Add (hn::Mul (a, x), hn::Load (d, stage.state[n]));
            hn::Store (hn::Sub (x, hn::Mul (a, y)), d, stage.state[n]);
            x = y;
        }
        // The direct path's extra section; the delayed lanes pass it unchanged.
        for (; n < stage.sections; ++n)
        {
            const auto a = hn::Load (d, stage.alpha[n]);
            const auto y = hn::Add (hn::Mul (a, x), hn::Load (d, stage.state[n]));
            hn::Store (hn::Sub (x, hn::Mul (a, y)), d, stage.state[n]);
            // Lanes 2 and 3 keep x. Their state in this section is still written, but the y it
            // leads to is dropped here each time, so it never reaches the output.
            x = hn::IfThenElse (directLanes, y, x);
        }
        hn::StoreU (hn::Mul (hn::Add (delayed, hn::LowerHalf (h, x)), half), h, out + 2 * i);
        delayed = hn::UpperHalf (h, x);
    }
    hn::StoreU (delayed, h, stage.delayedOut);
}
#endif

#if HWY_TARGET == HWY_SCALAR
void delayInterleaved (FractionalDelay& delay, float* frames, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = frames[2 * i + c];
            // With alpha = 0.5 an impulse 1, 0, 0 from zero memory gives 0.5, 0.75, -0.375; with
            // alpha = 0 the filter is a plain delay of one sample.
            const float y = delay.previousIn[c] + delay.alpha * (x - delay.previousOut[c]);
            delay.previousIn[c] = x;
            delay.previousOut[c] = y;
            frames[2 * i + c] = y;
        }
}
#else
void delayInterleaved (FractionalDelay& delay, float* frames, int numFrames)
{
    const hn::FixedTag<float, 2> d;
    const auto alpha = hn::Set (d, delay.alpha);
    auto previousIn = hn::LoadU (d, delay.previousIn);
    auto previousOut = hn::LoadU (d, delay.previousOut);
    for (int i = 0; i < numFrames; ++i)
    {
        const auto x = hn::LoadU (d, frames + 2 * i);
        // previousOut on the right is still the last frame's output, and previousIn the last
        // frame's input; updating previousIn first would lose the delay.
        previousOut = hn::Add (previousIn, hn::Mul (alpha, hn::Sub (x, previousOut)));
        previousIn = x;
        hn::StoreU (previousOut, d, frames + 2 * i);
    }
    hn::StoreU (previousIn, d, delay.previousIn);
    hn::StoreU (previousOut, d, delay.previousOut);
}
#endif

void deinterleave (const float* frames, float* left, float* right, int numFrames)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    int i = 0;
    // Each step reads 2 * lanes floats and writes lanes to each channel, so frames must hold 2 *
    // numFrames floats; the loop below takes what does not fill a vector.
    for (; i + lanes <= numFrames; i += lanes)
    {
        hn::Vec<decltype (d)> l, r;
        hn::LoadInterleaved2 (d, frames + 2 * i, l, r);
        hn::StoreU (l, d, left + i);
        hn::StoreU (r, d, right + i);
    }
    for (; i < numFrames; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (decimateInterleaved);
HWY_EXPORT (delayInterleaved);
HWY_EXPORT (deinterleave);

void HalfbandStage::reset() noexcept
{
    // Clears the states of every possible section, used or not, and leaves alpha and the section
    // counts, so the stage stays configured.
    std::fill (&state[0][0], &state[0][0] + maxSections * lanes, 0.0f);
    delayedOut[0] = delayedOut[1] = 0.0f;
}

void decimateInterleaved (HalfbandStage& stage, const float* in, float* out, int numOut) noexcept
{
    HWY_DYNAMIC_DISPATCH (decimateInterleaved) (stage, in, out, numOut);

    // Once per call, as the framework clears its filter states (a dying tail stops there
    // rather than ringing on at the edge of the float range).
    for (int n = 0; n < stage.sections; ++n)
        for (int lane = 0; lane < HalfbandStage::lanes; ++lane)
        {
            auto& s = stage.state[n][lane];
            // The negated test also catches a NaN, which fails both comparisons, so it is zeroed
            // along with the tiny values.
            if (! (s < -1.0e-8f || s > 1.0e-8f))
                s = 0.0f;
        }
}

void FractionalDelay::reset() noexcept
{
    // alpha stays, so the same delay goes on from silence.
    previousIn[0] = previousIn[1] = previousOut[0] = previousOut[1] = 0.0f;
}

void delayInterleaved (FractionalDelay& delay, float* frames, int numFrames) noexcept
{
    HWY_DYNAMIC_DISPATCH (delayInterleaved) (delay, frames, numFrames);
}

void deinterleave (const float* frames, float* left, float* right, int numFrames) noexcept
{
    HWY_DYNAMIC_DISPATCH (deinterleave) (frames, left, right, numFrames);
}
} // namespace simd
#endif
