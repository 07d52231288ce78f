#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/dsp/AdaaDistortion.h"
#include "engine/dsp/DriftGenerator.h"
#include "engine/EngineTypes.h"
#include "engine/Lfo.h"
#include "engine/ModMatrix.h"
#include "engine/dsp/PolyBlepOscillator.h"
#include "engine/VoiceEnvelope.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct VoiceSubBlock;
struct OscillatorJob;
struct FilterJob;

// The one sound of the synthesiser: every voice plays every note on every channel.
class ZendravoxSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// State of one filtered signal path: two integrators per stage, the second stage for 24 dB.
struct SvfState
{
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
};

constexpr int numVoices = 8;
constexpr int numOscillators = 3;
constexpr int maxUnison = 8;
constexpr int numFilterPaths = 12;
constexpr int numRenderChannels = 6; // three stereo pairs, summed by the processor

// One sounding note: 3 oscillators x 8 unison copies, a sub oscillator, distortion per copy,
// two LFOs, drift, three envelopes and a state-variable filter per signal path. Renders at the
// render rate into the processor's six-channel buffer.
class ZendravoxVoice : public juce::SynthesiserVoice
{
public:
    ZendravoxVoice (juce::AudioProcessorValueTreeState& apvts, float* hostBpm, double* lastNoteFrequency,
                    int voiceIndex, SharedVoiceState* sharedState);
    ~ZendravoxVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int controller, int value) override;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    // The same as each voice's renderNextBlock in turn, with the voices stepped together stretch
    // by stretch, so that the passes that take several voices at once run once over all of them.
    // Says which render channels any of them may have added into.
    struct ChannelsWritten
    {
        bool main = false; // the first two: any voice that sounded
        bool side = false; // the four side channels: a voice with side paths
    };
    static ChannelsWritten renderTogether (ZendravoxVoice* const* voices, int count, juce::AudioBuffer<float>& buffer,
                                           int startSample, int numSamples) noexcept;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // Moves the sounding voice to another note without a new note start (single-voice modes).
    void retargetNote (int midiNote, float velocity);
    // Changes the render rate of a voice that may be sounding (oversampling switch).
    void changeRenderRate (double newRate);

    void startGlide (double fromHz, double toHz, float glideTime);
    void resetFilterStates();

    using RawParameter = std::atomic<float>;

    juce::AudioProcessorValueTreeState& apvts;
    RawParameter* lfoParams[2][8]{};
    RawParameter* modSlotParams[numModSlots][3]{};
    RawParameter* oscParams[numOscillators][8]{};
    const float* hostBpm;
    int voiceIndex;
    float pitchBendFactor = 1.0f;
    double currentFrequency = 440.0;
    double* lastNoteFrequency;
    int pitchWheel = 8192;
    float velocityGain = 1.0f;
    float velocity = 0.0f;
    SharedVoiceState* sharedState;
    uint64_t noteSerial = 0;
    bool gate = false;
    float ampEnvelopeValue = 0.0f;
    float filterEnvelopeValue = 0.0f;
    double lastFrequency = 0.0;
    double glideOctaves = 0.0;
    double glideStep = 0.0;
    float ccVolume = 1.0f;
    float ccExpression = 1.0f;
    float ccPan = 0.0f;
    float ccResonance = 0.0f;
    float ccCutoff = 0.0f;
    float ccAttackScale = 1.0f;
    float ccReleaseScale = 1.0f;
    float smoothingCoefficient = 0.01f;
    bool snapSmoothing = true;
    float oscLevel[numOscillators]{};
    float oscDistSend[numOscillators]{};
    float unisonPanGains[2][maxUnison][numOscillators]{};
    float subLevel = 0.0f;
    float subDistSend = 0.0f;
    float outputGain = 0.0f;
    float unisonGain = 1.0f;
    juce::Random random;
    PolyBlepOscillator oscillators[maxUnison][numOscillators];
    AdaaDistortion oscDistortion[maxUnison][numOscillators];
    AdaaDistortion subDistortion;
    PolyBlepOscillator subOscillator;
    Lfo lfos[2];
    DriftGenerator drift;
    VoiceEnvelope ampEnvelope;
    VoiceEnvelope osc1Envelope;
    VoiceEnvelope filterEnvelope;
    SvfState filterStates[numFilterPaths]{};

private:
    // Ids outside the three families, resolved once so the audio thread never looks up a string.
    struct Parameters
    {
        RawParameter *voiceMode, *glideTime, *stackVoices, *velocitySens, *pitchbendUp, *pitchbendDown;
        RawParameter *level, *masterTune, *masterOctave;
        RawParameter *attack, *decay, *sustain, *release;
        RawParameter *osc1AdsrOwn, *osc1Attack, *osc1Decay, *osc1Sustain, *osc1Release, *osc1FxPan;
        RawParameter *hardSync, *unisonVoices, *unisonDetune, *unisonSpread;
        RawParameter *filterType, *filterSlopeLp, *filterSlopeHp, *filterCutoff, *filterResonance;
        RawParameter *filterEnvAmount, *filterKeyfollow;
        RawParameter *filterAttack, *filterDecay, *filterSustain, *filterRelease;
        RawParameter *driftRate, *driftDepth, *distType, *distDrive;
        RawParameter *subOn, *subWave, *subLevel, *subFix, *subDistSend, *subToFilter;
    };

    // Everything the stretches need that stays fixed for one render call, and what the render
    // keeps from stretch to stretch (engine/VoiceRenderState.h).
    struct BlockSettings;
    struct RenderState;

    int readVoiceMode() const noexcept;
    void restartLfos() noexcept;
    void retrigger() noexcept; // envelopes from their present level, LFO delay and fade-in
    void setOscillatorFrequencies (double frequency) noexcept;
    void updateLfoSettings() noexcept;
    void prepareBlock (BlockSettings&, int numSamples) noexcept;
    // The render of a block in phases: the set-up (false where the voice renders nothing), then
    // for each stretch the control up to the pitch and pulse widths, the oscillator jobs, the
    // shaping up to the filter job, and the output (false once the voice has finished the block
    // or ended).
    bool beginBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) noexcept;
    // The control of a stretch for a group: each voice's own (stepControl), the smoothed gains of
    // all of them in lanes together, then each voice's drives.
    static void renderControl (ZendravoxVoice* const* voices, int count) noexcept;
    // earlier: the voices of the group whose control of this stretch came before, whose LFO
    // samples this voice copies where its LFOs run as theirs did.
    void stepControl (ZendravoxVoice* const* earlier, int numEarlier) noexcept;
    void renderDrives (const bool* sendHeld) noexcept;
    int addOscillatorJobs (OscillatorJob* jobs) noexcept;
    // earlier: the voices of the group whose shaping of this stretch came before, whose filter
    // coefficients this voice takes where it would compute the same.
    FilterJob renderShape (ZendravoxVoice* const* earlier, int numEarlier) noexcept;
    const RenderState* sameCoefficients (ZendravoxVoice* const* earlier, int numEarlier, int computed) const noexcept;
    bool renderOutput() noexcept;
    static void sumPitches (ZendravoxVoice* const* voices, int count) noexcept;
    static constexpr int maxGroup = 16;          // voices stepped together at once
    void finishBlock (int samplesDone) noexcept; // lanes stored, silent oscillators advanced
    void finishHardStop() noexcept;

    Parameters params{};
    bool hardStopPending = false;            // stopped without tail-off, envelopes not yet reset
    std::unique_ptr<VoiceSubBlock> subBlock; // the render's per-sample arrays
    std::unique_ptr<RenderState> renderState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZendravoxVoice)
};
