#include "engine/OutputStage.h"
#include "engine/simd/FilterKernels.h"
#include "engine/simd/FrameKernels.h"
#include "engine/simd/SimdTargets.h"
#include "engine/simd/VoiceKernels.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <vector>

TEST (SimdTargets, ForcingATargetMovesTheDispatchAndEndsWithTheFallback)
{
    const auto targets = simd::availableTargets();
    ASSERT_FALSE (targets.empty());
    // The portable fallback is the worst target, so it comes last; it must always be there.
    EXPECT_NE (targets.back() & (HWY_EMU128 | HWY_SCALAR), 0) << simd::targetName (targets.back());

    for (const auto target : targets)
    {
        simd::ScopedForcedTarget forced (target);
        EXPECT_EQ (simd::activeTarget(), target) << simd::targetName (target);
    }
    EXPECT_EQ (simd::activeTarget(), targets.front());
}

// Odd lengths leave a tail shorter than any vector; large sums reach the saturation's bend.
TEST (SimdKernels, VoiceSumAndWidenerEqualTheScalarLawsOnEveryTarget)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-4.0f, 4.0f);

    for (const int n : { 1, 7, 16, 61, 2048 })
    {
        std::array<std::vector<float>, 6> voices;
        for (auto& v : voices)
        {
            v.resize ((size_t) n);
            for (auto& x : v)
                x = level (random);
        }
        voices[0][0] = 0.0f;
        voices[2][0] = -0.0f;
        voices[4][0] = 0.0f;
        const float* const pairs[6] = { voices[0].data(), voices[1].data(), voices[2].data(),
                                        voices[3].data(), voices[4].data(), voices[5].data() };

        std::vector<float> expectedLeft ((size_t) n), expectedRight ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            expectedLeft[(size_t) i] = outputstage::saturate (pairs[2][i] + pairs[0][i] + pairs[4][i]);
            expectedRight[(size_t) i] = outputstage::saturate (pairs[3][i] + pairs[1][i] + pairs[5][i]);
        }
        applyStereoWidth (expectedLeft.data(), expectedRight.data(), n);

        for (const auto target : simd::availableTargets())
        {
            simd::ScopedForcedTarget forced (target);
            std::vector<float> left ((size_t) n), right ((size_t) n);
            simd::sumVoicePairsAndWiden (pairs, left.data(), right.data(), n);
            EXPECT_EQ (std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)), 0)
                << simd::targetName (target) << " n=" << n;
            EXPECT_EQ (std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)), 0)
                << simd::targetName (target) << " n=" << n;
        }
    }
}

// The copies' mix transposes them in registers, a different share of the lanes for each number
// of copies, which must not change a bit of the plain sum in copy order: every number of copies,
// stretches shorter than a vector and no multiple of one.
TEST (SimdKernels, CopyMixEqualsThePlainSumInCopyOrderOnEveryTarget)
{
    constexpr int lanes = simd::voiceLanes, length = 64, panStride = 3 * length;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (-1.5f, 1.5f);
    alignas (32) float copies[length][lanes], level[length], pans[2][lanes * panStride];
    for (auto& sample : copies)
        for (auto& x : sample)
            x = value (random);
    for (auto& x : level)
        x = value (random);
    for (auto& side : pans)
        for (auto& x : side)
            x = value (random);

    for (int count = 1; count <= lanes; ++count)
        for (const int numSamples : { 64, 37, 3 })
        {
            float expectedLeft[length]{}, expectedRight[length]{};
            for (int j = 0; j < count; ++j)
                for (int s = 0; s < numSamples; ++s)
                {
                    const float x = copies[s][j] * level[s];
                    expectedLeft[s] += x * pans[0][j * panStride + s];
                    expectedRight[s] += x * pans[1][j * panStride + s];
                }
            for (const auto target : simd::availableTargets())
            {
                simd::ScopedForcedTarget forced (target);
                alignas (32) float left[length], right[length];
                simd::mixCopies (&copies[0][0], level, pans[0], pans[1], panStride, left, right, count, numSamples);
                EXPECT_EQ (std::memcmp (left, expectedLeft, (size_t) numSamples * sizeof (float)), 0)
                    << simd::targetName (target) << ", " << count << " copies, " << numSamples << " samples";
                EXPECT_EQ (std::memcmp (right, expectedRight, (size_t) numSamples * sizeof (float)), 0)
                    << simd::targetName (target) << ", " << count << " copies, " << numSamples << " samples";
            }
        }
}

