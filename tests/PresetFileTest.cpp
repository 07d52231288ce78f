/*
 * Drives presets from the processor's parameters to a file and back, checking the bytes on disk,
 * the returned strings and the parameter values. Saving returns an empty string on success and a
 * message on failure. Loading returns the preset's name, and an empty string when refused, though
 * a preset whose name is empty returns the same. Load tests therefore look at the parameters too:
 * they are first moved to distinct values, so that an untouched set, a restored one and a return
 * to defaults can be told apart.
 */
#include "engine/PresetFile.h"
#include "PresetTestSupport.h"

namespace
{
// Decodes the file's bytes directly, so line endings reach the layout test exactly as they were
// written.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

// Builds an entry as a scan would for a file without attributes. The file name matters here,
// because it is what a load returns when the root has no name attribute.
PresetEntry userEntry (const juce::File& file)
{
    PresetEntry entry;
    entry.name = file.getFileNameWithoutExtension();
    entry.file = file;
    return entry;
}
} // namespace

using PresetFiles = PresetFolderTest;

TEST_F (PresetFiles, WrittenFileHasTheFrameworkLayoutByteForByte)
{
    ZendravoxAudioProcessor p;
    // Two properties that belong to the plug-in state and not to the sound; the end of the test
    // checks that neither reaches the file.
    p.apvts.state.setProperty ("presetName", "from a restored state", nullptr);
    p.apvts.state.setProperty ("editorWidth", 1000, nullptr);
    const juce::String longName ("A very long preset name that pushes the attributes over");
    // The length decides where the line wraps: 55 characters plus the 7 of name="" make 62, which
    // passes 60, so category moves to the next line. A shorter name would need another expected
    // head.
    ASSERT_EQ (longName.length(), 55);

    ASSERT_EQ (p.presetManager.savePreset (longName, "Pad"), "");
    const auto text = bytesOf (folder().getChildFile (longName + ".quorvpreset"));

    // Declaration, a blank line, then the root whose attributes wrap once the line's
    // attributes pass 60 characters, indented under the tag name.
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                              "<QuorvanePreset name=\"" +
                              longName +
                              "\"\r\n"
                              "                category=\"Pad\" version=\"1.2\">\r\n"
                              "  <Parameters>\r\n";
    EXPECT_EQ (text.substring (0, head.length()), head);
    EXPECT_TRUE (text.endsWith ("  </Parameters>\r\n</QuorvanePreset>\r\n"));

    const auto body = text.substring (head.length()).upToLastOccurrenceOf ("  </Parameters>", false, false);
    juce::StringArray lines;
    // Splitting at "\n" alone leaves the "\r" at the end of each line, where the loop checks for
    // it.
    lines.addTokens (body, "\n", "");
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 135);

    juce::String previousId;
    for (const auto& line : lines)
    {
        // Each line: four spaces, one empty PARAM element, "\r\n"; ids ascending.
        EXPECT_TRUE (line.startsWith ("    <PARAM id=\"") && line.endsWith ("\"/>\r")) << line;
        const auto id = line.fromFirstOccurrenceOf ("id=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto value =
            line.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        // The strict comparison also rules out an id written twice. The first id passes because
        // previousId starts empty.
        EXPECT_GT (id.compare (previousId), 0) << id;
        EXPECT_FLOAT_EQ (value.getFloatValue(), plainValue (p, id)) << id;
        previousId = id;
    }
    EXPECT_FALSE (text.contains ("presetName")) << "the plug-in state's own properties stay out";
    EXPECT_FALSE (text.contains ("editorWidth"));
    // Once the "\r\n" pairs are removed, any newline still there was written without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends with \\r\\n";
}

