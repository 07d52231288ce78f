// Processor-level modulation and the effects that follow the voices.
#include "engine/ProcessorEffects.h"
#include "engine/ModMatrix.h"
#include "engine/Tables.h"
#include "engine/ZendravoxVoice.h"
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/simd/FrameKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace
{
// Clamps that send NaN to the lower bound: a comparison with NaN is false, so the value
// only passes when it is provably inside the range.
inline float clampNanLow (float x, float lo, float hi) noexcept
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

// A delay of at least one sample, at most the line's limit; NaN gives one sample.
inline float delaySamplesWithin (float t, float limit) noexcept
{
    return t >= 1.0f ? juce::jmin (limit, t) : 1.0f;
}

inline int truncated (const std::atomic<float>* p) noexcept
{
    return (int) p->load();
}

inline bool isOn (const std::atomic<float>* p) noexcept
{
    return p->load() > 0.5f;
}

inline int noteIndex (const std::atomic<float>* p) noexcept
{
    return juce::jlimit (0, numNoteValues - 1, truncated (p));
}

constexpr double delayLineSeconds = 32.0;
constexpr double preDelaySeconds = 0.2;
constexpr float eqQ = 0.707f;
constexpr float eqLowHz = 200.0f, eqMidHz = 1000.0f, eqHighHz = 5000.0f;
// A band at or above half the rate puts its filter's poles outside the unit circle: at low host
// rates the bands move down to stay clear of it.
constexpr float eqHighestBandFraction = 0.45f;

// The reverb's comb filters quantise their feedback, so a tail settles into a limit cycle of
// up to about -86 dB instead of decaying to silence. Fed (next to) silence and sounding below
// the gate level for longer than its longest comb, the reverb is cleared so the tail ends in
// exact zeros. Input below the quiet level is what the combs' quantisation rounds away anyway
// (a long delay tail feeding the reverb stays above exact zero for minutes).
constexpr float reverbGateLevel = 1.0e-4f;
constexpr float reverbQuietInput = 1.0e-7f;
constexpr double reverbGateSeconds = 0.05;
// Below any output's resolution (-180 dBFS). Fed only zeros, the EQ's filters can hang on just
// above the smallest normal float for ever, where flushed products no longer let them decay;
// a tail under this floor is cleared instead.
constexpr float reverbEqFloor = 1.0e-9f;
// Far above any signal, far enough below the float range that no product of a sample with
// an EQ coefficient overflows.
constexpr float eqSafeMagnitude = 1.0e30f;

// A band whose coefficients leave every sample as it is: b0 = 1, b1 = a1, b2 = a2.
bool isFlat (const juce::dsp::IIR::Filter<float>& band)
{
    const auto* c = band.coefficients->getRawCoefficients();
    return c[0] == 1.0f && c[1] == c[3] && c[2] == c[4];
}

juce::Reverb::Parameters reverbParametersFrom (const EffectParameters& params)
{
    juce::Reverb::Parameters r;
    r.roomSize = params.reverbSize->load();
    r.damping = params.reverbDamp->load();
    r.wetLevel = 1.0f; // the section blends the dry signal itself
    r.dryLevel = 0.0f;
    r.width = 1.0f;
    r.freezeMode = 0.0f;
    return r;
}

// The blend gains of a chunk from sample `start` on: the mix smoothed towards its target at
// every sample, then gainAt. A settled mix under a modulation that does not move gives every
// sample the same gain (each smoothing step adds an exact zero).
template <typename GainAt>
void fillBlendGains (float* gains, int start, int n, bool modulationSteady, float target, float coef, float& smoothed,
                     GainAt gainAt)
{
    if (modulationSteady && smoothed == target)
    {
        std::fill_n (gains, n, gainAt (start));
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        smoothed += (target - smoothed) * coef;
        gains[k] = gainAt (start + k);
    }
}

void bindLfo (juce::AudioProcessorValueTreeState& apvts, EffectParameters::LfoParameters& lfo, int n)
{
    const juce::String id = "lfo" + juce::String (n) + "_";
    lfo.wave = apvts.getRawParameterValue (id + "wave");
    lfo.depth = apvts.getRawParameterValue (id + "depth");
    lfo.sync = apvts.getRawParameterValue (id + "sync");
    lfo.note = apvts.getRawParameterValue (id + "note");
    lfo.rate = apvts.getRawParameterValue (id + "rate");
}
} // namespace

