#include "editor/ZendravoxAudioProcessorEditor.h"

std::function<void()> ZendravoxAudioProcessorEditor::makeSetValueAction (const juce::String&, int)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makeToggleAction (const juce::String&)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makeSlopeToggleAction (int)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makePitchBendStepAction (int)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makeChoiceMenuAction (const juce::String&, juce::Rectangle<float>)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makeDelayNoteMenuAction (juce::Rectangle<float>)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makePresetStepAction (int)
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makePresetMenuAction()
{
    return [] {};
}

std::function<void()> ZendravoxAudioProcessorEditor::makeCreditsAction()
{
    return [] {};
}

void ZendravoxAudioProcessorEditor::showChoiceMenu (const juce::String&, juce::Rectangle<float>) {}

void ZendravoxAudioProcessorEditor::choiceMenuItemChosen (int) {}
