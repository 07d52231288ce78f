#pragma once

#include "engine/ZendravoxAudioProcessor.h"

#include <vector>

// Reaches into the processor's render and MIDI state for tests that check one step alone.
struct ProcessorTestAccess
{
    static juce::Synthesiser& synth (ZendravoxAudioProcessor& p) { return p.synth; }
    static const juce::MidiBuffer& blockMidi (const ZendravoxAudioProcessor& p) { return p.blockMidi; }
    static void runMidiPass (ZendravoxAudioProcessor& p, const juce::MidiBuffer& midi) { p.runMidiPass (midi); }
    static int oversamplingFactor (const ZendravoxAudioProcessor& p) { return p.oversamplingFactor; }
    static int maxBlockSize (const ZendravoxAudioProcessor& p) { return p.maxBlockSize; }
    static const juce::AudioBuffer<float>& renderBuffer (const ZendravoxAudioProcessor& p) { return p.renderBuffer; }
    static const std::vector<HeldNote>& heldNotes (const ZendravoxAudioProcessor& p) { return p.heldNotes; }
    static int monoNote (const ZendravoxAudioProcessor& p) { return p.monoNote; }
    static float keyVelocity (const ZendravoxAudioProcessor& p, int key) { return p.keyVelocity[key]; }
    static float reverbDepth (const ZendravoxAudioProcessor& p) { return p.reverbDepth; }
    static void skipQuietDownSampling (ZendravoxAudioProcessor& p, bool skip) { p.skipQuietDownSampling = skip; }
    static void skipUntouchedSums (ZendravoxAudioProcessor& p, bool skip) { p.skipUntouchedSums = skip; }
    static constexpr int quietDownSamplerSamples = ZendravoxAudioProcessor::quietDownSamplerSamples;
    static bool downSamplerQuiet (const ZendravoxAudioProcessor& p)
    {
        return p.downSamplerQuietSamples >= p.quietDownSamplerSamples;
    }
    static const SharedVoiceState& sharedVoiceState (const ZendravoxAudioProcessor& p) { return p.sharedVoiceState; }

    // Puts test voices in place of the processor's own; the single-voice modes then have
    // no voice of theirs to retarget.
    static void replaceVoices (ZendravoxAudioProcessor& p, std::vector<juce::SynthesiserVoice*> voices,
                               juce::SynthesiserSound* sound)
    {
        p.monoVoice = nullptr;
        p.synth.clearVoices();
        p.synth.clearSounds();
        for (auto* v : voices)
            p.synth.addVoice (v);
        p.synth.addSound (sound);
    }
};

// Sets a parameter by its plain value, as a host or preset would.
inline void setPlain (ZendravoxAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