TEST_F (PresetFiles, SaveTrimsTheNameAndDropsIllegalFileNameCharacters)
{
    struct Case
    {
        const char* typed;
        const char* fileName;
        const char* nameAttribute;
    };
    // The name is trimmed for both uses, but illegal characters are dropped only from the file
    // name. "A/B: C?" becomes "AB C.quorvpreset" on disk while the name attribute keeps the slash,
    // colon and question mark.
    const Case cases[] = {
        { "  Warm Pad  ", "Warm Pad.quorvpreset", "Warm Pad" },
        { "A/B: C?", "AB C.quorvpreset", "A/B: C?" },
        { "Fat \"Bass\" #1", "Fat Bass 1.quorvpreset", "Fat \"Bass\" #1" },
    };

    ZendravoxAudioProcessor p;
    for (const auto& c : cases)
    {
        ASSERT_EQ (p.presetManager.savePreset (c.typed, "Lead"), "") << c.typed;
        const auto file = folder().getChildFile (c.fileName);
        ASSERT_TRUE (file.existsAsFile()) << c.typed;
        const auto root = parsePresetFile (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute ("name"), c.nameAttribute);
        EXPECT_EQ (root->getStringAttribute ("category"), "Lead");
    }
    // One file for each case, and nothing else left behind by the saving.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (PresetFiles, EmptyNamesAreRefusedWithoutCreatingTheFolder)
{
    ZendravoxAudioProcessor p;
    // The last two are not blank as typed, but nothing usable is left of them once the illegal
    // characters are gone.
    for (const char* typed : { "", "   ", "???", " ?/:*<> \t" })
    {
        EXPECT_EQ (p.presetManager.savePreset (typed, "Pad"), "Nome del preset vuoto") << '"' << typed << '"';
        // The name has to be checked before the folder is made, or a refused save would leave an
        // empty folder.
        EXPECT_FALSE (folder().exists()) << typed;
    }
}

TEST_F (PresetFiles, SaveReportsAFolderOrFileThatCannotBeWritten)
{
    ZendravoxAudioProcessor p;

    // A plain file where the maker's folder should be: the folder cannot be made.
    const auto makerFolder = folder().getParentDirectory().getParentDirectory();
    // The parent may not exist on a clean HOME, and the blocking file could not be written without
    // it.
    makerFolder.getParentDirectory().createDirectory();
    makerFolder.replaceWithText ("in the way");
    const auto folderError = p.presetManager.savePreset ("Any", "Pad");
    EXPECT_FALSE (folderError.isEmpty());
    // The message must come from creating the folder, not from the later step of writing the file,
    // whose text starts with this word.
    EXPECT_FALSE (folderError.startsWith ("Impossibile")) << folderError;
    // Removed so that the second half can create the real folders in its place.
    makerFolder.deleteFile();

    // A folder where the preset file should be: the file cannot be written.
    const auto target = folder().getChildFile ("Blocked.quorvpreset");
    // The child file makes the target a folder that is not empty, so it cannot simply be replaced
    // by a preset file. Creating the child also creates the folders above it.
    target.getChildFile ("keeps the folder").create();
    EXPECT_EQ (p.presetManager.savePreset ("Blocked", "Pad"), "Impossibile scrivere " + target.getFullPathName());
}

TEST_F (PresetFiles, SavedPresetLoadsBackEveryParameterAndTheTrimmedName)
{
    ZendravoxAudioProcessor p;
    setDistinctValues (p, 5);
    const auto saved = parameterValues (p);
    ASSERT_EQ (p.presetManager.savePreset ("  Round Trip ", "Keys"), "");

    setDistinctValues (p, 60);
    // Makes sure the second seed really changed the sound; otherwise the load below could do
    // nothing and still pass.
    ASSERT_NE (parameterValues (p), saved);
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (folder().getChildFile ("Round Trip.quorvpreset"))), "Round Trip");
    // Compared exactly: the values were snapped to legal ones, so writing them as text and reading
    // them back must lose nothing.
    EXPECT_EQ (parameterValues (p), saved);
}

TEST_F (PresetFiles, SavingTwiceUnderOneNameKeepsOneFileWithTheSecondSound)
{
    ZendravoxAudioProcessor p;
    setDistinctValues (p, 1);
    ASSERT_EQ (p.presetManager.savePreset ("Twice", "Bass"), "");
    setDistinctValues (p, 2);
    const auto second = parameterValues (p);
    ASSERT_EQ (p.presetManager.savePreset ("Twice", "Bass"), "");

    // Counts folders as well as files, so a leftover temporary or backup copy would show up here.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // A third sound is set so that the second one can only come back from the file.
    setDistinctValues (p, 3);
    p.presetManager.loadPreset (userEntry (folder().getChildFile ("Twice.quorvpreset")));
    EXPECT_EQ (parameterValues (p), second);
}

