/*
 * Builds the instrument and answers the host's questions about programs, MIDI, tail and buses.
 * Construction hands the voices pointers to the tempo, last-note frequency and voice state they
 * share, then loads the start-up preset. The host's program numbers index the factory presets,
 * while presetName takes whatever name the preset manager's load returned.
 */
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/ZendravoxVoice.h"

namespace
{
const juce::String startupPresetName{ "Enter The Zelvor" };
}

ZendravoxAudioProcessor::ZendravoxAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout()), presetManager (apvts)
{
    // The synthesiser's rate is still 0 here; the first prepareToPlay sets every voice's rate.
    for (int index = 0; index < numVoices; ++index)
        synth.addVoice (new ZendravoxVoice (apvts, &hostBpm, &lastNoteFrequency, index, &sharedVoiceState));
    synth.addSound (new ZendravoxSound());
    // Voice 0 is the one voice that accepts notes in the single-voice modes.
    monoVoice = dynamic_cast<ZendravoxVoice*> (synth.getVoice (0));

    loadStartupPreset();
}

ZendravoxAudioProcessor::~ZendravoxAudioProcessor() = default;

void ZendravoxAudioProcessor::loadStartupPreset()
{
    // The category list holds user presets too, so a user preset of the start-up name wins.
    juce::String loadedName;
    for (const auto& entry : presetManager.getPresetsByCategory())
    {
        if (entry.name == startupPresetName)
        {
            loadedName = presetManager.loadPreset (entry);
            break;
        }
    }

    // No matching entry, or a load that returned no name, leaves the initial name and program 0 in
    // place.
    if (loadedName.isEmpty())
        return;

    presetName = loadedName;
    const auto& factory = presetManager.factoryPresets;
    // Searches from the back, so the last of several factory presets with the same name gives the
    // program number. A name the factory list lacks leaves the number unchanged.
    for (int i = factory.size(); --i >= 0;)
    {
        if (factory.getReference (i).name == loadedName)
        {
            currentProgram = i;
            break;
        }
    }
}

const juce::String ZendravoxAudioProcessor::getName() const
{
    return "Quorvane";
}

double ZendravoxAudioProcessor::getTailLengthSeconds() const
{
    return 15.0;
}
bool ZendravoxAudioProcessor::acceptsMidi() const
{
    return true;
}
bool ZendravoxAudioProcessor::producesMidi() const
{
    return false;
}

bool ZendravoxAudioProcessor::hasEditor() const
{
    return true;
}

int ZendravoxAudioProcessor::getNumPrograms()
{
    // Reports one program even for an empty list; getProgramName then calls it "Init".
    return juce::jmax (1, presetManager.factoryPresets.size());
}

int ZendravoxAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void ZendravoxAudioProcessor::setCurrentProgram (int index)
{
    // An index outside the factory list changes neither the program nor the name.
    if (! juce::isPositiveAndBelow (index, presetManager.factoryPresets.size()))
        return;

    currentProgram = index;
    // A load that fails leaves the name empty; the caller sees exactly what the catalogue returned.
    presetName = presetManager.loadPreset (presetManager.factoryPresets.getReference (index));
}

const juce::String ZendravoxAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, presetManager.factoryPresets.size()))
        return "Init";
    return presetManager.factoryPresets.getReference (index).name;
}

void ZendravoxAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZendravoxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}
