/*
 * Clicks the editor's zones one by one with simulated mouse events and checks what each click does
 * to the processor. allZones() is a hand-written table of rectangles in canvas units, each with
 * the effect it should have, and valuesAround() turns a row into a starting value and a required
 * result. The parameterised test sets the start value, snapshots all parameters, clicks the zone's
 * centre and compares a second snapshot with the first. One processor and window serve the whole
 * pass, so state carries over from zone to zone, and menus and the credits overlay must be closed
 * before the next click. A separate test covers two overlapping zones and a zone that is inactive
 * in one mode.
 */
#include "LiveTestSupport.h"

namespace
{

using editortest::EditorWindow;
using livetest::Access;
using livetest::plain;
using livetest::setPlain;

// Selects both the setup before the click and the checks after it, so a new enumerator needs a
// case in valuesAround() and in the test's switch.
enum class Expect
{
    set,        // writes `value`, from `before`
    toggle,     // 0 becomes 1
    slope,      // 1 ("24 dB") becomes 0
    step,       // 10 becomes 10 + `value`
    menu,       // opens the parameter's menu with `value` items, writes nothing
    presetStep, // loads the neighbour `value` places away in the preset list
    presetMenu,
    credits
};

struct ZoneCase
{
    // Empty for the preset and credits zones, which are not tied to one parameter; the test then
    // skips the setup write.
    juce::String id;
    juce::Rectangle<float> zone; // as the zone list places it, canvas units
    Expect expect;
    // Its meaning depends on `expect`: a target value, a signed step, a menu's item count or an
    // offset in the preset list. The other kinds leave it at 0 and never read it.
    float value = 0.0f;
};

// Every click zone of the panel, in the order they are created.
std::vector<ZoneCase> allZones()
{
    std::vector<ZoneCase> z;
    for (int n = 1; n <= 3; ++n)
    {
        const auto id = "osc" + juce::String (n) + "_wave";
        // Each oscillator's block repeats the first one further down: for n = 3, dy is 2293.46, so
        // the top row moves from y 706 to 2999.46.
        const auto dy = (float) (n - 1) * 1146.73f;
        // The lower row is not in value order: from left to right it holds 3, 5, 4.
        const std::pair<juce::Point<float>, int> waves[] = { { { 806, 706 }, 0 },  { { 1176, 706 }, 1 },
                                                             { { 1548, 706 }, 2 }, { { 805, 930 }, 3 },
                                                             { { 1548, 930 }, 4 }, { { 1176, 930 }, 5 } };
        for (const auto& [at, value] : waves)
            z.push_back ({ id, { at.x, at.y + dy, 230, 141 }, Expect::set, (float) value });
    }

    // Both arrows lie inside the preset name's rectangle two rows below, so they have to come
    // first to get the click. The name zone's own centre, x 2850, is well left of them.
    z.push_back ({ {}, { 3290, 205, 90, 58 }, Expect::presetStep, -1 });
    z.push_back ({ {}, { 3290, 263, 90, 58 }, Expect::presetStep, 1 });
    z.push_back ({ {}, { 2290, 195, 1120, 135 }, Expect::presetMenu });
    z.push_back ({ {}, { 440, 150, 1360, 85 }, Expect::credits });
    z.push_back ({ "fx_dist_type", { 1028, 3959.5f, 230, 95 }, Expect::set, 0 });
    z.push_back ({ "fx_dist_type", { 1343, 3959.5f, 230, 95 }, Expect::set, 2 });

    const float rowY[] = { 2575, 2679.5f, 2783.5f, 2888, 2992.5f, 3097 };
    for (int k = 1; k <= 6; ++k)
    {
        // rowY holds centre lines; half the height of 75 comes off, so row 1 spans 2537.5 to
        // 2612.5 and is clicked at 2575.
        const auto y = rowY[k - 1] - 37.5f;
        z.push_back ({ "mod" + juce::String (k) + "_source", { 2248.5f, y, 293, 75 }, Expect::menu, 11 });
        z.push_back ({ "mod" + juce::String (k) + "_dest", { 3156.5f, y, 293, 75 }, Expect::menu, 43 });
    }

    z.push_back ({ "sub_fix", { 2364, 3476, 120, 120 }, Expect::toggle });
    z.push_back ({ "sub_to_filter", { 2364, 3685, 120, 120 }, Expect::toggle });
    z.push_back ({ "sub_on", { 2745, 3924.5f, 210, 85 }, Expect::toggle });
    z.push_back ({ "sub_wave", { 3254.5f, 3558.5f, 115, 115 }, Expect::set, 0 });
    z.push_back ({ "sub_wave", { 3254.5f, 3690.5f, 115, 115 }, Expect::set, 1 });
    z.push_back ({ "sub_wave", { 3255.5f, 3825.5f, 115, 115 }, Expect::set, 2 });
    z.push_back ({ "hard_sync", { 3857, 1581, 140, 140 }, Expect::toggle });
    z.push_back ({ "pitchbend_up", { 185.9f, 3740.3f, 130, 46 }, Expect::step, 1 });
    z.push_back ({ "pitchbend_up", { 185.9f, 3789.8f, 130, 46 }, Expect::step, -1 });
    z.push_back ({ "pitchbend_down", { 185.9f, 3901.4f, 130, 46 }, Expect::step, 1 });
    z.push_back ({ "pitchbend_down", { 185.9f, 3950.9f, 130, 46 }, Expect::step, -1 });
    z.push_back ({ "voice_mode", { 3705.8f, 222.9f, 244, 80 }, Expect::set, 1 });
    z.push_back ({ "voice_mode", { 3974.7f, 222.9f, 244, 80 }, Expect::set, 0 });
    z.push_back ({ "voice_mode", { 4243.6f, 222.9f, 244, 80 }, Expect::set, 2 });
    z.push_back ({ "filter_type", { 5137.5f, 1290, 125, 66 }, Expect::set, 1 });
    z.push_back ({ "filter_type", { 5137.5f, 1361, 125, 66 }, Expect::set, 0 });
    z.push_back ({ "filter_slope_hp", { 5266, 1298, 62, 56 }, Expect::slope });
    z.push_back ({ "filter_slope_lp", { 5266, 1366, 62, 56 }, Expect::slope });

    for (int n = 1; n <= 2; ++n)
    {
        const auto prefix = "lfo" + juce::String (n) + "_";
        const auto dx = (float) (n - 1) * 987.0f;
        // Here the lower row reads 4, 5, 3 from left to right.
        const std::pair<juce::Point<float>, int> waves[] = { { { 3847.5f, 2054 }, 0 }, { { 4075.5f, 2051 }, 1 },
                                                             { { 4304.5f, 2049 }, 2 }, { { 4304.5f, 2154 }, 3 },
                                                             { { 3846.5f, 2161 }, 4 }, { { 4075.5f, 2154 }, 5 } };
        for (const auto& [at, value] : waves)
            z.push_back ({ prefix + "wave", { at.x + dx, at.y, 185, 78 }, Expect::set, (float) value });
        z.push_back ({ prefix + "sync", { 4240.2f + dx, 2600.5f, 105, 85 }, Expect::toggle });
        z.push_back ({ prefix + "retrig", { 4088.1f + dx, 2600.5f, 105, 85 }, Expect::toggle });
        // Overlaps the sync zone by a few units, x 4338.8 to 4345.2 for LFO 1. The centre, about x
        // 4421, is clear of it; the precedence test below clicks inside the strip.
        z.push_back ({ prefix + "note", { 4338.8f + dx, 2603.9f, 165, 80 }, Expect::menu, 23 });
    }

    z.push_back ({ "fx_delay_sync", { 4824.5f, 2960, 125, 60 }, Expect::set, 0 });
    z.push_back ({ "fx_delay_sync", { 4824.5f, 3042, 125, 60 }, Expect::set, 1 });
    z.push_back ({ "fx_delay_note", { 4610, 3129, 130, 58 }, Expect::menu, 23 });
    z.push_back ({ "fx_delay_mode", { 4592.5f, 3700, 195, 62 }, Expect::set, 0 });
    z.push_back ({ "fx_delay_mode", { 4595.5f, 3868, 195, 62 }, Expect::set, 1 });
    z.push_back ({ "fx_delay_mode", { 4589.5f, 3784, 195, 62 }, Expect::set, 2 });
    return z;
}

// What the parameter holds before the click, and what the click must leave in it.
std::pair<float, float> valuesAround (const ZoneCase& c)
{
    // The start must differ from the target, or the click would change nothing and the snapshots
    // would match: a target of 0 starts from 1, a target of 2 from 0.
    if (c.expect == Expect::set)
        return { c.value == 0.0f ? 1.0f : 0.0f, c.value };
    if (c.expect == Expect::toggle)
        return { 0.0f, 1.0f };
    if (c.expect == Expect::slope)
        return { 1.0f, 0.0f };
    if (c.expect == Expect::step)
        return { 10.0f, 10.0f + c.value };
    // Menu, preset and credits zones end here; the test does not use this pair for them.
    return { 0.0f, 0.0f };
}

void closeAnyMenu()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissed menus finish closing through the message loop, so it has to run before the next
    // click.
    editortest::runMessageLoop (30);
}

