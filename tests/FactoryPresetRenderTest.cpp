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

TEST (FactoryPresets, EachStaysStableAndFallsSilentAtLowSampleRates)
{
    // Below the rates the sounds were made at, frequencies fixed in hertz come close to half
    // the rate; every filter there must stay stable. One note, then the tail until it is gone.
    ZendravoxAudioProcessor processor;
    const auto factory = processor.presetManager.factoryPresets;
    ASSERT_EQ (factory.size(), 107);

    for (double rate : { 8000.0, 11025.0 })
        for (const auto& entry : factory)
        {
            SCOPED_TRACE (entry.name + " at " + juce::String (rate) + " Hz");
            ASSERT_EQ (processor.presetManager.loadPreset (entry), entry.name);
            constexpr int block = 256;
            processor.setPlayConfigDetails (0, 2, rate, block);
            processor.prepareToPlay (rate, block);

            juce::AudioBuffer<float> buffer (2, block);
            const int noteOff = (int) (0.6 * rate) / block, limit = (int) (20.0 * rate) / block;
            const int quietNeeded = (int) (0.5 * rate) / block;
            float loudest = 0.0f;
            bool finite = true;
            int quietBlocks = 0, b = 0;
            for (; b < limit && quietBlocks < quietNeeded; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                if (b == noteOff)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
                processor.processBlock (buffer, midi);

                const float peak = juce::jmax (buffer.getMagnitude (0, 0, block), buffer.getMagnitude (1, 0, block));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                loudest = juce::jmax (loudest, peak);
                quietBlocks = b > noteOff && peak < 1.0e-5f ? quietBlocks + 1 : 0;
            }
            ASSERT_TRUE (finite);
            EXPECT_GT (loudest, 0.01f);
            EXPECT_LT (loudest, 0.9f) << "the output stage's soft clip begins at 0.891";
            EXPECT_EQ (quietBlocks, quietNeeded) << "still sounding after " << b * block / rate << " s";
        }
}
