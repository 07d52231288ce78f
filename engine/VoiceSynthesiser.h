#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>

// The framework synthesiser with a voice stealer that works in fixed storage. JUCE 7.0.5's
// own stealer empties its candidate array with clear(), which frees the storage, so every
// steal allocated on the audio thread. The choice of voice is the framework's: oldest
// voice on the same note first, then the oldest released, then the oldest without a key
// down, then the oldest unprotected, the lowest and highest held notes protected last.
class VoiceSynthesiser : public juce::Synthesiser
{
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override
    {
        if (voices.size() > (int) maxCandidates)
            return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

        std::array<juce::SynthesiserVoice*, maxCandidates> candidates{};
        size_t count = 0;
        juce::SynthesiserVoice* low = nullptr; // lowest sounding note not in its release
        juce::SynthesiserVoice* top = nullptr; // highest sounding note not in its release

        for (auto* voice : voices)
        {
            if (! voice->canPlaySound (soundToPlay))
                continue;
            candidates[count++] = voice;
            if (! voice->isPlayingButReleased())
            {
                const int note = voice->getCurrentlyPlayingNote();
                if (low == nullptr || note < low->getCurrentlyPlayingNote())
                    low = voice;
                if (top == nullptr || note > top->getCurrentlyPlayingNote())
                    top = voice;
            }
        }

        std::sort (candidates.begin(), candidates.begin() + (std::ptrdiff_t) count,
                   [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
                   { return a->wasStartedBefore (*b); });
        const auto first = candidates.begin();
        const auto last = candidates.begin() + (std::ptrdiff_t) count;

        // With one note sounding, the lowest note alone is protected.
        if (top == low)
            top = nullptr;

        for (auto it = first; it != last; ++it)
            if ((*it)->getCurrentlyPlayingNote() == midiNoteNumber)
                return *it;
        for (auto it = first; it != last; ++it)
            if (*it != low && *it != top && (*it)->isPlayingButReleased())
                return *it;
        for (auto it = first; it != last; ++it)
            if (*it != low && *it != top && ! (*it)->isKeyDown())
                return *it;
        for (auto it = first; it != last; ++it)
            if (*it != low && *it != top)
                return *it;

        return top != nullptr ? top : low;
    }

private:
    static constexpr size_t maxCandidates = 64;
};