class ClickZones : public ::testing::TestWithParam<int>
{
};

// The parameter is the size handed to EditorWindow; the table stays in canvas units and toPixels()
// converts each point for that size.
TEST_P (ClickZones, EveryZoneWritesOnlyItsOwnParameterOrOpensItsMenu)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, GetParam());
    window.focus(); // menus stay open only while the window has the focus
    auto& e = window.editor();
    const auto zones = allZones();
    // Compares only the number of zones, so a zone added to the editor without a row here stops
    // the test before the first click.
    ASSERT_EQ (zones.size(), Access::clickZones (e).size());

    for (const auto& c : zones)
    {
        // Several zones share an id and some have none, so the centre is what identifies a failing
        // one.
        SCOPED_TRACE (c.id + " at " + c.zone.getCentre().toString());
        if (c.id.isNotEmpty() && c.expect != Expect::menu)
            setPlain (processor, c.id, valuesAround (c).first);
        if (c.id == "fx_delay_note")
            setPlain (processor, "fx_delay_sync", 1.0f); // its menu opens only while synced

        // List, name and values are captured after the setup writes, so those do not count as
        // changes, and before the click, which may load another preset.
        const auto list = processor.presetManager.getPresetsByCategory();
        const auto nameBefore = processor.presetName;
        const auto before = livetest::allValues (processor);

        window.click (window.toPixels (c.zone.getCentre()));
        auto* menu = livetest::findOpenMenu();
        const auto menuItems = menu != nullptr ? (int) livetest::shownItems (*menu).size() : 0;

        switch (c.expect)
        {
        case Expect::menu:
            EXPECT_EQ (menuItems, (int) c.value);
            EXPECT_TRUE (livetest::changedIds (before, livetest::allValues (processor)).isEmpty());
            break;

        case Expect::presetMenu:
            EXPECT_GT (menuItems, 0);
            break;

        case Expect::presetStep:
        {
            EXPECT_EQ (menu, nullptr) << "the arrows lie inside the name's zone but step";
            int i = 0;
            while (i < list.size() && list.getReference (i).name != nameBefore)
                ++i;
            // Also stops on an empty list, which would otherwise make the modulo below divide by
            // zero.
            ASSERT_LT (i, list.size());
            const auto n = list.size();
            // Adding n keeps the index from going negative, and the ends wrap: with 5 presets,
            // stepping back from 0 gives (0 + 5 - 1) % 5 = 4, and forward from 4 gives 10 % 5 = 0.
            EXPECT_EQ (processor.presetName, list.getReference ((i + n + (int) c.value) % n).name);
            break;
        }

        case Expect::credits:
        {
            auto& overlay = Access::creditsOverlay (e);
            EXPECT_TRUE (overlay.isVisible());
            // It covers the editor; put it away for the zones that follow.
            juce::Desktop::getInstance().getAnimator().cancelAnimation (&overlay, false);
            overlay.setVisible (false);
            break;
        }

        case Expect::set:
        case Expect::toggle:
        case Expect::slope:
        case Expect::step:
            EXPECT_EQ (menu, nullptr);
            EXPECT_EQ (plain (processor, c.id), valuesAround (c).second);
            // Equality with a one-element list fails both when the click wrote nothing and when it
            // also touched another parameter.
            EXPECT_EQ (livetest::changedIds (before, livetest::allValues (processor)), juce::StringArray (c.id));
        }
        // A menu left open would be picked up by findOpenMenu() after the next zone's click.
        closeAnyMenu();
    }
}

