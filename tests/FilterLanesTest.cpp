#include "engine/FilterLanes.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace voice_filter;

namespace
{
constexpr int rowLength = 64;

struct Coefficients
{
    float g[rowLength], h1[rowLength], h2[rowLength];
};

// The balance pan as the voice applies it to a left or a right path.
float balanceFactor (float balance, bool left)
{
    const float position = juce::jlimit (-1.0f, 1.0f, balance);
    if (left)
        return position > 0.0f ? 1.0f - position : 1.0f;
    return position < 0.0f ? 1.0f + position : 1.0f;
}
} // namespace

// The paths filtered side by side must give, bit for bit, what each path's own filter gives,
// and hand back the same states: both slopes and types, 4 and 8 paths, a cutoff that moves in
// every sample or holds, with and without the balance pan (hard left to hard right and past
// the ends), over whole and short stretches and across stretch edges, on every instruction set.
TEST (FilterLanes, MatchEachPathFilteredAloneOnEveryTarget)
{
    for (const auto target : simd::availableTargets())
        for (const bool highPass : { false, true })
            for (const bool slope24 : { false, true })
                for (const int numPaths : { 4, FilterLanes::maxPaths })
                    for (const bool moving : { false, true })
                        for (const bool balanced : { false, true })
                        {
                            SCOPED_TRACE (testing::Message()
                                          << simd::targetName (target) << (highPass ? " HP " : " LP ")
                                          << (slope24 ? "24 dB, " : "12 dB, ") << numPaths << " paths"
                                          << (moving ? ", moving" : ", held") << (balanced ? ", balanced" : ""));
                            simd::ScopedForcedTarget forced (target);
                            SvfState lanesStates[numFilterPaths]{}, singleStates[numFilterPaths]{};
                            juce::Random random (numPaths * 4 + (highPass ? 2 : 0) + (slope24 ? 1 : 0));
                            FilterCoefficients f;
                            f.highPass = highPass;
                            f.slope24 = slope24;
                            f.k = 1.0f / 3.5f;
                            float loudest = 0.0f;

                            for (const int length : { 64, 37, 1, 64, 15, 64 })
                            {
                                Coefficients c{};
                                for (int s = 0; s < (moving ? length : 1); ++s)
                                {
                                    const float cutoff = 20.0f + 20000.0f * random.nextFloat();
                                    c.g[s] = (float) std::tan (3.14159265 * cutoff / 96000.0);
                                    c.h1[s] = 1.0f / (1.0f + f.k * c.g[s] + c.g[s] * c.g[s]);
                                    c.h2[s] = 1.0f / (1.0f + sqrt2 * c.g[s] + c.g[s] * c.g[s]);
                                }
                                float balance[rowLength], rows[FilterLanes::maxPaths][rowLength];
                                for (int s = 0; s < rowLength; ++s)
                                    balance[s] = balanced ? 2.4f * random.nextFloat() - 1.2f : 0.0f;
                                for (auto& row : rows)
                                    for (auto& x : row)
                                        x = 2.0f * random.nextFloat() - 1.0f;

                                float expected[FilterLanes::maxPaths][rowLength];
                                std::memcpy (expected, rows, sizeof (rows));
                                for (int k = 0; k < numPaths; ++k)
                                    for (int s = 0; s < length; ++s)
                                    {
                                        const int at = moving ? s : 0;
                                        FilterCoefficients sample = f;
                                        sample.g = c.g[at];
                                        sample.h1 = c.h1[at];
                                        sample.h2 = c.h2[at];
                                        const float input = rows[k][s] * balanceFactor (balance[s], k % 2 == 0);
                                        expected[k][s] = sample.process (input, singleStates[FilterLanes::paths[k]]);
                                        loudest = std::max (loudest, std::abs (expected[k][s]));
                                    }

                                FilterLanes lanes;
                                lanes.load (lanesStates, numPaths);
                                lanes.process (&rows[0][0], rowLength, balanced ? balance : nullptr, c.g, c.h1, c.h2,
                                               moving ? 1 : 0, f, length);
                                lanes.store (lanesStates);

                                // Past the stretch and the active paths nothing changes.
                                ASSERT_EQ (std::memcmp (rows, expected, sizeof (rows)), 0) << "length " << length;
                                for (int k = 0; k < numPaths; ++k)
                                {
                                    const auto &a = lanesStates[FilterLanes::paths[k]],
                                               &e = singleStates[FilterLanes::paths[k]];
                                    ASSERT_EQ (std::memcmp (&a, &e, sizeof (SvfState)), 0) << "path " << k;
                                }
                            }
                            EXPECT_GT (loudest, 0.1f); // the filter passed a signal
                        }
}

