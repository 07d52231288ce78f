#include "engine/simd/ControlKernels.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The lanes must step exactly like one smoother each and stop at the first sample where no
// lane moved: a far target, one close enough to snap, one a step cannot reach any more (it
// would smooth for ever without the stop), one already there, and lanes of padding.
TEST (ControlKernels, SmoothedLanesStepLikeOneSmootherEachOnEveryTarget)
{
    struct Lane
    {
        float value, target;
    };
    const Lane table[] = { { 0.0f, 1.0f }, { 0.7f, 0.700004f }, { 0.5f, 0.500012f },
                           { 0.3f, 0.3f }, { 1.0f, 0.0f },      { 0.25f, -0.8f } };
    constexpr int count = simd::smootherLaneBlock, stride = 32, numSamples = 8000;
    const float coefficient = 1.0f - std::exp (-1.0f / (0.01f * 48000.0f));

    // One smoother at a time, sample by sample
    static float expected[numSamples][count];
    int expectedStop = numSamples;
    {
        float values[count]{};
        for (int k = 0; k < (int) std::size (table); ++k)
            values[k] = table[k].value;
        for (int s = 0; s < numSamples && expectedStop == numSamples; ++s)
        {
            bool moved = false;
            for (int k = 0; k < (int) std::size (table); ++k)
            {
                float next = values[k] + (table[k].target - values[k]) * coefficient;
                next = std::abs (table[k].target - next) < 1.0e-5f ? table[k].target : next;
                moved = moved || next != values[k];
                values[k] = next;
                expected[s][k] = next;
            }
            if (! moved)
                expectedStop = s;
        }
    }
    ASSERT_LT (expectedStop, numSamples) << "the table must settle within the samples";
    ASSERT_NE (expected[expectedStop][2], table[2].target) << "one lane must settle short of its target";

    for (const auto target : simd::availableTargets())
    {
        const simd::ScopedForcedTarget forced (target);
        SCOPED_TRACE (simd::targetName (target));
        float values[count]{}, targets[count]{};
        for (int k = 0; k < (int) std::size (table); ++k)
        {
            values[k] = table[k].value;
            targets[k] = table[k].target;
        }
        static float out[numSamples][stride];
        const int stop = simd::smoothLanes (values, targets, count, coefficient, &out[0][0], stride, numSamples);
        ASSERT_EQ (stop, expectedStop);
        for (int s = 0; s <= stop; ++s)
            ASSERT_EQ (std::memcmp (out[s], expected[s], sizeof expected[s]), 0) << "sample " << s;
        EXPECT_EQ (std::memcmp (values, expected[stop], sizeof values), 0);

        // A stretch that ends first reports its length and leaves the lanes where it stopped.
        for (int k = 0; k < (int) std::size (table); ++k)
            values[k] = table[k].value;
        EXPECT_EQ (simd::smoothLanes (values, targets, count, coefficient, &out[0][0], stride, 64), 64);
        EXPECT_EQ (std::memcmp (values, expected[63], sizeof values), 0);
    }
}
