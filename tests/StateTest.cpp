/*
 * Saves a processor's state to a memory block, restores blocks into processors and checks what
 * each then holds. Blocks come either from a real save or from hand-built bytes in the same frame,
 * so a test can spoil one part and leave the rest valid. Each test builds its own processors,
 * giving them values other than the expected ones where a restore that did nothing would otherwise
 * pass. The cases cover the full round trip, the byte layout, refused blocks and damaged input
 * that is still read.
 */
#include "PresetTestSupport.h"

namespace
{
juce::MemoryBlock stateOf (ZendravoxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A state block framed as the framework frames it, around any bytes.
juce::MemoryBlock blockFromBytes (const std::string& text)
{
    // The frame adds nine bytes to the text: four of magic, four of length and a closing zero that
    // the length leaves out. writeInt puts the low byte first, so 0x21324356 is stored as the
    // characters VC2!.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

juce::MemoryBlock blockFromXmlText (const juce::String& xml)
{
    return blockFromBytes (xml.toStdString());
}

void restore (ZendravoxAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (PluginState, RoundTripGivesBackEveryParameterTheEditorSizeAndThePresetName)
{
    ZendravoxAudioProcessor source;
    setDistinctValues (source, 11);
    source.editorWidth = 1425;
    source.editorHeight = 1050;
    // The literal is split after the second \xa9 because the e that follows is a hex digit and
    // would be read as part of the escape. The angle brackets, ampersand and quotes only survive
    // if the XML escapes them.
    source.presetName = juce::String::fromUTF8 ("Nuit \xc3\xa9toil\xc3\xa9"
                                                "e <&> \"2\"");
    const auto block = stateOf (source);

    ZendravoxAudioProcessor target;
    restore (target, block);

    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_EQ (target.editorWidth, 1425);
    EXPECT_EQ (target.editorHeight, 1050);
    EXPECT_EQ (target.presetName, source.presetName);

    // The properties went on the copy only; a second save gives the same block.
    EXPECT_FALSE (source.apvts.state.hasProperty ("presetName"));
    EXPECT_EQ (stateOf (target), block);
}

TEST (PluginState, BlockIsTheFrameworkLayoutWithTheUnsetEditorSize)
{
    ZendravoxAudioProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Stops the test here on a short block, as the reads below index into the header and subtract
    // 9 from an unsigned size.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getIntAttribute ("editorWidth", -1), 0);
    EXPECT_EQ (xml->getIntAttribute ("editorHeight", -1), 840);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), p.presetName);
    EXPECT_EQ (xml->getNumChildElements(), 135);
}

TEST (PluginState, RefusedBlocksChangeNothing)
{
    ZendravoxAudioProcessor reference;
    setDistinctValues (reference, 3);
    const auto valid = stateOf (reference);
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // Rewrites bytes 4 to 7 only, low byte first: 0x80000010 becomes 10 00 00 80, which is
    // negative when read as a signed int.
    auto withLength = [&] (juce::uint32 length)
    {
        juce::MemoryBlock b (valid);
        auto* p = static_cast<juce::uint8*> (b.getData());
        for (int i = 0; i < 4; ++i)
            p[4 + i] = (juce::uint8) (length >> (8 * i));
        return b;
    };
    // Replaces the first four bytes only; length and text stay valid, so nothing but the magic can
    // cause the refusal.
    auto withMagic = [&] (const char* magic)
    {
        juce::MemoryBlock b (valid);
        b.copyFrom (magic, 0, 4);
        return b;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // The malformed text holds a complete editorWidth of 5 before it breaks off, so a partial read
    // would show against the 777 set below. The preset document has its Parameters element one
    // level down, where it must not be taken for the root.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (validBytes, 8) },
        { "another magic", withMagic ("VC1!") },
        { "length zero", withLength (0) },
        { "length with the top bit set", withLength (0x80000010u) },
        { "malformed XML", blockFromXmlText ("<Parameters editorWidth=\"5\"><PARAM id=") },
        { "preset document", blockFromXmlText ("<QuorvanePreset name=\"x\"><Parameters/></QuorvanePreset>") },
        { "not XML", blockFromXmlText ("just some words") },
        { "a processing instruction inside", blockFromXmlText ("<Parameters><?x?>text</Parameters>") },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so a block wrongly accepted in one cannot affect the
        // next.
        ZendravoxAudioProcessor p;
        setDistinctValues (p, 50);
        p.editorWidth = 777;
        p.editorHeight = 555;
        p.presetName = "Before";
        const auto before = parameterValues (p);

        restore (p, c.block);
        EXPECT_EQ (parameterValues (p), before) << c.what;
        EXPECT_EQ (p.editorWidth, 777) << c.what;
        EXPECT_EQ (p.editorHeight, 555) << c.what;
        EXPECT_EQ (p.presetName, "Before") << c.what;
    }
}

TEST (PluginState, LengthClaimingMoreThanTheBlockHoldsIsReadFromTheBytesPresent)
{
    ZendravoxAudioProcessor source;
    setDistinctValues (source, 21);
    source.presetName = "Long Claim";
    auto block = stateOf (source);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // The length becomes 0x00ffffff, or 16777215: far beyond the block but still positive as a
    // signed int, unlike the refused length with its top bit set.
    bytes[4] = 0xff;
    bytes[5] = 0xff;
    bytes[6] = 0xff;
    bytes[7] = 0x00;

    ZendravoxAudioProcessor target;
    restore (target, block);
    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_EQ (target.presetName, "Long Claim");
}

// The byte e9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is not valid
// UTF-8. Taken as a single-byte character it is U+00E9, which UTF-8 writes as c3 a9.
TEST (PluginState, MalformedUtf8IsReadAsSingleByteTextNotRefused)
{
    ZendravoxAudioProcessor p;
    restore (p,
             blockFromBytes ("<Parameters presetName=\"Caf\xe9\"><PARAM id=\"level\" value=\"0.25\"/></Parameters>"));
    EXPECT_EQ (p.presetName, juce::String::fromUTF8 ("Caf\xc3\xa9"));
    EXPECT_FLOAT_EQ (plainValue (p, "level"), 0.25f);
}

TEST (PluginState, MissingPropertiesTakeTheirDefaults)
{
    ZendravoxAudioProcessor p;
    p.editorWidth = 900;
    p.editorHeight = 600;
    p.presetName = "Something";
    restore (p, blockFromXmlText ("<Parameters editorWidth=\"1000\"/>"));
    EXPECT_EQ (p.editorWidth, 1000);
    EXPECT_EQ (p.editorHeight, 840);
    EXPECT_EQ (p.presetName, "Init");

    // Restores into the same processor, so the width of 1000 from the first block must give way to
    // the default and not linger.
    restore (p, blockFromXmlText ("<Parameters presetName=\"Kept\"/>"));
    EXPECT_EQ (p.editorWidth, 0);
    EXPECT_EQ (p.presetName, "Kept");
}

TEST (PluginState, NonFiniteValuesReturnTheirParametersToTheDefault)
{
    // The last two are finite as doubles but lie beyond the float range of about 3.4e38, so they
    // turn infinite only when narrowed.
    const char* bad[] = { "nan", "NaN", "inf", "-inf", "1e39", "-1e300" };
    for (const char* text : bad)
    {
        ZendravoxAudioProcessor p;
        setDistinctValues (p, 7);
        restore (p, blockFromXmlText (juce::String ("<Parameters>") + "<PARAM id=\"filter_cutoff\" value=\"" + text +
                                      "\"/><PARAM id=\"osc1_level\" value=\"" + text +
                                      "\"/><PARAM id=\"fx_delay_mix\" value=\"0.25\"/></Parameters>"));

        for (const auto* id : { "filter_cutoff", "osc1_level" })
        {
            auto* param = p.apvts.getParameter (id);
            EXPECT_TRUE (std::isfinite (plainValue (p, id))) << text << " " << id;
            EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << text << " " << id;
        }
        // The valid value beside the bad ones must still be applied: one bad number resets its own
        // parameter and does not refuse the block.
        EXPECT_FLOAT_EQ (plainValue (p, "fx_delay_mix"), 0.25f) << text;
    }
}
