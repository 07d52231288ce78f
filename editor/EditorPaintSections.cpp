#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::paintFilterSection (juce::Graphics&) {}

void ZendravoxAudioProcessorEditor::paintLfoAndEffects (juce::Graphics&) {}

void ZendravoxAudioProcessorEditor::paintLevelMeter (juce::Graphics&) {}
