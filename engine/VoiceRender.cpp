// The per-block set-up and the per-sample loop of a voice.
#include "engine/ZendravoxVoice.h"
#include "engine/Tables.h"
#include "engine/dsp/AdaaDistortionBatch.h"
#include "engine/FilterLanes.h"
#include "engine/RepeatedSteps.h"
#include "engine/dsp/OscillatorLanes.h"
#include "engine/VoiceGroup.h"
#include "engine/VoiceRenderState.h"
#include "engine/VoiceSubBlock.h"
#include "engine/simd/VoiceKernels.h"
#include "engine/SmoothedGains.h"

#include <algorithm>
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace voice_filter;
using namespace voice_gains;

namespace
{
constexpr float pi = 3.1415927f;
// The state-variable filter's tan() passes its pole at half the render rate.
constexpr float maxCutoffFraction = 0.49f;

inline float read (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}

inline int readWhole (const std::atomic<float>* value) noexcept
{
    return (int) value->load (std::memory_order_relaxed);
}

inline bool readSwitch (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed) > 0.5f;
}

// Whether any of the values differs from one (a NaN differs from everything), four at a time:
// the compiler leaves the plain loop scalar. The ends first: a moving row is told by them.
inline bool anyDiffers (const float* values, int count, float from) noexcept
{
    if (count > 0 && (values[0] != from || values[count - 1] != from))
        return true;
    const __m128 reference = _mm_set1_ps (from);
    __m128 differs = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= count; k += 4)
        differs = _mm_or_ps (differs, _mm_cmpneq_ps (_mm_loadu_ps (values + k), reference));
    bool any = _mm_movemask_ps (differs) != 0;
    for (; k < count; ++k)
        any = any || values[k] != from;
    return any;
}

// How many of the values are above 0, four at a time.
inline int countPositive (const float* values, int count) noexcept
{
    const __m128 zero = _mm_setzero_ps();
    __m128i counts = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= count; k += 4)
        counts = _mm_sub_epi32 (counts, _mm_castps_si128 (_mm_cmpgt_ps (_mm_loadu_ps (values + k), zero)));
    alignas (16) int lanes[4];
    _mm_store_si128 ((__m128i*) lanes, counts);
    int total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; k < count; ++k)
        total += values[k] > 0.0f ? 1 : 0;
    return total;
}

enum OscParam
{
    oscWave = 0,
    oscLevelParam,
    oscPan,
    oscDetune,
    oscOctave,
    oscSemitone,
    oscPulseWidth,
    oscDistSendParam
};

enum LfoParam
{
    lfoSync = 0,
    lfoWave,
    lfoDepth,
    lfoDelay,
    lfoFadein,
    lfoNote,
    lfoRate
};
} // Namespace

static_assert (Lfo::maxSamples >= VoiceSubBlock::length, "an LFO renders a whole stretch at once");

void ZendravoxVoice::updateLfoSettings() noexcept
{
    for (int n = 0; n < 2; ++n)
    {
        auto& lfo = lfos[n];
        const auto* p = lfoParams[n];
        lfo.depth = read (p[lfoDepth]);
        lfo.shape = readWhole (p[lfoWave]);
        // At depth 0 every shape gives 0, but the sine still pays for its sin() twice a sample:
        // the saw stands in (phase, delay and fade run on the same; only sample and hold draws).
        if (lfo.depth == 0.0f && lfo.shape == Lfo::sine)
            lfo.shape = Lfo::sawUp;
        lfo.delaySamples = read (p[lfoDelay]) * lfo.sampleRate;
        lfo.fadeSamples = read (p[lfoFadein]) * lfo.sampleRate;

        lfo.increment = readSwitch (p[lfoSync])
                            ? Lfo::syncedIncrement (readWhole (p[lfoNote]), *hostBpm, lfo.sampleRate)
                            : Lfo::freeIncrement (read (p[lfoRate]), lfo.sampleRate);
    }
}

