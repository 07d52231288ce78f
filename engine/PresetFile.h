#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The ".quorvpreset" format: reading without reaching outside the text, and the one writer.

inline const juce::String presetRootTag{ "QuorvanePreset" };

// Parses XML from its text alone. A document parsed from a file would resolve external
// DTDs and SYSTEM entities relative to it and pull other files' text into the result.
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text);
std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file);

// The preset document of the tree's current state, without the plug-in state's own properties.
std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name, const juce::String& category,
                                                   juce::AudioProcessorValueTreeState& apvts);

// Writes the preset with the framework's default text format (declaration, blank line,
// two-space indent, "\r\n", wrapped attributes); replaces an existing file.
bool writePresetFile (const juce::File& target, const juce::String& name, const juce::String& category,
                      juce::AudioProcessorValueTreeState& apvts);
