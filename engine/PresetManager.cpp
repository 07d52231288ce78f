#include "engine/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (&state)
{
}

PresetList PresetManager::getPresetsByCategory() const
{
    return factoryPresets;
}

juce::String PresetManager::loadPreset (const PresetEntry&)
{
    return {};
}
