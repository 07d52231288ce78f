/*
 * Gives the preset tests an empty user folder and the means to fill it, set parameters and compare
 * them. The fixture handles files, while the free functions work on any processor a test has
 * built. Snapshots hold normalised values and plainValue gives real units, so the two must not be
 * compared with each other.
 */
#pragma once

// Shared by the state, preset file and catalogue tests: a processor, a clean user preset
// folder under the temporary HOME, and a way to give every parameter a distinct value.
#include "engine/PresetManager.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

class PresetFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Deletes two levels above the preset folder, with everything in it, so HOME must point to
        // a temporary place before these tests run.
        PresetManager::getPresetFolder().getParentDirectory().getParentDirectory().deleteRecursively();
    }
    void TearDown() override { SetUp(); }

    static juce::File folder() { return PresetManager::getPresetFolder(); }

    // Creates the folders on the way and replaces a file already there.
    static juce::File writeUserFile (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    static juce::String presetText (const juce::String& rootAttributes, const juce::String& params)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorvanePreset " + rootAttributes + ">\n<Parameters>\n" +
               params + "</Parameters>\n</QuorvanePreset>\n";
    }
};

// Gives parameter i the legal value nearest the normalised position ((i * 37 + seed) % 101) / 100.
inline void setDistinctValues (juce::AudioProcessor& processor, int seed)
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        // With seed 5, parameter 3 gets (111 + 5) % 101 = 15, so position 0.15.
        const auto plain = p->convertFrom0to1 ((float) ((i * 37 + seed) % 101) / 100.0f);
        // Snapping first means the value set is one that a save and load can restore.
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain)));
    }
}

// Normalised values in the processor's own order, so two snapshots can be compared element by
// element.
inline std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

inline void expectAllAtDefaultExcept (ZendravoxAudioProcessor& processor, const juce::StringArray& except)
{
    for (auto* p : processor.apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged != nullptr && ! except.contains (ranged->getParameterID()))
        {
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
        }
    }
}

// The id must belong to an existing parameter, because the result of the lookup is read at once.
inline float plainValue (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
