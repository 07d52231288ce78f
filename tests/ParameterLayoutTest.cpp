// Guards every saved sound: the ids, kinds, ranges, defaults and host order of all parameters.
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/Tables.h"
#include "ExpectedParameters.h"

#include <gtest/gtest.h>

using namespace expected;

namespace
{
// Fixture for the layout tests: gtest builds a new one for each test, so every test gets its own
// processor and a value set in one can't leak into another. The tests either walk the processor's
// parameter list by index or fetch one by id through param(), and hold the result against the
// expected table or the rows written in the test.
class ParameterLayoutTest : public testing::Test
{
protected:
    ZendravoxAudioProcessor processor;

    // Returns a reference, so an unknown id has to throw; gtest reports the exception as a failure
    // of the running test, and callers need no null check. Ids that are meant to be absent have to
    // be looked up through apvts directly.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }
};
} // namespace

TEST_F (ParameterLayoutTest, EveryParameterMatchesTheTableInHostOrder)
{
    const auto rows = expectedParameters();
    const auto& params = processor.getParameters();
    // Both sizes are asserted before the loop because one index reads both lists; a mismatch must
    // stop the test here.
    ASSERT_EQ (rows.size(), 135u);
    ASSERT_EQ (params.size(), 135);

    // The constructor has applied the start-up preset; returned to their defaults, the raw
    // values must be the table's.
    for (auto* p : params)
        p->setValueNotifyingHost (p->getDefaultValue());

    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        SCOPED_TRACE (("host index " + juce::String ((int) index) + " " + row.id).toStdString());

        // The host list holds the base type, which has neither an id nor a range. A failed cast
        // has to end the test, since p is dereferenced from here on.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        // getDefaultValue() is normalised to 0..1, so it is converted to real units before it
        // meets the table.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.def);
        // The raw value is already in real units and equals the default only because of the reset
        // above.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.def);

        // skewOrChoices is read by kind: the skew for continuous, the number of choices for
        // choice. The other kinds don't look at it.
        switch (row.kind)
        {
        // Stepped and continuous are both AudioParameterFloat; the interval tells them apart, 0.01
        // against 0, which means no snapping.
        case Kind::stepped:
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            break;
        case Kind::continuous:
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            EXPECT_FLOAT_EQ (range.interval, 0.0f);
            EXPECT_FLOAT_EQ (range.skew, row.skewOrChoices);
            EXPECT_FALSE (range.symmetricSkew);
            break;
        case Kind::integer:
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
            break;
        case Kind::boolean:
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
            break;
        case Kind::choice:
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices.size(), (int) row.skewOrChoices);
            break;
        }
        }
    }
}

TEST_F (ParameterLayoutTest, SevenGroupsHoldTheirParametersInOrder)
{
    struct GroupRow
    {
        const char* id;
        const char* name;
        int count;
    };
    // The counts add up to the full layout: 41 + 11 + 18 + 36 + 7 + 16 + 6 = 135. A parameter
    // added to a group changes its count here, the table and the totals.
    const GroupRow groups[] = { { "osc", "OSC", 41 },    { "filter", "FILTER", 11 },
                                { "mod", "MOD", 18 },    { "modmatrix", "MOD MATRIX", 36 },
                                { "voice", "VOICE", 7 }, { "fx", "FX", 16 },
                                { "sub", "SUB", 6 } };

    const auto rows = expectedParameters();
    const auto subgroups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (subgroups.size(), 7);

    // Runs on across the groups, so osc takes rows 0 to 40 and filter must start at row 41. This
    // ties the group order to the host order.
    size_t rowIndex = 0;
    for (int g = 0; g < 7; ++g)
    {
        const auto* group = subgroups[g];
        EXPECT_EQ (group->getID(), groups[g].id);
        EXPECT_EQ (group->getName(), groups[g].name);
        EXPECT_EQ (group->getSeparator(), "|");

        // False leaves out parameters of nested groups, so only direct members count.
        const auto params = group->getParameters (false);
        ASSERT_EQ (params.size(), groups[g].count);
        for (auto* p : params)
        {
            const auto& row = rows[rowIndex++];
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID(), row.id);
            EXPECT_EQ (row.group, groups[g].id);
        }
    }
    EXPECT_EQ (rowIndex, rows.size());
}

