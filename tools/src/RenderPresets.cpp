// Renders every factory preset on a fresh instance, playing a phrase suited to its category
// until its tail has died away, into one WAV file each, and prints what the factory test
// judges: quorvane_render_presets <output folder>
#include "PresetAudition.h"

#include <iomanip>
#include <iostream>
#include <map>

// Renders each factory preset twice, writes the first render to a numbered WAV and uses the second
// only to show how far loudness drifts between runs. Every preset also leaves a sound profile,
// grouped by category. Once the loop is through, the profiles in each category are compared
// pairwise, and pairs whose three distances sum to less than this limit are listed. The first
// render or write that fails ends the run, so the list appears only after a full pass.
constexpr double closePairs = 10.0; // dB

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

    // A copy, because the processor is a temporary that is gone at the end of this statement. It
    // is built after the JUCE initialiser above, which has to outlive all JUCE objects used here.
    const auto factory = ZendravoxAudioProcessor().presetManager.factoryPresets;
    juce::WavAudioFormat wav;
    std::map<juce::String, std::vector<std::pair<juce::String, audition::SoundProfile>>> profiles;

    // Applies to all numbers below, so a loudness difference under 0.05 dB prints as zero.
    std::cout << std::fixed << std::setprecision (1);
    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& entry = factory.getReference (i);
        const auto audio = audition::renderPreset (entry);
        const auto again = audition::renderPreset (entry);

        // The number is the preset's place in the factory list, padded so that files sort in that
        // order: index 0 gives 001, index 41 gives 042.
        const auto file = folder.getChildFile (juce::String (i + 1).paddedLeft ('0', 3) + " " + entry.category + " - " +
                                               juce::File::createLegalFileName (entry.name) + ".wav");
        // FileOutputStream appends to an existing file, so an old render has to go first.
        file.deleteFile();
        // A writer that is created owns the stream. It completes the WAV header and closes the
        // file when it is destroyed at the end of this pass.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), audition::sampleRate, 2, 24, {}, 0));
        if (audio.getNumSamples() == 0 || writer == nullptr ||
            ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            std::cerr << "cannot render or write " << file.getFullPathName() << "\n";
            return 1;
        }

        const double loudness = audition::integratedLoudness (audio);
        std::cout << file.getFileName() << "  " << loudness << " LUFS (again "
                  << audition::integratedLoudness (again) - loudness << " dB)  peak " << audition::peakDecibels (audio)
                  << " dBFS  DC " << 100.0 * audition::heldNoteDcShare (entry) << " % (again "
                  << 100.0 * audition::heldNoteDcShare (entry) << " %)  "
                  << audio.getNumSamples() / audition::sampleRate << " s";
        std::cout << "  re-strike step x" << audition::reStrikeStepRatio (entry) << "\n";
        profiles[entry.category].push_back ({ entry.name, audition::profileOf (audio) });
    }

    // The pairs of a category closest to each other, the ones a listener would confuse first.
    std::cout << "\npresets nearer than " << closePairs << " dB by profile distance:\n";
    for (const auto& [category, list] : profiles)
        for (size_t a = 0; a < list.size(); ++a)
            for (size_t b = a + 1; b < list.size(); ++b)
            {
                // With b starting at a + 1, three presets give the pairs 0-1, 0-2 and 1-2, none of
                // them twice. Distances of 4, 3 and 2.9 sum to 9.9 and are listed; a sum of
                // exactly 10 is not.
                const auto d = audition::profileDistance (list[a].second, list[b].second);
                if (d.envelope + d.spectrum + d.brightness < closePairs)
                    std::cout << "  " << category << ": " << list[a].first << " / " << list[b].first << "  envelope "
                              << d.envelope << ", spectrum " << d.spectrum << ", brightness " << d.brightness << "\n";
            }
    return 0;
}
