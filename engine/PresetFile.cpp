#include "engine/PresetFile.h"

#include <algorithm>

namespace
{
// The text of a state block, cut at its first 0 byte. The framework would decode it as UTF-8
// unchecked, and its strings step past their end over malformed UTF-8; such text is read the
// way the framework reads a file that is not UTF-8, so one damaged byte costs not the sound.
juce::String stateText (const char* bytes, size_t size)
{
    size = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);
    if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return juce::String::fromUTF8 (bytes, (int) size);
    // The framework reads text behind a UTF-16 mark in place, two bytes at a time, which is a
    // misaligned load where the block starts at an odd address: read from a copy.
    const juce::MemoryBlock copy (bytes, size);
    return juce::String::createStringFromData (copy.getData(), (int) size);
}

bool holdsInstructionAfterDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();
    while (rest.startsWith ("<?"))
    {
        const int end = rest.indexOf ("?>");
        if (end < 0)
            return true;
        rest = rest.substring (end + 2).trimStart();
    }
    return rest.contains ("<?");
}
// The framework's parser, its elements' destructor and the value tree all recurse once per
// element level, so a hostile text nested tens of thousands deep overflows the stack. A sound
// is three levels deep. Counts elements outside quoted attribute values; markup inside
// comments may count too, which only errs towards refusing.
bool nestsDeeperThan (const juce::String& text, int limit)
{
    int depth = 0;
    bool inTag = false, closingTag = false;
    juce::juce_wchar quote = 0, previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (inTag)
        {
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                inTag = false;
                if (closingTag)
                    --depth;
                else if (previous != '/' && ++depth > limit)
                    return true;
            }
            previous = c;
        }
        else if (c == '<' && *p != '!' && *p != '?')
        {
            inTag = true;
            closingTag = *p == '/';
            previous = 0;
        }
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    if (holdsInstructionAfterDeclaration (text) || nestsDeeperThan (text, 64))
        return nullptr;

    juce::XmlDocument document (text);
    document.setInputSource (nullptr); // external entities resolve to nothing
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return parsePresetText (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    return parsePresetText (
        stateText (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length)));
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
