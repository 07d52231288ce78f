#pragma once

// A short phrase suited to each preset category, played through a fresh processor until the
// sound has died away, and the measures taken of it. Shared by the render command and the
// factory preset test so both hear and judge the same thing.
#include "engine/ZendravoxAudioProcessor.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace audition
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct PhraseNote
{
    int note;
    double start;  // seconds
    double length; // seconds
};

struct Phrase
{
    std::vector<PhraseNote> notes;
    double seconds;
};

inline Phrase phraseFor (const juce::String& category)
{
    if (category == "Bass")
        return { { { 36, 0.0, 0.3 }, { 36, 0.4, 0.2 }, { 43, 0.7, 0.3 }, { 41, 1.1, 0.5 } }, 2.2 };
    if (category == "Lead")
        return { { { 60, 0.0, 0.4 }, { 64, 0.35, 0.4 }, { 67, 0.7, 0.4 }, { 72, 1.05, 0.8 } }, 2.6 };
    if (category == "Pad")
        return { { { 48, 0.0, 2.0 }, { 55, 0.0, 2.0 }, { 60, 0.0, 2.0 }, { 64, 0.0, 2.0 } }, 3.5 };
    if (category == "Pluck")
        return { { { 60, 0.0, 0.2 }, { 64, 0.25, 0.2 }, { 67, 0.5, 0.2 }, { 72, 0.75, 0.4 } }, 2.2 };
    if (category == "Keys")
        return { { { 53, 0.0, 0.8 },
                   { 57, 0.0, 0.8 },
                   { 60, 0.0, 0.8 },
                   { 64, 0.0, 0.8 },
                   { 55, 0.9, 0.8 },
                   { 59, 0.9, 0.8 },
                   { 62, 0.9, 0.8 },
                   { 65, 0.9, 0.8 } },
                 2.8 };
    if (category == "Sequence")
    {
        Phrase phrase{ {}, 2.8 };
        const int pattern[] = { 48, 55, 60, 55, 51, 58, 63, 58, 48, 55, 60, 55, 51, 58, 63, 67 };
        for (int i = 0; i < 16; ++i)
            phrase.notes.push_back ({ pattern[i], i * 0.125, 0.1 }); // sixteenths at 120 BPM
        return phrase;
    }
    return { { { 60, 0.0, 1.5 } }, 2.5 };
}

// Renders the phrase with the processor's current sound into a stereo buffer. With a tail,
// rendering goes on after the phrase until the output has stayed below silenceLevel for
// silenceSeconds (at most maxTailSeconds more), so the take ends in silence.
constexpr float silenceLevel = 1.0e-4f; // -80 dBFS
constexpr double silenceSeconds = 0.2;
constexpr double maxTailSeconds = 15.0; // the processor's reported tail

inline juce::AudioBuffer<float> renderPhrase (ZendravoxAudioProcessor& processor, const Phrase& phrase,
                                              bool untilSilent = false)
{
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int phraseSamples = (int) (phrase.seconds * sampleRate);
    const int limit = untilSilent ? phraseSamples + (int) (maxTailSeconds * sampleRate) : phraseSamples;
    const int quietNeeded = (int) (silenceSeconds * sampleRate);
    juce::AudioBuffer<float> out (2, limit);
    out.clear();

    juce::MidiBuffer all;
    for (const auto& n : phrase.notes)
    {
        all.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100), (int) (n.start * sampleRate));
        all.addEvent (juce::MidiMessage::noteOff (1, n.note), (int) ((n.start + n.length) * sampleRate));
    }

    juce::AudioBuffer<float> block (2, blockSize);
    int rendered = 0, quiet = 0;
    while (rendered < limit && (rendered < phraseSamples || (untilSilent && quiet < quietNeeded)))
    {
        const int n = juce::jmin (blockSize, limit - rendered);
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (const auto metadata : all)
            if (metadata.samplePosition >= rendered && metadata.samplePosition < rendered + n)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - rendered);

        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, rendered, block, ch, 0, n);
        quiet = block.getMagnitude (0, n) < silenceLevel ? quiet + n : 0;
        rendered += n;
    }
    processor.releaseResources();
    out.setSize (2, rendered, true);
    return out;
}

