// The plug-in state block the host saves with its project.
#include "engine/ZendravoxAudioProcessor.h"

void ZendravoxAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void ZendravoxAudioProcessor::setStateInformation (const void*, int) {}
