/*
 * Checks how the built-in factory presets and the files in the user's preset folder come together
 * in the lists and in the host's program list. Each test starts from a removed folder, writes the
 * files it needs and asks a processor's preset manager for its lists. The lists follow the folder
 * as it is at the time of the call, whereas the start-up preset is chosen while the processor is
 * built, so files meant to affect it must be written first. Programs come from the factory list
 * alone, so user files change neither their number nor their names.
 */
#include "engine/Tables.h"
#include "PresetTestSupport.h"

#include <unistd.h>

namespace
{
// Keeps the list's order, so callers can compare positions as well as contents.
juce::StringArray namesOf (const PresetList& list)
{
    juce::StringArray names;
    for (const auto& e : list)
        names.add (e.name);
    return names;
}

// The comparison respects case: an entry in "bass" is not counted under "Bass".
int countCategory (const PresetList& list, const juce::String& category)
{
    return (int) std::count_if (list.begin(), list.end(),
                                [&] (const PresetEntry& e) { return e.category == category; });
}

// Returns the first entry whose name matches exactly, case included, or nullptr. The pointer
// refers into the list, so it may be followed only while that list is alive; with a temporary list
// that means within the same expression.
const PresetEntry* findByName (const PresetList& list, const juce::String& name)
{
    for (const auto& e : list)
        if (e.name == name)
            return &e;
    return nullptr;
}
} // namespace

using PresetCatalogue = PresetFolderTest;

TEST_F (PresetCatalogue, FactoryListHoldsTheCategoriesInOrderWithUniqueNames)
{
    ZendravoxAudioProcessor p;
    const auto& factory = p.presetManager.factoryPresets;
    ASSERT_EQ (factory.size(), 107);

    // Indexed in step with presetCategories, so a change to that table's order needs the same
    // change here. The counts add up to the 107 presets checked above.
    const int expectedCounts[] = { 24, 21, 21, 5, 11, 16, 9 };
    for (int c = 0; c < presetCategories.size(); ++c)
        EXPECT_EQ (countCategory (factory, presetCategories[c]), expectedCounts[c]) << presetCategories[c];

    // Names are collected in lower case so that two differing only in case count as a duplicate.
    juce::StringArray lowerNames;
    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& e = factory.getReference (i);
        EXPECT_TRUE (e.isFactory);
        EXPECT_EQ (e.file, juce::File());
        EXPECT_TRUE (e.xmlText.startsWith ("<?xml")) << e.name;
        EXPECT_FALSE (lowerNames.contains (e.name.toLowerCase())) << e.name;
        lowerNames.add (e.name.toLowerCase());

        if (i > 0)
        {
            const auto& prev = factory.getReference (i - 1);
            const int rank = presetCategories.indexOf (e.category), prevRank = presetCategories.indexOf (prev.category);
            // Either the category rank rises, or it stays equal and the name comes strictly later
            // in natural order, ignoring case.
            EXPECT_TRUE (prevRank < rank || (prevRank == rank && prev.name.compareNatural (e.name, false) < 0))
                << prev.name << " / " << e.name;
        }
    }

    const auto* startup = findByName (factory, "Enter The Zelvor");
    ASSERT_NE (startup, nullptr);
    EXPECT_EQ (startup->category, "Sequence");
}

TEST_F (PresetCatalogue, WithoutUserPresetsEveryListHoldsTheFactoryPresets)
{
    ZendravoxAudioProcessor p;
    auto& m = p.presetManager;
    // The folder does not exist yet at this point; it is created empty further down, so the lists
    // are checked in both situations.
    EXPECT_EQ (m.scanUserPresets().size(), 0);
    EXPECT_EQ (m.getAllPresets().size(), 107);
    EXPECT_EQ (m.getPresetsSortedByName().size(), 107);

    folder().createDirectory();
    const auto byCategory = m.getPresetsByCategory();
    ASSERT_EQ (byCategory.size(), 107);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (byCategory[i].category, "Bass");
    // FX is the last category with 9 presets, so it takes indices 98 to 106.
    for (int i = 107 - 9; i < 107; ++i)
        EXPECT_EQ (byCategory[i].category, "FX");

    const auto sorted = m.getPresetsSortedByName();
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_LE (sorted[i - 1].name.compareNatural (sorted[i].name, false), 0);
}