EffectParameters::EffectParameters (juce::AudioProcessorValueTreeState& apvts)
{
    bindLfo (apvts, lfo[0], 1);
    bindLfo (apvts, lfo[1], 2);

    for (int s = 0; s < 12; ++s)
    {
        const juce::String id = "mod" + juce::String (s + 1) + "_";
        slot[s].source = apvts.getRawParameterValue (id + "source");
        slot[s].dest = apvts.getRawParameterValue (id + "dest");
        slot[s].amount = apvts.getRawParameterValue (id + "amount");
    }

    delayMix = apvts.getRawParameterValue ("fx_delay_mix");
    delayFeedback = apvts.getRawParameterValue ("fx_delay_feedback");
    delayTime = apvts.getRawParameterValue ("fx_delay_time");
    delaySync = apvts.getRawParameterValue ("fx_delay_sync");
    delayNote = apvts.getRawParameterValue ("fx_delay_note");
    delayMode = apvts.getRawParameterValue ("fx_delay_mode");
    delayStereoRatio = apvts.getRawParameterValue ("fx_delay_stereo_ratio");

    reverbMix = apvts.getRawParameterValue ("fx_reverb_mix");
    reverbSize = apvts.getRawParameterValue ("fx_reverb_size");
    reverbDamp = apvts.getRawParameterValue ("fx_reverb_damp");
    reverbPreDelay = apvts.getRawParameterValue ("fx_reverb_predelay");
    reverbEqLow = apvts.getRawParameterValue ("fx_reverb_eq_low");
    reverbEqMid = apvts.getRawParameterValue ("fx_reverb_eq_mid");
    reverbEqHigh = apvts.getRawParameterValue ("fx_reverb_eq_high");

    // Every id above is part of the layout; a null here is a renamed parameter.
    jassert (delayMix != nullptr && reverbEqHigh != nullptr && slot[11].amount != nullptr && lfo[1].rate != nullptr);
}

void ZendravoxAudioProcessor::prepareEffects (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec{ sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), 2 };

    delayLine.prepare (spec);
    delayLine.setMaximumDelayInSamples ((int) (delayLineSeconds * sampleRate) + 1);
    delayLine.reset();

    reverbPreDelay.prepare (spec, (int) (preDelaySeconds * sampleRate) + 1);

    // The filters start first-order; giving them second-order unit coefficients here means the
    // audio thread's in-place rebuild never changes their order, which would reallocate their state.
    for (auto* bands : { reverbEqLow, reverbEqMid, reverbEqHigh })
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            *bands[ch].coefficients = std::array<float, 6>{ 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
            bands[ch].reset();
        }
    }

    for (auto& lfo : processorLfos)
    {
        lfo.sampleRate = sampleRate;
        lfo.phase = 0.0;
        lfo.heldRandom = 0.0f;
        lfo.fadeCounter = 0.0;
    }

    std::fill (std::begin (previousModValues), std::end (previousModValues), 0.0f);
    smoothedDelayMix = -1.0f;
    smoothedReverbMix = -1.0f;

    // setSampleRate snaps the reverb's gain ramps to their current targets; with the section's
    // own settings in place first, the first block after preparation is fully wet at once
    // instead of leaking the constructor's dry level for 10 ms.
    reverb.setParameters (reverbParametersFrom (effectParameters));
    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverbQuietSamples = 0;
    reverbCleared = true;
    reverbEqSettled = true;
    std::fill (std::begin (reverbEqAtRest), std::end (reverbEqAtRest), true);
    reverbEqFlatBands = 0;
    reverbEqMadeFor = {};
    reverbHoldsSound = false;
    delayQuietSamples = delayLine.getMaximumDelayInSamples();
}

