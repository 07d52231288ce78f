#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::createControls() {}

quorv::HiddenSlider* ZendravoxAudioProcessorEditor::addRotaryKnob (const juce::String&, float, float, float)
{
    return nullptr;
}

quorv::HiddenSlider* ZendravoxAudioProcessorEditor::addLinearSlider (const juce::String&, juce::Point<float>,
                                                                     juce::Point<float>, const juce::String&)
{
    return nullptr;
}

void ZendravoxAudioProcessorEditor::addClickZone (juce::Rectangle<float> area, std::function<void()> action)
{
    clickZones.push_back ({ area, std::move (action) });
}

void ZendravoxAudioProcessorEditor::updateSyncVisibility() {}
