/*
 * Sums and saturates three stereo pairs, widens the result, blends wet into dry, measures
 * magnitudes and soft-clips, on blocks of float samples. foreach_target.h includes the file again
 * for further instruction sets, so the kernel bodies are compiled per target in separate
 * namespaces, while the HWY_ONCE part holds the public functions that pick one at run time. The
 * kernels take whole vectors first and finish the remaining samples with the scalar law. They keep
 * no state between calls.
 */
#include "engine/simd/FrameKernels.h"

#include "engine/OutputStage.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
// The path must name this very file, since foreach_target.h includes whatever it says to build the
// kernels for the other targets.
#define HWY_TARGET_INCLUDE "engine/simd/FrameKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Separate multiplies and adds, never MulAdd: a fused step would round differently from
// the scalar laws this kernel must equal.
void sumVoicePairsAndWiden (const float* const pairs[6], float* left, float* right, int numSamples)
{
    const hn::ScalableTag<float> d;
    const auto one = hn::Set (d, 1.0f);
    const auto softness = hn::Set (d, 0.3f);
    const auto half = hn::Set (d, 0.5f);
    const auto widen = hn::Set (d, outputstage::widenFactor);

    // c is the channel, 0 or 1. The order (pairs[c + 2] + pairs[c]) + pairs[c + 4] matters,
    // because float addition is not associative and the scalar tail adds in the same order. A sum
    // of 2 gives 2 / (0.3 * 2 + 1) = 1.25.
    const auto saturated = [&] (int c, size_t i)
    {
        const auto sum = hn::Add (hn::Add (hn::LoadU (d, pairs[c + 2] + i), hn::LoadU (d, pairs[c] + i)),
                                  hn::LoadU (d, pairs[c + 4] + i));
        return hn::Div (sum, hn::Add (hn::Mul (softness, hn::Abs (sum)), one));
    };

    const size_t n = (size_t) numSamples;
    const size_t lanes = hn::Lanes (d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto l = saturated (0, i);
        const auto r = saturated (1, i);
        // Only the side part is scaled, so equal channels have a side of 0 and pass the widener
        // unchanged.
        const auto mid = hn::Mul (hn::Add (l, r), half);
        const auto side = hn::Mul (hn::Mul (hn::Sub (l, r), half), widen);
        hn::StoreU (hn::Add (mid, side), d, left + i);
        hn::StoreU (hn::Sub (mid, side), d, right + i);
    }

    // The vector loop has already widened everything before tail, so the scalar widener must start
    // there or it would widen twice. With 100 samples and 8 lanes, tail is 96 and the last 4 are
    // saturated first, then widened together.
    const size_t tail = i;
    for (; i < n; ++i)
    {
        left[i] = outputstage::saturate (pairs[2][i] + pairs[0][i] + pairs[4][i]);
        right[i] = outputstage::saturate (pairs[3][i] + pairs[1][i] + pairs[5][i]);
    }
    applyStereoWidth (left + tail, right + tail, (int) (n - tail));
}

void blendWet (float* dry, const float* wet, const float* gains, int numSamples)
{
    const hn::ScalableTag<float> d;
    const auto one = hn::Set (d, 1.0f);
    const size_t n = (size_t) numSamples;
    const size_t lanes = hn::Lanes (d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        // Keeps the two-product form: dry + w * (wet - dry) would save a multiply but round
        // differently from the tail loop. A gain of 0.25 with dry 1 and wet 0 gives 0.75.
        const auto w = hn::LoadU (d, gains + i);
        const auto blended =
            hn::Add (hn::Mul (hn::Sub (one, w), hn::LoadU (d, dry + i)), hn::Mul (w, hn::LoadU (d, wet + i)));
        hn::StoreU (blended, d, dry + i);
    }
    for (; i < n; ++i)
        dry[i] = (1.0f - gains[i]) * dry[i] + gains[i] * wet[i];
}