void ZendravoxAudioProcessor::clearReverb()
{
    reverb.reset();
    reverbPreDelay.reset();
    for (auto* bands : { reverbEqLow, reverbEqMid, reverbEqHigh })
        for (int ch = 0; ch < 2; ++ch)
            bands[ch].reset();
    reverbQuietSamples = 0;
    reverbCleared = true;
    reverbEqSettled = true;
    std::fill (std::begin (reverbEqAtRest), std::end (reverbEqAtRest), true);
    reverbHoldsSound = false;
}

void ZendravoxAudioProcessor::updateHostTempo()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    // A host tempo of NaN or infinity would reach the delay's index arithmetic; 0 is allowed.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
        hostBpm = (float) *bpm;
}

float ZendravoxAudioProcessor::advanceProcessorLfo (int index, int numSamples)
{
    auto& lfo = processorLfos[index];
    const auto& params = effectParameters.lfo[index];

    lfo.shape = truncated (params.wave);
    lfo.depth = params.depth->load();

    lfo.increment = isOn (params.sync) ? Lfo::syncedIncrement (truncated (params.note), hostBpm, lfo.sampleRate)
                                       : Lfo::freeIncrement (params.rate->load(), lfo.sampleRate);

    // Stepped once per host sample so the phase follows time exactly; only the last value is used,
    // so the samples before it are skipped (phase, delay, fade and held value move the same way).
    if (numSamples <= 0)
        return 0.0f;
    if (numSamples > 1)
        lfo.skip (numSamples - 1);
    return lfo.nextSample();
}

void ZendravoxAudioProcessor::readNewestVoiceSources (float* sourceValues)
{
    // The newest active voice speaks for the instrument; a later voice wins only with a
    // strictly greater serial.
    const ZendravoxVoice* chosen = nullptr;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto* voice = dynamic_cast<const ZendravoxVoice*> (synth.getVoice (i));
        if (voice != nullptr && voice->isVoiceActive() && (chosen == nullptr || voice->noteSerial > chosen->noteSerial))
            chosen = voice;
    }

    if (chosen == nullptr)
        return;

    sourceValues[ModSource::envAmp] = chosen->ampEnvelopeValue;
    sourceValues[ModSource::envFilter] = chosen->filterEnvelopeValue;
    sourceValues[ModSource::velocity] = chosen->velocity;
    sourceValues[ModSource::keyTrack] =
        juce::jlimit (-1.0f, 1.0f, (float) (chosen->getCurrentlyPlayingNote() - 60) / 60.0f);
    sourceValues[ModSource::gate] = chosen->gate ? 1.0f : 0.0f;
    sourceValues[ModSource::drift] = chosen->drift.getValue();
}

ProcessorModulation ZendravoxAudioProcessor::evaluateProcessorModulation (int numSamples)
{
    float sourceValues[numModSources]{};
    sourceValues[ModSource::lfo1] = advanceProcessorLfo (0, numSamples);
    sourceValues[ModSource::lfo2] = advanceProcessorLfo (1, numSamples);
    sourceValues[ModSource::aftertouch] = sharedVoiceState.aftertouch;
    sourceValues[ModSource::modWheel] = sharedVoiceState.modWheel;
    readNewestVoiceSources (sourceValues);

    ProcessorModulation mod;
    for (const auto& slot : effectParameters.slot)
    {
        const int source = truncated (slot.source);
        const int dest = truncated (slot.dest);
        if (! isProcessorModDestination (dest) || source < ModSource::lfo1 || source > ModSource::drift)
            continue;

        const int d = dest - ProcessorModulation::firstDestination;
        mod.to[d] += slot.amount->load() * sourceValues[source];
        mod.routed[d] = true;
    }

    for (int d = 0; d < 4; ++d)
    {
        mod.from[d] = previousModValues[d];
        previousModValues[d] = mod.to[d];
    }

    mod.invN = 1.0f / (float) juce::jmax (numSamples, 1);
    return mod;
}

