#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202024));
}

void ZendravoxAudioProcessorEditor::paintOscillators (juce::Graphics&) {}

void ZendravoxAudioProcessorEditor::paintOscOnBlock (juce::Graphics&, int) {}

void ZendravoxAudioProcessorEditor::paintMasterSection (juce::Graphics&) {}

void ZendravoxAudioProcessorEditor::paintSubOscillator (juce::Graphics&) {}
