#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct PresetEntry
{
    juce::String name;
    juce::String category;
    bool isFactory = false;
    juce::File file;        // user presets only
    juce::String xmlText;   // factory presets only
};

using PresetList = juce::Array<PresetEntry>;

// The preset catalogue: factory presets read once from the compiled-in archive,
// user presets rescanned from the user folder on every list request.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& apvts);

    PresetList getPresetsByCategory() const;

    // Applies the preset and returns its name, or an empty string when it could not be read.
    juce::String loadPreset (const PresetEntry& entry);

    PresetList factoryPresets;

private:
    juce::AudioProcessorValueTreeState* apvts;
};
