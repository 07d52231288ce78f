// The render code may change its layout, never its sound: the benchmark workloads, every
// factory preset and a high saw, rendered now on each instruction set this machine runs,
// must match the references written from the trusted build (tools/write-references.sh).
#include "../tools/src/ReferenceRenders.h"
#include "Spectrum.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// -120 dBFS: far below anything audible, far above the rounding of a changed summation order.
constexpr double boundDb = -120.0;

std::vector<reference::Clip> loadClips (const char* name)
{
    juce::MemoryBlock data;
    juce::File (QUORVANE_REFERENCE_DIR).getChildFile (name).loadFileAsData (data);
    return reference::decode (data);
}

// The largest sample difference in dBFS between the clip and the same stretch of a new
// render; minus infinity when they are bit-equal.
double peakDifferenceDb (const reference::Clip& clip, const juce::AudioBuffer<float>& render)
{
    float largest = 0.0f;
    for (int ch = 0; ch < clip.audio.getNumChannels(); ++ch)
        for (int i = 0; i < clip.audio.getNumSamples(); ++i)
        {
            const float now = render.getSample (ch, clip.start + i);
            if (! std::isfinite (now))
                return std::numeric_limits<double>::infinity();
            largest = std::max (largest, std::abs (now - clip.audio.getSample (ch, i)));
        }
    return largest > 0.0f ? 20.0 * std::log10 ((double) largest) : -std::numeric_limits<double>::infinity();
}

// Returns the peak difference, so that a caller can say how far inside the bound a render is.
double expectSame (const reference::Clip& clip, const juce::AudioBuffer<float>& render)
{
    if (render.getNumSamples() < clip.start + clip.audio.getNumSamples())
    {
        ADD_FAILURE() << clip.name << ": the render is shorter than its reference";
        return std::numeric_limits<double>::infinity();
    }
    // A silent reference would match a broken render.
    EXPECT_GT (clip.audio.getMagnitude (0, 0, clip.audio.getNumSamples()), 1.0e-3f) << clip.name;
    const double peak = peakDifferenceDb (clip, render);
    EXPECT_LT (peak, boundDb) << clip.name;
    return peak;
}

class Sameness : public ::testing::TestWithParam<int64_t>
{
protected:
    simd::ScopedForcedTarget forced{ GetParam() };
};
} // namespace

TEST_P (Sameness, BenchmarkWorkloadsMatchTheirReferences)
{
    const auto clips = loadClips (reference::workloadFile);
    ASSERT_EQ (clips.size(), std::size (reference::workloadSpans));
    ASSERT_EQ (simd::activeTarget(), GetParam());

    for (size_t w = 0; w < clips.size(); ++w)
    {
        const auto& span = reference::workloadSpans[w];
        ASSERT_EQ (clips[w].name, span.name);
        const auto* workload = workloads::find (span.name);
        ZendravoxAudioProcessor p;
        workloads::prepare (p, *workload, &reference::seed);
        const double peak = expectSame (
            clips[w], reference::renderBlocks (p, workload->midi, clips[w].start + clips[w].audio.getNumSamples()));
        // The margin to the bound is what a faster math form spends: worth seeing in every run.
        std::printf ("%s on %s: peak difference %.2f dBFS\n", span.name, simd::targetName (GetParam()), peak);
    }
}

TEST_P (Sameness, EveryFactoryPresetMatchesItsReference)
{
    const auto clips = loadClips (reference::presetFile);
    ZendravoxAudioProcessor catalogue;
    const auto& factory = catalogue.presetManager.factoryPresets;
    ASSERT_EQ (clips.size(), (size_t) factory.size());

    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& clip = clips[(size_t) i];
        ASSERT_EQ (clip.name, factory[i].name);
        expectSame (clip, reference::renderPreset (factory[i], clip.start + clip.audio.getNumSamples()));
    }
}

// Same samples already mean the same aliasing; the measure says it in a listener's terms.
// The trusted build folds back about -52 dB (2x) and -72 dB (4x) below the partials.
TEST_P (Sameness, HighSawAliasesAsBeforeAtBothRenderRates)
{
    const auto clips = loadClips (reference::sawFile);
    ASSERT_EQ (clips.size(), 2u);
    const double fundamental = 440.0 * std::pow (2.0, (reference::highSawNote - 69) / 12.0);

    for (const int factor : { 2, 4 })
    {
        const auto& before = clips[factor == 2 ? 0 : 1];
        const auto now = reference::renderHighSaw (factor);
        ASSERT_EQ (now.name, before.name);
        ASSERT_EQ (now.start, before.start);

        const auto aliasing = [&] (const reference::Clip& clip)
        {
            const auto* samples = clip.audio.getReadPointer (0);
            return spectrum::splitHarmonics ({ samples, samples + clip.audio.getNumSamples() }, fundamental,
                                             workloads::sampleRate, 20000.0)
                .aliasToHarmonicDb();
        };
        const double aliasBefore = aliasing (before);
        const double aliasNow = aliasing (now);
        EXPECT_NEAR (aliasNow, aliasBefore, 0.01) << factor << "x";
        EXPECT_LT (aliasNow, -40.0) << factor << "x: the saw is not band-limited at all";

        juce::AudioBuffer<float> placed (1, now.start + now.audio.getNumSamples());
        placed.clear();
        placed.copyFrom (0, now.start, now.audio, 0, 0, now.audio.getNumSamples());
        expectSame (before, placed);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTarget, Sameness, ::testing::ValuesIn (simd::availableTargets()),
                          [] (const ::testing::TestParamInfo<int64_t>& target)
                          { return std::string (simd::targetName (target.param)); });
