#include "engine/simd/ControlKernels.h"
#include "engine/simd/SimdTargets.h"
#include "engine/simd/VoiceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The lanes must step exactly like one smoother each and stop at the first sample where no
// lane moved: a far target, one close enough to snap, one a step cannot reach any more (it
// would smooth for ever without the stop), one already there, and lanes of padding; the table
// fills each block of lanes, as many blocks as the voices' gains may take.
TEST (ControlKernels, SmoothedLanesStepLikeOneSmootherEachOnEveryTarget)
{
    struct Lane
    {
        float value, target;
    };
    const Lane table[] = { { 0.0f, 1.0f }, { 0.7f, 0.700004f }, { 0.5f, 0.500012f },
                           { 0.3f, 0.3f }, { 1.0f, 0.0f },      { 0.25f, -0.8f } };
    constexpr int count = simd::smootherLaneBlock, maxBlocks = 4, stride = maxBlocks * count, numSamples = 8000;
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
        for (int blocks = 1; blocks <= maxBlocks; ++blocks)
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (simd::targetName (target));
            SCOPED_TRACE (blocks);
            float values[stride]{}, targets[stride]{};
            const auto start = [&]
            {
                for (int b = 0; b < blocks; ++b)
                    for (int k = 0; k < (int) std::size (table); ++k)
                    {
                        values[b * count + k] = table[k].value;
                        targets[b * count + k] = table[k].target;
                    }
            };
            start();
            static float out[numSamples][stride];
            const int stop =
                simd::smoothLanes (values, targets, blocks * count, coefficient, &out[0][0], stride, numSamples);
            ASSERT_EQ (stop, expectedStop);
            for (int b = 0; b < blocks; ++b)
            {
                for (int s = 0; s <= stop; ++s)
                    ASSERT_EQ (std::memcmp (out[s] + b * count, expected[s], sizeof expected[s]), 0) << "sample " << s;
                EXPECT_EQ (std::memcmp (values + b * count, expected[stop], sizeof expected[stop]), 0);
            }

            // A stretch that ends first reports its length and leaves the lanes where it stopped.
            start();
            EXPECT_EQ (simd::smoothLanes (values, targets, blocks * count, coefficient, &out[0][0], stride, 64), 64);
            for (int b = 0; b < blocks; ++b)
                EXPECT_EQ (std::memcmp (values + b * count, expected[63], sizeof expected[63]), 0);
        }
}

namespace
{
constexpr int stretch = 64;

struct ControlStretch
{
    float filterEnvelope[stretch], cutoffMod[stretch], levelMod[stretch], panMod[stretch], pitchMod[stretch];
    double glide[stretch];
    float exponent[stretch], levelFactor[stretch], balance[stretch];
    double pitch[stretch];

    explicit ControlStretch (std::mt19937& random)
    {
        std::uniform_real_distribution<float> mod (-1.6f, 1.6f), unit (0.0f, 1.0f);
        for (int s = 0; s < stretch; ++s)
        {
            filterEnvelope[s] = unit (random);
            cutoffMod[s] = mod (random);
            levelMod[s] = mod (random); // past both ends of the level's clamp
            panMod[s] = mod (random);
            pitchMod[s] = mod (random);
            glide[s] = 1.0 + 0.01 * mod (random);
        }
    }
};
} // namespace

// The control and output passes against the per-sample code they replace: bit-equal on every
// target, for a stretch of whole vectors and for tails shorter than one, with and without glide,
// oscillator 1's own envelope and the side paths.
TEST (ControlKernels, ControlAndOutputPassesEqualThePerSampleCodeOnEveryTarget)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f), unit (0.0f, 1.0f);
    for (const auto target : simd::availableTargets())
        for (const int length : { 1, 7, 37, stretch })
            for (const bool variant : { false, true })
            {
                const simd::ScopedForcedTarget forced (target);
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << length << " samples, variant " << variant);
                ControlStretch c (random);
                simd::ControlPasses passes{ c.filterEnvelope,
                                            c.cutoffMod,
                                            c.levelMod,
                                            c.panMod,
                                            c.pitchMod,
                                            variant ? c.glide : nullptr,
                                            -0.6f,
                                            0.1f,
                                            0.25f,
                                            0.05f,
                                            1.07f,
                                            -0.3f,
                                            1.0123,
                                            c.exponent,
                                            c.levelFactor,
                                            c.balance,
                                            c.pitch };
                simd::controlPasses (passes, length);
                for (int s = 0; s < length; ++s)
                {
                    const float exponent = passes.envAmount * c.filterEnvelope[s] * 5.0f + passes.driftCutoff +
                                           passes.keyFollow + passes.ccCutoff + 2.0f * c.cutoffMod[s];
                    const float level = passes.driftLevel * std::clamp (1.0f + c.levelMod[s], 0.0f, 2.0f);
                    const double glide = variant ? c.glide[s] : 1.0;
                    const double pitch = passes.pitchBase * glide * (1.0 + 2.0 * c.pitchMod[s] * 0.057762);
                    ASSERT_EQ (c.exponent[s], exponent) << s;
                    ASSERT_EQ (c.levelFactor[s], level) << s;
                    ASSERT_EQ (c.balance[s], passes.balanceBase + c.panMod[s]) << s;
                    ASSERT_EQ (c.pitch[s], pitch) << s;
                }

                float channels[6][stretch], expected[6][stretch], paths[8][stretch], dry[stretch], gain[stretch];
                for (int s = 0; s < stretch; ++s)
                {
                    for (int ch = 0; ch < 6; ++ch)
                        channels[ch][s] = expected[ch][s] = signal (random);
                    for (auto& path : paths)
                        path[s] = signal (random);
                    dry[s] = signal (random);
                    gain[s] = unit (random);
                }
                simd::VoiceOutput output{ c.filterEnvelope,
                                          variant ? c.cutoffMod : nullptr,
                                          c.levelFactor,
                                          gain,
                                          { paths[0], paths[1] },
                                          { paths[2], paths[3] },
                                          dry,
                                          { paths[4], paths[5], paths[6], paths[7] },
                                          { channels[0], channels[1], channels[2], channels[3], channels[4],
                                            channels[5] },
                                          variant };
                simd::addVoiceOutput (output, length);
                for (int s = 0; s < length; ++s)
                {
                    const float a = c.filterEnvelope[s] * c.levelFactor[s] * gain[s];
                    const float o1 = variant ? c.cutoffMod[s] * c.levelFactor[s] * gain[s] : a;
                    for (int side = 0; side < 2; ++side)
                        expected[side][s] += paths[side][s] * a + paths[2 + side][s] * o1 + dry[s] * a;
                    if (variant)
                        for (int ch = 2; ch < 6; ++ch)
                            expected[ch][s] += paths[ch + 2][s] * o1;
                }
                ASSERT_EQ (std::memcmp (channels, expected, sizeof channels), 0);
            }
}

