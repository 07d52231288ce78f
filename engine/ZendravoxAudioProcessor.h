#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/EngineTypes.h"
#include "engine/Lfo.h"
#include "engine/PresetManager.h"
#include "engine/ProcessorEffects.h"
#include "engine/VoiceSynthesiser.h"
#include "engine/dsp/PreDelayLine.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class ZendravoxVoice;

class ZendravoxAudioProcessor : public juce::AudioProcessor
{
public:
    ZendravoxAudioProcessor();
    ~ZendravoxAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // Bypassed, the instrument is silent but keeps taking its MIDI, so that no note hangs.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using DelayLineType = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    juce::AudioProcessorValueTreeState apvts;
    int editorWidth = 0;
    std::atomic<bool> noteOnSeen{ false };
    std::atomic<float> outputPeak[2]{ { 0.0f }, { 0.0f } };
    int editorHeight = 840;
    juce::String presetName{ "Init" };
    PresetManager presetManager;
    int currentProgram = 0;

    // Seeds every random source of the voices and the processor LFOs (start phases, noise,
    // sample-and-hold), so two renders of the same input are the same; call before
    // prepareToPlay. Reference renders and the tests that compare against them use it.
    void seedRandomness (juce::int64 seed);

private:
    VoiceSynthesiser synth;
    DelayLineType delayLine;
    juce::Reverb reverb;
    PreDelayLine reverbPreDelay;
    juce::dsp::IIR::Filter<float> reverbEqLow[2];
    juce::dsp::IIR::Filter<float> reverbEqMid[2];
    juce::dsp::IIR::Filter<float> reverbEqHigh[2];
    float hostBpm = 120.0f;
    double lastNoteFrequency = 0.0;
    float reverbDepth = 1.0f;
    SharedVoiceState sharedVoiceState;
    Lfo processorLfos[2];
    float previousModValues[4]{};
    ZendravoxVoice* monoVoice = nullptr;
    std::vector<HeldNote> heldNotes;
    int monoNote = -1;
    int monoChannel = 1; // channel the single-voice modes started their voice on; the final note-off goes there
    int previousVoiceMode = -1;
    int previousStackCount = -1;
    float keyVelocity[128]{};
    std::unique_ptr<juce::dsp::Oversampling<float>> oversamplers[2];
    // Where the voices' sum goes at the render rate: each oversampler's last-stage buffer.
    std::array<float*, 2> oversampledChannels[2]{};
    // How many leading samples of each pair of those channels are known to hold +0, what a
    // chunk in which no voice wrote would sum to, so that such a chunk need not sum again
    // (tests turn the shortcut off to compare).
    int renderRateZeros[2]{};
    bool skipUntouchedSums = true;
    // Host samples since the down-sampler last took a sound, up to quietDownSamplerSamples:
    // after that long on silence its filters hold only zeros, and running them on more
    // silence gives zeros (tests turn the shortcut off to compare). Its slowest pole, 0.914 a
    // host sample at either factor and any rate, takes a full-scale state to exact zeros in
    // at most about 1,150 host samples of silence, denormals flushed or not, whatever the
    // block length; this waits more than three times as long.
    int downSamplerQuietSamples = 0;
    static constexpr int quietDownSamplerSamples = 4096;
    bool skipQuietDownSampling = true;
    juce::AudioBuffer<float> renderBuffer;
    juce::MidiBuffer oversampledMidi;
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;
    int oversamplingFactor = 0;
    int pendingOversamplingFactor = 0;
    bool fadeInPending = false;
    float smoothedDelayMix = -1.0f;
    float smoothedReverbMix = -1.0f;

