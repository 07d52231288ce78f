// libFuzzer target: arbitrary bytes as a plug-in state block (first byte even) or as a
// user's preset file (first byte odd). Whatever arrives, nothing may crash or hang, and every
// parameter must stay finite and inside its range.
//
// With QUORVANE_FUZZ_SEEDS=<folder> in the environment it writes its seed corpus (real
// state blocks and the factory presets, in the same framing) there and exits.
#include "engine/ZendravoxAudioProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
// Never destroyed: libFuzzer ends the process with exit(), after JUCE's own statics are gone.
juce::ScopedJuceInitialiser_GUI* juceLibrary = nullptr;
ZendravoxAudioProcessor* processor = nullptr;

void writeSeed (const juce::File& folder, const juce::String& name, char selector, const void* data, size_t size)
{
    juce::MemoryBlock seed (&selector, 1);
    seed.append (data, size);
    folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    // A state block whose text is not UTF-8 but carries a UTF-16 mark, one byte into the input:
    // its text starts at an odd address.
    const unsigned char utf16State[] = { 'V',  'C',  '2',  '!',  0xb3, 0xed, 0xff, 0x3c, 0xff, 0xfe,
                                         0xff, 0xff, 0xfc, 0xff, '_',  '0',  0x00, 0xc1, 0x8c, 'o' };
    writeSeed (folder, "state-utf16", 0, utf16State, sizeof (utf16State));
    const auto factory = processor->presetManager.factoryPresets;
    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& entry = factory.getReference (i);
        const auto text = entry.xmlText.toStdString();
        writeSeed (folder, "preset-" + juce::String (i), 1, text.data(), text.size());

        if (i % 8 == 0)
        {
            processor->presetManager.loadPreset (entry);
            processor->presetName = entry.name;
            processor->editorWidth = 760 + i;
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            writeSeed (folder, "state-" + juce::String (i), 0, block.getData(), block.getSize());
        }
    }
}

void checkParameters()
{
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const float normalised = ranged->getValue();
        const float plain = processor->apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f || ! std::isfinite (plain) ||
            plain < range.start || plain > range.end)
        {
            std::fprintf (stderr, "parameter %s out of range: %g (normalised %g)\n",
                          ranged->getParameterID().toRawUTF8(), (double) plain, (double) normalised);
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Keep the user preset folder out of reach: the processor looks for its start-up preset there.
    char home[] = "/tmp/quorvane-fuzz-home-XXXXXX";
    if (mkdtemp (home) == nullptr)
        return 1;
    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    juceLibrary = new juce::ScopedJuceInitialiser_GUI();
    processor = new ZendravoxAudioProcessor();

    if (const char* seeds = std::getenv ("QUORVANE_FUZZ_SEEDS"))
    {
        writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (seeds));
        delete processor;
        delete juceLibrary;
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    if ((data[0] & 1) == 0)
    {
        processor->setStateInformation (data + 1, (int) size - 1);
    }
    else
    {
        // The way a user's file arrives: from disk, through the list scan and the load.
        static const auto file = PresetManager::getPresetFolder().getChildFile ("fuzz.quorvpreset");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data + 1, size - 1);
        for (const auto& entry : processor->presetManager.scanUserPresets())
            processor->presetManager.loadPreset (entry);
    }

    checkParameters();
    return 0;
}
