/*
 * Drives the editor's popup menus as a user would: a click on a zone of the panel opens a menu, an
 * item is read or clicked on screen, and the parameter is then read back from the processor. Zones
 * are given in canvas units and turned into window pixels just before the click. Results travel
 * through the message queue, so a test has to run the message loop between a click and its checks.
 * A gesture counter stands in for the host and tells a repeated write of the same value from no
 * write.
 */
#include "LiveTestSupport.h"

#include "engine/Tables.h"

namespace
{

using editortest::EditorWindow;
using livetest::Access;
using livetest::plain;
using livetest::setPlain;

const juce::Rectangle<float> mod1SourceZone{ 2248.5f, 2537.5f, 293, 75 };
const juce::Rectangle<float> mod1DestZone{ 3156.5f, 2537.5f, 293, 75 };
const juce::Rectangle<float> lfo1NoteZone{ 4338.8f, 2603.9f, 165, 80 };
const juce::Rectangle<float> delayNoteZone{ 4610, 3129, 130, 58 };
const juce::Rectangle<float> presetNameZone{ 2290, 195, 1120, 135 };

// Opens a menu by clicking its zone and waits until it can take a click.
juce::Component* openMenu (EditorWindow& window, juce::Rectangle<float> zone)
{
    // A menu stays open only while the application has the focus, as a host's window would.
    window.focus();
    window.click (window.toPixels (zone.getCentre()));
    editortest::runMessageLoop (300);
    // Null when no menu came up, so callers assert on it before they use it.
    return livetest::findOpenMenu();
}

// Returns a pointer into `items`, or null when no text matches. The caller must keep the vector in
// a named variable for as long as it uses the result; a temporary would leave the pointer
// dangling.
const livetest::ShownItem* findItem (const std::vector<livetest::ShownItem>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

TEST (ChoiceMenus, OpenUnderTheirZoneWithNoneFirstAndTheCurrentChoiceTicked)
{
    ZendravoxAudioProcessor processor;
    setPlain (processor, "mod1_source", 3);
    // 42 is the destination's "None", so this menu should open with its first row ticked although
    // the stored index is far from 0.
    setPlain (processor, "mod1_dest", 42);
    EditorWindow window (processor, 1000);
    auto& e = window.editor();

    struct Case
    {
        juce::Rectangle<float> zone;
        juce::StringArray expected; // shown order
        juce::String ticked;
        bool fitsBelow; // else the framework moves the tall menu to fit the screen
    };
    // The source list has its "None" at index 0, so only the text there changes. The destination
    // list has it at `modDestinationNone`, so it moves to the front and each name that stood
    // before it is shown one row lower than its index.
    auto sources = modSourceNames;
    sources.remove (0);
    sources.insert (0, "None");
    auto destinations = modDestinationNames;
    destinations.remove (modDestinationNone);
    destinations.insert (0, "None");
    const Case cases[] = {
        { mod1SourceZone, sources, modSourceNames[3], true },
        { mod1DestZone, destinations, "None", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone.toString());
        auto* menu = openMenu (window, c.zone);
        ASSERT_NE (menu, nullptr);

        const auto items = livetest::shownItems (*menu);
        juce::StringArray texts;
        juce::StringArray ticked;
        for (const auto& item : items)
        {
            texts.add (item.text);
            if (item.ticked)
                ticked.add (item.text);
        }
        EXPECT_EQ (texts, c.expected);
        // Comparing whole arrays also fails when a second item is ticked or none is.
        EXPECT_EQ (ticked, juce::StringArray (c.ticked));
        // Rows that touch would give equal values here, so a strict comparison needs a gap between
        // them.
        EXPECT_LT (items[0].bounds.getBottom(), items[1].bounds.getY()) << "a separator after \"None\"";

        // Placed against the zone: from its left edge, just below it where there is room.
        const auto target = e.localAreaToGlobal ((c.zone * e.getUiScale()).getSmallestIntegerContainer());
        const auto shown = menu->getScreenBounds();
        EXPECT_NEAR (shown.getX(), target.getX(), 4);
        if (c.fitsBelow)
        {
            EXPECT_NEAR (shown.getY(), target.getBottom(), 4) << shown.toString() << " against " << target.toString();
        }

        // The next case has to start with no menu on screen, or `findOpenMenu` could return this
        // one.
        juce::PopupMenu::dismissAllActiveMenus();
        editortest::runMessageLoop (50);
    }
}

TEST (ChoiceMenus, PickingAnItemOnScreenWritesItsIndexAndNoneWritesItsOwnPlace)
{
    ZendravoxAudioProcessor processor;
    setPlain (processor, "lfo1_sync", 0.0f);
    // With sync on, the delay box holds a note; with sync off it holds a time in milliseconds.
    setPlain (processor, "fx_delay_sync", 1.0f);
    EditorWindow window (processor, 1000);

    struct Case
    {
        juce::Rectangle<float> zone;
        const char* id;
        float before;
        const char* pick;
        float expected;
    };
    // Row and index differ in the destination menu: "None" is row 0 but writes 42, and "Cutoff" is
    // row 1 but writes 0. Writing the row number would fail both cases.
    const Case cases[] = {
        { mod1SourceZone, "mod1_source", 3, "None", 0 },
        { mod1DestZone, "mod1_dest", 0, "None", 42 },
        { mod1DestZone, "mod1_dest", 42, "Cutoff", 0 },
        { mod1SourceZone, "mod1_source", 0, "Drift", 10 },
        { lfo1NoteZone, "lfo1_note", 0, "64/4", 22 }, // opens while the LFO runs free
        { delayNoteZone, "fx_delay_note", 0, "1/64", 0 },
        { mod1SourceZone, "mod1_source", 10, "Drift", 10 }, // the ticked item again
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " pick " + c.pick);
        setPlain (processor, c.id, c.before);
        // Made after the starting value is set, so that write is not counted.
        livetest::GestureCounter host (processor, c.id);
        auto* menu = openMenu (window, c.zone);
        ASSERT_NE (menu, nullptr);
        const auto items = livetest::shownItems (*menu);
        const auto* item = findItem (items, c.pick);
        ASSERT_NE (item, nullptr);

        livetest::clickMenuItem (*menu, *item);
        // The result comes back through the message queue, however late the machine runs it.
        editortest::runMessageLoopUntil (
            [&] { return livetest::findOpenMenu() == nullptr && plain (processor, c.id) == c.expected; });
        EXPECT_EQ (livetest::findOpenMenu(), nullptr);
        EXPECT_EQ (plain (processor, c.id), c.expected);
        EXPECT_EQ (host.gestures, 1) << "one write, as one gesture";
    }

    const auto& tracks = Access::linearSliders (window.editor());
    const auto rate = std::find_if (tracks.begin(), tracks.end(), [] (auto& t) { return t.paramId == "lfo1_rate"; });
    ASSERT_NE (rate, tracks.end());
    EXPECT_TRUE (rate->slider->isVisible()) << "a note picked while free leaves the rate fader shown";
}

TEST (ChoiceMenus, ADismissedMenuWritesNothing)
{
    ZendravoxAudioProcessor processor;
    setPlain (processor, "mod1_dest", 5);
    EditorWindow window (processor, 1000);
    livetest::GestureCounter host (processor, "mod1_dest");

    auto* menu = openMenu (window, mod1DestZone);
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getPeer(), nullptr);
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    editortest::runMessageLoop (100);

