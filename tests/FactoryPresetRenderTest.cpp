// Every factory preset, played with a phrase suited to its category, must sound, stay below
// full scale, hold no NaN, and differ from every other preset.
#include "../tools/src/PresetAudition.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// The largest sample difference between two mono renders of equal length.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

TEST (FactoryPresets, EachSoundsBelowFullScaleWithoutNaNAndDiffersFromTheOthers)
{
    ZendravoxAudioProcessor processor;
    const auto factory = processor.presetManager.factoryPresets;
    ASSERT_EQ (factory.size(), 107);

    std::map<juce::String, std::vector<std::pair<juce::String, std::vector<float>>>> renders;
    std::map<std::vector<float>, juce::String> designs;
    for (const auto& entry : factory)
    {
        SCOPED_TRACE (entry.name);
        ASSERT_EQ (processor.presetManager.loadPreset (entry), entry.name);
        const auto audio = audition::renderPhrase (processor, audition::phraseFor (entry.category));

        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));
        ASSERT_TRUE (finite);

        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        const float rms =
            std::max (audio.getRMSLevel (0, 0, audio.getNumSamples()), audio.getRMSLevel (1, 0, audio.getNumSamples()));
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (peak, 0.05f) << "rms " << rms;
        EXPECT_GT (rms, 0.005f) << "peak " << peak; // about -46 dBFS: well above silence

        // The voices start their unison copies at random phases, so two renders of one design
        // differ too: the designs themselves must differ, and the renders must.
        const auto design = parameterValues (processor);
        EXPECT_EQ (designs.count (design), 0u) << "same sound as " << designs[design];
        designs[design] = entry.name;

        std::vector<float> mono ((size_t) audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            mono[(size_t) i] = audio.getSample (0, i) + audio.getSample (1, i);
        renders[entry.category].push_back ({ entry.name, std::move (mono) });
    }

    for (const auto& [category, list] : renders)
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                EXPECT_GT (largestDifference (list[i].second, list[j].second), 0.01f)
                    << list[i].first << " and " << list[j].first << " render alike";
}
