// Loads Quorvane.vst3 through JUCE's VST3 hosting and checks what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "../ExpectedParameters.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <cstring>
#include <iostream>

namespace
{
// JUCE's VST3 wrapper on Linux runs a message thread of its own while the host gives it no
// run loop (hosts hand one over with an editor window, which these tests never open). A
// latency change therefore reaches the hosting side from that thread, and JUCE's hosting
// code asserts that it expected its own UI thread before it handles the notice anyway,
// asynchronously. That one line says nothing about the plug-in; every other line passes.
class HostThreadAssertionFilter : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message != "JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635")
            std::cerr << message << std::endl;
    }
};

struct LoggerEnvironment : testing::Environment
{
    void SetUp() override { juce::Logger::setCurrentLogger (&filter); }
    void TearDown() override { juce::Logger::setCurrentLogger (nullptr); }
    HostThreadAssertionFilter filter;
};

[[maybe_unused]] auto* const loggerEnvironment = testing::AddGlobalTestEnvironment (new LoggerEnvironment());

constexpr Steinberg::uint32 fourCC (const char (&code)[5])
{
    return (Steinberg::uint32 (Steinberg::uint8 (code[0])) << 24) |
           (Steinberg::uint32 (Steinberg::uint8 (code[1])) << 16) |
           (Steinberg::uint32 (Steinberg::uint8 (code[2])) << 8) | Steinberg::uint32 (Steinberg::uint8 (code[3]));
}

juce::String bundlePath()
{
    return juce::File (QUORVANE_VST3_PATH).getFullPathName(); // resolves the "/../.."
}

juce::File presetSources()
{
    return juce::File (QUORVANE_PRESET_SOURCES);
}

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
    using InitFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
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

        struct ClassRow
        {
            const char* category;
            Steinberg::uint32 l2;
        };
        const ClassRow expectedClasses[] = { { "Audio Module Class", 0x9182FAEB },
                                             { "Component Controller Class", 0x1234ABCD } };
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
            const Steinberg::TUID expectedId =
                INLINE_UID (0xABCDEF01, expectedClasses[i].l2, fourCC ("Klts"), fourCC ("Qzrv"));
            EXPECT_EQ (std::memcmp (c.cid, expectedId, sizeof (Steinberg::TUID)), 0);
        }
    }

    if (moduleExit != nullptr)
        moduleExit();
}

// Playing through the host: MIDI in, audio out, as a host's audio callback drives it.
namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

struct TimedMessage
{
    int64_t at;
    juce::MidiMessage message;
};

class PlayingHost : public PluginHost
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        rows = expected::expectedParameters();
        // Every test starts from the defaults, whatever sound the plug-in opened with.
        for (size_t i = 0; i < rows.size(); ++i)
            plugin->getParameters()[(int) i]->setValue (expected::normalisedDefault (rows[i]));
    }

    void set (const juce::String& id, float plain)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (rows[i].id != id)
                continue;
            auto row = rows[i];
            row.def = plain;
            plugin->getParameters()[(int) i]->setValue (expected::normalisedDefault (row));
            return;
        }
        FAIL() << "no parameter " << id;
    }

    // A plain sine on oscillator 1, straight through an open filter.
    void sineSound()
    {
        set ("osc1_wave", 0.0f);
        set ("osc1_level", 1.0f);
        set ("filter_cutoff", 20000.0f);
        set ("attack", 0.005f);
        set ("sustain", 1.0f);
        set ("release", 0.1f);
    }

    void prepare()
    {
        plugin->setNonRealtime (false);
        plugin->prepareToPlay (hostRate, hostBlock);
        pumpMessages();
    }

    // Lets the wrapper's deferred notices (the latency among them) reach the host side.
    static void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // The latency reaches the host through two message queues; waits until it shows.
    int latencyOnceSettled (int expected)
    {
        for (int i = 0; i < 40 && plugin->getLatencySamples() != expected; ++i)
            pumpMessages();
        return plugin->getLatencySamples();
    }

    // Renders numSamples in host blocks; beforeBlock runs ahead of each block with its
    // first sample's index, as host automation would.
    juce::AudioBuffer<float> play (int numSamples, const std::vector<TimedMessage>& events,
                                   const std::function<void (int64_t)>& beforeBlock = {})
    {
        juce::AudioBuffer<float> out (2, numSamples);
        juce::AudioBuffer<float> block (2, hostBlock);
        for (int start = 0; start < numSamples; start += hostBlock)
        {
            const int n = juce::jmin (hostBlock, numSamples - start);
            if (beforeBlock)
                beforeBlock (start);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.at >= start && e.at < start + n)
                    midi.addEvent (e.message, (int) (e.at - start));
            block.setSize (2, n, false, false, true);
            block.clear();
            plugin->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
        }
        return out;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<expected::ParamRow> rows;
};

