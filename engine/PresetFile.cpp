#include "engine/PresetFile.h"

std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    juce::XmlDocument document (text);
    document.setInputSource (nullptr); // external entities resolve to nothing
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    return parsePresetText (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name, const juce::String& category,
                                                   juce::AudioProcessorValueTreeState& apvts)
{
    auto root = std::make_unique<juce::XmlElement> (presetRootTag);
    root->setAttribute ("name", name);
    root->setAttribute ("category", category);
    root->setAttribute ("version", "1.2");

    auto state = apvts.copyState().createXml();
    if (state == nullptr)
        return root;

    // A restored plug-in state leaves these on the tree's root; they are not part of a sound.
    for (const auto* property : { "editorWidth", "editorHeight", "presetName" })
        state->removeAttribute (property);

    root->addChildElement (state.release());
    return root;
}

bool writePresetFile (const juce::File& target, const juce::String& name, const juce::String& category,
                      juce::AudioProcessorValueTreeState& apvts)
{
    return createPresetXml (name, category, apvts)->writeTo (target, juce::XmlElement::TextFormat());
}