void ZendravoxAudioProcessor::renderEffects (juce::AudioBuffer<float>& buffer)
{
    updateHostTempo();

    const int numSamples = buffer.getNumSamples();
    const auto mod = evaluateProcessorModulation (numSamples);

    // Without a known rate no time, pre-delay or EQ frequency can be computed.
    const double rate = getSampleRate();
    if (rate <= 0.0 || buffer.getNumChannels() < 2)
        return;

    const float coef = (float) (1.0 - std::exp (-1.0 / (0.01 * rate)));
    renderDelay (buffer, mod, (float) rate, coef);
    renderReverb (buffer, mod, (float) rate, coef);
}

void ZendravoxAudioProcessor::renderDelay (juce::AudioBuffer<float>& buffer, const ProcessorModulation& mod, float rate,
                                           float coef)
{
    const auto& params = effectParameters;
    const float mixTarget = params.delayMix->load();
    const float feedback = params.delayFeedback->load();

    if (smoothedDelayMix < 0.0f)
        smoothedDelayMix = mixTarget;

    const bool heard = mixTarget > 0.001f || smoothedDelayMix > 0.0001f || mod.routed[ProcessorModulation::delayMix] ||
                       std::abs (mod.from[ProcessorModulation::delayMix]) > 0.0001f;
    const int lineLength = delayLine.getMaximumDelayInSamples();
    const int numSamples = buffer.getNumSamples();
    if (! heard)
    {
        smoothedDelayMix = mixTarget;
        // Only zeros in the line and none coming: running it would change nothing.
        if (delayQuietSamples >= lineLength && buffer.getMagnitude (0, 0, numSamples) == 0.0f &&
            buffer.getMagnitude (1, 0, numSamples) == 0.0f)
            return;
    }

    // A synced time has no lower bound on the tempo: at 0 BPM it is infinite and held at the limit.
    const float seconds = isOn (params.delaySync) ? noteValueBeats[noteIndex (params.delayNote)] * 60.0f / hostBpm
                                                  : params.delayTime->load();
    const float limit = (float) (delayLine.getMaximumDelayInSamples() - 1);
    const int mode = truncated (params.delayMode);
    const bool pingPong = mode == 2;
    const float ratio = mode == 1 ? params.delayStereoRatio->load() : 1.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // The line has one read delay for both channels; with the same time on both sides and no
    // time modulation moving it, it is set once for the block instead of at every read.
    const bool sameTimes = mode != 1;
    const bool timeMoves = ! mod.steady (ProcessorModulation::delayTime);
    const bool feedbackMoves = ! mod.steady (ProcessorModulation::delayFeedback);
    const auto feedbackAt = [&] (int i)
    { return clampNanLow (mod.at (ProcessorModulation::delayFeedback, i) + feedback, 0.0f, 0.95f); };
    // A modulation that does not move has the same value at every sample.
    const float steadyFeedback = feedbackAt (0);
    const auto delayTimesAt = [&] (int i)
    {
        const float t = juce::jmax (1.0f + mod.at (ProcessorModulation::delayTime, i), 0.1f) * seconds * rate;
        const float tL = delaySamplesWithin (t, limit);
        return std::pair (tL, sameTimes ? tL : delaySamplesWithin (tL * ratio, limit));
    };
    const bool timeHeld = sameTimes && ! timeMoves;
    if (timeHeld && numSamples > 0)
        delayLine.setDelay (delayTimesAt (0).first);
    // The usual case, steady times and feedback in one of the modes without cross feed, has
    // a loop of its own that tests none of that per sample.
    const bool plain = timeHeld && ! feedbackMoves && ! pingPong;

    for (int start = 0; start < numSamples; start += reverbChunkSize)
    {
        const int n = juce::jmin (reverbChunkSize, numSamples - start);
        float* wet[2] = { delayWet[0], delayWet[1] };
        int lastSound = -1; // the chunk's last sample that wrote anything but zeros into the line

        const auto run = [&] (auto plainCase)
        {
            constexpr bool isPlain = decltype (plainCase)::value;
            for (int k = 0; k < n; ++k)
            {
                const int i = start + k;
                const float inL = left[i];
                const float inR = right[i];
                const float fb = ! isPlain && feedbackMoves ? feedbackAt (i) : steadyFeedback;

                float wetL, wetR;
                if (isPlain || timeHeld)
                {
                    wetL = delayLine.popSample (0);
                    wetR = delayLine.popSample (1);
                }
                else
                {
                    const auto [tL, tR] = delayTimesAt (i);
                    wetL = delayLine.popSample (0, tL);
                    wetR = sameTimes ? delayLine.popSample (1) : delayLine.popSample (1, tR);
                }

                const bool crossed = ! isPlain && pingPong;
                const float intoL = crossed ? (inL + inR) * 0.5f + fb * wetR : inL + fb * wetL;
                const float intoR = crossed ? fb * wetL : inR + fb * wetR;
                delayLine.pushSample (0, intoL);
                delayLine.pushSample (1, intoR);
                if (! (intoL == 0.0f && intoR == 0.0f))
                    lastSound = k;
                wet[0][k] = wetL;
                wet[1][k] = wetR;
            }
        };
        if (plain)
            run (std::true_type{});
        else
            run (std::false_type{});
        delayQuietSamples = juce::jmin (lastSound < 0 ? delayQuietSamples + n : n - 1 - lastSound, lineLength);

        if (heard)
        {
            fillBlendGains (
                effectGains, start, n, mod.steady (ProcessorModulation::delayMix), mixTarget, coef, smoothedDelayMix,
                [&] (int i)
                { return clampNanLow (mod.at (ProcessorModulation::delayMix, i) + smoothedDelayMix, 0.0f, 1.0f); });
            simd::blendWet (left + start, wet[0], effectGains, n);
            simd::blendWet (right + start, wet[1], effectGains, n);
        }
    }

    if (std::abs (smoothedDelayMix - mixTarget) < 0.00001f)
        smoothedDelayMix = mixTarget;
}