int64_t seconds (double s)
{
    return (int64_t) (s * hostRate);
}

// Frequency from the positive-going zero crossings, interpolated between samples.
double measureFrequency (const juce::AudioBuffer<float>& audio, int from, int to)
{
    const float* x = audio.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (int i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * hostRate / (last - first) : 0.0;
}

float peakOf (const juce::AudioBuffer<float>& audio, int from, int to)
{
    return juce::jmax (audio.getMagnitude (0, from, to - from), audio.getMagnitude (1, from, to - from));
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

double cents (double measured, double expectedHz)
{
    return 1200.0 * std::log2 (measured / expectedHz);
}
} // namespace

TEST_F (PlayingHost, OutputIsExactlyZeroWithoutNotes)
{
    prepare();
    const auto out = play (seconds (1.0), {});
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f) << ch << " " << i;
}

TEST_F (PlayingHost, ReportsTheOversamplersLatency)
{
    set ("hq", 0.0f);
    prepare();
    play (hostBlock, {});
    EXPECT_EQ (latencyOnceSettled (4), 4);

    set ("hq", 1.0f);
    play (2 * hostBlock, {});
    EXPECT_EQ (latencyOnceSettled (6), 6);

    set ("hq", 0.0f);
    play (hostBlock, {});
    prepare();
    EXPECT_EQ (latencyOnceSettled (4), 4);
}

TEST_F (PlayingHost, NoteSoundsAtItsPitchAndStopsAfterItsRelease)
{
    struct Case
    {
        int note;
        float hq;
    };
    for (const auto& c : { Case{ 69, 1.0f }, Case{ 57, 0.0f }, Case{ 81, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " hq " << c.hq);
        SetUp();
        sineSound();
        set ("hq", c.hq);
        prepare();
        const auto out =
            play (seconds (1.5), { { seconds (0.1), juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 100) },
                                   { seconds (0.8), juce::MidiMessage::noteOff (1, c.note) } });
        ASSERT_TRUE (allFinite (out));

        EXPECT_EQ (peakOf (out, 0, (int) seconds (0.1)), 0.0f);
        const double expectedHz = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        EXPECT_NEAR (cents (measureFrequency (out, (int) seconds (0.2), (int) seconds (0.7)), expectedHz), 0.0, 2.0);

        const float sustained = peakOf (out, (int) seconds (0.3), (int) seconds (0.7));
        EXPECT_GT (sustained, 0.05f);
        EXPECT_LT (sustained, 1.0f);
        // The 100 ms release is still audible halfway, then gone.
        EXPECT_GT (peakOf (out, (int) seconds (0.82), (int) seconds (0.84)), 0.01f * sustained);
        EXPECT_LT (peakOf (out, (int) seconds (1.0), (int) seconds (1.5)), 1.0e-5f);
    }
}

TEST_F (PlayingHost, BypassIsSilentButKeepsTakingMidi)
{
    // A note released while the host bypasses the instrument must not hang once the bypass
    // is off again; bypassed, the output is silent and the latency what it was.
    sineSound();
    set ("hq", 0.0f);
    prepare();
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    const int64_t bypassOn = 20 * hostBlock, bypassOff = 40 * hostBlock;
    const auto out = play (seconds (2.0),
                           { { seconds (0.05), juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) },
                             { 30 * hostBlock + 100, juce::MidiMessage::noteOff (1, 69) } },
                           [&] (int64_t start)
                           {
                               if (start == bypassOn || start == bypassOff)
                                   bypass->setValue (start == bypassOn ? 1.0f : 0.0f);
                           });
    ASSERT_TRUE (allFinite (out));
    EXPECT_GT (peakOf (out, (int) bypassOn - hostBlock, (int) bypassOn), 0.05f);
    EXPECT_EQ (peakOf (out, (int) bypassOn, (int) bypassOff), 0.0f);
    EXPECT_EQ (latencyOnceSettled (4), 4);
    // What is left of the release after the bypass, then exact silence.
    EXPECT_EQ (peakOf (out, (int) (bypassOff + seconds (0.5)), out.getNumSamples()), 0.0f);
}

TEST_F (PlayingHost, LoudChordStaysBelowFullScale)
{
    for (int n = 1; n <= 3; ++n)
    {
        set ("osc" + juce::String (n) + "_wave", 2.0f);
        set ("osc" + juce::String (n) + "_level", 1.0f);
        set ("osc" + juce::String (n) + "_dist_send", 1.0f);
    }
    set ("level", 1.0f);
    set ("unison_voices", 8.0f);
    set ("sub_on", 1.0f);
    set ("filter_cutoff", 20000.0f);
    prepare();

    std::vector<TimedMessage> chord;
    for (int note : { 36, 40, 43, 48, 52, 55, 60, 64 })
        chord.push_back ({ 100, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) });
    const auto out = play (seconds (1.0), chord);
    ASSERT_TRUE (allFinite (out));
    const float peak = peakOf (out, 0, out.getNumSamples());
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 1.0f);
}

