#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The ".quorvpreset" format: reading without reaching outside the text, and the one writer.

inline const juce::String presetRootTag{ "QuorvanePreset" };

// Parses a preset or a plug-in state from its text alone. A document parsed from a file would
// resolve external DTDs and SYSTEM entities relative to it and pull other files' text into the
// program. Text with a processing instruction after its declaration is refused: the framework's
// parser loops forever on one followed by character data, and no saved sound holds one.
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text);
std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file);

// The XML of a plug-in state block as the framework frames it (magic "VC2!", a signed length,
// the UTF-8 text), read from the bytes present and parsed like a preset.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

// The preset document of the tree's current state, without the plug-in state's own properties.
std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name, const juce::String& category,
                                                   juce::AudioProcessorValueTreeState& apvts);

// Writes the preset with the framework's default text format (declaration, blank line,
// two-space indent, "\r\n", wrapped attributes); replaces an existing file.
bool writePresetFile (const juce::File& target, const juce::String& name, const juce::String& category,
                      juce::AudioProcessorValueTreeState& apvts);
