// Preparation, the render-rate choice and the per-block render of the processor.
#include "engine/MidiEvents.h"
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/simd/FrameKernels.h"

namespace
{
// Room for one event per host sample after the layered rewrite, which copies each event
// up to four times (9 bytes each as stored) and adds layer events for every held key;
// MidiBuffer grows, and so allocates, only past this.
int midiBufferBytes (int maxBlock)
{
    return juce::jmax (32768, maxBlock * 4 * 9 + 128 * 3 * 9);
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (size_t factorExponent, int maxBlock)
{
    auto os = std::make_unique<juce::dsp::Oversampling<float>> (
        2, factorExponent, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os->initProcessing ((size_t) maxBlock);
    return os;
}

bool isSilent (const float* samples, int numSamples)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return range.getStart() == 0.0f && range.getEnd() == 0.0f;
}

// The render-rate channels of an oversampler: its last stage keeps one buffer for its life
// (sized by initProcessing, only cleared by reset), and processSamplesUp hands out a block over
// it. The voices' sum is written there directly instead of up-sampling the host block first:
// that block is always silent, and up-filters fed only silence stay in the all-zero state they
// start in, so leaving them out changes no sample of the way down.
std::array<float*, 2> renderRateChannels (juce::dsp::Oversampling<float>& os, int maxBlock)
{
    juce::AudioBuffer<float> silence (2, maxBlock);
    silence.clear();
    auto up = os.processSamplesUp (juce::dsp::AudioBlock<const float> (silence));
    return { up.getChannelPointer (0), up.getChannelPointer (1) };
}
} // namespace

void ZendravoxAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (samplesPerBlock, 512);
    downSamplerQuietSamples = 0;

    hqValue = apvts.getRawParameterValue ("hq");
    voiceModeValue = apvts.getRawParameterValue ("voice_mode");
    stackVoicesValue = apvts.getRawParameterValue ("stack_voices");

    oversamplers[0] = makeOversampler (1, maxBlockSize);
    oversamplers[1] = makeOversampler (2, maxBlockSize);
    for (int k = 0; k < 2; ++k)
    {
        oversampledChannels[k] = renderRateChannels (*oversamplers[k], maxBlockSize);
        renderRateZeros[k] = 0;
    }

    renderBuffer.setSize (6, 4 * maxBlockSize);
    renderBuffer.clear();
    midiBufferReserve = midiBufferBytes (maxBlockSize);
    oversampledMidi.ensureSize ((size_t) midiBufferReserve);
    blockMidi.ensureSize ((size_t) midiBufferReserve);
    // Capacity only: the held keys themselves survive a preparation.
    heldNotes.reserve (128);

    oversamplingFactor = 0;
    pendingOversamplingFactor = 0;
    fadeInPending = false;
    smoothedReverbMix = -1.0f;
    smoothedDelayMix = -1.0f;

    updateOversampling();

    // Delay lines, reverb with its pre-delay and EQ, processor LFOs and modulation memory.
    prepareEffects (sampleRate, samplesPerBlock);
}

void ZendravoxAudioProcessor::releaseResources() {}

void ZendravoxAudioProcessor::updateOversampling()
{
    const bool wantsHq = isNonRealtime() || hqValue == nullptr || hqValue->load() > 0.5f;
    const int wanted = wantsHq ? 4 : 2;

    pendingOversamplingFactor = 0;
    if (wanted == oversamplingFactor || oversamplers[0] == nullptr || oversamplers[1] == nullptr)
        return;

    if (oversamplingFactor == 0)
    {
        synth.setCurrentPlaybackSampleRate (wanted * currentSampleRate);
        applyOversamplingFactor (wanted);
        return;
    }

    pendingOversamplingFactor = wanted;
}

void ZendravoxAudioProcessor::applyOversamplingFactor (int factor)
{
    oversamplingFactor = factor;
    changeVoiceRenderRates (factor * currentSampleRate);

    auto& oversampler = *oversamplers[factor == 4 ? 1 : 0];
    oversampler.reset();
    downSamplerQuietSamples = quietDownSamplerSamples; // a reset leaves only zeros
    setLatencySamples (juce::roundToInt (oversampler.getLatencyInSamples()));
}

void ZendravoxAudioProcessor::applyRenderRateFade (juce::AudioBuffer<float>& buffer)
{
    if (pendingOversamplingFactor == 0 && ! fadeInPending)
        return;

    const int numSamples = buffer.getNumSamples();
    const int len = juce::jmin (juce::jmax (juce::roundToInt (0.005 * getSampleRate()), 1), numSamples);

    if (len > 0)
    {
        const float invLen = 1.0f / (float) len;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                const float gIn = (fadeInPending && i < len) ? (float) i * invLen : 1.0f;
                const float gOut = (pendingOversamplingFactor != 0 && i >= numSamples - len)
                                       ? (float) (numSamples - 1 - i) * invLen
                                       : 1.0f;
                data[i] *= gOut * gIn;
            }
        }
    }

    fadeInPending = false;
    if (pendingOversamplingFactor != 0)
    {
        applyOversamplingFactor (pendingOversamplingFactor);
        pendingOversamplingFactor = 0;
        fadeInPending = true;
    }
}