TEST_F (PlayingHost, HqSwitchWhilePlayingFadesWithoutAClick)
{
    sineSound();
    set ("hq", 1.0f);
    prepare();
    const int64_t switchBlockStart = 40 * hostBlock;
    const auto out = play (seconds (1.0), { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
                           [this, switchBlockStart] (int64_t start)
                           {
                               if (start == switchBlockStart)
                                   set ("hq", 0.0f);
                           });
    EXPECT_EQ (latencyOnceSettled (4), 4);
    ASSERT_TRUE (allFinite (out));

    const int sw = (int) switchBlockStart;
    const float level = peakOf (out, sw - 4 * hostBlock, sw);
    ASSERT_GT (level, 0.05f);
    // The fade takes the signal to silence at the switch and back...
    EXPECT_LT (peakOf (out, sw + hostBlock - 8, sw + hostBlock + 8), 0.1f * level);
    EXPECT_NEAR (peakOf (out, sw + 3 * hostBlock, sw + 6 * hostBlock), level, 0.02f * level);
    // ...and no step between neighbouring samples is larger than the sine's own steepest.
    const float steepest = level * (float) (2.0 * juce::MathConstants<double>::pi * 440.0 / hostRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = sw - hostBlock; i < sw + 4 * hostBlock; ++i)
            ASSERT_LT (std::abs (out.getSample (ch, i) - out.getSample (ch, i - 1)), 1.3f * steepest) << ch << " " << i;
}

TEST_F (PlayingHost, DelayAndReverbTailOutlastsThePhraseBelowFullScale)
{
    std::vector<TimedMessage> phrase;
    const int notes[] = { 60, 64, 67, 72 };
    for (int i = 0; i < 4; ++i)
    {
        phrase.push_back ({ seconds (0.1 + 0.2 * i), juce::MidiMessage::noteOn (1, notes[i], (juce::uint8) 120) });
        phrase.push_back ({ seconds (0.28 + 0.2 * i), juce::MidiMessage::noteOff (1, notes[i]) });
    }
    const int lastNoteOff = (int) seconds (0.88);

    auto render = [&] (bool effects)
    {
        SetUp();
        sineSound();
        set ("level", 1.0f);
        if (effects)
        {
            set ("fx_delay_mix", 0.5f);
            set ("fx_delay_feedback", 0.7f);
            set ("fx_delay_time", 0.3f);
            set ("fx_delay_mode", 2.0f);
            set ("fx_reverb_mix", 0.6f);
            set ("fx_reverb_size", 0.85f);
            set ("fx_reverb_predelay", 20.0f);
        }
        prepare();
        return play (seconds (16.0), phrase);
    };

    const auto dry = render (false);
    const auto wet = render (true);
    ASSERT_TRUE (allFinite (wet));

    // Without effects the notes have ended a fifth of a second after the last release.
    const int afterNotes = lastNoteOff + (int) seconds (0.3);
    EXPECT_LT (peakOf (dry, afterNotes, dry.getNumSamples()), 1.0e-5f);

    // With them the phrase rings on for seconds, and never reaches full scale.
    EXPECT_GT (peakOf (wet, 0, lastNoteOff), 0.1f);
    EXPECT_GT (peakOf (wet, afterNotes, afterNotes + (int) seconds (1.0)), 0.01f);
    EXPECT_GT (peakOf (wet, (int) seconds (3.0), (int) seconds (4.0)), 1.0e-4f);
    EXPECT_LT (peakOf (wet, 0, wet.getNumSamples()), 1.0f);

    // And the tail dies away: below -120 dB in the last second.
    EXPECT_LT (peakOf (wet, (int) seconds (15.0), wet.getNumSamples()), 1.0e-6f);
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

// As a host's state test does: random values saved, other random values set, the state
// restored. Every parameter must then read what the state holds, as a fresh instance given
// the same state reads it; a switch the host had left between its two legal values must not
// keep that value because its rounded one did not change.
TEST_F (PluginHost, RestoredStateIsWhatTheHostReadsEvenWhereTheRoundedValueDidNotChange)
{
    const int count = (int) expected::expectedParameters().size();
    juce::Random random (20261226);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        auto plugin = load();
        auto fresh = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (fresh, nullptr);

        for (int i = 0; i < count; ++i)
            plugin->getParameters()[i]->setValueNotifyingHost (random.nextFloat());
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        for (int i = 0; i < count; ++i)
            plugin->getParameters()[i]->setValueNotifyingHost (random.nextFloat());

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (plugin->getParameters()[i]->getValue(), fresh->getParameters()[i]->getValue())
                << plugin->getParameters()[i]->getName (100);
    }
}
