/*
 * Drives the editor's preset bar in a real window (name label, arrows, popup menu, save dialog,
 * rename box) and checks the processor, the label and the user folder afterwards. Commands mostly
 * go straight to the editor as menu ids: 1 to 4 are fixed commands and 1000 + i is entry i of the
 * name-sorted catalogue, so a preset id has meaning only with the list it came from. Other steps
 * click and type into the window, menu or dialog itself. Menus and dialogs finish through posted
 * messages, so the message loop runs between an action and its checks.
 */
#include "EditorFixture.h"
#include "engine/Tables.h"
#include "tests/PresetTestSupport.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <unistd.h>

using editortest::EditorWindow;

namespace
{
// Every test works on real files in the user folder under the temporary HOME.
class PresetBarTest : public PresetFolderTest
{
protected:
    // A fresh processor for each test, built before SetUp runs. It outlives the EditorWindow that
    // a test body creates on it, since that window is a local of the body.
    ZendravoxAudioProcessor processor;

    void SetUp() override
    {
        PresetFolderTest::SetUp();
        // The display's own pointer rests off the editor, where it cannot touch a menu.
        juce::Desktop::setMousePosition ({ 1915, 1075 });
    }

    void TearDown() override
    {
        // A menu left open by a failed assertion would otherwise reach into the next test. Its
        // dismissal completes through messages, so the loop runs before the base class cleans up.
        juce::PopupMenu::dismissAllActiveMenus();
        editortest::runMessageLoop (20);
        PresetFolderTest::TearDown();
    }

    // Takes canvas units and clicks the centre of the area, so the same numbers serve at any
    // window width.
    static void clickZone (EditorWindow& window, juce::Rectangle<float> canvasArea)
    {
        window.click (window.toPixels (canvasArea.getCentre()));
        editortest::runMessageLoop (20);
    }

    // The two arrows are stacked, previous at y 205 to 263 and next at 263 to 321. At a width of
    // 1900, a third of the 5700-unit canvas, the centre of the next arrow (3335, 292) is about
    // pixel (1112, 97).
    static void clickNextArrow (EditorWindow& window) { clickZone (window, { 3290, 263, 90, 58 }); }
    static void clickPreviousArrow (EditorWindow& window) { clickZone (window, { 3290, 205, 90, 58 }); }
    // A menu closes at once while its program has no keyboard focus on the display, as when the
    // user has switched to another program; a user's click brings the focus along.
    static void clickPresetName (EditorWindow& window)
    {
        window.focus();
        // This zone runs to x 3410 and so contains both arrows, but its centre at x 2850 lies well
        // left of them at 3290, so the click lands on the name.
        clickZone (window, { 2290, 195, 1120, 135 });
    }

    // A menu answer, as the open menu would give it for this catalogue.
    void choose (EditorWindow& window, int item)
    {
        EditorTestAccess::choosePresetMenuItem (window.editor(), item,
                                                processor.presetManager.getPresetsSortedByName());
    }

    // Turns a name into 1000 plus its index in a freshly read name-sorted list, so the fifth
    // preset gives 1004. An unknown name records a failure and returns 0, the answer of a
    // dismissed menu. Saving a preset can shift the indices, so take the id after the save.
    int menuIdOf (const juce::String& name)
    {
        const auto list = processor.presetManager.getPresetsSortedByName();
        for (int i = 0; i < list.size(); ++i)
            if (list.getReference (i).name == name)
                return 1000 + i;
        ADD_FAILURE() << "no preset named " << name;
        return 0;
    }

    // Keys as a keyboard types them, into whatever has the focus in that window.
    static void type (juce::ComponentPeer& peer, const juce::String& text)
    {
        for (auto c : text)
            peer.handleKeyPress (juce::KeyPress ((int) c, {}, c));
    }

    // For return, escape, end and the arrow keys: the key press carries a key code but no text
    // character, so a text box acts on it without inserting anything. type() sends both.
    static void pressKey (juce::ComponentPeer& peer, int keyCode) { peer.handleKeyPress (juce::KeyPress (keyCode)); }

    static juce::Component* findMenuWindow() { return editortest::findOpenMenu(); }