// Hand-written files: what the reader accepts beyond what the writer produces.
TEST_F (PresetFiles, ReaderCases)
{
    // One file text with the result expected from loading it. Parameters not named in the expected
    // list must end up at their defaults, unless the load leaves them all alone.
    struct Case
    {
        const char* what;
        juce::String text;
        const char* returnedName;                            // nullptr: the load is refused
        std::vector<std::pair<const char*, float>> expected; // plain values; others at default
    };
    const juce::String head = "<?xml version=\"1.0\"?>\n";
    // Some results need working out. A missing value reads as 0 and is raised to the cutoff's
    // lowest value, 20, while "0.5abc" gives its leading number, 0.5. A feedback of 3 is clamped
    // to 0.95, 0.123 snaps to 0.12 and voice mode 2.7 to 3. The number 1e39 is beyond a float's
    // range, so it acts as infinity and attack ends at 5. The second decay entry is not a number
    // and counts as absent, so the earlier 2 stays. Tags ignore case but ids do not, so "LEVEL" is
    // unknown.
    const Case cases[] = {
        { "missing parameters return to their defaults",
          head + "<QuorvanePreset name=\"Few\"><Parameters>"
                 "<PARAM id=\"filter_cutoff\" value=\"440\"/></Parameters></QuorvanePreset>",
          "Few",
          { { "filter_cutoff", 440.0f } } },
        { "tags match without regard to case",
          "<quorvanepreset name=\"Lower\"><PARAMETERS><param id=\"osc2_level\" "
          "value=\"0.5\"/></PARAMETERS></quorvanepreset>",
          "Lower",
          { { "osc2_level", 0.5f } } },
        { "the later of two equal ids wins",
          "<QuorvanePreset name=\"Dup\"><Parameters><PARAM id=\"level\" value=\"0.2\"/>"
          "<PARAM id=\"level\" value=\"0.9\"/></Parameters></QuorvanePreset>",
          "Dup",
          { { "level", 0.9f } } },
        { "an empty name is returned as it is",
          "<QuorvanePreset name=\"\"><Parameters><PARAM id=\"sub_on\" value=\"1\"/>"
          "</Parameters></QuorvanePreset>",
          "",
          { { "sub_on", 1.0f } } },
        { "without a name attribute the entry's name",
          "<QuorvanePreset><Parameters/></QuorvanePreset>",
          "case file",
          {} },
        { "a value missing reads as 0, snapped into range",
          "<QuorvanePreset name=\"Zero\"><Parameters><PARAM id=\"filter_cutoff\"/>"
          "<PARAM id=\"osc1_level\" value=\"0.5abc\"/><PARAM id=\"master_tune\" "
          "value=\"abc\"/></Parameters></QuorvanePreset>",
          "Zero",
          { { "filter_cutoff", 20.0f }, { "osc1_level", 0.5f } } },
        { "out-of-range and between-step values are clamped and snapped",
          "<QuorvanePreset name=\"Clamp\"><Parameters>"
          "<PARAM id=\"fx_delay_feedback\" value=\"3\"/><PARAM id=\"osc1_level\" value=\"0.123\"/><PARAM "
          "id=\"voice_mode\" "
          "value=\"2.7\"/></Parameters></QuorvanePreset>",
          "Clamp",
          { { "fx_delay_feedback", 0.95f }, { "osc1_level", 0.12f }, { "voice_mode", 3.0f } } },
        { "unknown ids are ignored",
          "<QuorvanePreset name=\"Odd\"><Parameters><PARAM id=\"no_such_thing\" value=\"5\"/>"
          "<PARAM value=\"4\"/><PARAM id=\"LEVEL\" value=\"0.1\"/></Parameters></QuorvanePreset>",
          "Odd",
          {} },
        { "not-a-number counts as absent, infinities and overflows clamp to the range's end",
          "<QuorvanePreset name=\"NaN\"><Parameters><PARAM id=\"filter_cutoff\" value=\"nan\"/>"
          "<PARAM id=\"level\" value=\"inf\"/><PARAM id=\"osc1_pan\" value=\"-inf\"/><PARAM id=\"attack\" "
          "value=\"1e39\"/><PARAM id=\"release\" value=\"-1e39\"/>"
          "<PARAM id=\"decay\" value=\"2\"/><PARAM id=\"decay\" value=\"NaN\"/></Parameters></QuorvanePreset>",
          "NaN",
          { { "decay", 2.0f }, { "level", 1.0f }, { "osc1_pan", -1.0f }, { "attack", 5.0f }, { "release", 0.001f } } },
        { "no parameter element: the name, no change",
          "<QuorvanePreset name=\"Hollow\"><Other/></QuorvanePreset>",
          "Hollow",
          {} },
        { "a plug-in state is not a preset",
          "<Parameters><PARAM id=\"level\" value=\"0.1\"/></Parameters>",
          nullptr,
          {} },
        { "not XML", "QuorvanePreset name=\"x\"", nullptr, {} },
        // The framework's parser would loop forever on this one.
        { "a processing instruction inside is refused",
          head + "<QuorvanePreset name=\"PI\"><Parameters><?x?>a"
                 "</Parameters></QuorvanePreset>",
          nullptr,
          {} },
        { "an empty file", "", nullptr, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZendravoxAudioProcessor p;
        // Moves the parameters away from their defaults first, so that both a return to default
        // and an untouched set are visible.
        setDistinctValues (p, 9);
        const auto before = parameterValues (p);
        // The name of this file is also the expected result of the case without a name attribute.
        const auto file = writeUserFile ("case file.quorvpreset", c.text);

        const auto name = p.presetManager.loadPreset (userEntry (file));
        // The case with no parameter element is recognised by the opening words of its
        // description, so rewording that text would change which check it gets.
        const bool leavesParameters = c.returnedName == nullptr || juce::String (c.what).startsWith ("no parameter");
        if (c.returnedName == nullptr)
            EXPECT_EQ (name, "");
        else
            EXPECT_EQ (name, c.returnedName);

        if (leavesParameters)
        {
            EXPECT_EQ (parameterValues (p), before);
            continue;
        }

        // Collects the ids checked by value, so that everything else can then be held to its
        // default.
        juce::StringArray set;
        for (const auto& [id, value] : c.expected)
        {
            EXPECT_FLOAT_EQ (plainValue (p, id), value) << id;
            set.add (id);
        }
        expectAllAtDefaultExcept (p, set);
    }
}

TEST_F (PresetFiles, FactoryEntryIsParsedFromItsTextAndAMissingUserFileIsRefused)
{
    ZendravoxAudioProcessor p;
    PresetEntry factory;
    factory.isFactory = true;
    factory.name = "Listed";
    // The text has no name attribute, so the load returns the entry's own name, "Listed". No file
    // is set, which means the sound can only come from this text.
    factory.xmlText = "<QuorvanePreset category=\"Pad\"><Parameters><PARAM id=\"sub_level\" "
                      "value=\"0.3\"/></Parameters></QuorvanePreset>";
    EXPECT_EQ (p.presetManager.loadPreset (factory), "Listed");
    EXPECT_FLOAT_EQ (plainValue (p, "sub_level"), 0.3f);

    setDistinctValues (p, 4);
    const auto before = parameterValues (p);
    // The file was never written; the refusal must leave the values set just above as they were.
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (folder().getChildFile ("gone.quorvpreset"))), "");
    EXPECT_EQ (parameterValues (p), before);
}

