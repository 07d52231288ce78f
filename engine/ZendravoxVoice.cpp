// Construction, note lifecycle, controllers and rate changes of a voice.
#include "engine/ZendravoxVoice.h"
#include "engine/VoiceRenderState.h"
#include "engine/VoiceSubBlock.h"

#include <cmath>

namespace
{
// The order in these tables fixes the second index of the parameter arrays the constructor fills:
// position 2 here makes lfoParams[0][2] the value of "lfo1_depth". Reordering a table changes what
// every read by index returns.
constexpr const char* lfoSuffixes[8] = { "_sync", "_wave", "_depth", "_delay", "_fadein", "_note", "_rate", "_retrig" };
constexpr const char* modSlotSuffixes[3] = { "_source", "_dest", "_amount" };
constexpr const char* oscSuffixes[8] = { "_wave",   "_level",    "_pan",         "_detune",
                                         "_octave", "_semitone", "_pulse_width", "_dist_send" };

enum LfoParam
{
    // Must equal the position of "_retrig" in lfoSuffixes, counted from 0.
    lfoRetrig = 7
};

float curvedVelocity (float velocity) noexcept
{
    // The clamp comes first because a negative base with a fractional exponent gives NaN. The
    // curve keeps 0 and 1 fixed and lowers what lies between: 0.5 becomes about 0.435.
    return std::pow (juce::jlimit (0.0f, 1.0f, velocity), 1.2f);
}

double noteFrequency (int midiNote) noexcept
{
    // Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz and note 57 gives 220 Hz.
    // Dividing by 12.0 keeps the fraction that an integer division would drop.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

float smoothingCoefficientFor (double rate) noexcept
{
    // One-pole coefficient for a time constant of 10 ms: at 48000 Hz that is 480 samples, giving
    // about 0.00208. It depends on the rate, so both methods that change the rate compute it
    // again.
    return (float) (1.0 - std::exp (-1.0 / (rate * 0.01)));
}

bool isSingleVoiceMode (int mode) noexcept
{
    // Any value outside 1 to 3 counts as polyphonic.
    return mode >= 1 && mode <= 3;
}
} // namespace

// Finds the raw parameter values once, so that later reads are atomic loads without a search by
// id. The tree owns those values and must outlive the voice. The number given to the drift differs
// per voice, 24301 for index 0 and 32220 for index 1.
ZendravoxVoice::ZendravoxVoice (juce::AudioProcessorValueTreeState& tree, float* bpm, double* sharedLastNoteFrequency,
                                int index, SharedVoiceState* shared)
    : apvts (tree), hostBpm (bpm), voiceIndex (index), lastNoteFrequency (sharedLastNoteFrequency),
      sharedState (shared), drift (index * 7919 + 24301), subBlock (std::make_unique<VoiceSubBlock>()),
      renderState (std::make_unique<RenderState>())
{
    const auto raw = [this] (const juce::String& id)
    {
        // Each id put together below has to exist in the parameter layout, because the methods
        // further down load through these pointers without a null check.
        auto* value = apvts.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };

    // Ids count from 1 and the arrays from 0, so n = 1 with p = 7 stores "lfo2_retrig".
    for (int n = 0; n < 2; ++n)
        for (int p = 0; p < 8; ++p)
            lfoParams[n][p] = raw ("lfo" + juce::String (n + 1) + lfoSuffixes[p]);

    for (int n = 0; n < numModSlots; ++n)
        for (int p = 0; p < 3; ++p)
            modSlotParams[n][p] = raw ("mod" + juce::String (n + 1) + modSlotSuffixes[p]);

    for (int n = 0; n < numOscillators; ++n)
        for (int p = 0; p < 8; ++p)
            oscParams[n][p] = raw ("osc" + juce::String (n + 1) + oscSuffixes[p]);

    params.voiceMode = raw ("voice_mode");
    params.glideTime = raw ("glide_time");
    params.stackVoices = raw ("stack_voices");
    params.velocitySens = raw ("velocity_sens");
    params.pitchbendUp = raw ("pitchbend_up");
    params.pitchbendDown = raw ("pitchbend_down");
    params.level = raw ("level");
    params.masterTune = raw ("master_tune");
    params.masterOctave = raw ("master_octave");
    params.attack = raw ("attack");
    params.decay = raw ("decay");
    params.sustain = raw ("sustain");
    params.release = raw ("release");
    params.osc1AdsrOwn = raw ("osc1_adsr_own");
    params.osc1Attack = raw ("osc1_attack");
    params.osc1Decay = raw ("osc1_decay");
    params.osc1Sustain = raw ("osc1_sustain");
    params.osc1Release = raw ("osc1_release");
    params.osc1FxPan = raw ("osc1_fx_pan");
    params.hardSync = raw ("hard_sync");
    params.unisonVoices = raw ("unison_voices");
    params.unisonDetune = raw ("unison_detune");
    params.unisonSpread = raw ("unison_spread");
    params.filterType = raw ("filter_type");
    params.filterSlopeLp = raw ("filter_slope_lp");
    params.filterSlopeHp = raw ("filter_slope_hp");
    params.filterCutoff = raw ("filter_cutoff");
    params.filterResonance = raw ("filter_resonance");
    params.filterEnvAmount = raw ("filter_env_amount");
    params.filterKeyfollow = raw ("filter_keyfollow");
    params.filterAttack = raw ("filter_attack");
    params.filterDecay = raw ("filter_decay");
    params.filterSustain = raw ("filter_sustain");
    params.filterRelease = raw ("filter_release");
    params.driftRate = raw ("drift_rate");
    params.driftDepth = raw ("drift_depth");
    params.distType = raw ("fx_dist_type");
    params.distDrive = raw ("fx_dist_drive");
    params.subOn = raw ("sub_on");
    params.subWave = raw ("sub_wave");
    params.subLevel = raw ("sub_level");
    params.subFix = raw ("sub_fix");
    params.subDistSend = raw ("sub_dist_send");
    params.subToFilter = raw ("sub_to_filter");
}

ZendravoxVoice::~ZendravoxVoice() = default;

int ZendravoxVoice::readVoiceMode() const noexcept
{
    // Relaxed order is enough, as no other data is published together with the mode.
    return (int) params.voiceMode->load (std::memory_order_relaxed);
}

bool ZendravoxVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    if (dynamic_cast<ZendravoxSound*> (sound) == nullptr)
        return false;