// The filter's input paths over a stretch longer than the filter takes at once, which the sums
// go through in pieces: the same plain sums in every piece, a silent oscillator adding nothing,
// and nothing written past the stretch.
TEST (SimdKernels, PathSumsOfALongStretchEqualThePlainSumsOnEveryTarget)
{
    constexpr int numSamples = 2 * simd::maxFilterSamples + 22, rowLength = numSamples + 26, numPaths = 8;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> left[3], right[3], unisonGain ((size_t) rowLength);
    for (int i = 0; i < 3; ++i)
    {
        left[i].resize ((size_t) rowLength);
        right[i].resize ((size_t) rowLength);
        for (int s = 0; s < rowLength; ++s)
        {
            left[i][(size_t) s] = value (random);
            right[i][(size_t) s] = value (random);
        }
    }
    for (auto& x : unisonGain)
        x = 0.5f + 0.5f * value (random);
    const float weights[3] = { 0.6f, 0.4f, 0.3f };

    for (const int running : { 0b011, 0b110 }) // oscillator 3 silent; oscillator 1 silent
    {
        std::vector<float> expected ((size_t) (numPaths * rowLength), 9.0f);
        for (int s = 0; s < numSamples; ++s)
            for (int side = 0; side < 2; ++side)
            {
                const auto& from = side == 0 ? left : right;
                float sum = 0.0f;
                for (int i = 1; i < 3; ++i)
                    if ((running >> i & 1) != 0)
                        sum += from[i][(size_t) s];
                expected[(size_t) (side * rowLength + s)] = sum * unisonGain[(size_t) s];
                for (int p = 2 + side; p < numPaths; p += 2)
                    expected[(size_t) (p * rowLength + s)] =
                        ((running & 1) != 0 ? from[0][(size_t) s] * weights[p / 2 - 1] : 0.0f) * unisonGain[(size_t) s];
            }

        simd::PathSources sources{};
        for (int i = 0; i < 3; ++i)
            if ((running >> i & 1) != 0)
            {
                sources.left[i] = left[i].data();
                sources.right[i] = right[i].data();
            }
        for (const auto target : simd::availableTargets())
        {
            simd::ScopedForcedTarget forced (target);
            std::vector<float> paths ((size_t) (numPaths * rowLength), 9.0f);
            simd::mixPaths (sources, weights, unisonGain.data(), paths.data(), rowLength, numPaths, numSamples);
            EXPECT_EQ (std::memcmp (paths.data(), expected.data(), paths.size() * sizeof (float)), 0)
                << simd::targetName (target) << ", oscillators " << running;
        }
    }
}

