// Every factory preset, played on a fresh instance with a phrase suited to its category until
// its tail has died away, as a musician meets it: it starts and ends in silence, sits at the
// bank's loudness from take to take, stays clear of full scale, holds no DC, does not click
// when a single-voice preset is struck again, and sounds unlike the others of its category.
// One case per category, so CTest renders the categories side by side.
#include "../tools/src/PresetAudition.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr double targetLoudness = -18.0; // LUFS, on the phrase and its tail
constexpr double loudnessTolerance = 2.0;
constexpr double takeToTakeLimit = 2.0; // dB between two takes
// Two takes differ in their random start phases as a musician's do; fixing which ones keeps
// every verdict the same from run to run.
constexpr juce::int64 firstTake = 1, secondTake = 2;
constexpr double peakLimit = -1.0;      // dBFS
// Of the RMS of a held note. A constant offset (hard-synced saws, a distorted noise) measured
// 7 to 41 %; the voices' saturating sum leaves up to 4 % of ordinary asymmetric waveforms,
// changing with their start phases.
constexpr double dcLimit = 0.05;
constexpr double reStrikeLimit = 2.0; // times the largest step the notes make under way
// Two presets sound alike when they are closer than this in every respect of their profiles:
// level envelope, spectrum and brightness (dB, see audition::ProfileDistance).
constexpr double alikeBelow = 3.0;

PresetList factoryPresets()
{
    return ZendravoxAudioProcessor().presetManager.factoryPresets;
}

bool isSingleVoice (const PresetEntry& entry)
{
    ZendravoxAudioProcessor processor;
    processor.presetManager.loadPreset (entry);
    const int mode = (int) plainValue (processor, "voice_mode");
    return mode >= 1 && mode <= 3;
}

bool soundAlike (const audition::ProfileDistance& d)
{
    return d.envelope < alikeBelow && d.spectrum < alikeBelow && d.brightness < alikeBelow;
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

TEST (FactoryPresetBank, AlikeMeansCloseInEveryRespect)
{
    // Pairs a listener could not tell apart: every respect within 3 dB. One respect far apart
    // is enough to tell two sounds apart.
    EXPECT_TRUE (soundAlike ({ 2.8, 2.7, 2.7 }));
    EXPECT_FALSE (soundAlike ({ 0.5, 0.5, 3.2 }));
    EXPECT_FALSE (soundAlike ({ 3.2, 0.5, 0.5 }));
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

class FactoryPresetCategory : public testing::TestWithParam<const char*>
{
};

TEST_P (FactoryPresetCategory, EachPresetIsCleanLevelledAndDistinct)
{
    const juce::String category = GetParam();
    std::vector<std::pair<juce::String, audition::SoundProfile>> profiles;

    for (const auto& entry : factoryPresets())
    {
        if (entry.category != category)
            continue;
        SCOPED_TRACE (entry.name);
        const auto audio = audition::renderPreset (entry, firstTake);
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

        const double loudness = audition::integratedLoudness (audio);
        EXPECT_NEAR (loudness, targetLoudness, loudnessTolerance);
        // The voices start their oscillators and unison copies at random phases.
        EXPECT_NEAR (audition::integratedLoudness (audition::renderPreset (entry, secondTake)), loudness,
                     takeToTakeLimit)
            << "a second take";
        EXPECT_LT (audition::peakDecibels (audio), peakLimit);
        EXPECT_LT (audition::heldNoteDcShare (entry, firstTake), dcLimit);
        if (isSingleVoice (entry))
        {
            EXPECT_LT (audition::reStrikeStepRatio (entry, firstTake), reStrikeLimit);
        }

        profiles.push_back ({ entry.name, audition::profileOf (audio) });
    }
    ASSERT_FALSE (profiles.empty());

    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b)
        {
            const auto d = audition::profileDistance (profiles[a].second, profiles[b].second);
            EXPECT_FALSE (soundAlike (d))
                << profiles[a].first << " and " << profiles[b].first << " sound alike: envelope " << d.envelope
                << " dB, spectrum " << d.spectrum << " dB, brightness " << d.brightness << " dB";
        }
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryPresetCategory,
                          testing::Values ("Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "FX"));