// The sine of a stretch of phases against libm's double sine rounded to float: equal, but where
// the double lies so near the middle between two floats that a sine a few double ulps away may
// round the other way, and there one float apart. Phases all round the cycle, the zero crossings
// and peaks and their neighbours (where a float's ulp is tiny), phases outside [0, 1), and
// stretches that end inside a vector.
TEST (ControlKernels, SinesOfPhasesEqualLibmsRoundedToFloatOnEveryTarget)
{
    std::vector<double> cycles;
    for (int k = 0; k < (1 << 18); ++k)
        cycles.push_back ((k + 0.5) / (1 << 18));
    for (const double at : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        for (const double away : { 0.0, 1.0e-15, 1.0e-12, 3.0e-9, 1.0e-6, 2.0e-4, 3.9e-3 })
        {
            cycles.push_back (at + away);
            cycles.push_back (at - away);
        }
    for (const double outside : { -0.3, -0.9999, 1.25, 1.7, 3.5 })
        cycles.push_back (outside);
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int k = 0; k < 100000; ++k)
        cycles.push_back (unit (random));

    for (const auto target : simd::availableTargets())
        for (const int tail : { 0, 1, 3 })
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", tail " << tail);
            const int count = (int) cycles.size() - tail;
            std::vector<float> out ((size_t) count);
            simd::sineOfCycles (cycles.data(), out.data(), count);
            for (int s = 0; s < count; ++s)
            {
                const double exact = std::sin (6.283185307179586 * cycles[(size_t) s]);
                const float rounded = (float) exact;
                if (out[(size_t) s] == rounded)
                    continue;
                const float other = out[(size_t) s];
                ASSERT_EQ (std::nextafter (rounded, other), other) << "phase " << cycles[(size_t) s];
                const double middle = 0.5 * ((double) rounded + (double) other);
                ASSERT_LT (std::abs (exact - middle), 1.0e-14 * std::abs (exact)) << "phase " << cycles[(size_t) s];
            }
        }
}

// The slots' sums against the per-sample loops they replace, bit for bit on every target and for
// tails shorter than a vector: two slots into one sum (their order counts), a block value into
// another, and a sum no slot adds to but which is still cleared.
TEST (ControlKernels, SlotSumsAddInSlotOrderOnEveryTarget)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);
    float lfo[stretch], envelope[stretch];
    for (int s = 0; s < stretch; ++s)
    {
        lfo[s] = signal (random);
        envelope[s] = 0.5f * (signal (random) + 1.0f);
    }
    for (const auto target : simd::availableTargets())
        for (const int length : { 1, 7, 37, stretch })
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << length << " samples");
            float sums[3][stretch], expected[3][stretch];
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < stretch; ++s)
                    sums[r][s] = expected[r][s] = signal (random);
            float* rows[3] = { sums[0], sums[1], sums[2] };
            const simd::SlotTerm terms[] = { { sums[0], lfo, 0.3f, 0.0f },
                                             { sums[1], nullptr, 0.7f, -0.25f * 0.7f },
                                             { sums[0], envelope, -1.7f, 0.0f } };
            simd::slotSums (rows, 3, terms, 3, length);
            for (int s = 0; s < length; ++s)
            {
                expected[0][s] = 0.0f;
                expected[0][s] += lfo[s] * 0.3f;
                expected[0][s] += envelope[s] * -1.7f;
                expected[1][s] = 0.0f + -0.25f * 0.7f;
                expected[2][s] = 0.0f;
            }
            ASSERT_EQ (std::memcmp (sums, expected, sizeof sums), 0);
        }
}
