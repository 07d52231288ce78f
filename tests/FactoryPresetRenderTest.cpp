// Every factory preset, played on a fresh instance with a phrase suited to its category until
// its tail has died away, as a musician meets it. One case per category, so CTest renders the
// categories side by side.
#include "../tools/src/PresetAudition.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr double peakLimit = -1.0; // dBFS

PresetList factoryPresets()
{
    return ZendravoxAudioProcessor().presetManager.factoryPresets;
}
} // namespace

TEST (FactoryPresetBank, HoldsTheBankWithADistinctDesignEach)
{
    ZendravoxAudioProcessor processor;
    const auto factory = processor.presetManager.factoryPresets;
    ASSERT_EQ (factory.size(), 107);

    std::map<std::vector<float>, juce::String> designs;
    for (const auto& entry : factory)
    {
        ASSERT_EQ (processor.presetManager.loadPreset (entry), entry.name);
        const auto design = parameterValues (processor);
        EXPECT_EQ (designs.count (design), 0u) << entry.name << " is the same sound as " << designs[design];
        designs[design] = entry.name;
    }
}

class FactoryPresetCategory : public testing::TestWithParam<const char*>
{
};

TEST_P (FactoryPresetCategory, EachPresetSoundsCleanFromSilenceToSilence)
{
    const juce::String category = GetParam();
    int presets = 0;

    for (const auto& entry : factoryPresets())
    {
        if (entry.category != category)
            continue;
        SCOPED_TRACE (entry.name);
        ++presets;
        const auto audio = audition::renderPreset (entry);
        ASSERT_GT (audio.getNumSamples(), 0) << "does not load";

        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));
        ASSERT_TRUE (finite);

        // Nothing of an earlier sound at the start; the tail has died away at the end.
        EXPECT_LT (audio.getMagnitude (0, 1), audition::silenceLevel);
        const int tail = (int) (audition::silenceSeconds * audition::sampleRate);
        EXPECT_LT (audio.getMagnitude (audio.getNumSamples() - tail, tail), audition::silenceLevel)
            << "still sounding after " << audio.getNumSamples() / audition::sampleRate << " s";

        EXPECT_LT (audition::peakDecibels (audio), peakLimit);
        EXPECT_GT (audition::integratedLoudness (audio), -40.0) << "hardly sounds";
    }
    EXPECT_GT (presets, 0);
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryPresetCategory,
                          testing::Values ("Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "FX"));