    // Modal component 0 is the topmost one. The result is null when nothing is modal and also when
    // the topmost one is something other than an alert, such as a popup menu.
    static juce::AlertWindow* topAlert()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        return manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0))
                                                    : nullptr;
    }

    float plain (const juce::String& id) { return plainValue (processor, id); }
};

// A copy of what the tests compare, except for subMenu, which points into the PopupMenu that was
// read. That menu has to stay alive as long as its entries are used, so the tests keep it in a
// named local.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
    bool enabled;
    const juce::PopupMenu* subMenu;
};

// Reads one level of the menu and leaves out separators, so sizes and positions count real items.
// A submenu is read by calling this again on its subMenu pointer.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            entries.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.subMenu.get() });
    }
    return entries;
}

// The result points into the given vector, so the vector must outlive it. Returns null when no
// entry has exactly this text.
const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return &e;
    return nullptr;
}

// The processes whose parent is this one, each with its state letter ('Z' for a zombie).
std::map<int, char> childProcesses()
{
    std::map<int, char> children;
    const juce::String self ((int) getpid());
    // Directories in /proc that are not processes have no stat file, and a process may end during
    // the scan. Both give an empty text and no fields, and the size check below skips them.
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // "pid (name) state ppid ...", where the name may hold spaces and brackets.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // Cutting after the last bracket makes the name harmless: "42 (a b) c) S 17 ..." leaves "S
        // 17 ...", so field 0 is the state and field 1 the parent's id.
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() > 1 && fields[1] == self)
            children[entry.getFileName().getIntValue()] = fields[0][0];
    }
    return children;
}

} // namespace

TEST_F (PresetBarTest, MenuTicksTheCurrentPresetInAllPresetsAndInItsCategory)
{
    // The sound a new processor starts with. The tick checks below rest on this name and on its
    // category, "Sequence".
    ASSERT_EQ (processor.presetName, "Enter The Zelvor");
    EditorWindow window (processor, 1900);
    const auto list = processor.presetManager.getPresetsSortedByName();
    const auto menu = EditorTestAccess::presetMenu (window.editor(), list);
    const auto top = entriesOf (menu);

    // The four commands plus the "All Presets" and "Categories" submenus; separators are not
    // counted.
    ASSERT_EQ (top.size(), 6u);
    const std::pair<const char*, int> items[] = {
        { "Init", 1 }, { "Save preset...", 2 }, { "Rename", 3 }, { "Open presets folder", 4 }
    };
    for (const auto& [text, id] : items)
    {
        const auto* e = findEntry (top, text);
        ASSERT_NE (e, nullptr) << text;
        EXPECT_EQ (e->id, id);
        EXPECT_FALSE (e->ticked) << text;
    }

    const auto* all = findEntry (top, "All Presets");
    ASSERT_TRUE (all != nullptr && all->subMenu != nullptr);
    const auto allEntries = entriesOf (*all->subMenu);
    ASSERT_EQ ((int) allEntries.size(), list.size());
    for (int i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (allEntries[(size_t) i].id, 1000 + i);
        EXPECT_EQ (allEntries[(size_t) i].ticked, list[i].name == "Enter The Zelvor") << list[i].name;
    }

    const auto* categories = findEntry (top, "Categories");
    ASSERT_TRUE (categories != nullptr && categories->subMenu != nullptr);
    const auto categoryEntries = entriesOf (*categories->subMenu);
    ASSERT_EQ (categoryEntries.size(), (size_t) presetCategories.size());
    for (size_t c = 0; c < categoryEntries.size(); ++c)
    {
        const auto& entry = categoryEntries[c];
        EXPECT_EQ (entry.text, presetCategories[(int) c]);
        EXPECT_EQ (entry.ticked, entry.text == "Sequence") << entry.text;
        ASSERT_NE (entry.subMenu, nullptr);
        // Presets inside a category keep the id from the name-sorted list, not their position in
        // the category. Id 1012 is list[12] in either submenu, so one handler can serve both.
        for (const auto& preset : entriesOf (*entry.subMenu))
        {
            EXPECT_EQ (list[preset.id - 1000].category, entry.text) << preset.text;
            EXPECT_EQ (preset.ticked, preset.text == "Enter The Zelvor") << preset.text;
        }
    }

    // After "Init" nothing is ticked anywhere.
    choose (window, 1);
    const auto menuAfterInit = EditorTestAccess::presetMenu (window.editor(), list);
    const auto afterInit = entriesOf (menuAfterInit);
    for (const auto& e : afterInit)
        EXPECT_FALSE (e.ticked) << e.text;
    for (const auto& e : entriesOf (*findEntry (afterInit, "All Presets")->subMenu))
        EXPECT_FALSE (e.ticked) << e.text;
}