// A new instance with the preset loaded; a non-zero seed fixes the random start phases, so a
// verdict on the take holds from run to run. Null when the preset does not load.
inline std::unique_ptr<ZendravoxAudioProcessor> freshInstance (const PresetEntry& entry, juce::int64 seed)
{
    auto processor = std::make_unique<ZendravoxAudioProcessor>();
    if (seed != 0)
        processor->seedRandomness (seed);
    if (processor->presetManager.loadPreset (entry) != entry.name)
        return nullptr;
    return processor;
}

// One take of a preset as a musician meets it: a new instance, the preset loaded, its phrase
// played and the tail rendered to silence. An empty buffer when the preset does not load.
inline juce::AudioBuffer<float> renderPreset (const PresetEntry& entry, juce::int64 seed = 0)
{
    auto processor = freshInstance (entry, seed);
    if (processor == nullptr)
        return {};
    return renderPhrase (*processor, phraseFor (entry.category), true);
}

// ---- measures

// Integrated loudness (EBU R128) in LUFS; -HUGE_VAL for silence.
inline double integratedLoudness (const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I),
        [] (ebur128_state* st) { ebur128_destroy (&st); });
    if (state == nullptr)
        return -HUGE_VAL;

    std::vector<float> frames (2 * (size_t) audio.getNumSamples());
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            frames[2 * (size_t) i + (size_t) ch] = audio.getSample (ch, i);
    double loudness = -HUGE_VAL;
    if (ebur128_add_frames_float (state.get(), frames.data(), (size_t) audio.getNumSamples()) != EBUR128_SUCCESS ||
        ebur128_loudness_global (state.get(), &loudness) != EBUR128_SUCCESS)
        return -HUGE_VAL;
    return loudness;
}

inline double peakDecibels (const juce::AudioBuffer<float>& audio)
{
    return juce::Decibels::gainToDecibels ((double) audio.getMagnitude (0, audio.getNumSamples()), -200.0);
}

// The larger of the two channels' |mean| / RMS over [from, to) samples: how much of the
// signal is a constant offset.
inline double dcShare (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double worst = 0.0;
    to = juce::jmin (to, audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0, squares = 0.0;
        for (int i = from; i < to; ++i)
        {
            sum += audio.getSample (ch, i);
            squares += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        }
        if (squares > 0.0)
            worst = std::max (worst, std::abs (sum) / std::sqrt (squares * (to - from)));
    }
    return worst;
}

// The DC of a preset's sound, on the first note of its phrase held for a second and a half,
// over whole periods of the note three octaves down, so that the sub oscillator and the
// octave settings complete their cycles too. Over the phrase itself, the part cycles at the
// ends of short low notes give 1 to 2 % that changes with the oscillators' start phases.
inline double heldNoteDcShare (const PresetEntry& entry, juce::int64 seed = 0)
{
    auto instance = freshInstance (entry, seed);
    if (instance == nullptr)
        return HUGE_VAL;
    auto& processor = *instance;
    const int note = phraseFor (entry.category).notes.front().note;
    const auto audio = renderPhrase (processor, { { { note, 0.0, 1.7 } }, 1.7 });
    const double period = 8.0 / juce::MidiMessage::getMidiNoteInHertz (note);
    const int from = (int) (0.1 * sampleRate);
    return dcShare (audio, from, from + (int) std::lround (std::floor (1.5 / period) * period * sampleRate));
}

