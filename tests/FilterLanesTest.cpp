#include "engine/FilterLanes.h"
#include "engine/VoiceGroup.h"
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

// Coefficients of random cutoffs for the first `count` samples, for damping k at 96 kHz.
void randomCoefficients (Coefficients& c, float k, int count, juce::Random& random)
{
    for (int s = 0; s < count; ++s)
    {
        const float cutoff = 20.0f + 20000.0f * random.nextFloat();
        c.g[s] = (float) std::tan (3.14159265 * cutoff / 96000.0);
        c.h1[s] = 1.0f / (1.0f + k * c.g[s] + c.g[s] * c.g[s]);
        c.h2[s] = 1.0f / (1.0f + sqrt2 * c.g[s] + c.g[s] * c.g[s]);
    }
}

// One path filtered by the scalar filter, sample by sample, after the balance pan; returns the
// loudest output.
float filterAlone (const float* input, float* output, const float* balance, bool left, const Coefficients& c,
                   bool moving, const FilterCoefficients& f, SvfState& state, int length)
{
    float loudest = 0.0f;
    for (int s = 0; s < length; ++s)
    {
        const int at = moving ? s : 0;
        FilterCoefficients sample = f;
        sample.g = c.g[at];
        sample.h1 = c.h1[at];
        sample.h2 = c.h2[at];
        output[s] = sample.process (input[s] * balanceFactor (balance[s], left), state);
        loudest = std::max (loudest, std::abs (output[s]));
    }
    return loudest;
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
                                randomCoefficients (c, f.k, moving ? length : 1, random);
                                float balance[rowLength], rows[FilterLanes::maxPaths][rowLength];
                                for (int s = 0; s < rowLength; ++s)
                                    balance[s] = balanced ? 2.4f * random.nextFloat() - 1.2f : 0.0f;
                                for (auto& row : rows)
                                    for (auto& x : row)
                                        x = 2.0f * random.nextFloat() - 1.0f;

                                float expected[FilterLanes::maxPaths][rowLength];
                                std::memcpy (expected, rows, sizeof (rows));
                                for (int k = 0; k < numPaths; ++k)
                                    loudest = std::max (
                                        loudest, filterAlone (rows[k], expected[k], balance, k % 2 == 0, c, moving, f,
                                                              singleStates[FilterLanes::paths[k]], length));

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

namespace
{
// One voice's stretch in a group: its active paths, slope, type, whether its cutoff moves in
// every sample, whether it is off centre, its length.
struct StretchShape
{
    int numPaths;
    bool slope24, highPass, moving, balanced;
    int length;
};

// A voice's rows, coefficients and two sets of states: the group's and the scalar filter's.
struct GroupedVoice
{
    StretchShape shape;
    FilterCoefficients f;
    Coefficients c{};
    float balance[rowLength]{};
    float rows[FilterLanes::maxPaths][rowLength]{}, expected[FilterLanes::maxPaths][rowLength]{};
    SvfState lanesStates[numFilterPaths]{}, singleStates[numFilterPaths]{};
    FilterLanes lanes;
};
} // namespace

// Several voices' stretches in one call must give each voice, bit for bit, what its paths
// filtered alone give, and hand back each voice's states: from one to nine voices (past the
// most one pass packs), each voice with its own damping, and groups that mix 4 and 8 paths,
// slopes, types, held and moving cutoffs, centred and balanced stretches and shorter ones, on
// every instruction set.
TEST (FilterLanes, VoicesFilteredTogetherMatchEachFilteredAloneOnEveryTarget)
{
    // Voice v's shape in each kind of group.
    using Shape = StretchShape (*) (int v);
    const std::pair<const char*, Shape> groups[] = {
        { "4 paths, 12 dB low-pass, moving", [] (int) { return StretchShape{ 4, false, false, true, false, 64 }; } },
        { "8 paths, 24 dB low-pass, held", [] (int) { return StretchShape{ 8, true, false, false, false, 64 }; } },
        { "4 paths, 24 dB high-pass, held and moving, some balanced",
          [] (int v) { return StretchShape{ 4, true, true, v % 2 == 0, v % 3 == 0, 64 }; } },
        { "8 paths, 12 dB high-pass, balanced, moving",
          [] (int) { return StretchShape{ 8, false, true, true, true, 64 }; } },
        { "4 and 8 paths, 24 dB low-pass, held and moving",
          [] (int v) { return StretchShape{ v % 2 == 0 ? 4 : 8, true, false, v % 3 != 1, v % 2 == 1, 64 }; } },
        { "slopes, types and path counts mixed", [] (int v)
          { return StretchShape{ v % 3 == 2 ? 8 : 4, v % 2 == 1, v / 2 % 2 == 1, v % 4 != 3, v == 1, 64 }; } },
        { "shorter stretches among whole ones",
          [] (int v) { return StretchShape{ 4, true, false, true, false, v == 2 ? 37 : v == 5 ? 15 : 64 }; } },
    };

    for (const auto target : simd::availableTargets())
        for (const auto& [name, shapeOf] : groups)
            for (int voiceCount = 1; voiceCount <= simd::maxFilterStretches + 1; ++voiceCount)
            {
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << name << ", " << voiceCount << " voices");
                simd::ScopedForcedTarget forced (target);
                juce::Random random (voiceCount);
                std::vector<GroupedVoice> voices ((size_t) voiceCount);
                for (int v = 0; v < voiceCount; ++v)
                {
                    auto& voice = voices[(size_t) v];
                    voice.shape = shapeOf (v);
                    voice.f.highPass = voice.shape.highPass;
                    voice.f.slope24 = voice.shape.slope24;
                    voice.f.k = 1.0f / (0.5f + 0.45f * (float) v);
                }

                // Two stretches, so that the second starts from the states the first left.
                float loudest = 0.0f;
                for (int round = 0; round < 2; ++round)
                {
                    std::vector<FilterJob> jobs;
                    for (auto& voice : voices)
                    {
                        const auto& shape = voice.shape;
                        randomCoefficients (voice.c, voice.f.k, shape.moving ? shape.length : 1, random);
                        for (auto& b : voice.balance)
                            b = shape.balanced ? 2.4f * random.nextFloat() - 1.2f : 0.0f;
                        for (auto& row : voice.rows)
                            for (auto& x : row)
                                x = 2.0f * random.nextFloat() - 1.0f;
                        std::memcpy (voice.expected, voice.rows, sizeof (voice.rows));
                        for (int k = 0; k < shape.numPaths; ++k)
                            loudest = std::max (loudest,
                                                filterAlone (voice.rows[k], voice.expected[k], voice.balance,
                                                             k % 2 == 0, voice.c, shape.moving, voice.f,
                                                             voice.singleStates[FilterLanes::paths[k]], shape.length));

                        voice.lanes.load (voice.lanesStates, shape.numPaths);
                        jobs.push_back ({ &voice.lanes, &voice.rows[0][0], rowLength,
                                          shape.balanced ? voice.balance : nullptr, voice.c.g, voice.c.h1, voice.c.h2,
                                          shape.moving ? 1 : 0, &voice.f, shape.length });
                    }

                    filterJobs (jobs.data(), (int) jobs.size());

                    for (int v = 0; v < voiceCount; ++v)
                    {
                        auto& voice = voices[(size_t) v];
                        voice.lanes.store (voice.lanesStates);
                        // Past the stretch and the active paths nothing changes.
                        ASSERT_EQ (std::memcmp (voice.rows, voice.expected, sizeof (voice.rows)), 0)
                            << "voice " << v << ", stretch " << round;
                        ASSERT_EQ (std::memcmp (voice.lanesStates, voice.singleStates, sizeof (voice.lanesStates)), 0)
                            << "voice " << v << ", stretch " << round;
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
    std::vector<float> exponent (count + 15); // the kernel reads whole vectors of 16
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
