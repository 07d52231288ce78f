#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A preset written down compactly: a category, a name and the parameters that differ from
// their defaults, as "id=value" pairs. Choice parameters take their choice text, switches on/off.
struct PresetDesign
{
    juce::String category;
    juce::String name;
    juce::StringPairArray values;
    int line = 0;
};

// Reads designs: "Category: Name" on a line of its own, then indented lines of
// comma-separated id=value pairs; "#" starts a comment. Errors name the line.
juce::Array<PresetDesign> parsePresetDesigns (const juce::String& text, juce::String& error);

// Sets every parameter to its default, then to the design's values. Returns an error text.
juce::String applyPresetDesign (const PresetDesign& design, juce::AudioProcessorValueTreeState& apvts);