void ZendravoxAudioProcessor::updateReverbEq (float rate)
{
    const auto& params = effectParameters;
    const std::array<float, 4> madeFor{ rate, params.reverbEqLow->load(), params.reverbEqMid->load(),
                                        params.reverbEqHigh->load() };
    // The coefficients depend on nothing else, so the same rate and gains would give them again.
    if (madeFor == reverbEqMadeFor)
        return;
    reverbEqMadeFor = madeFor;

    const auto gainOf = [] (float dB) { return juce::Decibels::decibelsToGain (dB); };
    const auto below = [highest = eqHighestBandFraction * rate] (float hz) { return juce::jmin (hz, highest); };

    using Make = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto low = Make::makeLowShelf (rate, below (eqLowHz), eqQ, gainOf (madeFor[1]));
    const auto mid = Make::makePeakFilter (rate, below (eqMidHz), eqQ, gainOf (madeFor[2]));
    const auto high = Make::makeHighShelf (rate, below (eqHighHz), eqQ, gainOf (madeFor[3]));

    // Assigned into each filter's own coefficient object: the make* factories that return a
    // new object allocate, which the audio thread must not.
    for (int ch = 0; ch < 2; ++ch)
    {
        *reverbEqLow[ch].coefficients = low;
        *reverbEqMid[ch].coefficients = mid;
        *reverbEqHigh[ch].coefficients = high;
    }

    reverbEqFlatBands = 0;
    for (const auto* band : { reverbEqLow, reverbEqMid, reverbEqHigh })
    {
        if (! isFlat (*band))
            break;
        ++reverbEqFlatBands;
    }
}