void ZendravoxVoice::prepareBlock (BlockSettings& b, int numSamples) noexcept
{
    const int mode = readVoiceMode();
    const int note = getCurrentlyPlayingNote();

    // Pitch bend
    const float wheel = (float) (pitchWheel - 8192) / 8192.0f;
    const float bendRange = read (wheel >= 0.0f ? params.pitchbendUp : params.pitchbendDown);
    pitchBendFactor = std::exp2 (bendRange * wheel / 12.0f);

    // LFOs, block sources, matrix, envelopes
    updateLfoSettings();
    auto& src = b.sources;
    src[ModSource::none] = 0.0f;
    // The block value is what the next sample will be; taken from a copy, so that the phase,
    // delay and fade move with the samples alone. Advancing them here too ran a tempo-synced
    // LFO ahead of the host by one sample per render call, more with every MIDI event that
    // splits a block, so its retriggered edges drifted off the notes.
    src[ModSource::lfo1] = Lfo (lfos[0]).nextSample();
    src[ModSource::lfo2] = Lfo (lfos[1]).nextSample();
    src[ModSource::envAmp] = ampEnvelopeValue;
    src[ModSource::envFilter] = filterEnvelopeValue;
    src[ModSource::velocity] = velocity;
    src[ModSource::aftertouch] = sharedState->aftertouch;
    src[ModSource::modWheel] = sharedState->modWheel;
    src[ModSource::keyTrack] = juce::jlimit (-1.0f, 1.0f, (float) (note - 60) / 60.0f);
    src[ModSource::gate] = gate ? 1.0f : 0.0f;
    src[ModSource::drift] = drift.getValue();

    ModSlots slots;
    for (int n = 0; n < numModSlots; ++n)
        slots[(size_t) n] = { juce::jlimit (0, numModSources - 1, readWhole (modSlotParams[n][0])),
                              juce::jlimit (0, numModDestinations - 1, readWhole (modSlotParams[n][1])),
                              read (modSlotParams[n][2]) };

    // Cutoff, pitch, level and pan follow the sources in every sample, and so does the pulse
    // width wherever a slot targets it.
    b.numPerSampleSlots = 0;
    b.perSamplePulseWidth = false;
    for (int n = 0; n < numModSlots; ++n)
    {
        const auto& slot = slots[(size_t) n];
        const bool pulseWidth =
            slot.destination >= ModDest::osc1PulseWidth && slot.destination < ModDest::osc1PulseWidth + numOscillators;
        if (slot.source == ModSource::none || (slot.destination > ModDest::pan && ! pulseWidth))
            continue;
        b.perSampleSlots[b.numPerSampleSlots++] = n;
        if (slot.source == ModSource::lfo1 || slot.source == ModSource::lfo2)
            b.lfoPerSample[slot.source - ModSource::lfo1] = true;
        b.perSamplePulseWidth = b.perSamplePulseWidth || pulseWidth;
    }
    b.slots = slots;

    // Each destination's sum in slot order, as sumModulation gives it, in one pass over the slots.
    auto& m = b.m;
    for (const auto& slot : slots)
    {
        const int d = slot.destination;
        if (slot.source != ModSource::none && d != ModDest::none && ! isProcessorModDestination (d))
            m[d] += src[(size_t) slot.source] * slot.amount;
    }

    // Times and drives scale by 1 + m, never below a tenth.
    const auto floorTenth = [] (float mod) { return juce::jmax (1.0f + mod, 0.1f); };
    ampEnvelope.setParameters (
        { juce::jlimit (0.001f, 10.0f,
                        read (params.attack) * floorTenth (m[ModDest::ampAttack]) * juce::jmax (ccAttackScale, 0.1f)),
          juce::jlimit (0.001f, 10.0f, read (params.decay) * floorTenth (m[ModDest::ampDecay])),
          juce::jlimit (0.0f, 1.0f, read (params.sustain) + m[ModDest::ampSustain]),
          juce::jlimit (0.001f, 10.0f,
                        read (params.release) * floorTenth (m[ModDest::ampRelease]) *
                            juce::jmax (ccReleaseScale, 0.1f)) });
    filterEnvelope.setParameters (
        { juce::jlimit (0.001f, 10.0f, read (params.filterAttack) * floorTenth (m[ModDest::filterAttack])),
          juce::jlimit (0.001f, 10.0f, read (params.filterDecay) * floorTenth (m[ModDest::filterDecay])),
          juce::jlimit (0.0f, 1.0f, read (params.filterSustain) + m[ModDest::filterSustain]),
          juce::jlimit (0.001f, 10.0f, read (params.filterRelease) * floorTenth (m[ModDest::filterRelease])) });
    osc1Envelope.setParameters (
        { read (params.osc1Attack), read (params.osc1Decay), read (params.osc1Sustain), read (params.osc1Release) });

    // Master level
    const float level = read (params.level) * juce::jmax (1.0f + m[ModDest::masterLevel], 0.0f) * ccVolume *
                        ccExpression * ((velocityGain - 1.0f) * read (params.velocitySens) + 1.0f);

    // Filter
    b.filter.highPass = readWhole (params.filterType) != 0;
    b.baseCutoff = read (params.filterCutoff);
    const float q =
        juce::jlimit (0.1f, 4.0f, read (params.filterResonance) + 2.0f * m[ModDest::resonance] + 3.9f * ccResonance);
    b.filter.k = 1.0f / q;
    b.envAmount = juce::jlimit (-1.0f, 1.0f, read (params.filterEnvAmount) + m[ModDest::envAmount]);
    b.filter.slope24 = readWhole (b.filter.highPass ? params.filterSlopeHp : params.filterSlopeLp) == 1;
    b.renderRate = getSampleRate();
    b.maxCutoff = juce::jmax (20.0f, juce::jmin (20000.0f, maxCutoffFraction * (float) b.renderRate));

    // Stack layer
    const int stackCount = juce::jlimit (1, 4, readWhole (params.stackVoices));
    b.stackPan = 0.0f;
    b.stackGain = 1.0f;
    float stackDetune = 0.0f;
    if ((mode == 0 || mode == 4) && stackCount >= 2)
    {
        int layer = 0;
        for (int channel = stackCount; channel >= 1; --channel)
            if (isPlayingChannel (channel))
            {
                layer = channel - 1;
                break;
            }
        const float offset = (float) layer / (float) (stackCount - 1) - 0.5f;
        stackDetune = 16.0f * offset;
        b.stackPan = 0.8f * offset;
        b.stackGain = 1.0f / std::sqrt ((float) stackCount);
    }

    // Tuning
    const float cents = read (params.masterTune) + 100.0f * m[ModDest::masterTune] + stackDetune;
    const int octave = juce::jlimit (-3, 3, readWhole (params.masterOctave) + (int) (3.0f * m[ModDest::masterOctave]));
    const double tune = std::exp2 (cents / 1200.0 + octave);

    // Key follow and drift
    b.keyFollow = (float) (note - 60) * read (params.filterKeyfollow) / 12.0f;
    drift.rate = read (params.driftRate);
    drift.depth = read (params.driftDepth);
    drift.advance (numSamples);
    const float d0 = drift.getChannelValue (0), d1 = drift.getChannelValue (1), d2 = drift.getChannelValue (2);
    b.tuningBase = (1.0 + 12.0 * 0.000578 * d0) * tune;
    b.driftLevel = 1.0f + 0.15f * d1;
    b.driftCutoff = 0.5f * d2;

    // Unison
    const int n =
        juce::jlimit (1, maxUnison, readWhole (params.unisonVoices) + (int) (8.0f * m[ModDest::unisonVoices]));
    b.unison = n;
    const float detune = juce::jlimit (0.0f, 200.0f, read (params.unisonDetune) + 100.0f * m[ModDest::unisonDetune]);
    const float spread = juce::jlimit (0.0f, 1.0f, read (params.unisonSpread) + m[ModDest::unisonSpread]);
    b.unisonGainTarget = 1.0f / std::sqrt ((float) n);

    // Sync and distortion
    b.hardSync = readSwitch (params.hardSync);
    b.distType = readWhole (params.distType);
    b.globalDrive = juce::jmax (floorTenth (m[ModDest::distDrive]) * read (params.distDrive), 0.1f);

    // Oscillators
    float pan[numOscillators];
    for (int i = 0; i < numOscillators; ++i)
    {
        const auto* p = oscParams[i];
        b.levelTarget[i] = juce::jlimit (0.0f, 2.0f, 1.0f + m[ModDest::osc1Level + i]) * read (p[oscLevelParam]);
        pan[i] = juce::jlimit (-1.0f, 1.0f, read (p[oscPan]) + m[ModDest::osc1Pan + i]);
        b.sendTarget[i] = juce::jlimit (0.0f, 1.0f, read (p[oscDistSendParam]) + m[ModDest::osc1DistSend + i]);
        b.pulseWidthBase[i] = read (p[oscPulseWidth]);

        const int kind = oscKindForWave[juce::jlimit (0, numOscWaves - 1, readWhole (p[oscWave]))];
        const double detuneFactor = std::exp2 ((read (p[oscDetune]) + 100.0 * m[ModDest::osc1Detune + i]) / 1200.0);
        const double octaveFactor = std::exp2 ((double) readWhole (p[oscOctave]));
        const double semitoneFactor = std::exp2 (readWhole (p[oscSemitone]) / 12.0);
        const float pulseWidth =
            juce::jlimit (0.01f, 0.99f, b.pulseWidthBase[i] + 0.45f * m[ModDest::osc1PulseWidth + i]);
        for (int j = 0; j < n; ++j)
        {
            auto& osc = oscillators[j][i];
            osc.kind = kind;
            osc.gain = 1.0f;
            osc.detuneFactor = detuneFactor;
            osc.octaveFactor = octaveFactor;
            osc.semitoneFactor = semitoneFactor;
            osc.pulseWidth = pulseWidth;
        }
    }
    const float fx = read (params.osc1FxPan);
    b.fxMain = 1.0f - std::abs (fx);
    b.fxPlus = juce::jmax (fx, 0.0f);
    b.fxMinus = juce::jmax (-fx, 0.0f);
    b.fxSidePaths = b.fxPlus != 0.0f || b.fxMinus != 0.0f;

    // Silent side paths hold no state
    if (! b.fxSidePaths)
        for (int path = osc1PlusL; path <= osc1MinusR; ++path)
            filterStates[path] = {};
    for (int path = 2; path <= 5; ++path)
        filterStates[path] = {};

    // Unison pitch ratios and equal-power pan targets
    for (int j = 0; j < n; ++j)
    {
        const float o = n > 1 ? (float) j / (float) (n - 1) - 0.5f : 0.0f;
        b.unisonRatio[j] = std::exp2 (o * detune / 1200.0);
        for (int i = 0; i < numOscillators; ++i)
        {
            const float x = juce::jlimit (-1.0f, 1.0f, 2.0f * o * spread + pan[i]);
            const float theta = (x + 1.0f) * 0.25f * pi;
            b.panTarget[0][j][i] = std::cos (theta);
            b.panTarget[1][j][i] = std::sin (theta);
        }
    }

    // Sub oscillator
    b.subOn = readSwitch (params.subOn);
    if (b.subOn)
    {
        static constexpr int subKinds[3] = { 0, 1, 3 };
        subOscillator.kind = subKinds[juce::jlimit (0, 2, readWhole (params.subWave))];
        subOscillator.frequency = currentFrequency;
        subOscillator.increment = subOscillator.frequency / subOscillator.sampleRate;
        subOscillator.gain = 1.0f;
        subOscillator.octaveFactor = 0.5;
        b.subSendTarget = read (params.subDistSend);
    }
    else
    {
        b.subSendTarget = 0.0f;
    }
    b.subDriveFactor = floorTenth (m[ModDest::subDistDrive]);
    b.subLevelTarget = juce::jmax (juce::jmax (1.0f + m[ModDest::subLevel], 0.0f) * read (params.subLevel), 0.0f);
    b.subToFilter = readSwitch (params.subToFilter);

    b.osc1OwnEnvelope = readSwitch (params.osc1AdsrOwn);
    b.outputGainTarget = b.stackGain * level;

    // A new note starts with its mixer at the targets
    if (snapSmoothing)
    {
        for (int i = 0; i < numOscillators; ++i)
        {
            oscLevel[i] = b.levelTarget[i];
            oscDistSend[i] = b.sendTarget[i];
            for (int j = 0; j < maxUnison; ++j)
                for (int side = 0; side < 2; ++side)
                    unisonPanGains[side][j][i] = j < n ? b.panTarget[side][j][i] : 0.0f;
        }
        unisonGain = b.unisonGainTarget;
        outputGain = b.outputGainTarget;
        subLevel = b.subLevelTarget;
        subDistSend = b.subSendTarget;
        snapSmoothing = false;
    }

    // A silent oscillator only advances (renderSamples); one that feeds its distortion stage
    // runs in full, so that the stage's history is what it would have been.
    for (int i = 0; i < numOscillators; ++i)
        b.runOscillator[i] =
            oscLevel[i] != 0.0f || b.levelTarget[i] != 0.0f || oscDistSend[i] > 0.0f || b.sendTarget[i] > 0.0f;
}

void ZendravoxVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    ZendravoxVoice* const self = this;
    renderTogether (&self, 1, buffer, startSample, numSamples);
}

ZendravoxVoice::ChannelsWritten ZendravoxVoice::renderTogether (ZendravoxVoice* const* voices, int count,
                                                                juce::AudioBuffer<float>& buffer, int startSample,
                                                                int numSamples) noexcept
{
    ChannelsWritten written;
    juce::ScopedNoDenormals noDenormals;
    ZendravoxVoice* group[maxGroup];
    OscillatorJob oscillatorJobs[maxGroup * numOscillators];
    FilterJob filters[maxGroup];

    // Every voice of a group is set up before any renders: a set-up reads nothing that another
    // voice's render changes. The voices add into the channels in voice order, so every sample
    // sums as it would voice after voice.
    for (int from = 0; from < count; from += maxGroup)
    {
        int size = 0;
        for (int k = from; k < std::min (count, from + maxGroup); ++k)
            if (voices[k]->beginBlock (buffer, startSample, numSamples))
            {
                group[size++] = voices[k];
                written.main = true;
                written.side = written.side || voices[k]->renderState->settings.fxSidePaths;
            }

        while (size > 0)
        {
            int numJobs = 0;
            renderControl (group, size);
            for (int k = 0; k < size; ++k)
                numJobs += group[k]->addOscillatorJobs (oscillatorJobs + numJobs);
            renderOscillatorJobs (oscillatorJobs, numJobs);
            sumPitches (group, size);

            for (int k = 0; k < size; ++k)
                filters[k] = group[k]->renderShape (group, k);
            filterJobs (filters, size);

            // A voice that ended or finished the block leaves the group.
            int kept = 0;
            for (int k = 0; k < size; ++k)
                if (group[k]->renderOutput())
                    group[kept++] = group[k];
            size = kept;
        }
    }
    return written;
}