// The filter's input paths: oscillators 2 and 3 summed into the main pair from zero, oscillator
// 1 weighted into its main, plus and minus pairs, all times the unison gain; a silent oscillator
// adds nothing. Bit for bit, on every instruction set, nothing written past the stretch.
TEST (FilterLanes, PathSumsMatchThePlainSumsOnEveryTarget)
{
    constexpr int numPaths = FilterLanes::maxPaths;
    juce::Random random (11);
    float left[numOscillators][rowLength], right[numOscillators][rowLength], unisonGain[rowLength];
    for (int s = 0; s < rowLength; ++s)
    {
        for (int i = 0; i < numOscillators; ++i)
        {
            left[i][s] = 2.0f * random.nextFloat() - 1.0f;
            right[i][s] = 2.0f * random.nextFloat() - 1.0f;
        }
        unisonGain[s] = 0.3f + 0.7f * random.nextFloat();
    }
    const float weights[3] = { 0.6f, 0.4f, 0.0f };

    for (const auto target : simd::availableTargets())
        for (const int running : { 0b111, 0b110, 0b011, 0b100, 0 })
            for (const int count : { 4, numPaths })
                for (const int length : { 64, 23 })
                {
                    SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", oscillators " << running << ", "
                                                     << count << " paths, length " << length);
                    simd::ScopedForcedTarget forced (target);
                    const auto runs = [running] (int i) { return (running >> i & 1) != 0; };
                    float expected[numPaths][rowLength], paths[numPaths][rowLength];
                    for (auto& row : expected)
                        std::fill_n (row, rowLength, 9.0f);
                    std::memcpy (paths, expected, sizeof (paths));
                    for (int s = 0; s < length; ++s)
                    {
                        float mainLeft = 0.0f, mainRight = 0.0f;
                        for (int i = 1; i < numOscillators; ++i)
                            if (runs (i))
                            {
                                mainLeft += left[i][s];
                                mainRight += right[i][s];
                            }
                        expected[0][s] = mainLeft * unisonGain[s];
                        expected[1][s] = mainRight * unisonGain[s];
                        for (int p = 2; p < count; ++p)
                            expected[p][s] =
                                (runs (0) ? (p % 2 == 0 ? left : right)[0][s] * weights[p / 2 - 1] : 0.0f) *
                                unisonGain[s];
                    }

                    simd::PathSources sources{};
                    for (int i = 0; i < numOscillators; ++i)
                        if (runs (i))
                        {
                            sources.left[i] = left[i];
                            sources.right[i] = right[i];
                        }
                    simd::mixPaths (sources, weights, unisonGain, &paths[0][0], rowLength, count, length);
                    EXPECT_EQ (std::memcmp (paths, expected, sizeof (paths)), 0);
                }
}

// The coefficients of the vector pass are libm's exp2 and tan, bit for bit, over every cutoff
// from 20 Hz to the ceiling (0.49 of the rate where that lies below 20 kHz) and past both ends,
// at 1x, 2x and 4x rates, on every instruction set; the 12 dB slope may leave h2 out.
TEST (FilterLanes, CoefficientsEqualTheScalarFormOverTheWholeRange)
{
    constexpr float pi = 3.1415927f;
    constexpr int count = 65533; // dense, and a tail shorter than a vector
    std::vector<float> exponent (count);
    for (int s = 0; s < count; ++s)
        exponent[(size_t) s] = -12.0f + 24.0f * (float) s / (float) (count - 1);

    for (const auto target : simd::availableTargets())
        for (const double rate : { 32000.0, 44100.0, 96000.0, 192000.0 })
            for (const float baseCutoff : { 20.0f, 1000.0f, 20000.0f })
            {
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << rate << " Hz, base " << baseCutoff);
                simd::ScopedForcedTarget forced (target);
                const float maxCutoff = juce::jmax (20.0f, juce::jmin (20000.0f, 0.49f * (float) rate));
                const float k = 1.0f / 3.7f;
                std::vector<float> g (count), h1 (count), h2 (count), g12 (count), h12 (count);
                simd::filterCoefficients (exponent.data(), baseCutoff, maxCutoff, rate, k, g.data(), h1.data(),
                                          h2.data(), count);
                simd::filterCoefficients (exponent.data(), baseCutoff, maxCutoff, rate, k, g12.data(), h12.data(),
                                          nullptr, count);

                for (int s = 0; s < count; ++s)
                {
                    const float cutoff = juce::jlimit (20.0f, maxCutoff, baseCutoff * std::exp2 (exponent[(size_t) s]));
                    const float eg = (float) std::tan ((double) pi * cutoff / rate);
                    const float eh1 = 1.0f / (1.0f + k * eg + eg * eg);
                    const float eh2 = 1.0f / (1.0f + sqrt2 * eg + eg * eg);
                    const auto i = (size_t) s;
                    ASSERT_EQ (g[i], eg) << "exponent " << exponent[i];
                    ASSERT_EQ (h1[i], eh1) << "exponent " << exponent[i];
                    ASSERT_EQ (h2[i], eh2) << "exponent " << exponent[i];
                    ASSERT_EQ (g12[i], eg) << "exponent " << exponent[i];
                    ASSERT_EQ (h12[i], eh1) << "exponent " << exponent[i];
                }
            }
}