TEST_F (PresetBarTest, TheRealMenuOpensUnderTheNameAndInitResetsEverySound)
{
    EditorWindow window (processor, 1900);
    auto& label = EditorTestAccess::presetNameLabel (window.editor());
    // The starting sound must differ from this value, or the check for defaults at the end could
    // pass without "Init" having changed the cutoff.
    ASSERT_NE (plain ("filter_cutoff"), 5000.0f);
    // "Init" is not a factory program, so the program number has to stay as it is here.
    const auto program = processor.currentProgram;

    clickPresetName (window);
    auto* menu = findMenuWindow();
    ASSERT_NE (menu, nullptr);
    const auto labelOnScreen = label.getScreenBounds();
    EXPECT_GE (menu->getWidth(), labelOnScreen.getWidth() / 2);
    EXPECT_NEAR (menu->getScreenY(), labelOnScreen.getBottom(), 8);

    // The first item is "Init": down, then return, as on a keyboard.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    // With no component focused, JUCE hands a key to the peer's own component, here the menu
    // window. A focused component elsewhere would have been tried first.
    pressKey (*menu->getPeer(), juce::KeyPress::downKey);
    pressKey (*menu->getPeer(), juce::KeyPress::returnKey);
    // The window closes and the chosen id is acted on through messages, so wait for both effects
    // rather than for a fixed time.
    editortest::runMessageLoopUntil ([&] { return findMenuWindow() == nullptr && label.getText() == "Init"; });

    EXPECT_EQ (findMenuWindow(), nullptr);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (label.getText(), "Init");
    EXPECT_EQ (processor.currentProgram, program);
    expectAllAtDefaultExcept (processor, {});
}

TEST_F (PresetBarTest, ArrowsStartAtEitherEndAfterInitAndWrapAround)
{
    EditorWindow window (processor, 1900);
    auto& label = EditorTestAccess::presetNameLabel (window.editor());
    const auto grouped = processor.presetManager.getPresetsByCategory();
    // With more than two presets the first, second and last are different entries, so each
    // expected name below marks one position.
    ASSERT_GT (grouped.size(), 2);
    ASSERT_EQ (grouped.getFirst().category, "Bass");

    // The position in factoryPresets, which is what currentProgram holds once a factory preset is
    // loaded. It differs from the positions in the grouped and name-sorted lists.
    const auto factoryIndexOf = [this] (const juce::String& name)
    {
        const auto& factory = processor.presetManager.factoryPresets;
        for (int i = 0; i < factory.size(); ++i)
            if (factory[i].name == name)
                return i;
        return -1;
    };

    // "Init" has no place in the grouped list, so next starts at its first entry and previous,
    // further down, at its last.
    choose (window, 1);
    clickNextArrow (window);
    EXPECT_EQ (processor.presetName, grouped.getFirst().name);
    EXPECT_EQ (label.getText(), grouped.getFirst().name);
    EXPECT_EQ (processor.currentProgram, factoryIndexOf (grouped.getFirst().name));

    clickNextArrow (window);
    EXPECT_EQ (processor.presetName, grouped[1].name);

    choose (window, 1);
    clickPreviousArrow (window);
    EXPECT_EQ (processor.presetName, grouped.getLast().name);
    EXPECT_EQ (processor.currentProgram, factoryIndexOf (grouped.getLast().name));

    // Now the current preset is the last one: next wraps to the first, and previous wraps from
    // there back to the last.
    clickNextArrow (window);
    EXPECT_EQ (processor.presetName, grouped.getFirst().name);
    clickPreviousArrow (window);
    EXPECT_EQ (processor.presetName, grouped.getLast().name);

    // An arrow never opens the menu although the name's zone covers it.
    EXPECT_EQ (findMenuWindow(), nullptr);
}