    // Effect working state: parameter pointers found once, and the reverb's wet signal,
    // built in chunks of this size so no block length ever needs more room.
    static constexpr int reverbChunkSize = 512;
    EffectParameters effectParameters{ apvts };
    float reverbWet[2][reverbChunkSize]{};
    // The delay's wet signal and either effect's blend gains, per chunk of the same size.
    float delayWet[2][reverbChunkSize]{};
    float effectGains[reverbChunkSize]{};
    // The reverb's comb filters settle into a faint limit cycle instead of silence; these
    // track how long it has been fed silence and sounded below the gate, and whether it was cleared.
    int reverbQuietSamples = 0;
    bool reverbCleared = true;
    bool reverbEqSettled = true; // the EQ filters' state is all zero
    // The leading EQ bands (low, mid, high) whose coefficients pass every sample unchanged, and
    // which bands are known to hold a state of zeros; tests turn the passing over off to compare.
    int reverbEqFlatBands = 0;
    // The rate and the three band gains (dB) the EQ's coefficients were last made for; a rate
    // of 0, never used, stands for the unit coefficients of a preparation.
    std::array<float, 4> reverbEqMadeFor{};
    bool reverbEqAtRest[3]{ true, true, true };
    bool skipFlatEqBands = true;
    // A skipped effect must not bring back, when its mix rises, what was played long before:
    // the delay line goes on taking the input while skipped (cheap, and clearing 32 s of line
    // at once is not) until it holds only zeros; the reverb, whose tail is short and whose
    // run costs more, is emptied when it stops.
    int delayQuietSamples = 0; // consecutive zero writes into both delay channels
    bool reverbHoldsSound = false;

    void loadStartupPreset();

    // Raw values of the parameters the block render reads, cached so the audio thread
    // never looks an id up. "hq" may be absent (null) in a reduced layout.
    std::atomic<float>* hqValue = nullptr;
    std::atomic<float>* voiceModeValue = nullptr;
    std::atomic<float>* stackVoicesValue = nullptr;
    // The block's MIDI after the voice-mode rewrite, and the bytes both it and the
    // synthesiser's chunk buffer hold without growing; sized in prepareToPlay.
    juce::MidiBuffer blockMidi;
    int midiBufferReserve = 0;

    void updateOversampling();
    void applyOversamplingFactor (int factor);
    void applyRenderRateFade (juce::AudioBuffer<float>& buffer);
    void renderVoicesInChunks (juce::AudioBuffer<float>& buffer, juce::dsp::Oversampling<float>& oversampler);
    void flagNoteOn (const juce::MidiBuffer& hostMidi);
    void copyChunkMidi (int start, int numSamples, int factor);
    void runMidiPass (const juce::MidiBuffer& hostMidi);
    void readControllers (const juce::MidiBuffer& hostMidi);
    void updateStackLayers (int mode, int stackCount);
    void rewriteLayered (const juce::MidiBuffer& hostMidi, int stackCount);
    void rewriteSingleVoice (const juce::MidiBuffer& hostMidi);
    void copySystemMessage (const juce::MidiMessageMetadata& meta);
    void changeVoiceRenderRates (double newRate);
    void retargetMonoVoice (int note, float velocity);
    bool isMonoVoiceActive() const;

    friend struct ProcessorTestAccess;

    // Host tempo, processor modulation, delay and reverb on the host-rate buffer,
    // run by processBlock after the voices are rendered and brought down to the host rate.
    void renderEffects (juce::AudioBuffer<float>& buffer);

    // Sizes and clears the delay lines, the reverb and its EQ, and restarts the processor
    // LFOs; prepareToPlay calls it with the host rate and block size.
    void prepareEffects (double sampleRate, int samplesPerBlock);

    void updateHostTempo();
    float advanceProcessorLfo (int index, int numSamples);
    ProcessorModulation evaluateProcessorModulation (int numSamples);
    void readNewestVoiceSources (float* sourceValues);
    void renderDelay (juce::AudioBuffer<float>&, const ProcessorModulation&, float rate, float coef);
    void renderReverb (juce::AudioBuffer<float>&, const ProcessorModulation&, float rate, float coef);
    void updateReverbEq (float rate);
    bool runReverbChunk (int numSamples, float rate);
    void runReverbEq (int numSamples, bool inputSilent);
    void clearReverb();

    // Tests drive the effects on a known signal, which processBlock would replace by the voices.
    friend struct ProcessorEffectsTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZendravoxAudioProcessor)
};
