// The lane reverb must sound exactly like the framework's reverb it replaces: same samples
// for the same settings, ramps, freezes and resets, at any rate and on every instruction set.
#include "engine/LaneReverb.h"
#include "engine/simd/SimdTargets.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// Both reverbs live through all 40 rounds of one rate and target, so ramps and tails carry over
// from block to block and an early deviation keeps showing in later rounds.
TEST (LaneReverb, MatchesTheFrameworkReverbBitForBitOnEveryTarget)
{
    struct Settings
    {
        float roomSize, damping, wet, dry, width, freeze;
    };
    // Changed every few blocks, so the ramps are caught mid-way; freezing stops the input.
    const Settings settings[] = {
        { 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f },  { 1.0f, 0.1f, 0.7f, 0.3f, 0.5f, 0.0f },
        { 0.2f, 0.9f, 0.33f, 0.4f, 0.0f, 0.0f }, { 0.8f, 0.3f, 1.0f, 0.0f, 1.0f, 1.0f },
        { 0.8f, 0.3f, 1.0f, 0.0f, 1.0f, 0.0f },
    };
    // The length moves on every round and the settings every third, so the settings meet different
    // lengths. 17, 511 and 1 divide into no even lane width.
    const int blockLengths[] = { 512, 17, 256, 511, 1, 300, 512 };

    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto target : simd::availableTargets())
        {
            SCOPED_TRACE (juce::String (rate) + " Hz " + simd::targetName (target));
            // Forced before the reverbs are built and held until the end of the iteration, so
            // construction, parameter changes and rendering all run under the same target.
            simd::ScopedForcedTarget forced (target);
            juce::Reverb framework;
            LaneReverb lanes;
            framework.setSampleRate (rate);
            lanes.setSampleRate (rate);

            // Seeded anew for each rate and target, so every combination hears the same noise.
            std::mt19937 random (11);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> expected[2], actual[2];
            int differing = 0, block = 0;
            for (int round = 0; round < 40; ++round)
            {
                // Rounds 0 to 2 take the first entry and 9 to 11 the frozen one; round 15 wraps to
                // the first again, so the freeze returns at rounds 24 to 26, over a tail without
                // input.
                const auto& s = settings[(size_t) (round / 3) % std::size (settings)];
                juce::Reverb::Parameters p;
                p.roomSize = s.roomSize;
                p.damping = s.damping;
                p.wetLevel = s.wet;
                p.dryLevel = s.dry;
                p.width = s.width;
                p.freezeMode = s.freeze;
                framework.setParameters (p);
                lanes.setParameters (p);
                // The input has been silent since round 20, so a tail that only one side cleared
                // would show as a difference.
                if (round == 30)
                {
                    framework.reset();
                    lanes.reset();
                }

                const int n = blockLengths[(size_t) block++ % std::size (blockLengths)];
                for (int c = 0; c < 2; ++c)
                {
                    expected[c].resize ((size_t) n);
                    // Sound for the first rounds, then the tail alone.
                    for (auto& x : expected[c])
                        x = round < 20 ? noise (random) : 0.0f;
                    // Copied before either reverb runs, since both overwrite their input.
                    actual[c] = expected[c];
                }
                framework.processStereo (expected[0].data(), expected[1].data(), n);
                lanes.processStereo (actual[0].data(), actual[1].data(), n);
                // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as
                // different. Each channel adds at most one per block.
                for (int c = 0; c < 2; ++c)
                    differing += std::memcmp (expected[c].data(), actual[c].data(), (size_t) n * sizeof (float)) != 0;
            }
            EXPECT_EQ (differing, 0);
        }
}

// The EQ after the reverb: the framework's three filters per channel against the lanes, with
// the bands moving between blocks, and the tail check that lets a settled EQ be skipped.
TEST (LaneReverb, EqMatchesTheFrameworkFiltersOnEveryTarget)
{
    using Make = juce::dsp::IIR::ArrayCoefficients<float>;
    const double rate = 48000.0;
    const int blockLengths[] = { 512, 2, 77, 512, 1, 300 };

    for (const auto target : simd::availableTargets())
    {
        SCOPED_TRACE (simd::targetName (target));
        simd::ScopedForcedTarget forced (target);
        // Indexed by band, then channel. The filters outlive the rounds, so their state meets each
        // new set of coefficients.
        juce::dsp::IIR::Filter<float> framework[3][2];
        juce::dsp::IIR::Coefficients<float> bands[3];
        simd::ReverbEq lanes;

        // As on the audio thread, so the filters ring down to exact zeros.
        const juce::ScopedNoDenormals noDenormals;
        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int differing = 0, flagsDiffering = 0, silentBlocks = 0;
        for (int round = 0; round < 60; ++round)
        {
            // Steps from -6 to +6 dB and starts over every 13 rounds. The peak band takes the
            // reciprocal, so it cuts while the shelves boost.
            const float gain = juce::Decibels::decibelsToGain ((float) (round % 13) - 6.0f);
            const std::array<float, 6> designs[3] = { Make::makeLowShelf (rate, 200.0, 0.7f, gain),
                                                      Make::makePeakFilter (rate, 1500.0, 0.7f, 1.0f / gain),
                                                      Make::makeHighShelf (rate, 6000.0, 0.7f, gain) };
            for (int b = 0; b < 3; ++b)
            {
                // A design holds six values; the assignment divides by a0 and stores the remaining
                // five, which is the form the lanes are given.
                bands[b] = designs[b];
                std::copy_n (bands[b].getRawCoefficients(), 5, lanes.coefficients[b]);
                for (auto& filter : framework[b])
                    *filter.coefficients = designs[b];
            }

            const int n = blockLengths[(size_t) round % std::size (blockLengths)];
            std::vector<float> expected[2], actual[2];
            // Stays true only if every band of both channels ends the block on exact zeros. A
            // second-order filter remembers two samples, hence the last two are checked: 510 and
            // 511 of 512, or just sample 0 in a block of one.
            bool expectedSilent = true;
            for (int c = 0; c < 2; ++c)
            {
                expected[c].resize ((size_t) n);
                // Sound, then silence until the filters ring down to exact zeros.
                for (auto& x : expected[c])
                    x = round < 10 ? noise (random) : 0.0f;
                actual[c] = expected[c];
                for (int i = 0; i < n; ++i)
                {
                    float x = expected[c][(size_t) i];
                    for (auto& band : framework)
                    {
                        x = band[c].processSample (x);
                        if (i >= n - 2)
                            expectedSilent = expectedSilent && x == 0.0f;
                    }
                    expected[c][(size_t) i] = x;
                }
            }
            const bool silent = simd::processReverbEq (lanes, actual[0].data(), actual[1].data(), n);
            // A flag raised too early counts just as one raised too late.
            flagsDiffering += silent != expectedSilent;
            silentBlocks += silent;
            for (int c = 0; c < 2; ++c)
                differing += std::memcmp (expected[c].data(), actual[c].data(), (size_t) n * sizeof (float)) != 0;
        }
        EXPECT_EQ (differing, 0);
        EXPECT_EQ (flagsDiffering, 0);
        // Without a silent block the flags could agree by never being raised.
        EXPECT_GT (silentBlocks, 0);
    }
}