// The effects' blend and the output clip against their scalar laws: lengths with and without a
// tail, gains and levels that include 0, 1 and values past the clip's threshold, infinities
// and NaN (the clip must still end below 1 and report the peak of what it wrote).
TEST (SimdKernels, WetBlendAndOutputClipEqualTheScalarLawsOnEveryTarget)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> level (-3.0f, 3.0f), gain (0.0f, 1.0f);
    const float specials[] = { 0.0f,
                               -0.0f,
                               1.0f,
                               1.782f,
                               -1.782f,
                               1.7821f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN() };

    for (const int n : { 1, 5, 16, 37, 515 })
    {
        std::vector<float> dry ((size_t) n), wet ((size_t) n), gains ((size_t) n), quiet ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            dry[(size_t) i] = level (random);
            wet[(size_t) i] = level (random);
            gains[(size_t) i] = i % 7 == 0 ? (float) (i % 2) : gain (random);
            // Mostly below the threshold, as a mix is: whole vectors take the halving alone.
            quiet[(size_t) i] = i % 29 == 3 ? specials[(size_t) i % std::size (specials)] : 0.5f * level (random);
        }

        std::vector<float> blended = dry, clipped = quiet;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            blended[(size_t) i] = (1.0f - gains[(size_t) i]) * dry[(size_t) i] + gains[(size_t) i] * wet[(size_t) i];
            clipped[(size_t) i] = outputstage::gainAndSoftClip (quiet[(size_t) i]);
            peak = std::max (peak, std::abs (clipped[(size_t) i]));
        }
        ASSERT_LT (peak, 1.0f);

        for (const auto target : simd::availableTargets())
        {
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << " n=" << n);
            simd::ScopedForcedTarget forced (target);
            auto out = dry;
            simd::blendWet (out.data(), wet.data(), gains.data(), n);
            EXPECT_EQ (std::memcmp (out.data(), blended.data(), out.size() * sizeof (float)), 0);

            auto samples = quiet;
            EXPECT_EQ (simd::gainAndSoftClip (samples.data(), n), peak);
            EXPECT_EQ (std::memcmp (samples.data(), clipped.data(), samples.size() * sizeof (float)), 0);
        }
    }
}

// One sample outside the range, anywhere (in a whole vector or in the tail), makes the answer
// false; the range's own ends are inside.
TEST (SimdKernels, MagnitudeRangeCheckFindsAnySampleOutsideOnEveryTarget)
{
    constexpr float lowest = std::numeric_limits<float>::min(), highest = 1.0e30f;
    const struct
    {
        float odd;
        bool inside;
    } cases[] = {
        { 0.5f, true },
        { -lowest, true },
        { highest, true },
        { -highest, true },
        { 0.0f, false },
        { -0.0f, false },
        { std::numeric_limits<float>::denorm_min(), false },
        { 1.1e30f, false },
        { -std::numeric_limits<float>::infinity(), false },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };
    for (const int n : { 1, 9, 37 })
        for (const int at : { 0, n / 2, n - 1 })
            for (const auto& c : cases)
            {
                std::vector<float> samples ((size_t) n, -0.25f);
                samples[(size_t) at] = c.odd;
                for (const auto target : simd::availableTargets())
                {
                    simd::ScopedForcedTarget forced (target);
                    EXPECT_EQ (simd::magnitudesWithin (samples.data(), n, lowest, highest), c.inside)
                        << simd::targetName (target) << " n=" << n << " at " << at << " value " << c.odd;
                }
            }
}

// The reverb's gate reads these peaks: equal to the plain running maximum, which passes over
// a NaN, whatever the length and wherever the largest sample or the NaN lies.
TEST (SimdKernels, PeakMagnitudeEqualsThePlainRunningMaximumOnEveryTarget)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int n : { 0, 1, 7, 16, 53 })
        for (const int at : { 0, n / 3, n - 1 })
            for (const float odd : { 0.0f, -2.5f, nan, std::numeric_limits<float>::infinity(), -0.0f })
            {
                std::vector<float> samples ((size_t) n);
                for (auto& x : samples)
                    x = level (random) * 1.0e-3f;
                if (n > 0)
                    samples[(size_t) at] = odd;
                float expected = 0.0f;
                for (float x : samples)
                    expected = expected < std::abs (x) ? std::abs (x) : expected;
                for (const auto target : simd::availableTargets())
                {
                    simd::ScopedForcedTarget forced (target);
                    EXPECT_EQ (simd::peakMagnitude (samples.data(), n), expected)
                        << simd::targetName (target) << " n=" << n << " at " << at << " value " << odd;
                }
            }
}