    // With voice 0 alone accepting the sound, the synthesiser has a single candidate to start or
    // steal. The mode is read at each call, so a change counts from the next note on.
    return isSingleVoiceMode (readVoiceMode()) ? voiceIndex == 0 : true;
}

// Leaves the phases alone, so the waveforms run on without a jump. The increment is the part of a
// cycle covered in one sample, about 0.00998 for 440 Hz at 44100 Hz, so the sample rate must be
// set before.
void ZendravoxVoice::setOscillatorFrequencies (double frequency) noexcept
{
    for (auto& copy : oscillators)
        for (auto& osc : copy)
        {
            osc.frequency = frequency;
            osc.increment = frequency / osc.sampleRate;
        }
}

// Shared by startNote and the Mono path of retargetNote, so that both restart the same envelopes
// and LFOs.
void ZendravoxVoice::retrigger() noexcept
{
    ampEnvelope.noteOn();
    osc1Envelope.noteOn();
    filterEnvelope.noteOn();
    restartLfos();
}

void ZendravoxVoice::restartLfos() noexcept
{
    for (int n = 0; n < 2; ++n)
        lfos[n].restartForNote (lfoParams[n][lfoRetrig]->load (std::memory_order_relaxed) > 0.5f);
}

// The order matters here: the glide's start is read before the last-note frequencies are
// overwritten, and whether the voice still sounds is read before retrigger() starts the envelopes.
void ZendravoxVoice::startNote (int midiNote, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    pitchWheelMoved (currentPitchWheelPosition);
    currentFrequency = noteFrequency (midiNote);
    velocity = newVelocity;
    velocityGain = curvedVelocity (newVelocity);
    gate = true;
    // The counter is shared by the voices, so a higher serial means a later start, whichever voice
    // took the note.
    noteSerial = ++sharedState->noteCounter;

    // Single-voice modes glide from this voice's own last note, the others from the last note
    // any voice started; a very short glide in the polyphonic modes is no glide at all.
    const int mode = readVoiceMode();
    const float glideTime = params.glideTime->load (std::memory_order_relaxed);
    const double glideStart = isSingleVoiceMode (mode) ? lastFrequency : *lastNoteFrequency;
    // The shared frequency begins at 0, so the first polyphonic note has nothing to glide from and
    // starts on pitch.
    if (glideStart > 0.0 && (isSingleVoiceMode (mode) || glideTime > 0.0005f))
        startGlide (glideStart, currentFrequency, glideTime);
    else
        glideOctaves = glideStep = 0.0;

    lastFrequency = currentFrequency;
    *lastNoteFrequency = currentFrequency;

    // A voice restarted while it still sounds (a re-strike in the single-voice modes, a
    // steal) carries on from where its sound is: new unison phases or snapped levels
    // would be a step in the output.
    const bool stillSounding = ampEnvelope.isActive() || osc1Envelope.isActive();
    // Cancels the reset that a steal left pending, which would otherwise hit the envelopes of the
    // new note.
    hardStopPending = false;

    for (int k = 0; k < maxUnison; ++k)
        for (auto& osc : oscillators[k])
        {
            osc.frequency = currentFrequency;
            osc.increment = osc.frequency / osc.sampleRate;
            if (osc.resetPhaseOnNote)
                osc.phase = 0.0;
            // Runs after the reset above, so in a silent voice the random phase wins for copies 1
            // and up, and copy 0 alone keeps the reset phase.
            if (k >= 1 && ! stillSounding)
                osc.phase = random.nextDouble();
        }

    snapSmoothing = ! stillSounding;

    // Read at the start of a note and kept, so a later retarget follows the setting the note began
    // with.
    subOscillator.resetPhaseOnNote = params.subFix->load (std::memory_order_relaxed) > 0.5f;
    if (subOscillator.resetPhaseOnNote)
        subOscillator.phase = 0.0;

    retrigger();
}