bool ZendravoxAudioProcessor::runReverbChunk (int n, float rate)
{
    const auto peakOf = [n] (const float* x) { return simd::peakMagnitude (x, n); };

    const bool inputQuiet = juce::jmax (peakOf (reverbWet[0]), peakOf (reverbWet[1])) < reverbQuietInput;
    if (! inputQuiet)
        reverbCleared = false;

    // A cleared reverb rounds such faint input away in its combs and answers exact zeros,
    // so its buffers need not be run.
    if (reverbCleared)
    {
        for (auto* wet : reverbWet)
            std::fill (wet, wet + n, 0.0f);
        return true;
    }

    reverb.processStereo (reverbWet[0], reverbWet[1], n);

    const float wetPeak = juce::jmax (peakOf (reverbWet[0]), peakOf (reverbWet[1]));
    reverbQuietSamples = (inputQuiet && wetPeak < reverbGateLevel) ? reverbQuietSamples + n : 0;
    if ((double) reverbQuietSamples >= reverbGateSeconds * rate)
    {
        reverb.reset();
        reverbCleared = true;
        reverbQuietSamples = 0;
    }
    return wetPeak == 0.0f;
}

void ZendravoxAudioProcessor::runReverbEq (int n, bool inputSilent)
{
    juce::dsp::IIR::Filter<float>* const bands[3] = { reverbEqLow, reverbEqMid, reverbEqHigh };
    const auto allWithin = [this, n] (float lowest)
    {
        return simd::magnitudesWithin (reverbWet[0], n, lowest, eqSafeMagnitude) &&
               simd::magnitudesWithin (reverbWet[1], n, lowest, eqSafeMagnitude);
    };

    // A flat band at rest passes a normal float through unchanged (b0 = 1 takes it as it is,
    // equal products cancel exactly in the state) and is left with a state of exact zeros, the
    // state a reset gives. So the leading flat bands are passed over for a chunk of only such
    // samples. Any finite input keeps a flat band's zero state zero (signs aside); anything else
    // leaves it unknown until the next reset. Silent input is all zeros, so never passed over.
    const bool allNormal = ! inputSilent && allWithin (std::numeric_limits<float>::min());
    const bool allFinite = inputSilent || allNormal || allWithin (0.0f);
    int passed = 0;
    while (allNormal && skipFlatEqBands && passed < reverbEqFlatBands && reverbEqAtRest[passed])
        ++passed;

    // The two channels' chains step side by side, so that one's filters run while the
    // other's wait for their results.
    bool tailSilent = false;
    if (inputSilent)
    {
        // Two zero outputs in a row from zero input leave a second-order filter with an all-zero
        // state, after which it would only ever answer zeros: then the EQ is settled and skipped.
        tailSilent = n >= 2;
        float tailPeak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                float& wet = reverbWet[ch][i];
                const float low = reverbEqLow[ch].processSample (wet);
                const float mid = reverbEqMid[ch].processSample (low);
                wet = reverbEqHigh[ch].processSample (mid);
                tailPeak = juce::jmax (tailPeak, std::abs (low), std::abs (mid), std::abs (wet));
                if (i >= n - 2)
                    tailSilent = tailSilent && low == 0.0f && mid == 0.0f && wet == 0.0f;
            }
        }
        if (! tailSilent && tailPeak < reverbEqFloor)
        {
            for (auto* band : bands)
                for (int ch = 0; ch < 2; ++ch)
                    band[ch].reset();
            std::fill (std::begin (reverbEqAtRest), std::end (reverbEqAtRest), true);
            reverbEqSettled = true;
            return;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                for (int b = passed; b < 3; ++b)
                    reverbWet[ch][i] = bands[b][ch].processSample (reverbWet[ch][i]);
    }

    bool atRest = true;
    for (int b = 0; b < 3; ++b)
    {
        if (b < passed)
            for (int ch = 0; ch < 2; ++ch)
                bands[b][ch].reset();
        else
            atRest = atRest && allFinite && b < reverbEqFlatBands && reverbEqAtRest[b];
        reverbEqAtRest[b] = b < passed || atRest;
    }
    reverbEqSettled = inputSilent && tailSilent;
}

