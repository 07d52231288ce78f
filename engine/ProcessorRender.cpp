// Preparation and the per-block render of the processor.
#include "engine/ZendravoxAudioProcessor.h"

void ZendravoxAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (512, samplesPerBlock);
}

void ZendravoxAudioProcessor::releaseResources() {}

void ZendravoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}