// A crafted file must not pull another file's text into the program through its DTD.
TEST_F (PresetFiles, ExternalEntitiesReachNothing)
{
    // Both helper files lie beside the preset, because the relative names in its DOCTYPE are
    // resolved from there. Their extensions keep them out of the preset list.
    const auto dtd = writeUserFile ("outer.dtd", "<!ENTITY leak \"TOPSECRET\">");
    const auto secret = writeUserFile ("inner.txt", "<!ENTITY leak \"TOPSECRET\">");
    // The first text names an external DTD; the second pulls the same declaration in through a
    // parameter entity inside its internal subset. The two forms are separate routes to a file, so
    // both are tried.
    const juce::String viaDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE QuorvanePreset SYSTEM \"outer.dtd\">\n"
                                "<QuorvanePreset name=\"&leak;\" category=\"&leak;\"><Parameters/></QuorvanePreset>\n";
    const juce::String viaParameterEntity =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE QuorvanePreset [<!ENTITY % inner SYSTEM "
        "\"inner.txt\"> %inner; ]>\n<QuorvanePreset name=\"&leak;\"><Parameters/></QuorvanePreset>\n";

    ZendravoxAudioProcessor p;
    for (const auto& text : { viaDtd, viaParameterEntity })
    {
        const auto file = writeUserFile ("crafted.quorvpreset", text);

        // The attack is real: the framework's parser, given the file, resolves the entity.
        const auto unsafe = juce::XmlDocument::parse (file);
        ASSERT_NE (unsafe, nullptr);
        EXPECT_TRUE (unsafe->getStringAttribute ("name").contains ("TOPSECRET"));

        const auto list = p.presetManager.getPresetsSortedByName();
        // Found by file and not by name, since the name is the very thing under test. The entry
        // must be in the list, or the checks on its name and category would have nothing to look
        // at.
        const auto crafted =
            std::find_if (list.begin(), list.end(), [&] (const PresetEntry& e) { return e.file == file; });
        ASSERT_NE (crafted, list.end());
        EXPECT_FALSE (crafted->name.contains ("TOPSECRET"));
        EXPECT_FALSE (crafted->category.contains ("TOPSECRET"));
        // Listing and loading both read the file, so the returned name is checked as well.
        EXPECT_FALSE (p.presetManager.loadPreset (userEntry (file)).contains ("TOPSECRET"));
    }
    secret.deleteFile();
    dtd.deleteFile();
}

// Elements nested far deeper than any sound would overflow the stack in the parser; such a
// file or state block is refused, while quoted markup-like text and ordinary sounds still load.
TEST_F (PresetFiles, DeeplyNestedTextIsRefusedWithoutHarm)
{
    constexpr int levels = 200000;
    // Opening and closing tags balance, so the depth alone is the reason for refusal and not
    // broken markup.
    const auto deep = "<QuorvanePreset name=\"Deep\"><Parameters>" + juce::String::repeatedString ("<a>", levels) +
                      juce::String::repeatedString ("</a>", levels) + "</Parameters></QuorvanePreset>";

    ZendravoxAudioProcessor p;
    setDistinctValues (p, 3);
    const auto before = parameterValues (p);
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (writeUserFile ("deep.quorvpreset", deep))), "");
    EXPECT_EQ (parameterValues (p), before);

    // The "/>" inside the quoted name must not be taken for the end of a tag when the nesting is
    // measured. The escaped brackets come back as "<c>" in the returned name.
    const juce::String quoted = "<QuorvanePreset name=\"a/>b &lt;c&gt;\" category=\"Pad\"><Parameters>"
                                "<PARAM id=\"sub_level\" value=\"0.4\"/></Parameters></QuorvanePreset>";
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (writeUserFile ("quoted.quorvpreset", quoted))), "a/>b <c>");
    EXPECT_FLOAT_EQ (plainValue (p, "sub_level"), 0.4f);
}