TEST_F (PresetBarTest, AUserPresetHidesTheFactoryOneAndLeavesTheProgramAlone)
{
    const auto& factory = processor.presetManager.factoryPresets;
    const auto hidden = factory[3].name;
    // The user file takes the name of factory preset 3. Its folder and its "Pad" category play no
    // part in the match: the catalogue lists the user's preset under that name.
    writeUserFile ("Mine/" + hidden + ".quorvpreset",
                   presetText ("name=\"" + hidden + "\" category=\"Pad\" version=\"1.2\"",
                               "<PARAM id=\"filter_cutoff\" value=\"1234.0\"/>\n"));

    EditorWindow window (processor, 1900);
    // A marker value. If loading the user preset set the program to the hidden factory index 3, or
    // reset it, the check for 7 would fail.
    processor.currentProgram = 7;
    const auto list = processor.presetManager.getPresetsSortedByName();
    const auto userItem = menuIdOf (hidden);
    ASSERT_FALSE (list[userItem - 1000].isFactory);

    EditorTestAccess::choosePresetMenuItem (window.editor(), userItem, list);
    EXPECT_EQ (processor.presetName, hidden);
    EXPECT_EQ (processor.currentProgram, 7);
    EXPECT_FLOAT_EQ (plain ("filter_cutoff"), 1234.0f);

    // Preset 10 comes from the factory list and no user file shares its name, so loading it does
    // move the program, to its factory index.
    const auto other = factory[10].name;
    EditorTestAccess::choosePresetMenuItem (window.editor(), menuIdOf (other), list);
    EXPECT_EQ (processor.presetName, other);
    EXPECT_EQ (processor.currentProgram, 10);

    // An id past the list, and a dismissed menu, change nothing.
    EditorTestAccess::choosePresetMenuItem (window.editor(), 1000 + list.size(), list);
    EditorTestAccess::choosePresetMenuItem (window.editor(), 0, list);
    EXPECT_EQ (processor.presetName, other);
}

TEST_F (PresetBarTest, SaveDialogStartsFromTheNameAndSavesTheTrimmedNameToAFileThatLoadsBack)
{
    EditorWindow window (processor, 1900);
    auto& editor = window.editor();
    // A reference to the editor's own pointer, so it reads null once the editor has dropped the
    // dialog and shows the new dialog after the next opening.
    auto& dialog = EditorTestAccess::saveDialog (editor);

    choose (window, 2);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Enter The Zelvor");
    // The category box does not follow the loaded preset, which is listed under "Sequence".
    EXPECT_EQ (dialog->getComboBoxComponent ("category")->getText(), "Bass");
    pressKey (*dialog->getPeer(), juce::KeyPress::escapeKey);
    editortest::runMessageLoop (50);
    EXPECT_EQ (dialog, nullptr);

    choose (window, 1);
    // Values that differ from the defaults, so a parameter missing from the saved file would show
    // up in the final comparison.
    setDistinctValues (processor, 5);
    const auto saved = parameterValues (processor);

    choose (window, 2);
    ASSERT_NE (dialog, nullptr);
    // After "Init" the name field starts blank instead of offering "Init" as a name.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "");
    dialog->getComboBoxComponent ("category")->setSelectedId (3);
    auto* field = dialog->getTextEditor ("name");
    field->grabKeyboardFocus();
    type (*dialog->getPeer(), "  Night Drive  ");
    pressKey (*dialog->getPeer(), juce::KeyPress::returnKey);
    editortest::runMessageLoop (50);

    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (processor.presetName, "Night Drive");
    EXPECT_EQ (EditorTestAccess::presetNameLabel (editor).getText(), "Night Drive");
    EXPECT_TRUE (folder().getChildFile ("Night Drive.quorvpreset").existsAsFile());

    // Read after the save so that it contains the new file, and before menuIdOf so that id and
    // list match.
    const auto list = processor.presetManager.getPresetsSortedByName();
    const auto item = menuIdOf ("Night Drive");
    // Stops the test if the name was not found, since 0 - 1000 would index far outside the list.
    ASSERT_GT (item, 0);
    EXPECT_EQ (list[item - 1000].category, "Pad");

    // Goes back to the defaults first. Without this the saved values would still be in place and
    // the comparison would prove nothing about the file.
    choose (window, 1);
    EditorTestAccess::choosePresetMenuItem (editor, item, list);
    EXPECT_EQ (parameterValues (processor), saved);
}

