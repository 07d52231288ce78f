#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 135 parameters in host order. Their ids are the keys of every saved sound.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
