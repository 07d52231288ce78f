// Renders every factory preset, playing a phrase suited to its category, into one WAV file
// each, for listening:  quorvane_render_presets <output folder>
#include "PresetAudition.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvane_render_presets <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (folder.createDirectory().failed())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    ZendravoxAudioProcessor processor;
    const auto factory = processor.presetManager.factoryPresets;
    juce::WavAudioFormat wav;

    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& entry = factory.getReference (i);
        processor.presetManager.loadPreset (entry);
        const auto audio = audition::renderPhrase (processor, audition::phraseFor (entry.category));

        const auto file = folder.getChildFile (juce::String (i + 1).paddedLeft ('0', 3) + " " + entry.category + " - " +
                                               juce::File::createLegalFileName (entry.name) + ".wav");
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), audition::sampleRate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFileName() << "  peak " << juce::String (audio.getMagnitude (0, audio.getNumSamples()), 3)
                  << "  rms " << juce::String (audio.getRMSLevel (0, 0, audio.getNumSamples()), 4) << "\n";
    }
    return 0;
}
