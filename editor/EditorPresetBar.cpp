#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::showPresetMenu() {}

void ZendravoxAudioProcessorEditor::presetMenuItemChosen (int, const PresetList&) {}

void ZendravoxAudioProcessorEditor::showSavePresetDialog() {}

void ZendravoxAudioProcessorEditor::savePresetDialogFinished (int) {}

void ZendravoxAudioProcessorEditor::stepPreset (int) {}

void ZendravoxAudioProcessorEditor::setPresetName (const juce::String& name)
{
    audioProcessor.presetName = name;
    presetNameLabel.setText (name, juce::dontSendNotification);
}

void ZendravoxAudioProcessorEditor::onPresetNameEdited() {}