void ZendravoxVoice::sumPitches (ZendravoxVoice* const* voices, int count) noexcept
{
    // Only the voices whose silent oscillators advance by the sum at the block's end. Each sum
    // goes in sample order, one voice's chain beside the others' so that they overlap; a pitch
    // that holds through the stretch adds the same value in every sample, many at once.
    double sums[maxGroup];
    const double* pitches[maxGroup];
    RenderState* states[maxGroup];
    int summed = 0, shortest = VoiceSubBlock::length;
    for (int k = 0; k < count; ++k)
    {
        auto& r = *voices[k]->renderState;
        if (! r.advanceAfter)
            continue;
        const double* pitch = voices[k]->subBlock->pitch;
        r.lastPitch = pitch[r.length - 1];
        if (r.steadyPitch)
        {
            r.pitchSum = addRepeatedly (r.pitchSum, pitch[0], r.length);
            continue;
        }
        states[summed] = &r;
        pitches[summed] = pitch;
        sums[summed++] = r.pitchSum;
        shortest = std::min (shortest, r.length);
    }
    int k = 0;
    for (; k + 4 <= summed; k += 4)
    {
        double a = sums[k], b = sums[k + 1], c = sums[k + 2], d = sums[k + 3];
        const double *pa = pitches[k], *pb = pitches[k + 1], *pc = pitches[k + 2], *pd = pitches[k + 3];
        for (int s = 0; s < shortest; ++s)
        {
            a += pa[s];
            b += pb[s];
            c += pc[s];
            d += pd[s];
        }
        sums[k] = a;
        sums[k + 1] = b;
        sums[k + 2] = c;
        sums[k + 3] = d;
    }
    for (; k < summed; ++k)
        for (int s = 0; s < shortest; ++s)
            sums[k] += pitches[k][s];
    for (k = 0; k < summed; ++k)
    {
        for (int s = shortest; s < states[k]->length; ++s)
            sums[k] += pitches[k][s];
        states[k]->pitchSum = sums[k];
    }
}