INSTANTIATE_TEST_SUITE_P (AtTwoSizes, ClickZones, ::testing::Values (760, 1900));

TEST (ClickZonePrecedence, TheEarlierZoneTakesAnOverlapAndTheDelayNoteIsDeadWhileFree)
{
    ZendravoxAudioProcessor processor;
    setPlain (processor, "lfo1_sync", 0.0f);
    setPlain (processor, "fx_delay_sync", 0.0f);
    EditorWindow window (processor, 1000);

    // Inside both the LFO 1 sync zone and its note zone.
    window.click (window.toPixels ({ 4340, 2620 }));
    EXPECT_EQ (livetest::findOpenMenu(), nullptr);
    // The switch went from 0 to 1 and no menu opened, so the sync zone alone took the click.
    EXPECT_EQ (plain (processor, "lfo1_sync"), 1.0f);
    closeAnyMenu();

    // The delay-note zone while the delay runs free: nothing, and no later zone gets the click.
    const auto before = livetest::allValues (processor);
    // This is the exact centre of the fx_delay_note zone. The snapshot above was taken after the
    // first click, so the change to lfo1_sync does not show up in the comparison.
    window.click (window.toPixels ({ 4675, 3158 }));
    EXPECT_EQ (livetest::findOpenMenu(), nullptr);
    EXPECT_TRUE (livetest::changedIds (before, livetest::allValues (processor)).isEmpty());
    closeAnyMenu();
}

} // namespace
