// Processor-level modulation and the effects that follow the voices.
#include "engine/ZendravoxAudioProcessor.h"

void ZendravoxAudioProcessor::renderEffects (juce::AudioBuffer<float>&)
{
}