bool ZendravoxVoice::beginBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (hardStopPending)
        finishHardStop();
    if (! ampEnvelope.isActive() && ! osc1Envelope.isActive())
        return false;

    jassert (buffer.getNumChannels() >= numRenderChannels);
    if (buffer.getNumChannels() < numRenderChannels || numSamples <= 0)
        return false;

    auto& r = *renderState;
    r.settings = BlockSettings{};
    auto& b = r.settings;
    prepareBlock (b, numSamples);

    for (int c = 0; c < numRenderChannels; ++c)
        r.out[c] = buffer.getWritePointer (c, startSample);
    r.numSamples = numSamples;
    r.first = 0;
    r.length = 0;
    r.ended = false;

    auto& v = *subBlock;
    constexpr int stretch = VoiceSubBlock::length;
    const int n = b.unison;

    for (int i = 0; i < numOscillators; ++i)
    {
        r.distorting[i] = b.runOscillator[i] && (oscDistSend[i] > 0.0f || b.sendTarget[i] > 0.0f);
        if (r.distorting[i])
            r.distortionLanes[i].load (&oscDistortion[0][i], numOscillators, n);
    }
    for (int i = 0; i < numOscillators; ++i)
    {
        r.inLanes[i] = ! b.hardSync && b.runOscillator[i] && OscillatorLanes::canRun (oscillators[0][i].kind);
        if (r.inLanes[i])
            r.oscillatorLanes[i].load (&oscillators[0][i], numOscillators, n);
    }
    bool stepRecords = b.hardSync, advanceAfter = false;
    for (int i = 0; i < numOscillators; ++i)
    {
        stepRecords = stepRecords || (b.runOscillator[i] && ! r.inLanes[i]);
        advanceAfter = advanceAfter || ! b.runOscillator[i];
    }
    r.stepRecords = stepRecords;
    r.advanceAfter = advanceAfter && ! b.hardSync;
    r.pitchSum = 0.0;
    r.lastPitch = 0.0;
    r.filterLanes.load (filterStates, b.fxSidePaths ? FilterLanes::maxPaths : 4);

    // Arrays only where they are read
    auto& gains = r.gains;
    int numGains = 0;
    const auto addGain = [&] (float& value, float target, float* samples, bool read)
    {
        auto& gain = gains[numGains++];
        gain = voice_gains::startGain (gain, value, target, read ? samples : nullptr, smoothingCoefficient);
    };
    for (int i = 0; i < numOscillators; ++i)
    {
        addGain (oscLevel[i], b.levelTarget[i], v.level[i], b.runOscillator[i]);
        addGain (oscDistSend[i], b.sendTarget[i], v.send[i], b.runOscillator[i]);
    }
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < numOscillators; ++i)
                addGain (unisonPanGains[side][j][i], b.panTarget[side][j][i], v.panGain[side][j][i],
                         b.runOscillator[i]);
    addGain (subLevel, b.subLevelTarget, v.subLevel, b.subOn);
    addGain (subDistSend, b.subSendTarget, v.subSend, b.subOn);
    addGain (outputGain, b.outputGainTarget, v.outputGain, true);
    addGain (unisonGain, b.unisonGainTarget, v.unisonGain, true);
    // A gain the last block had beyond this one's is no longer what it was held as.
    for (int k = numGains; k < r.numGains; ++k)
        gains[k].heldFrom = -1;
    r.numGains = numGains;
    int numActive = 0;
    for (int k = 0; k < numGains; ++k)
        if (gains[k].heldFrom != 0)
            r.activeGains[numActive++] = k;
    r.numActiveGains = numActive;
    std::fill_n (r.driveHeld, numOscillators, false);
    r.lastExponent = std::numeric_limits<float>::quiet_NaN();
    r.filter = b.filter;

    // A pulse width no slot moves stays as the block set it.
    for (int i = 0; i < numOscillators; ++i)
        std::fill_n (v.pulseWidth[i], stretch, oscillators[0][i].pulseWidth);

    for (int i = 0; i < numOscillators; ++i)
        r.widthRead[i] = b.runOscillator[i] && oscillators[0][i].kind == PolyBlepOscillator::pulse;
    r.sourceSamples[ModSource::lfo1] = v.lfo[0];
    r.sourceSamples[ModSource::lfo2] = v.lfo[1];
    r.sourceSamples[ModSource::envAmp] = v.ampEnvelope;
    r.sourceSamples[ModSource::envFilter] = v.filterEnvelope;
    std::fill_n (r.modTargeted, RenderState::numSampleMods, false);
    std::fill_n (r.modMoving, RenderState::numSampleMods, false);
    for (int k = 0; k < b.numPerSampleSlots; ++k)
    {
        const auto& slot = b.slots[(size_t) b.perSampleSlots[k]];
        const int d = slot.destination;
        const int row = d <= ModDest::pan ? d : 4 + d - ModDest::osc1PulseWidth;
        r.modTargeted[row] = true;
        r.modMoving[row] = r.modMoving[row] || r.sourceSamples[slot.source] != nullptr;
    }
    for (int d = 0; d < RenderState::numSampleMods; ++d)
        r.mod[d] = r.modTargeted[d] ? r.sampleMod[d] : r.noMod;

    // The levels nobody reads between a stretch's first and last: oscillator 1's without an
    // envelope of its own (its state still ends the voice), and the filter's at amount 0 where no
    // slot reads it in every sample (0 times any level is 0, and the block value is the last).
    osc1Envelope.setLevelsRead (b.osc1OwnEnvelope);
    bool filterLevelsRead = b.envAmount != 0.0f;
    for (int k = 0; k < b.numPerSampleSlots; ++k)
        filterLevelsRead = filterLevelsRead || b.slots[(size_t) b.perSampleSlots[k]].source == ModSource::envFilter;
    filterEnvelope.setLevelsRead (filterLevelsRead);
    r.exponentHeld = ! filterLevelsRead && ! r.modMoving[ModDest::cutoff];
    return true;
}

void ZendravoxVoice::renderControl (ZendravoxVoice* const* voices, int count) noexcept
{
    // Whether each distorting oscillator's send was held all through the last stretch, from
    // before its gains step in this one.
    bool sendHeld[maxGroup][numOscillators];
    voice_gains::GainStretch gains[maxGroup];
    for (int k = 0; k < count; ++k)
    {
        auto& voice = *voices[k];
        voice.stepControl (voices, k);
        auto& r = *voice.renderState;
        for (int i = 0; i < numOscillators; ++i)
            sendHeld[k][i] = r.gains[2 * i + 1].heldFrom == 0;
        gains[k] = { r.gains, r.activeGains, &r.numActiveGains, voice.smoothingCoefficient, r.length };
    }
    voice_gains::smoothGainsTogether (gains, count, VoiceSubBlock::length);
    for (int k = 0; k < count; ++k)
        voices[k]->renderDrives (sendHeld[k]);
}