void ZendravoxVoice::stopNote (float, bool allowTailOff)
{
    gate = false;

    if (allowTailOff)
    {
        // The voice ends itself once the amplitude and oscillator-1 envelopes are idle.
        for (auto* envelope : { &ampEnvelope, &osc1Envelope, &filterEnvelope })
            if (envelope->isActive())
                envelope->noteOff();
        return;
    }

    // The framework restarts a stolen voice with a stop without tail-off right before its
    // startNote; resetting the envelopes here would cut the sound to zero in one sample.
    // The voice is free at once, and its envelopes reset at the next render unless a new
    // note has started from their present level by then.
    hardStopPending = true;
    clearCurrentNote();
}

// Carries out the reset that stopNote put off; clearing the flag keeps it to once per stop.
void ZendravoxVoice::finishHardStop() noexcept
{
    ampEnvelope.reset();
    osc1Envelope.reset();
    filterEnvelope.reset();
    hardStopPending = false;
}

// Moves the voice to another key without a new start: the note serial, the shared last-note
// frequency and the smoothing flag stay as they were.
void ZendravoxVoice::retargetNote (int midiNote, float newVelocity)
{
    const double frequency = noteFrequency (midiNote);
    velocity = newVelocity;
    gate = true;

    // A retarget to the note that already sounds (an earlier key lifted) leaves a running
    // glide alone; another note glides on from the pitch the glide has reached.
    const int mode = readVoiceMode();
    // Exact comparison works because equal notes give equal results from noteFrequency. A glide
    // from 220 to 440 Hz caught halfway has glideOctaves at -0.5, so the next one starts at about
    // 311 Hz. This must precede the update of lastFrequency below.
    if (frequency != lastFrequency)
        startGlide (lastFrequency * std::exp2 (glideOctaves), frequency,
                    params.glideTime->load (std::memory_order_relaxed));

    // The framework's note number stays that of the started note, so key tracking follows it.
    currentFrequency = frequency;
    lastFrequency = frequency;
    // The oscillators take the target pitch at once, while glideOctaves holds the distance still
    // to cover.
    setOscillatorFrequencies (frequency);

    if (mode != 1)
        return;

    // Mono retriggers; Legato and Unison Mono carry envelopes, LFOs and the velocity curve on.
    velocityGain = curvedVelocity (newVelocity);
    for (auto& copy : oscillators)
        for (auto& osc : copy)
            if (osc.resetPhaseOnNote)
                osc.phase = 0.0;
    if (subOscillator.resetPhaseOnNote)
        subOscillator.phase = 0.0;

    retrigger();
}

