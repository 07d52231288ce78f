#pragma once

// Renders that must stay the same while the render code changes underneath: stretches of
// the benchmark workloads, a loud excerpt of every factory preset's phrase and a high saw
// at both render rates, with fixed random seeds. The writing tool stores them once from a
// trusted build; the sameness tests render them again and compare.
#include "../../bench/Workloads.h"
#include "PresetAudition.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace reference
{
constexpr juce::int64 seed = 16;

// One stored excerpt: where it starts in its render, and the samples from there on.
struct Clip
{
    juce::String name;
    int start = 0;
    juce::AudioBuffer<float> audio;
};

// The stretches of the benchmark workloads kept: W3's starts just before the release, so it
// holds the voices' release and the delay and reverb tails.
struct WorkloadSpan
{
    const char* name;
    double renderSeconds;
    double keepFromSeconds;
};
inline const WorkloadSpan workloadSpans[] = { { "W1", 2.0, 0.0 }, { "W2", 2.0, 0.0 }, { "W3", 3.5, 1.9 } };

// Long enough to hold several notes' attacks at the loudest part of a phrase, short enough
// that 107 of them stay small.
constexpr int presetClipLength = 2048;

// The high saw: near the top of the keyboard, so its partials fold back at the render rate.
constexpr int highSawNote = 108;
constexpr int highSawStart = 4096;
constexpr int highSawLength = 1 << 15;

inline juce::AudioBuffer<float> renderBlocks (ZendravoxAudioProcessor& p,
                                              const std::function<void (juce::MidiBuffer&, int64_t)>& midiAt,
                                              int totalSamples)
{
    juce::AudioBuffer<float> out (2, totalSamples);
    juce::AudioBuffer<float> block (2, workloads::blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < totalSamples; start += workloads::blockSize)
    {
        midi.clear();
        midiAt (midi, start);
        p.processBlock (block, midi);
        const int n = juce::jmin (workloads::blockSize, totalSamples - start);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

inline Clip keep (const juce::String& name, const juce::AudioBuffer<float>& render, int start, int length,
                  int channels = 2)
{
    Clip clip{ name, start, juce::AudioBuffer<float> (channels, length) };
    for (int ch = 0; ch < channels; ++ch)
        clip.audio.copyFrom (ch, 0, render, ch, start, length);
    return clip;
}

inline Clip renderWorkload (const WorkloadSpan& span)
{
    const auto* w = workloads::find (span.name);
    jassert (w != nullptr);
    ZendravoxAudioProcessor p;
    workloads::prepare (p, *w, &seed);
    const int total = (int) (span.renderSeconds * workloads::sampleRate);
    const int start = (int) (span.keepFromSeconds * workloads::sampleRate);
    return keep (span.name, renderBlocks (p, w->midi, total), start, total - start);
}

// The phrase of the preset's category up to `samples` (all of it when negative; keep it a
// whole number of blocks, or the last block renders shorter), from a fresh processor, so no
// earlier sound leaves state behind.
inline juce::AudioBuffer<float> renderPreset (const PresetEntry& entry, int samples = -1)
{
    ZendravoxAudioProcessor p;
    p.presetManager.loadPreset (entry);
    p.seedRandomness (seed);
    auto phrase = audition::phraseFor (entry.category);
    if (samples >= 0)
        phrase.seconds = (samples + 0.5) / audition::sampleRate;
    return audition::renderPhrase (p, phrase);
}

// The block-aligned window of the given length that holds the most energy.
inline int loudestWindow (const juce::AudioBuffer<float>& audio, int length)
{
    int best = 0;
    double bestEnergy = -1.0;
    for (int start = 0; start + length <= audio.getNumSamples(); start += audition::blockSize)
    {
        double energy = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = start; i < start + length; ++i)
                energy += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        if (energy > bestEnergy)
        {
            bestEnergy = energy;
            best = start;
        }
    }
    return best;
}

// One plain saw held at the top of the keyboard through the open filter; the left channel is
// enough, the sound is centred.
inline Clip renderHighSaw (int factor)
{
    ZendravoxAudioProcessor p;
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    workloads::set (p, "osc1_wave", 2.0f);
    workloads::set (p, "filter_cutoff", 20000.0f);
    workloads::set (p, "hq", factor == 4 ? 1.0f : 0.0f);
    p.seedRandomness (seed);
    p.setRateAndBufferSizeDetails (workloads::sampleRate, workloads::blockSize);
    p.prepareToPlay (workloads::sampleRate, workloads::blockSize);
    const auto render = renderBlocks (
        p,
        [] (juce::MidiBuffer& m, int64_t start)
        {
            if (start == 0)
                m.addEvent (juce::MidiMessage::noteOn (1, highSawNote, (juce::uint8) 100), 0);
        },
        highSawStart + highSawLength);
    return keep ("saw " + juce::String (factor) + "x", render, highSawStart, highSawLength, 1);
}

// The stored form: a count, then per clip its name, start, channels and length and its
// float samples with their bytes regrouped by significance (the sign and exponent bytes of
// neighbouring samples repeat, which lets deflate compress them), all gzipped. Lossless.
inline juce::MemoryBlock encode (const std::vector<Clip>& clips)
{
    juce::MemoryBlock raw;
    {
        juce::MemoryOutputStream out (raw, false);
        out.writeInt ((int) clips.size());
        for (const auto& clip : clips)
        {
            out.writeString (clip.name);
            out.writeInt (clip.start);
            out.writeInt (clip.audio.getNumChannels());
            out.writeInt (clip.audio.getNumSamples());
            for (int ch = 0; ch < clip.audio.getNumChannels(); ++ch)
            {
                const auto* bytes = reinterpret_cast<const juce::uint8*> (clip.audio.getReadPointer (ch));
                for (int b = 0; b < 4; ++b)
                    for (int i = 0; i < clip.audio.getNumSamples(); ++i)
                        out.writeByte ((char) bytes[4 * i + b]);
            }
        }
    }
    juce::MemoryBlock packed;
    {
        juce::MemoryOutputStream sink (packed, false);
        juce::GZIPCompressorOutputStream zip (sink, 9);
        zip.write (raw.getData(), raw.getSize());
    }
    return packed;
}

// Empty when the data is not a set of clips.
inline std::vector<Clip> decode (const juce::MemoryBlock& packed)
{
    juce::MemoryInputStream source (packed, false);
    juce::GZIPDecompressorInputStream zip (source);
    juce::MemoryBlock raw;
    zip.readIntoMemoryBlock (raw);
    juce::MemoryInputStream in (raw, false);

    std::vector<Clip> clips;
    const int count = in.readInt();
    for (int c = 0; c < count && ! in.isExhausted(); ++c)
    {
        Clip clip;
        clip.name = in.readString();
        clip.start = in.readInt();
        const int channels = in.readInt();
        const int samples = in.readInt();
        if (channels < 1 || channels > 2 || samples < 1 ||
            in.getNumBytesRemaining() < (juce::int64) 4 * channels * samples)
            return {};
        clip.audio.setSize (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (clip.audio.getWritePointer (ch));
            for (int b = 0; b < 4; ++b)
                for (int i = 0; i < samples; ++i)
                    bytes[4 * i + b] = (juce::uint8) in.readByte();
        }
        clips.push_back (std::move (clip));
    }
    if ((int) clips.size() != count)
        return {};
    return clips;
}

// The stored files, one per group, in the folder the tool writes and the tests read.
inline const char* const workloadFile = "workloads.qref";
inline const char* const presetFile = "presets.qref";
inline const char* const sawFile = "high-saw.qref";
} // namespace reference