TEST_F (PresetBarTest, SavingWithAnEmptyNameWarnsAndKeepsTheName)
{
    EditorWindow window (processor, 1900);
    auto& dialog = EditorTestAccess::saveDialog (window.editor());
    choose (window, 1);
    choose (window, 2);
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->grabKeyboardFocus();
    // Blanks are trimmed like any other name, which leaves nothing to save under.
    type (*dialog->getPeer(), "   ");
    pressKey (*dialog->getPeer(), juce::KeyPress::returnKey);
    // The warning is a second window that follows the save dialog, so wait until the one is gone
    // and the other is on top.
    editortest::runMessageLoopUntil ([&] { return dialog == nullptr && topAlert() != nullptr; });

    EXPECT_EQ (dialog, nullptr);
    auto* warning = topAlert();
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getName(), "Save preset");
    EXPECT_TRUE (warning->getDescription().contains ("Nome del preset vuoto")) << warning->getDescription();
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_TRUE (folder().findChildFiles (juce::File::findFiles, true).isEmpty());

    // Closes the warning, which would otherwise stay modal and block the windows of later tests.
    pressKey (*warning->getPeer(), juce::KeyPress::returnKey);
    editortest::runMessageLoop (50);
    EXPECT_EQ (topAlert(), nullptr);
}

TEST_F (PresetBarTest, OpeningTheDialogAgainKeepsTheNewDialogWorking)
{
    EditorWindow window (processor, 1900);
    auto& dialog = EditorTestAccess::saveDialog (window.editor());

    choose (window, 2);
    // A SafePointer turns null when its component is deleted, so it can tell the replaced dialog
    // from the new one without owning either.
    juce::Component::SafePointer<juce::AlertWindow> first (dialog.get());
    choose (window, 2);
    // The replaced dialog's farewell arrives now; it must not close the open one.
    editortest::runMessageLoop (100);

    EXPECT_EQ (first, nullptr);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    dialog->getTextEditor ("name")->grabKeyboardFocus();
    // End puts the caret behind the prefilled name and drops any selection, so " 2" is appended
    // rather than typed over "Enter The Zelvor".
    pressKey (*dialog->getPeer(), juce::KeyPress::endKey);
    type (*dialog->getPeer(), " 2");
    pressKey (*dialog->getPeer(), juce::KeyPress::returnKey);
    editortest::runMessageLoop (50);

    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (processor.presetName, "Enter The Zelvor 2");
    EXPECT_TRUE (folder().getChildFile ("Enter The Zelvor 2.quorvpreset").existsAsFile());
}

TEST_F (PresetBarTest, RenameKeepsTheTypedSpacesAndTouchesNoFile)
{
    EditorWindow window (processor, 1900);
    auto& label = EditorTestAccess::presetNameLabel (window.editor());

    choose (window, 3);
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    // The box opens with the old name selected, so typing replaces it. Unlike the save dialog,
    // renaming keeps the outer spaces.
    type (window.peer(), "  Late Set  ");
    pressKey (window.peer(), juce::KeyPress::returnKey);
    editortest::runMessageLoop (50);

    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (processor.presetName, "  Late Set  ");
    EXPECT_EQ (label.getText(), "  Late Set  ");
    // Once the box closes the label must not open for editing on a click, because a click on the
    // name belongs to the menu.
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_FALSE (folder().exists());

    // The arrows start afresh from a renamed sound.
    clickNextArrow (window);
    EXPECT_EQ (processor.presetName, processor.presetManager.getPresetsByCategory().getFirst().name);
}

