/*
 * Gives JUCE's plugin wrappers a new processor per call.
 */
#include "engine/ZendravoxAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership and must delete it.
    return new ZendravoxAudioProcessor();
}