// Largest sample step of the left channel in [from, to) seconds.
inline float largestStep (const juce::AudioBuffer<float>& audio, double from, double to)
{
    const auto* x = audio.getReadPointer (0);
    const int end = juce::jmin (audio.getNumSamples(), (int) (to * sampleRate));
    float largest = 0.0f;
    for (int i = juce::jmax (1, (int) (from * sampleRate)); i < end; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// A key struck again while its release still sounds (0.1 s into it, or half-way through a
// shorter one): the largest sample step at the new note's onset over the largest step either
// note makes once under way, the first one's attack included. A click shows as many times 1.
inline double reStrikeStepRatio (const PresetEntry& entry, juce::int64 seed = 0)
{
    auto instance = freshInstance (entry, seed);
    if (instance == nullptr)
        return HUGE_VAL;
    auto& processor = *instance;
    const double again = 0.5 + juce::jmin (0.1, 0.5 * processor.apvts.getRawParameterValue ("release")->load());
    const auto audio = renderPhrase (processor, { { { 48, 0.0, 0.5 }, { 48, again, 0.3 } }, again + 0.4 });
    const float underWay = std::max (largestStep (audio, 0.0, 0.5), largestStep (audio, again + 0.03, again + 0.3));
    return largestStep (audio, again - 0.02, again + 0.03) / std::max (underWay, 1.0e-6f);
}

// What an ear tells two takes apart by, in frames of 2048 samples (43 ms): the level over time
// relative to the loudest frame, the brightness over time (spectral centroid in octaves), and
// the long-term spectrum in octave bands from 31 Hz to 16 kHz relative to the whole. Levels
// more than 40 dB under the loudest frame count as silence: a tail down there tells no sound
// from another.
struct SoundProfile
{
    std::vector<double> envelope, brightness, bands;
};

constexpr double profileFloor = -40.0; // dB under the loudest frame

inline SoundProfile profileOf (const juce::AudioBuffer<float>& audio)
{
    constexpr int order = 11, size = 1 << order;
    const auto toDb = [] (double power) { return 10.0 * std::log10 (power + 1.0e-20); };
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> binPower (size / 2, 0.0);
    std::vector<float> data (2 * size);
    SoundProfile profile;

    for (int start = 0; start + size <= audio.getNumSamples(); start += size)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        double power = 0.0;
        for (int i = 0; i < size; ++i)
        {
            data[(size_t) i] = audio.getSample (0, start + i) + audio.getSample (1, start + i);
            power += (double) data[(size_t) i] * data[(size_t) i];
        }
        window.multiplyWithWindowingTable (data.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (data.data());

        double weighted = 0.0, total = 1.0e-30;
        for (size_t b = 1; b < binPower.size(); ++b)
        {
            const double p = (double) data[b] * data[b];
            binPower[b] += p;
            weighted += p * (double) b;
            total += p;
        }
        profile.envelope.push_back (toDb (power / size));
        profile.brightness.push_back (std::log2 (weighted / total * sampleRate / size / 1000.0 + 1.0e-9));
    }

    const double loudest =
        profile.envelope.empty() ? 0.0 : *std::max_element (profile.envelope.begin(), profile.envelope.end());
    for (auto& db : profile.envelope)
        db = std::max (db - loudest, profileFloor);

    double total = 1.0e-30;
    for (auto p : binPower)
        total += p;
    for (double low = 31.25; low < 16000.0; low *= 2.0)
    {
        double power = 0.0;
        for (size_t b = (size_t) (low * size / sampleRate); b < (size_t) (2.0 * low * size / sampleRate); ++b)
            power += binPower[b];
        profile.bands.push_back (std::max (toDb (power / total), -60.0));
    }
    return profile;
}

// How far apart two profiles are in each respect, in dB: the mean difference of the level
// envelopes (the shorter padded with silence), that of the octave spectra, and 6 dB per octave
// of mean brightness difference in the frames where both sound.
struct ProfileDistance
{
    double envelope = 0.0, spectrum = 0.0, brightness = 0.0;
};

inline ProfileDistance profileDistance (const SoundProfile& a, const SoundProfile& b)
{
    const size_t frames = std::max (a.envelope.size(), b.envelope.size());
    ProfileDistance d;
    int bothSound = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double ea = i < a.envelope.size() ? a.envelope[i] : profileFloor;
        const double eb = i < b.envelope.size() ? b.envelope[i] : profileFloor;
        d.envelope += std::abs (ea - eb);
        if (ea > profileFloor && eb > profileFloor)
        {
            d.brightness += std::abs (a.brightness[i] - b.brightness[i]);
            ++bothSound;
        }
    }
    for (size_t i = 0; i < a.bands.size(); ++i)
        d.spectrum += std::abs (a.bands[i] - b.bands[i]);
    d.envelope /= (double) std::max<size_t> (frames, 1);
    d.spectrum /= (double) std::max<size_t> (a.bands.size(), 1);
    d.brightness *= 6.0 / std::max (bothSound, 1);
    return d;
}
} // namespace audition