namespace
{
// The extent of the dark lettering inside the gold name bar, left of its arrows.
juce::Rectangle<int> darkLetteringIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays empty while no pixel is darker than 0.3, which callers check first. Dark pixels at
    // (10, 5) and (14, 9) give x 10, y 5, 5 wide and 5 high.
    juce::Rectangle<int> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() < 0.3f)
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : found.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return found;
}

// All three channels must exceed 225, so the gold of the bar, which is low in blue, does not count
// as white.
int whitePixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 225)
                ++count;
    return count;
}
} // namespace

TEST_F (PresetBarTest, RenameBoxShowsTheNameInTheBarsOwnLetteringAndPlace)
{
    for (const int width : { 760, 1273, 2850 })
    {
        SCOPED_TRACE (width);
        EditorWindow window (processor, width);
        auto& label = EditorTestAccess::presetNameLabel (window.editor());
        const auto s = (float) width / 5700.0f;
        // Ends at canvas x 3260, short of the arrows at 3290, so they cannot be taken for
        // lettering. At a width of 760 this is x 311, y 29, 124 wide and 13 high.
        const auto bar = juce::Rectangle<float> (2330.0f * s, 215.0f * s, 930.0f * s, 95.0f * s).toNearestInt();

        const auto shown = window.snapshot();
        const auto before = darkLetteringIn (shown, bar);
        ASSERT_FALSE (before.isEmpty());

        choose (window, 3);
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        // Deselect, so the letters are drawn in the box's text colour rather than its selection colour.
        pressKey (window.peer(), juce::KeyPress::endKey);
        editortest::runMessageLoop (50);
        const auto editing = window.snapshot();
        editortest::writePng (editing, "preset-rename-box-" + juce::String (width));

        const auto during = darkLetteringIn (editing, bar);
        ASSERT_FALSE (during.isEmpty()) << "the typed name is not drawn in dark letters";
        // Six canvas units, but at least 3 pixels: at 760 wide 0.8 rounds to 1 and is raised to 3,
        // while at 2850 the scale of 0.5 gives 3 directly.
        const auto tolerance = juce::jmax (3, juce::roundToInt (6.0f * s));
        EXPECT_NEAR (during.getCentreX(), before.getCentreX(), tolerance);
        EXPECT_NEAR (during.getCentreY(), before.getCentreY(), tolerance);
        // A white box background or white letters would show up here; the bar's gold has to remain
        // behind the text.
        EXPECT_EQ (whitePixelsIn (editing, bar), 0);

        // Leaves the rename without a new name, since all three widths share one processor and
        // each compares against the name as shown.
        pressKey (window.peer(), juce::KeyPress::escapeKey);
        editortest::runMessageLoop (20);
    }
}

TEST_F (PresetBarTest, RenameBoxFollowsTheWindowToANewSize)
{
    EditorWindow window (processor, 1273);
    auto& label = EditorTestAccess::presetNameLabel (window.editor());

    choose (window, 3);
    auto* box = label.getCurrentTextEditor();
    ASSERT_NE (box, nullptr);
    window.resizeTo (2850, 2100);
    editortest::runMessageLoop (50);

    // The same box must survive the resize. A new one would mean that the edit was ended and the
    // typing lost.
    ASSERT_EQ (label.getCurrentTextEditor(), box);
    EXPECT_EQ (box->getBounds(), label.getLocalBounds());
    EXPECT_NEAR (box->getFont().getHeight(), 95.0f * 0.5f, 0.01f);
    pressKey (window.peer(), juce::KeyPress::escapeKey);
}

TEST_F (PresetBarTest, OpenPresetsFolderCreatesItAndHandsItToTheFileBrowser)
{
    EditorWindow window (processor, 1900);
    juce::Array<juce::File> shown;
    // Replaces the hook that opens the desktop's file browser, so the test records the folder and
    // starts no program.
    EditorTestAccess::revealPresetFolder (window.editor()) = [&shown] (const juce::File& f) { shown.add (f); };
    ASSERT_FALSE (folder().exists());

    choose (window, 4);
    EXPECT_TRUE (folder().isDirectory());
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], PresetManager::getPresetFolder());
}