TEST_F (ParameterLayoutTest, ChoiceTextsAreTheSharedLists)
{
    struct ChoiceRow
    {
        const char* id;
        // The order matters as much as the wording: a choice parameter's value is an index into
        // this list, so swapping two texts changes what a stored index selects.
        juce::StringArray texts;
    };
    const juce::StringArray noteValues{ "1/64", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8",  "1/4T",
                                        "1/8D", "1/4",  "1/2T",  "1/4D", "1/2",  "1/1T",  "1/2D", "4/4",
                                        "5/4",  "6/4",  "7/4",   "8/4",  "16/4", "32/4",  "64/4" };
    const juce::StringArray lfoWaves{ "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H" };
    const juce::StringArray oscWaves{ "Sine", "Triangle", "Saw", "Square", "Noise", "Pulse" };
    const ChoiceRow cases[] = {
        { "osc1_wave", oscWaves },
        { "osc3_wave", oscWaves },
        { "filter_type", { "LP", "HP" } },
        { "filter_slope_lp", { "12 dB", "24 dB" } },
        { "filter_slope_hp", { "12 dB", "24 dB" } },
        { "lfo1_wave", lfoWaves },
        { "lfo2_wave", lfoWaves },
        { "lfo1_note", noteValues },
        { "lfo2_note", noteValues },
        { "fx_delay_note", noteValues },
        { "mod1_source", modSourceNames },
        { "mod12_dest", modDestinationNames },
        { "voice_mode", { "Poly", "Mono", "Legato", "Unison Mono", "Stack" } },
        { "fx_dist_type", { "Tube", "Clip", "Overdrive" } },
        { "fx_delay_mode", { "Mono", "Stereo", "Ping-Pong" } },
        { "sub_wave", { "Sine", "Triangle", "Square" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Casting the address rather than the reference gives null for another parameter type,
        // where a reference cast would throw.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, c.texts);
    }
}

TEST_F (ParameterLayoutTest, FamiliesHaveNoStrayMembers)
{
    EXPECT_EQ (processor.apvts.getParameter ("osc2_fx_pan"), nullptr);
    EXPECT_EQ (processor.apvts.getParameter ("osc3_fx_pan"), nullptr);
    // Numbers in ids are not zero-padded: the tenth slot is mod10, not mod010.
    EXPECT_EQ (processor.apvts.getParameter ("mod010_source"), nullptr);
    EXPECT_EQ (param ("mod10_source").getName (100), "Mod 10 Source");
    EXPECT_NE (processor.apvts.getParameter ("mod12_amount"), nullptr);

    juce::StringArray ids;
    // Repeated ids are dropped while collecting, so a single duplicate would leave 134.
    for (auto* p : processor.getParameters())
        ids.addIfNotAlreadyThere (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());
    EXPECT_EQ (ids.size(), 135);
}

TEST_F (ParameterLayoutTest, ValuesSnapOrStayAsTheirRangeSays)
{
    struct Case
    {
        const char* id;
        float set;
        float expected;
    };
    const Case cases[] = {
        { "osc1_level", 0.123f, 0.12f },                                           // step 0.01 from the minimum
        { "osc1_pulse_width", 0.5049f, 0.50f },   { "osc1_detune", 12.5f, 12.5f }, // continuous
        { "fx_delay_feedback", 2.0f, 0.95f },                                      // limited to the range
        { "fx_delay_stereo_ratio", 0.0f, 0.25f }, { "osc2_pulse_width", 1.0f, 0.99f },
        { "osc3_pulse_width", 0.0f, 0.01f },      { "unison_voices", 5.4f, 5.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = param (c.id);
        // Takes the route a host does: the real value is snapped and limited to the range,
        // normalised to 0..1, then set. 5.4 voices thus arrive as 5.
        p.setValueNotifyingHost (p.convertTo0to1 (c.set));
        // The tolerance allows for float rounding on the way through 0..1 and back.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.expected, 1.0e-5f);
    }
}

TEST_F (ParameterLayoutTest, CutoffSkewGivesTheLowEndMoreTravel)
{
    auto& cutoff = param ("filter_cutoff");
    // Halfway gives 20 + 19980 * 0.5^(1/skew). 1268.75 means the power is 0.0625, or 0.5^4, so
    // this pins a skew of 0.25.
    EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 1268.75f, 0.01f);
    // Skew bends only the travel between the ends; 0 and 1 still give the exact limits.
    EXPECT_FLOAT_EQ (cutoff.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (cutoff.convertFrom0to1 (1.0f), 20000.0f);
}

TEST (SharedTables, NamesAndValuesAreInPlace)
{
    ASSERT_EQ (modSourceNames.size(), numModSources);
    ASSERT_EQ (modDestinationNames.size(), numModDestinations);
    EXPECT_EQ (modSourceNames[0], "None");
    EXPECT_EQ (modSourceNames[10], "Drift");
    EXPECT_EQ (modDestinationNames[0], "Cutoff");
    EXPECT_EQ (modDestinationNames[31], "Flt Attack");
    EXPECT_EQ (modDestinationNames[35], "Delay Time");
    EXPECT_EQ (modDestinationNames[38], "Reverb Mix");
    EXPECT_EQ (modDestinationNames[41], "OSC3 Pulse Width");
    // Destinations keep "None" at 42, while sources have it at 0. Destination index 0 is Cutoff,
    // so a zero does not mean unassigned there.
    EXPECT_EQ (modDestinationNames[42], "None");
    EXPECT_EQ (presetCategories, juce::StringArray ({ "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "FX" }));

    // Exactly the four destinations from Delay Time (35) to Reverb Mix (38) count as processor
    // destinations; the loop also proves that no other index does.
    for (int d = 0; d < numModDestinations; ++d)
        EXPECT_EQ (isProcessorModDestination (d), d >= 35 && d <= 38) << d;

    // Seconds at 120 BPM for a few note values, and the triplet / dotted relations.
    EXPECT_FLOAT_EQ (noteValueBeats[9] * 60.0f / 120.0f, 0.5f);
    // The table is in beats and indexed like the note texts: entry 22 is "64/4", 64 beats at half
    // a second each.
    EXPECT_FLOAT_EQ (noteValueBeats[22] * 60.0f / 120.0f, 32.0f);
    EXPECT_FLOAT_EQ (noteValueBeats[2], 0.16666667f);
    EXPECT_FLOAT_EQ (noteValueBeats[13], 2.6666667f);
    // A triplet is two thirds of its plain note, a dotted note one and a half times: 1/4T is 2/3
    // of a beat, 1/8D is 0.75.
    EXPECT_FLOAT_EQ (noteValueBeats[7], noteValueBeats[9] * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (noteValueBeats[8], noteValueBeats[6] * 1.5f);
    // Strictly rising, so a higher index is a longer note; 1/8T (0.333) therefore comes before
    // 1/16D (0.375).
    for (int i = 1; i < numNoteValues; ++i)
        EXPECT_GT (noteValueBeats[i], noteValueBeats[i - 1]) << i;

    // Kind 4 is skipped, so from Noise on the wave index and the kind differ: wave 4 is kind 5,
    // wave 5 (Pulse) is kind 6. A wave choice must go through the table, not be used as a kind.
    const int kinds[] = { 0, 1, 2, 3, 5, 6 };
    for (int w = 0; w < numOscWaves; ++w)
        EXPECT_EQ (oscKindForWave[w], kinds[w]);
}