void ZendravoxVoice::startGlide (double fromHz, double toHz, float glideTime)
{
    // Without a positive time there is no glide, and the logarithm below needs two positive
    // frequencies.
    if (glideTime <= 0.0f || fromHz <= 0.0 || toHz <= 0.0)
    {
        glideOctaves = glideStep = 0.0;
        return;
    }

    // The offset is measured from the target, so it is negative when gliding up: 220 to 440 Hz
    // gives -1 octave.
    glideOctaves = std::log2 (fromHz / toHz);
    // The glide lasts at least one sample, which bounds the step. With 0.1 s at 48000 Hz, an
    // offset of -1 rises by 1/4800 per sample and reaches 0 after 4800 samples.
    glideStep = -glideOctaves / juce::jmax ((double) glideTime * getSampleRate(), 1.0);
}

void ZendravoxVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = newValue;
}

// Turns a 7-bit controller value into the form the voice keeps. The synthesiser's initial values
// are neutral here: 127 gives volume and expression 1, and 64 gives offsets of 0 and time scales
// of 1.
void ZendravoxVoice::controllerMoved (int controller, int value)
{
    const float v = (float) value;
    switch (controller)
    {
    case 7:
        ccVolume = v / 127.0f;
        break;
    case 10:
        // There are 63 steps above the centre of 64, so 127 reaches exactly 1.
        ccPan = value == 64 ? 0.0f : (v - 64.0f) / 63.0f;
        break;
    case 11:
        ccExpression = v / 127.0f;
        break;
    case 71:
        ccResonance = (v - 64.0f) / 64.0f;
        break;
    case 72:
        // Every 32 steps double or halve the scale: 96 gives 2, 32 gives 0.5 and 0 gives 0.25.
        ccReleaseScale = std::exp2 ((v - 64.0f) / 32.0f);
        break;
    case 73:
        ccAttackScale = std::exp2 ((v - 64.0f) / 32.0f);
        break;
    case 74:
        ccCutoff = (v - 64.0f) / 32.0f;
        break;
    default:
        break;
    }
}

void ZendravoxVoice::setCurrentPlaybackSampleRate (double newRate)
{
    // Adding a voice to a synthesiser that has no rate yet passes 0 here, which the divisions
    // below could not take.
    if (newRate <= 0.0)
        return;

    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    for (auto& copy : oscillators)
        for (auto& osc : copy)
        {
            osc.sampleRate = newRate;
            // Random phases keep the oscillators and their unison copies from starting aligned.
            // The increments are left to startNote, which derives them from the new rate.
            osc.phase = random.nextDouble();
        }

    smoothingCoefficient = smoothingCoefficientFor (newRate);

    for (auto& lfo : lfos)
        lfo.resetForSampleRate (newRate);

    drift.reset (newRate);

    ampEnvelope.setSampleRate (newRate);
    osc1Envelope.setSampleRate (newRate);
    filterEnvelope.setSampleRate (newRate);

    subOscillator.sampleRate = newRate;
    subOscillator.phase = 0.0;

    resetFilterStates();
}

// Changes the rate under a sounding note. Unlike setCurrentPlaybackSampleRate, it keeps the
// oscillator phases and sets only the rate of the LFOs and the drift instead of resetting them. An
// unchanged rate returns early, so the filters are not cleared for nothing.
void ZendravoxVoice::changeRenderRate (double newRate)
{
    // Taken before the base class stores the new rate, since the glide step is rescaled from it.
    const double oldRate = getSampleRate();
    if (newRate <= 0.0 || oldRate <= 0.0 || newRate == oldRate)
        return;

    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    for (auto& copy : oscillators)
        for (auto& osc : copy)
        {
            osc.sampleRate = newRate;
            // The pitch stays the same: 440 Hz advances about 0.00917 of a cycle per sample at
            // 48000 Hz and half that at 96000 Hz.
            osc.increment = osc.frequency / newRate;
        }
    subOscillator.sampleRate = newRate;
    subOscillator.increment = subOscillator.frequency / newRate;

    for (auto& lfo : lfos)
        lfo.sampleRate = newRate;
    drift.sampleRate = newRate;

    // A running glide keeps the time it has left.
    glideStep = glideStep * oldRate / newRate;

    ampEnvelope.setSampleRate (newRate);
    osc1Envelope.setSampleRate (newRate);
    filterEnvelope.setSampleRate (newRate);

    smoothingCoefficient = smoothingCoefficientFor (newRate);
    // The filters' memory was built up at the old rate, so it starts again from its initial state.
    resetFilterStates();
}

void ZendravoxVoice::resetFilterStates()
{
    for (auto& state : filterStates)
        state = {};
}