void ZendravoxAudioProcessor::renderReverb (juce::AudioBuffer<float>& buffer, const ProcessorModulation& mod,
                                            float rate, float coef)
{
    const auto& params = effectParameters;
    const float mixTarget = params.reverbMix->load();

    if (smoothedReverbMix < 0.0f)
        smoothedReverbMix = mixTarget;

    const bool wanted = mixTarget > 0.001f || smoothedReverbMix > 0.0001f ||
                        mod.routed[ProcessorModulation::reverbMix] ||
                        std::abs (mod.from[ProcessorModulation::reverbMix]) > 0.0001f;
    if (! (reverbDepth > 0.001f && wanted))
    {
        smoothedReverbMix = mixTarget;
        if (reverbHoldsSound)
            clearReverb();
        return;
    }
    reverbHoldsSound = true;

    // Set again with the same values the reverb would only redo the same arithmetic (its
    // smoothers keep running towards targets they already have).
    const auto reverbParameters = reverbParametersFrom (params);
    const auto& current = reverb.getParameters();
    if (reverbParameters.roomSize != current.roomSize || reverbParameters.damping != current.damping ||
        reverbParameters.wetLevel != current.wetLevel || reverbParameters.dryLevel != current.dryLevel ||
        reverbParameters.width != current.width || reverbParameters.freezeMode != current.freezeMode)
        reverb.setParameters (reverbParameters);

    const float limit = (float) (reverbPreDelay.getMaximumDelayInSamples() - 1);
    const float preDelay = clampNanLow (rate * (params.reverbPreDelay->load() * 0.001f), 0.0f, limit);
    const bool readsPreDelay = preDelay > 0.5f;

    updateReverbEq (rate);
    reverbPreDelay.setDelay (readsPreDelay ? preDelay : 0.0f);

    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const int numSamples = buffer.getNumSamples();

    // Unread, the pre-delay only keeps its input, so that a pre-delay set later is exactly as
    // long as asked.
    if (readsPreDelay)
        reverbPreDelay.catchUp();
    else
        reverbPreDelay.skip (channels[0], channels[1], numSamples);

    // The wet signal is built in chunks of the work buffer; every stage keeps its state per
    // sample, so the result does not depend on where the chunks fall.
    for (int start = 0; start < numSamples; start += reverbChunkSize)
    {
        const int n = juce::jmin (reverbChunkSize, numSamples - start);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* dry = channels[ch] + start;
            float* wet = reverbWet[ch];
            if (readsPreDelay)
                for (int i = 0; i < n; ++i)
                    wet[i] = reverbPreDelay.process (ch, dry[i]);
            else
                std::copy_n (dry, n, wet);
        }

        const bool wetSilent = runReverbChunk (n, rate);
        if (! (wetSilent && reverbEqSettled))
            runReverbEq (n, wetSilent);

        fillBlendGains (
            effectGains, start, n, mod.steady (ProcessorModulation::reverbMix), mixTarget, coef, smoothedReverbMix,
            [&] (int i) {
                return clampNanLow (mod.at (ProcessorModulation::reverbMix, i) + smoothedReverbMix, 0.0f, 1.0f) *
                       reverbDepth;
            });
        for (int ch = 0; ch < 2; ++ch)
            simd::blendWet (channels[ch] + start, reverbWet[ch], effectGains, n);
    }

    if (std::abs (smoothedReverbMix - mixTarget) < 0.00001f)
        smoothedReverbMix = mixTarget;
}