void ZendravoxVoice::stepControl (ZendravoxVoice* const* earlier, int numEarlier) noexcept
{
    auto& r = *renderState;
    auto& b = r.settings;
    auto& v = *subBlock;
    auto& sampleMod = r.sampleMod;
    const auto& mod = r.mod;

    int length = std::min (VoiceSubBlock::length, r.numSamples - r.first);
    bool ended = false;

    length = stepEnvelopes (ampEnvelope, osc1Envelope, filterEnvelope, v.ampEnvelope, v.osc1Envelope, v.filterEnvelope,
                            length, ended);
    ampEnvelopeValue = v.ampEnvelope[length - 1];
    filterEnvelopeValue = v.filterEnvelope[length - 1];
    r.length = length;
    r.ended = ended;

    // LFOs: the ones a slot reads in every sample, the others only step. Voices struck together
    // run their LFOs alike (a retrigger, or fresh voices); such a run is copied from the first.
    for (int k = 0; k < 2; ++k)
    {
        if (! b.lfoPerSample[k])
        {
            lfos[k].skip (length);
            continue;
        }
        const ZendravoxVoice* same = nullptr;
        for (int e = 0; e < numEarlier && same == nullptr; ++e)
        {
            const auto& other = *earlier[e]->renderState;
            if (other.settings.lfoPerSample[k] && other.length == length && lfos[k].runsAs (other.lfoBefore[k]))
                same = earlier[e];
        }
        r.lfoBefore[k] = lfos[k];
        if (same != nullptr)
        {
            std::copy_n (same->subBlock->lfo[k], length, v.lfo[k]);
            lfos[k].followCourse (same->lfos[k]);
        }
        else
            lfos[k].renderSamples (v.lfo[k], length);
    }

    // Glide and the per-sample slots
    double* const glide = r.glide;
    const bool gliding = glideStep != 0.0 || glideOctaves != 0.0; // else the glide factor is 1
    if (gliding)
        for (int s = 0; s < length; ++s)
        {
            double glideFactor = 1.0;
            if (glideStep != 0.0)
            {
                glideOctaves += glideStep;
                if ((glideStep > 0.0 && glideOctaves >= 0.0) || (glideStep < 0.0 && glideOctaves <= 0.0))
                    glideOctaves = glideStep = 0.0;
            }
            if (glideOctaves != 0.0)
                glideFactor = std::exp2 (glideOctaves);
            glide[s] = glideFactor;
        }

    // The sums nobody reads are left out: the widths of oscillators that make no pulse, and after
    // the first stretch the sums that hold for the block.
    const bool later = r.first > 0;
    const auto summed = [&r, later] (int row)
    { return r.modTargeted[row] && (row < 4 || r.widthRead[row - 4]) && ! (later && ! r.modMoving[row]); };
    if (b.numPerSampleSlots > 0)
    {
        float* targeted[RenderState::numSampleMods];
        int numTargeted = 0;
        for (int d = 0; d < RenderState::numSampleMods; ++d)
            if (summed (d))
                targeted[numTargeted++] = sampleMod[d];
        simd::SlotTerm terms[numModSlots];
        int numTerms = 0;
        for (int k = 0; k < b.numPerSampleSlots; ++k)
        {
            const auto& slot = b.slots[(size_t) b.perSampleSlots[k]];
            const int d = slot.destination;
            const int row = d <= ModDest::pan ? d : 4 + d - ModDest::osc1PulseWidth;
            if (summed (row))
                terms[numTerms++] = { sampleMod[row], r.sourceSamples[slot.source], slot.amount,
                                      b.sources[(size_t) slot.source] * slot.amount };
        }
        if (numTargeted > 0)
            simd::slotSums (targeted, numTargeted, terms, numTerms, length);
    }

    // Cutoff exponent, pitch, level, pan and pulse widths of every sample
    {
        simd::ControlPasses passes;
        passes.filterEnvelope = v.filterEnvelope;
        passes.cutoffMod = mod[ModDest::cutoff];
        passes.levelMod = mod[ModDest::level];
        passes.panMod = mod[ModDest::pan];
        passes.pitchMod = mod[ModDest::pitch];
        passes.glide = gliding ? glide : nullptr;
        passes.envAmount = b.envAmount;
        passes.driftCutoff = b.driftCutoff;
        passes.keyFollow = b.keyFollow;
        passes.ccCutoff = ccCutoff;
        passes.driftLevel = b.driftLevel;
        passes.balanceBase = b.stackPan + ccPan;
        passes.pitchBase = pitchBendFactor * b.tuningBase;
        passes.exponent = v.exponent;
        passes.levelFactor = v.levelFactor;
        passes.balance = v.balance;
        passes.pitch = v.pitch;
        // Level, balance and pitch that no moving source or glide moves hold the whole block: the
        // first stretch, always a whole one where more follow, writes them for the others.
        passes.keepLevelFactor = later && ! r.modMoving[ModDest::level];
        passes.keepBalance = later && ! r.modMoving[ModDest::pan];
        const bool steadyPitch = ! r.modMoving[ModDest::pitch] && ! gliding;
        passes.keepPitch = later && steadyPitch && r.steadyPitch;
        passes.exponentEnds = r.exponentHeld;
        r.steadyPitch = steadyPitch;
        // Where level, balance and pitch hold and only the exponents at the ends are read, the two
        // are had without the kernel's call.
        if (simd::onlyExponentEnds (passes))
            simd::writeExponentEnds (passes, length);
        else
            simd::controlPasses (passes, length);

        // A width no slot moves, or no pulse reads, holds the block's value, which beginBlock
        // wrote. The clamp is jlimit's without its assertion, so that the loop runs in vectors.
        if (b.perSamplePulseWidth)
            for (int i = 0; i < numOscillators; ++i)
            {
                if (! summed (4 + i))
                    continue;
                const float* __restrict widthMod = mod[4 + i];
                float* __restrict width = v.pulseWidth[i];
                for (int s = 0; s < length; ++s)
                {
                    const float x = b.pulseWidthBase[i] + 0.45f * widthMod[s];
                    width[s] = x < 0.01f ? 0.01f : (0.99f < x ? 0.99f : x);
                }
            }
    }
}

void ZendravoxVoice::renderDrives (const bool* sendHeld) noexcept
{
    auto& r = *renderState;
    auto& b = r.settings;
    auto& v = *subBlock;
    const int length = r.length;
    for (int i = 0; i < numOscillators; ++i)
    {
        // The send is 0 all block long where it starts and aims at 0, and then nobody reads the drive.
        if (! r.distorting[i] || (sendHeld[i] && r.driveHeld[i]))
            continue;
        const float* __restrict send = v.send[i];
        float* __restrict drive = v.drive[i];
        for (int s = 0; s < length; ++s)
            drive[s] = (send[s] * 11.0f + 1.0f) * b.globalDrive;
        r.driveHeld[i] = r.gains[2 * i + 1].heldFrom == 0;
    }
}

int ZendravoxVoice::addOscillatorJobs (OscillatorJob* jobs) noexcept
{
    // The copies in lanes for the whole stretch; the others go sample by sample with the records.
    auto& r = *renderState;
    auto& b = r.settings;
    auto& v = *subBlock;
    const int length = r.length;
    const auto makeJob = [&] (int i) -> OscillatorJob
    { return { &r.oscillatorLanes[i], b.unisonRatio, v.pitch, v.pulseWidth[i], &v.copies[i][0][0], length }; };
    int numJobs = 0;
    for (int i = 0; i < numOscillators; ++i)
        if (r.inLanes[i])
            jobs[numJobs++] = makeJob (i);
    return numJobs;
}