void ZendravoxAudioProcessor::renderVoicesInChunks (juce::AudioBuffer<float>& buffer,
                                                    juce::dsp::Oversampling<float>& oversampler)
{
    const int numSamples = buffer.getNumSamples();
    const int factor = oversamplingFactor;
    float* const hostChannels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const auto& up = oversampledChannels[factor == 4 ? 1 : 0];

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int n = juce::jmin (numSamples - start, maxBlockSize);
        const int m = n * factor;

        // The voices add into the render channels: every sounding voice into the two main ones,
        // only voices with side paths into the four side ones. Each is cleared after a chunk
        // that may have written it, so between chunks all six hold only zeros and a block
        // without a sounding voice clears nothing.
        copyChunkMidi (start, n, factor);
        synth.renderNextBlock (renderBuffer, oversampledMidi, 0, m);

        const bool mainWritten = synth.takeMainChannelsWritten();
        const bool sideWritten = synth.takeSideChannelsWritten();
        int& zeros = renderRateZeros[factor == 4 ? 1 : 0];
        bool silent = true;
        if (mainWritten || sideWritten || ! skipUntouchedSums)
        {
            const float* const pairs[6] = { renderBuffer.getReadPointer (0), renderBuffer.getReadPointer (1),
                                            renderBuffer.getReadPointer (2), renderBuffer.getReadPointer (3),
                                            renderBuffer.getReadPointer (4), renderBuffer.getReadPointer (5) };
            simd::sumVoicePairsAndWiden (pairs, up[0], up[1], m);
            if (mainWritten)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::clear (renderBuffer.getWritePointer (c), m);
            if (sideWritten)
                for (int c = 2; c < 6; ++c)
                    juce::FloatVectorOperations::clear (renderBuffer.getWritePointer (c), m);
            silent = isSilent (up[0], m) && isSilent (up[1], m);
            zeros = 0;
        }
        else if (zeros < m)
        {
            // All six render channels hold +0, whose saturated and widened sum is +0 again.
            for (auto* channel : up)
                juce::FloatVectorOperations::clear (channel, m);
            zeros = m;
        }

        // Silence into a down-sampler that has long had only silence gives the zeros the host
        // block already holds: an idle instance then costs next to nothing.
        if (silent && skipQuietDownSampling && downSamplerQuietSamples >= quietDownSamplerSamples)
            continue;
        downSamplerQuietSamples = silent ? juce::jmin (downSamplerQuietSamples + n, quietDownSamplerSamples) : 0;

        juce::dsp::AudioBlock<float> hostBlock (hostChannels, 2, (size_t) start, (size_t) n);
        oversampler.processSamplesDown (hostBlock);
    }
}

void ZendravoxAudioProcessor::copyChunkMidi (int start, int numSamples, int factor)
{
    oversampledMidi.clear();
    for (const auto meta : MidiEvents (blockMidi))
    {
        // The synthesiser does nothing with system messages, but would copy each one it is
        // handed, on the heap when it is longer than 8 bytes.
        const int p = meta.samplePosition;
        if (p >= start && p < start + numSamples && meta.data[0] < 0xf0)
            oversampledMidi.addEvent (meta.data, meta.numBytes, (p - start) * factor);
    }
}

void ZendravoxAudioProcessor::flagNoteOn (const juce::MidiBuffer& hostMidi)
{
    for (const auto meta : MidiEvents (hostMidi))
    {
        if (meta.numBytes >= 3 && (meta.data[0] & 0xf0) == 0x90 && meta.data[2] != 0)
        {
            noteOnSeen.exchange (true);
            break;
        }
    }
}

void ZendravoxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // The framework's default drops the MIDI, so a note released while bypassed held for
    // ever afterwards. The voices take every event, in order, but render nothing: the host
    // finds them as the MIDI left them when it turns the bypass off. The latency stays.
    flagNoteOn (midiMessages);
    buffer.clear();
    runMidiPass (midiMessages);
    if (oversamplers[0] == nullptr)
        return;

    copyChunkMidi (0, buffer.getNumSamples(), 1);
    synth.renderNextBlock (renderBuffer, oversampledMidi, 0, 0);
}

void ZendravoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    flagNoteOn (midiMessages);

    juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    const int numSamples = buffer.getNumSamples();

    runMidiPass (midiMessages);

    updateOversampling();
    // A host that skipped preparation, or an output that is not stereo, gets silence.
    if (oversamplers[0] == nullptr || buffer.getNumChannels() < 2)
        return;
    auto& oversampler = *oversamplers[oversamplingFactor == 4 ? 1 : 0];

    renderVoicesInChunks (buffer, oversampler);

    renderEffects (buffer);

    applyRenderRateFade (buffer);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float peak = simd::gainAndSoftClip (buffer.getWritePointer (ch), numSamples);
        if (ch < 2 && peak > outputPeak[ch].load())
            outputPeak[ch].exchange (peak);
    }
}
