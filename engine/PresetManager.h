#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct PresetEntry
{
    juce::String name;
    juce::String category;
    bool isFactory = false;
    juce::File file;      // user presets only
    juce::String xmlText; // factory presets only
};

using PresetList = juce::Array<PresetEntry>;

// The preset catalogue: factory presets read once from the compiled-in archive,
// user presets rescanned from the user folder on every list request.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& apvts);

    // Documents / Kolvantis / Quorvane / Presets; it may not exist.
    static juce::File getPresetFolder();

    PresetList scanUserPresets() const;
    PresetList getAllPresets() const;
    PresetList getPresetsSortedByName() const;
    PresetList getPresetsByCategory() const;

    // Applies the preset and returns its name, or an empty string when it could not be read.
    juce::String loadPreset (const PresetEntry& entry);

    // Writes the current sound to the user folder; empty on success, else the message to show.
    juce::String savePreset (const juce::String& name, const juce::String& category);

    // Sets every parameter from the PARAM children of state; missing ones return to their defaults.
    void applyPresetState (const juce::XmlElement& state);

    PresetList factoryPresets;

private:
    juce::AudioProcessorValueTreeState* apvts;

    void loadFactoryPresets();
    static bool comparePresetsByCategory (const PresetEntry& a, const PresetEntry& b);
};