const ZendravoxVoice::RenderState* ZendravoxVoice::sameCoefficients (ZendravoxVoice* const* earlier, int numEarlier,
                                                                     int computed) const noexcept
{
    // Equal inputs give equal coefficients: voices struck together, whose envelopes and LFOs
    // move alike and whose cutoffs follow neither key nor drift, need one set between them. The
    // exponents compare by their bits, so that every input is the same number.
    const auto& r = *renderState;
    const auto& b = r.settings;
    for (int k = 0; k < numEarlier; ++k)
    {
        const auto& other = *earlier[k]->renderState;
        const auto& o = other.settings;
        if (other.coefficientsComputed == computed && o.baseCutoff == b.baseCutoff && o.maxCutoff == b.maxCutoff &&
            o.renderRate == b.renderRate && other.filter.k == r.filter.k && other.filter.slope24 == r.filter.slope24 &&
            std::memcmp (earlier[k]->subBlock->exponent, subBlock->exponent, sizeof (float) * (size_t) computed) == 0)
            return &other;
    }
    return nullptr;
}

FilterJob ZendravoxVoice::renderShape (ZendravoxVoice* const* earlier, int numEarlier) noexcept
{
    auto& r = *renderState;
    auto& b = r.settings;
    auto& v = *subBlock;
    const int n = b.unison;
    const int length = r.length;
    const bool* const inLanes = r.inLanes;
    auto& filter = r.filter;

    if (r.stepRecords)
        for (int s = 0; s < length; ++s)
            for (int j = 0; j < n; ++j)
            {
                const double multiplier = b.unisonRatio[j] * v.pitch[s];
                for (int i = 0; i < numOscillators; ++i)
                    if (b.runOscillator[i])
                    {
                        if (! inLanes[i])
                        {
                            oscillators[j][i].pulseWidth = v.pulseWidth[i][s];
                            v.copies[i][s][j] = oscillators[j][i].nextSample (multiplier);
                        }
                    }
                    else if (b.hardSync)
                    {
                        oscillators[j][i].advance (multiplier);
                    }

                if (b.hardSync && oscillators[j][0].wrapped)
                {
                    hardSyncRestart (oscillators[j][0], oscillators[j][1]);
                    hardSyncRestart (oscillators[j][0], oscillators[j][2]);
                }
            }

    // The sub oscillator and its stage first, so that the stage's DC blocker can run inside the
    // copies' distortion pass; the stage in one pass where it runs in every sample, else sample
    // by sample.
    PendingDcBlocker subBlocker;
    if (b.subOn)
    {
        float* const sub = v.sub;
        subOscillator.renderSamples (v.pitch, sub, length);
        const float* const send = v.subSend;
        if (std::all_of (send, send + length, [] (float t) { return t > 0.0f; }))
        {
            for (int s = 0; s < length; ++s)
                v.subDrive[s] = b.subDriveFactor * b.globalDrive * (send[s] * 11.0f + 1.0f);
            subBlocker.begin (subDistortion, sub, v.subDrive, send, b.distType, sub, length);
        }
        else
            for (int s = 0; s < length; ++s)
            {
                const float t = send[s];
                if (t > 0.0f)
                    sub[s] = t * subDistortion.processSample (
                                     sub[s], b.subDriveFactor * b.globalDrive * (t * 11.0f + 1.0f), b.distType) +
                             (1.0f - t) * sub[s];
            }
    }

    // Distortion, each oscillator's copies through their stages together, then the blend
    for (int i = 0; i < numOscillators; ++i)
    {
        // A send that neither starts nor aims above 0 stays at or below it all block long.
        if (! r.distorting[i])
            continue;
        // A send held all stretch long holds its first value in every sample.
        const float* send = v.send[i];
        const int sending =
            r.gains[2 * i + 1].heldFrom == 0 ? (send[0] > 0.0f ? length : 0) : countPositive (send, length);
        if (sending == 0)
            continue;

        auto& distortionLanes = r.distortionLanes;
        if (sending == length)
        {
            distortionLanes[i].blendSamples (&v.copies[i][0][0], v.drive[i], send, b.distType, n, length, &subBlocker);
            continue;
        }
        for (int s = 0; s < length; ++s)
            if (send[s] > 0.0f)
                distortionLanes[i].process (v.copies[i][s], v.drive[i][s], b.distType, v.shaped[s], n);

        // Every lane, so that the loop runs in vectors; lanes past the copies are never heard.
        float* __restrict copies = &v.copies[i][0][0];
        const float* __restrict shaped = &v.shaped[0][0];
        for (int s = 0; s < length; ++s)
        {
            const float wet = send[s], dryPart = 1.0f - wet;
            if (wet > 0.0f)
                for (int j = 0; j < maxUnison; ++j)
                    copies[s * maxUnison + j] = dryPart * copies[s * maxUnison + j] + wet * shaped[s * maxUnison + j];
        }
    }
    subBlocker.finish();

    // Level and pan, every oscillator's copies summed in copy order
    static_assert (maxUnison == simd::voiceLanes && VoiceSubBlock::length % simd::voiceLanes == 0,
                   "the mix reads the copies' layout and runs past the last sample");
    for (int i = 0; i < numOscillators; ++i)
        if (b.runOscillator[i])
            simd::mixCopies (&v.copies[i][0][0], v.level[i], &v.panGain[0][0][i][0], &v.panGain[1][0][i][0],
                             numOscillators * VoiceSubBlock::length, v.left[i], v.right[i], n, length);

    // Into the path sums, in the filter lanes' order (main, oscillator 1's main, plus, minus)
    const int numPaths = b.fxSidePaths ? FilterLanes::maxPaths : 4;
    float* const mainLeft = v.paths[0];
    float* const mainRight = v.paths[1];
    static_assert (numOscillators == 3, "the path sums take three oscillators");
    simd::PathSources pathSources{};
    for (int i = 0; i < numOscillators; ++i)
        if (b.runOscillator[i])
        {
            pathSources.left[i] = v.left[i];
            pathSources.right[i] = v.right[i];
        }
    const float fxWeights[3] = { b.fxMain, b.fxPlus, b.fxMinus };
    simd::mixPaths (pathSources, fxWeights, v.unisonGain, &v.paths[0][0], VoiceSubBlock::length, numPaths, length);

    // The sub into the paths; where it goes through the filter, or is off, the dry array stays
    // silent from one stretch to the next and is cleared only once.
    const bool dryHeard = b.subOn && ! b.subToFilter;
    if (! dryHeard && ! r.drySilent)
        std::fill_n (v.dry, VoiceSubBlock::length, 0.0f);
    r.drySilent = ! dryHeard;
    if (b.subOn)
    {
        const float* const sub = v.sub;
        for (int s = 0; s < length; ++s)
        {
            const float heard = sub[s] * (v.subLevel[s] * 1.53f);
            if (b.subToFilter)
            {
                mainLeft[s] += heard;
                mainRight[s] += heard;
            }
            else
            {
                v.dry[s] = heard;
            }
        }
    }

    // Balance pan, in the filter's pass; a factor of 1 leaves a sample as it is, so a centred
    // stretch skips it. Where no slot moves it, the balance is the same sum in every sample.
    const bool balanced = r.modMoving[ModDest::pan] ? anyDiffers (v.balance, length, 0.0f) : v.balance[0] != 0.0f;

    // Coefficients, shared by every path: a stretch whose exponent holds keeps one set.
    r.coefficientsComputed = 0;
    const float *g = r.g, *h1 = r.h1, *h2 = r.h2;
    const float *gs = &filter.g, *h1s = &filter.h1, *h2s = &filter.h2;
    int step = 0;
    if (r.exponentHeld ? v.exponent[0] != r.lastExponent : anyDiffers (v.exponent, length, r.lastExponent))
    {
        // A new exponent that holds through the stretch (the first after a set-up, or after a
        // jump) needs its set once.
        const bool holds = r.exponentHeld || ! anyDiffers (v.exponent, length, v.exponent[0]);
        const int computed = holds ? 1 : length;
        if (const auto* same = sameCoefficients (earlier, numEarlier, computed))
        {
            g = same->g;
            h1 = same->h1;
            h2 = same->h2;
        }
        else
        {
            simd::filterCoefficients (v.exponent, b.baseCutoff, b.maxCutoff, b.renderRate, filter.k, r.g, r.h1,
                                      filter.slope24 ? r.h2 : nullptr, computed);
            r.coefficientsComputed = computed;
        }
        r.lastExponent = v.exponent[length - 1];
        filter.g = g[computed - 1];
        filter.h1 = h1[computed - 1];
        filter.h2 = filter.slope24 ? h2[computed - 1] : filter.h2;
        if (! holds)
        {
            gs = g;
            h1s = h1;
            h2s = h2;
            step = 1;
        }
    }

    // The active paths, filtered with the other voices' paths
    static_assert (VoiceSubBlock::length <= simd::maxFilterSamples && VoiceSubBlock::length % 16 == 0,
                   "the filter kernel reads whole vectors of a stretch");
    FilterJob filterJob;
    filterJob.lanes = &r.filterLanes;
    filterJob.paths = &v.paths[0][0];
    filterJob.stride = VoiceSubBlock::length;
    filterJob.balance = balanced ? v.balance : nullptr;
    filterJob.g = gs;
    filterJob.h1 = h1s;
    filterJob.h2 = h2s;
    filterJob.step = step;
    filterJob.coefficients = &filter;
    filterJob.numSamples = length;
    return filterJob;
}

