// Loads Quorvane.vst3 through JUCE's VST3 hosting and checks what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "../ExpectedParameters.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <cstring>

namespace
{
constexpr Steinberg::uint32 fourCC (const char (&code)[5])
{
    return (Steinberg::uint32 (Steinberg::uint8 (code[0])) << 24) | (Steinberg::uint32 (Steinberg::uint8 (code[1])) << 16)
         | (Steinberg::uint32 (Steinberg::uint8 (code[2])) << 8) | Steinberg::uint32 (Steinberg::uint8 (code[3]));
}

juce::String bundlePath()
{
    return juce::File (QUORVANE_VST3_PATH).getFullPathName(); // resolves the "/../.."
}

juce::File presetSources() { return juce::File (QUORVANE_PRESET_SOURCES); }

// The plain values of a preset source file, by id.
juce::NamedValueSet presetValues (const juce::File& presetFile)
{
    juce::NamedValueSet values;
    if (auto xml = juce::parseXML (presetFile.loadFileAsString()))
        if (auto* state = xml->getChildByName ("Parameters"))
            for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
                values.set (param->getStringAttribute ("id"), param->getDoubleAttribute ("value"));
    return values;
}

class PluginHost : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundlePath());
        if (found.size() == 1)
            description = std::make_unique<juce::PluginDescription> (*found[0]);
    }

    static void TearDownTestSuite()
    {
        description.reset();
        format.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        if (description == nullptr)
            return nullptr;
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline std::unique_ptr<juce::PluginDescription> description;
};
} // namespace

TEST_F (PluginHost, FindsOneInstrumentWithTheProductIdentity)
{
    ASSERT_NE (description, nullptr) << "no plug-in found in " << bundlePath();
    EXPECT_EQ (description->name, "Quorvane");
    EXPECT_EQ (description->manufacturerName, "Kolvantis");
    EXPECT_EQ (description->version, "1.2");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->category, "Instrument|Synth");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (PluginHost, SeesBusesAndMidi)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 15.0);
}

TEST_F (PluginHost, SeesTheParametersInHostOrderHoldingTheStartUpPreset)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    const auto rows = expected::expectedParameters();
    const auto startUp = presetValues (presetSources().getChildFile ("Sequence/Enter The Zelvor.quorvpreset"));
    ASSERT_EQ (startUp.size(), 135);

    // After ours come the wrapper's own: its bypass, the program choice and the hidden parameters through
    // which VST3 hosts deliver MIDI controllers.
    ASSERT_GE (params.size(), (int) rows.size());
    for (int i = (int) rows.size(); i < params.size(); ++i)
    {
        const auto name = params[i]->getName (100);
        EXPECT_TRUE (name == "Bypass" || name == "Program" || name.startsWith ("MIDI CC ")) << i << " " << name;
    }

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE ((juce::String ((int) i) + " " + row.id).toStdString());
        auto* p = params[(int) i];
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_NEAR (p->getDefaultValue(), expected::normalisedDefault (row), 1.0e-5f);
        EXPECT_NEAR (p->getValue(), expected::normalisedPosition (row, (float) startUp[row.id]), 1.0e-4f);
    }
}

// The factory's class table, read straight through the module's exported entry point.
TEST_F (PluginHost, FactoryDeclaresComponentAndControllerWithTheirClassIds)
{
    const auto binary = juce::File (bundlePath()).getChildFile ("Contents/x86_64-linux/Quorvane.so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (binary.getFullPathName()));
    using InitFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();
    auto moduleEntry = (InitFn) library.getFunction ("ModuleEntry");
    auto moduleExit = (ExitFn) library.getFunction ("ModuleExit");
    auto getFactory = (FactoryFn) library.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_TRUE (moduleEntry (library.getNativeHandle()));

    {
        Steinberg::IPtr<Steinberg::IPluginFactory> factory (getFactory(), false);
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo info;
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "Kolvantis");

        Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
        ASSERT_TRUE (factory2);

        struct ClassRow { const char* category; Steinberg::uint32 l2; };
        const ClassRow expectedClasses[] = { { "Audio Module Class", 0x9182FAEB }, { "Component Controller Class", 0x1234ABCD } };
        ASSERT_EQ (factory->countClasses(), 2);

        for (int i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 c;
            ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
            SCOPED_TRACE (c.category);
            EXPECT_STREQ (c.category, expectedClasses[i].category);
            EXPECT_STREQ (c.name, "Quorvane");
            EXPECT_STREQ (c.vendor, "Kolvantis");
            EXPECT_STREQ (c.version, "1.2");
            if (i == 0)
                EXPECT_STREQ (c.subCategories, "Instrument|Synth");

            // Prefix 0xABCDEF01, the class word, then the manufacturer and plug-in codes,
            // in the SDK's byte order for this platform.
            const Steinberg::TUID expectedId = INLINE_UID (0xABCDEF01, expectedClasses[i].l2, fourCC ("Klts"), fourCC ("Qzrv"));
            EXPECT_EQ (std::memcmp (c.cid, expectedId, sizeof (Steinberg::TUID)), 0);
        }
    }

    if (moduleExit != nullptr)
        moduleExit();
}

// The programs a host lists are the factory presets, grouped by category in display order
// and sorted by name within each, as the preset sources hold them.
TEST_F (PluginHost, ProgramListHoldsTheFactoryPresetsInCatalogueOrder)
{
    const juce::StringArray categories{ "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "FX" };
    struct Source
    {
        juce::String name;
        int rank;
    };
    std::vector<Source> sources;
    for (const auto& file : presetSources().findChildFiles (juce::File::findFiles, true, "*.quorvpreset"))
    {
        const auto xml = juce::parseXML (file.loadFileAsString());
        ASSERT_NE (xml, nullptr) << file.getFullPathName();
        sources.push_back (
            { xml->getStringAttribute ("name"), categories.indexOf (xml->getStringAttribute ("category")) });
    }
    std::sort (sources.begin(), sources.end(),
               [] (const Source& a, const Source& b)
               { return a.rank != b.rank ? a.rank < b.rank : a.name.compareNatural (b.name, false) < 0; });
    ASSERT_EQ (sources.size(), 107u);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 107);
    for (int i = 0; i < 107; ++i)
        EXPECT_EQ (plugin->getProgramName (i), sources[(size_t) i].name) << i;
}

// The host's own state calls on the bundle give back every parameter in a fresh instance.
TEST_F (PluginHost, StateRoundTripThroughTheHost)
{
    auto source = load();
    auto target = load();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    const int count = (int) expected::expectedParameters().size();
    for (int i = 0; i < count; ++i)
        source->getParameters()[i]->setValueNotifyingHost ((float) ((i * 29 + 3) % 101) / 100.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    target->setStateInformation (state.getData(), (int) state.getSize());

    // Most values travelled (the plug-in snaps switches and steps to legal values, so the
    // host's own cache of the source is not the reference)...
    int awayFromDefault = 0;
    for (int i = 0; i < count; ++i)
        awayFromDefault +=
            std::abs (target->getParameters()[i]->getValue() - target->getParameters()[i]->getDefaultValue()) > 0.02f;
    EXPECT_GT (awayFromDefault, count / 2);

    // ...and the restored instance saves exactly the block it was given, every value in it.
    juce::MemoryBlock again;
    target->getStateInformation (again);
    EXPECT_EQ (again, state);

    juce::MemoryBlock fresh;
    load()->getStateInformation (fresh);
    EXPECT_NE (fresh, state);
}