TEST_F (PresetCatalogue, UserFilesAreListedWithTheirFallbacksAndOthersAreLeftOut)
{
    // Without attributes the name falls back to the file name and the category to FX, even two
    // folders down.
    writeUserFile ("Sub/Deeper/Bass 2.quorvpreset", presetText ("", ""));
    writeUserFile ("Named.quorvpreset", presetText ("name=\"Shown Name\" category=\"Lead\"", ""));
    // A name attribute that is present but empty is kept as it is and does not fall back to the
    // file name.
    writeUserFile ("Empty Name.quorvpreset", presetText ("name=\"\" category=\"Pad\"", ""));
    // Well-formed XML, but its root element is not that of a preset, so the file is left out.
    writeUserFile ("State.quorvpreset", "<Parameters><PARAM id=\"level\" value=\"0.5\"/></Parameters>");
    writeUserFile ("Broken.quorvpreset", "no markup here");
    writeUserFile ("Other.xml", presetText ("name=\"Wrong Extension\"", ""));
    writeUserFile ("Lower.QUORVPRESET", presetText ("name=\"Upper Extension\"", ""));

    ZendravoxAudioProcessor p;
    const auto user = p.presetManager.scanUserPresets();
    // The leading bar comes from the empty name, which sorts first. Three of the seven files are
    // listed.
    EXPECT_EQ (namesOf (user).joinIntoString ("|"), "|Bass 2|Shown Name");

    const auto* bass2 = findByName (user, "Bass 2");
    ASSERT_NE (bass2, nullptr);
    EXPECT_EQ (bass2->category, "FX");
    EXPECT_FALSE (bass2->isFactory);
    EXPECT_EQ (bass2->file, folder().getChildFile ("Sub/Deeper/Bass 2.quorvpreset"));
    // A user entry carries only its file; the text is read from disk when the preset is loaded.
    EXPECT_TRUE (bass2->xmlText.isEmpty());
    EXPECT_EQ (findByName (user, "Shown Name")->category, "Lead");
}

TEST_F (PresetCatalogue, UserPresetOfAFactoryNameHidesItExceptInTheProgramList)
{
    writeUserFile ("mine.quorvpreset", presetText ("name=\"Enter The Zelvor\" category=\"Sequence\"", ""));
    // Differs from the factory's "Acid Ribbon" only in case, so it is listed beside that preset
    // and hides nothing.
    writeUserFile ("mine2.quorvpreset", presetText ("name=\"acid ribbon\" category=\"Bass\"", ""));

    ZendravoxAudioProcessor p;
    auto& m = p.presetManager;
    for (const auto& list : { m.getAllPresets(), m.getPresetsSortedByName(), m.getPresetsByCategory() })
    {
        // 107 factory presets plus 2 user files, less the 1 factory preset hidden by its exact
        // namesake.
        EXPECT_EQ (list.size(), 108);
        EXPECT_EQ (countCategory (list, "Sequence"), 16);
        // Looks for a second occurrence after the first. If there is one, the expected value
        // becomes -2, which indexOf does not return, and the check fails.
        EXPECT_EQ (
            namesOf (list).indexOf ("Enter The Zelvor"),
            namesOf (list).indexOf ("Enter The Zelvor", false, namesOf (list).indexOf ("Enter The Zelvor") + 1) == -1
                ? namesOf (list).indexOf ("Enter The Zelvor")
                : -2);
        EXPECT_FALSE (findByName (list, "Enter The Zelvor")->isFactory);
        EXPECT_TRUE (findByName (list, "Acid Ribbon")->isFactory);
        EXPECT_FALSE (findByName (list, "acid ribbon")->isFactory);
    }

    const auto sorted = namesOf (m.getPresetsSortedByName());
    EXPECT_EQ (sorted.indexOf ("acid ribbon"), sorted.indexOf ("Acid Ribbon") + 1) << "factory first among equal names";
    EXPECT_NE (findByName (m.factoryPresets, "Enter The Zelvor"), nullptr);
}