// Files that are not UTF-8 are read as single-byte text, and UTF-16 with a byte-order mark
// like any other text.
TEST_F (PresetFiles, FileBytesAreReadAsTextWhateverTheirEncoding)
{
    ZendravoxAudioProcessor p;
    // The byte e9 is an accented e in Latin-1, but followed by a quote it is not valid UTF-8, so
    // the text has to be read byte by byte.
    const std::string latin = "<QuorvanePreset name=\"Caf\xe9\"><Parameters><PARAM id=\"osc2_level\" value=\"0.3\"/>"
                              "</Parameters></QuorvanePreset>";
    const auto single = folder().getChildFile ("Single.quorvpreset");
    // replaceWithData needs the folder to exist, and the fixture has removed it.
    folder().createDirectory();
    single.replaceWithData (latin.data(), latin.size());
    // The same letter as its two UTF-8 bytes, c3 a9; the loaded name must equal it as a character,
    // whatever the bytes in the file.
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (single)), juce::String::fromUTF8 ("Caf\xc3\xa9"));
    EXPECT_FLOAT_EQ (plainValue (p, "osc2_level"), 0.3f);

    const auto wide = folder().getChildFile ("Wide.quorvpreset");
    // The two flags ask for UTF-16 and a byte-order mark. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the load opens the file.
    juce::FileOutputStream (wide).writeText (presetText ("name=\"Wide\"", "<PARAM id=\"osc3_level\" value=\"0.4\"/>"),
                                             true, true, "\n");
    EXPECT_EQ (p.presetManager.loadPreset (userEntry (wide)), "Wide");
    EXPECT_FLOAT_EQ (plainValue (p, "osc3_level"), 0.4f);
}