    EXPECT_EQ (livetest::findOpenMenu(), nullptr);
    EXPECT_EQ (plain (processor, "mod1_dest"), 5.0f);
    // The value alone could not show this, since writing 5 again would leave it at 5; the counters
    // must stay at zero too.
    EXPECT_EQ (host.gestures, 0);
    EXPECT_EQ (host.values, 0);
}

TEST (ChoiceMenus, ClosingTheEditorTakesItsMenuAwayAndDropsALateResult)
{
    ZendravoxAudioProcessor processor;
    setPlain (processor, "mod1_source", 2);

    // Closed while a menu is open, a choice menu or the preset menu: the menu goes with the editor.
    for (const auto& zone : { mod1SourceZone, presetNameZone })
    {
        SCOPED_TRACE (zone.toString());
        const auto name = processor.presetName;
        // Held by pointer so that the editor can be destroyed at a chosen moment while the
        // processor lives on.
        auto window = std::make_unique<EditorWindow> (processor, 1000);
        ASSERT_NE (openMenu (*window, zone), nullptr);
        window.reset();
        editortest::runMessageLoop (100);
        EXPECT_EQ (livetest::findOpenMenu(), nullptr) << "no menu left on screen without its editor";
        EXPECT_EQ (plain (processor, "mod1_source"), 2.0f);
        EXPECT_EQ (processor.presetName, name);
    }

    // An item picked, and the editor closed before the result is delivered.
    {
        auto window = std::make_unique<EditorWindow> (processor, 1000);
        auto* menu = openMenu (*window, mod1SourceZone);
        ASSERT_NE (menu, nullptr);
        const auto items = livetest::shownItems (*menu);
        const auto* item = findItem (items, "Drift");
        ASSERT_NE (item, nullptr);
        livetest::clickMenuItem (*menu, *item);
        // Proves the premise: had the click written at once, closing the editor afterwards would
        // test nothing. No message loop may run between the click and the reset.
        ASSERT_EQ (plain (processor, "mod1_source"), 2.0f) << "the result is still on its way";
        window.reset();
        editortest::runMessageLoop (100);
        EXPECT_EQ (livetest::findOpenMenu(), nullptr);
        EXPECT_EQ (plain (processor, "mod1_source"), 2.0f);
    }
}

} // namespace
