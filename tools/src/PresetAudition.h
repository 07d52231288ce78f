#pragma once

// A short phrase suited to each preset category, played through the processor. Shared by
// the render command and the factory preset test so both hear the same thing.
#include "engine/ZendravoxAudioProcessor.h"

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

// Renders the phrase with the processor's current sound into a stereo buffer.
inline juce::AudioBuffer<float> renderPhrase (ZendravoxAudioProcessor& processor, const Phrase& phrase)
{
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int total = (int) (phrase.seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    juce::MidiBuffer all;
    for (const auto& n : phrase.notes)
    {
        all.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100), (int) (n.start * sampleRate));
        all.addEvent (juce::MidiMessage::noteOff (1, n.note), (int) ((n.start + n.length) * sampleRate));
    }

    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (const auto metadata : all)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + n)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - start);

        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    processor.releaseResources();
    return out;
}
} // namespace audition
