#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::mouseMove (const juce::MouseEvent&) {}

void ZendravoxAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}

void ZendravoxAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}

void ZendravoxAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}

void ZendravoxAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

juce::String ZendravoxAudioProcessorEditor::hitTestPitchBendValue (juce::Point<float>) const
{
    return {};
}

void ZendravoxAudioProcessorEditor::beginValueEntry (const juce::String&, juce::Point<float>) {}

void ZendravoxAudioProcessorEditor::endValueEntry (bool) {}
