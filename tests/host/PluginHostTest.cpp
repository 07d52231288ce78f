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

TEST_F (PluginHost, SeesBusesMidiAndOneProgram)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    // JUCE's VST3 wrapper publishes a program list only when there is more than one
    // program, so the lone "Init" program is invisible to a host.
    EXPECT_EQ (plugin->getNumPrograms(), 0);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 15.0);
}

TEST_F (PluginHost, SeesTheParametersInHostOrderWithTheirDefaults)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    const auto rows = expected::expectedParameters();

    // After ours come the wrapper's own: its bypass and the hidden parameters through
    // which VST3 hosts deliver MIDI controllers.
    ASSERT_GE (params.size(), (int) rows.size());
    for (int i = (int) rows.size(); i < params.size(); ++i)
    {
        const auto name = params[i]->getName (100);
        EXPECT_TRUE (name == "Bypass" || name.startsWith ("MIDI CC ")) << i << " " << name;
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
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-5f);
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