float peakMagnitude (const float* samples, int numSamples)
{
    const hn::ScalableTag<float> d;
    const size_t n = (size_t) numSamples;
    const size_t lanes = hn::Lanes (d);
    auto peak = hn::Zero (d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto magnitude = hn::Abs (hn::LoadU (d, samples + i));
        // The comparison is false for a NaN magnitude, which keeps the old peak; Max gives no such
        // promise on every target.
        peak = hn::IfThenElse (hn::Lt (peak, magnitude), magnitude, peak);
    }
    float largest = hn::GetLane (hn::MaxOfLanes (d, peak));
    for (; i < n; ++i)
    {
        const float magnitude = std::abs (samples[i]);
        largest = largest < magnitude ? magnitude : largest;
    }
    return largest;
}

bool magnitudesWithin (const float* samples, int numSamples, float lowest, float highest)
{
    const hn::ScalableTag<float> d;
    const auto low = hn::Set (d, lowest);
    const auto high = hn::Set (d, highest);
    const size_t n = (size_t) numSamples;
    const size_t lanes = hn::Lanes (d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto magnitude = hn::Abs (hn::LoadU (d, samples + i));
        // Stops at the first vector with a lane out of range. An empty block reaches the end and
        // counts as within.
        if (! hn::AllTrue (d, hn::And (hn::Ge (magnitude, low), hn::Le (magnitude, high))))
            return false;
    }
    for (; i < n; ++i)
    {
        const float magnitude = std::abs (samples[i]);
        // Written as a negated "within" so that a NaN, failing both comparisons, is rejected;
        // testing for "below or above" would let it through.
        if (! (magnitude >= lowest && magnitude <= highest))
            return false;
    }
    return true;
}

// Most samples lie below the clip's threshold, where it only halves them; a vector holding
// any sample beyond it (or NaN) takes the scalar law for each of its samples.
float gainAndSoftClip (float* samples, int numSamples)
{
    const hn::ScalableTag<float> d;
    const auto half = hn::Set (d, 0.5f);
    const auto threshold = hn::Set (d, outputstage::clipThreshold);
    const size_t n = (size_t) numSamples;
    const size_t lanes = hn::Lanes (d);
    auto peak = hn::Zero (d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto y = hn::Mul (half, hn::LoadU (d, samples + i));
        const auto magnitude = hn::Abs (y);
        // The threshold applies to the halved value, so y can be stored directly only when every
        // lane passes.
        if (hn::AllTrue (d, hn::Le (magnitude, threshold)))
        {
            hn::StoreU (y, d, samples + i);
            peak = hn::Max (peak, magnitude);
            continue;
        }
        // y has not been stored on this path, so the scalar law still sees the original samples
        // and the gain is applied once.
        for (size_t j = i; j < i + lanes; ++j)
            samples[j] = outputstage::gainAndSoftClip (samples[j]);
        // Reloaded because the peak is that of the clipped output, not of y.
        peak = hn::Max (peak, hn::Abs (hn::LoadU (d, samples + i)));
    }
    float largest = hn::GetLane (hn::MaxOfLanes (d, peak));
    for (; i < n; ++i)
    {
        samples[i] = outputstage::gainAndSoftClip (samples[i]);
        largest = std::max (largest, std::abs (samples[i]));
    }
    return largest;
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
// Builds the table of this kernel's per-target versions. The public function below shares the
// kernel's name, but goes through the table and so does not call itself.
HWY_EXPORT (sumVoicePairsAndWiden);

void sumVoicePairsAndWiden (const float* const pairs[6], float* left, float* right, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (sumVoicePairsAndWiden) (pairs, left, right, numSamples);
}

HWY_EXPORT (blendWet);

void blendWet (float* dry, const float* wet, const float* gains, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (blendWet) (dry, wet, gains, numSamples);
}

HWY_EXPORT (peakMagnitude);

float peakMagnitude (const float* samples, int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (peakMagnitude) (samples, numSamples);
}

HWY_EXPORT (magnitudesWithin);

bool magnitudesWithin (const float* samples, int numSamples, float lowest, float highest) noexcept
{
    return HWY_DYNAMIC_DISPATCH (magnitudesWithin) (samples, numSamples, lowest, highest);
}

HWY_EXPORT (gainAndSoftClip);

float gainAndSoftClip (float* samples, int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (gainAndSoftClip) (samples, numSamples);
}
} // namespace simd
#endif