// The desktop's opener as the editor starts it by default: here a script on PATH that writes
// down what it was given, or none at all, when the click does nothing. Either way the host is
// left with no child of its own, neither one still running nor a zombie nobody will reap.
TEST_F (PresetBarTest, FileBrowserGetsTheFolderAsOneArgumentAndLeavesNoChildBehind)
{
    EditorWindow window (processor, 760);
    // Only a free name so far; creating "bin" and "empty" below also creates this parent
    // directory.
    const auto scratch = juce::File::createTempFile ("-opener");
    const auto bin = scratch.getChildFile ("bin");
    const auto empty = scratch.getChildFile ("empty");
    const auto record = scratch.getChildFile ("given");
    ASSERT_TRUE (bin.createDirectory() && empty.createDirectory());
    const auto script = bin.getChildFile ("xdg-open");
    // The script writes here and then renames the file. A rename within one directory happens in
    // one step, so once the record exists its content is complete.
    const auto part = "'" + record.getFullPathName() + ".part'";
    // Writes the argument count and then the first argument. A path split at its spaces would give
    // a count above 1.
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " + part + "\nmv " + part + " '" +
                                record.getFullPathName() + "'\n",
                            false, false, "\n");
    ASSERT_TRUE (script.setExecutePermission (true));
    // A shell given this would split it at the spaces and the semicolon and expand $HOME.
    const auto folder = scratch.getChildFile ("It's \"my\" $HOME; presets");
    ASSERT_TRUE (folder.createDirectory());

    const char* const userPath = std::getenv ("PATH");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards userPath serves
    // only to tell an unset PATH from an empty one.
    const juce::String savedPath = userPath != nullptr ? userPath : "";
    const struct
    {
        const char* name;
        juce::String path;
        bool hasOpener;
    } cases[] = {
        { "an opener on PATH", bin.getFullPathName() + ":/usr/bin:/bin", true },
        { "no opener on PATH", empty.getFullPathName(), false },
    };
    for (const auto& c : cases)
    {
        setenv ("PATH", c.path.toRawUTF8(), 1);
        // Children that already exist are not the opener's doing, so only ids missing from this
        // snapshot fail the check below.
        const auto before = childProcesses();
        EditorTestAccess::revealPresetFolder (window.editor()) (folder);
        if (c.hasOpener)
        {
            EXPECT_TRUE (editortest::runMessageLoopUntil ([&] { return record.existsAsFile(); })) << c.name;
            EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n") << c.name;
        }
        for (const auto& [id, state] : childProcesses())
            EXPECT_TRUE (before.count (id) > 0) << c.name << ": child " << id << " left in state " << state;
    }
    // PATH belongs to the whole process, so it is put back for the tests that follow, including
    // the case where it was not set at all.
    if (userPath != nullptr)
        setenv ("PATH", savedPath.toRawUTF8(), 1);
    else
        unsetenv ("PATH");
    scratch.deleteRecursively();
}

// The preset menu closed with its editor: ChoiceMenus.ClosingTheEditorTakesItsMenuAwayAndDropsALateResult.
TEST_F (PresetBarTest, ClosingTheEditorUnderTheSaveDialogClosesItWithoutSaving)
{
    {
        // Optional, so that the window and its editor can be destroyed in mid-test while the
        // processor and the dialog pointer live on.
        std::optional<EditorWindow> window;
        window.emplace (processor, 1900);
        choose (*window, 2);
        // A SafePointer here, not a reference to the editor's pointer as in the other tests,
        // because that pointer goes away with the editor.
        juce::Component::SafePointer<juce::AlertWindow> dialog (EditorTestAccess::saveDialog (window->editor()).get());
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->grabKeyboardFocus();
        type (*dialog->getPeer(), " Unsaved");
        window.reset();
        editortest::runMessageLoopUntil ([&] { return dialog == nullptr; });
        EXPECT_EQ (dialog, nullptr);
    }
    // A dialog left modal without its editor would block input to later windows.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (folder().exists());
    EXPECT_EQ (processor.presetName, "Enter The Zelvor");
}