TEST_F (PresetCatalogue, CategoriesOutsideTheTableComeLastAndNamesSortNaturally)
{
    writeUserFile ("a.quorvpreset", presetText ("name=\"Pad 10\" category=\"Drums\"", ""));
    writeUserFile ("b.quorvpreset", presetText ("name=\"pad 3\" category=\"Drums\"", ""));
    writeUserFile ("c.quorvpreset", presetText ("name=\"Pad 2\" category=\"Drums\"", ""));
    // Categories match by case too, so "bass" is outside the table and this preset goes to the
    // end, not among the Bass ones.
    writeUserFile ("d.quorvpreset", presetText ("name=\"Lowercase\" category=\"bass\"", ""));

    ZendravoxAudioProcessor p;
    // Natural order compares digits as numbers and ignores case, which puts 3 between 2 and 10.
    EXPECT_EQ (namesOf (p.presetManager.scanUserPresets()),
               juce::StringArray ({ "Lowercase", "Pad 2", "pad 3", "Pad 10" }));

    const auto byCategory = p.presetManager.getPresetsByCategory();
    // 107 factory presets and 4 user files; index 106 is the last factory one and the tail takes
    // 107 to 110.
    ASSERT_EQ (byCategory.size(), 111);
    EXPECT_EQ (byCategory[106].category, "FX");
    const juce::StringArray tail{ "Lowercase", "Pad 2", "pad 3", "Pad 10" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (byCategory[107 + i].name, tail[i]);
}

TEST_F (PresetCatalogue, FilesAddedWhileRunningAreInTheNextList)
{
    ZendravoxAudioProcessor p;
    EXPECT_EQ (p.presetManager.getPresetsSortedByName().size(), 107);
    const auto file = writeUserFile ("Late Arrival.quorvpreset", presetText ("category=\"Keys\"", ""));
    EXPECT_NE (findByName (p.presetManager.getPresetsSortedByName(), "Late Arrival"), nullptr);
    // The list must also drop a file that has gone, so no result may be kept from the call before.
    file.deleteFile();
    EXPECT_EQ (findByName (p.presetManager.getPresetsByCategory(), "Late Arrival"), nullptr);
}

TEST_F (PresetCatalogue, LinkLoopsInTheFolderDoNotHangTheScan)
{
    writeUserFile ("Real.quorvpreset", presetText ("name=\"Real\"", ""));
    writeUserFile ("Inner/Deep.quorvpreset", presetText ("name=\"Deep\"", ""));
    const auto root = folder().getFullPathName();
    // Relative targets resolve from the link's own folder: ".." leads from Inner back to the
    // preset folder and "." to Inner itself. The two links after these make the same loops with
    // absolute paths.
    ASSERT_EQ (symlink ("..", (root + "/Inner/up").toRawUTF8()), 0);
    ASSERT_EQ (symlink (".", (root + "/Inner/here").toRawUTF8()), 0);
    ASSERT_EQ (symlink (root.toRawUTF8(), (root + "/Inner/root").toRawUTF8()), 0);
    ASSERT_EQ (symlink ((root + "/Inner").toRawUTF8(), (root + "/Inner/absolute").toRawUTF8()), 0);

    ZendravoxAudioProcessor p;
    const auto names = namesOf (p.presetManager.scanUserPresets());
    EXPECT_TRUE (names.contains ("Real"));
    EXPECT_TRUE (names.contains ("Deep"));
    // Only two real files exist; the bound leaves room for some being found again through a link,
    // but not for repeated rounds.
    EXPECT_LE (names.size(), 4);
}

TEST_F (PresetCatalogue, ProgramsAreTheFactoryListAndTheStartUpPresetIsLoaded)
{
    ZendravoxAudioProcessor p;
    const auto& factory = p.presetManager.factoryPresets;
    ASSERT_EQ (p.getNumPrograms(), 107);
    for (int i = 0; i < factory.size(); ++i)
        EXPECT_EQ (p.getProgramName (i), factory[i].name);

    EXPECT_EQ (p.presetName, "Enter The Zelvor");
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "Enter The Zelvor");
    // The start-up preset has voice mode 4 and Acid Ribbon below has 2, so the second check cannot
    // pass on a leftover value.
    EXPECT_EQ (plainValue (p, "voice_mode"), 4.0f) << "the start-up sound is applied";

    const int acid = namesOf (factory).indexOf ("Acid Ribbon");
    p.setCurrentProgram (acid);
    EXPECT_EQ (p.getCurrentProgram(), acid);
    EXPECT_EQ (p.presetName, "Acid Ribbon");
    EXPECT_EQ (plainValue (p, "voice_mode"), 2.0f);
}

TEST_F (PresetCatalogue, UserStartUpPresetWinsAndTheProgramStillPointsAtTheFactoryEntry)
{
    writeUserFile ("Mine.quorvpreset", presetText ("name=\"Enter The Zelvor\" category=\"Sequence\"",
                                                   "<PARAM id=\"filter_cutoff\" value=\"123\"/>"));
    ZendravoxAudioProcessor p;
    EXPECT_EQ (p.presetName, "Enter The Zelvor");
    // The value 123 is set only in the user's file, which shows that its sound was loaded and not
    // the factory one.
    EXPECT_FLOAT_EQ (plainValue (p, "filter_cutoff"), 123.0f);
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "Enter The Zelvor");
}
