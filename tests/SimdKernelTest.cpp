#include "engine/OutputStage.h"
#include "engine/simd/FrameKernels.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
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