bool ZendravoxVoice::renderOutput() noexcept
{
    auto& r = *renderState;
    auto& b = r.settings;
    auto& v = *subBlock;
    const int n = b.unison;
    const int first = r.first;
    const int length = r.length;

    // Amplitude and output
    {
        simd::VoiceOutput output;
        output.ampEnvelope = v.ampEnvelope;
        output.osc1Envelope = b.osc1OwnEnvelope ? v.osc1Envelope : nullptr;
        output.levelFactor = v.levelFactor;
        output.outputGain = v.outputGain;
        for (int side = 0; side < 2; ++side)
        {
            output.main[side] = v.paths[side];
            output.osc1[side] = v.paths[2 + side];
        }
        output.dry = v.dry;
        for (int channel = 0; channel < numRenderChannels; ++channel)
        {
            output.out[channel] = r.out[channel] + first;
            if (channel >= 2)
                output.side[channel - 2] = v.paths[channel + 2];
        }
        output.sidePaths = b.fxSidePaths;
        simd::addVoiceOutput (output, length);
    }

    // A pulse width that moves leaves its latest value in the records.
    if (b.perSamplePulseWidth)
        for (int i = 0; i < numOscillators; ++i)
            for (int j = 0; j < n; ++j)
                oscillators[j][i].pulseWidth = v.pulseWidth[i][length - 1];

    if (r.ended)
    {
        finishBlock (first + length);
        clearCurrentNote();
        return false;
    }
    r.first += VoiceSubBlock::length;
    if (r.first < r.numSamples)
        return true;
    finishBlock (r.numSamples);
    return false;
}

void ZendravoxVoice::finishBlock (int samplesDone) noexcept
{
    auto& r = *renderState;
    auto& b = r.settings;
    const int n = b.unison;

    r.filterLanes.store (filterStates);
    for (int i = 0; i < numOscillators; ++i)
    {
        if (r.distorting[i])
            r.distortionLanes[i].store (&oscDistortion[0][i], numOscillators, n);
        if (r.inLanes[i])
            r.oscillatorLanes[i].store (&oscillators[0][i], numOscillators);
    }

    if (r.advanceAfter)
        for (int i = 0; i < numOscillators; ++i)
            if (! b.runOscillator[i])
                for (int j = 0; j < n; ++j)
                    oscillators[j][i].advanceBy (samplesDone, b.unisonRatio[j] * r.pitchSum,
                                                 b.unisonRatio[j] * r.lastPitch);
}
