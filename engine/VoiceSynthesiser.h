#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <utility>

// The framework synthesiser with a voice stealer that works in fixed storage. JUCE 7.0.5's
// own stealer empties its candidate array with clear(), which frees the storage, so every
// steal allocated on the audio thread. The choice of voice is the framework's: oldest
// voice on the same note first, then the oldest released, then the oldest without a key
// down, then the oldest unprotected, the lowest and highest held notes protected last.
//
// It also keeps, per channel, the last value of the controllers that a voice holds for
// itself (volume, pan, expression, the sound controllers), and hands them to a voice when
// it starts a note: the framework passes them only to the voices sounding at that moment,
// so a value sent between notes was lost and a stale one stayed in whichever voice had it.
class VoiceSynthesiser : public juce::Synthesiser
{
public:
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override
    {
        const juce::ScopedLock sl (lock);
        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
        if (! juce::isPositiveAndNotGreaterThan (midiChannel, numChannels))
            return;

        // The voice just started has the latest start. Should none have started, the latest
        // one on this key and channel already holds the channel's values, so giving them
        // again changes nothing.
        juce::SynthesiserVoice* newest = nullptr;
        for (auto* voice : voices)
            if (voice->isVoiceActive() && (newest == nullptr || newest->wasStartedBefore (*voice)))
                newest = voice;
        if (newest == nullptr || newest->getCurrentlyPlayingNote() != midiNoteNumber ||
            ! newest->isPlayingChannel (midiChannel))
            return;

        const auto& values = channelControllers[(size_t) midiChannel - 1];
        for (size_t k = 0; k < voiceControllers.size(); ++k)
            newest->controllerMoved (voiceControllers[k], values[k]);
    }

    void handleController (int midiChannel, int controllerNumber, int controllerValue) override
    {
        if (juce::isPositiveAndNotGreaterThan (midiChannel, numChannels))
            for (size_t k = 0; k < voiceControllers.size(); ++k)
                if (voiceControllers[k] == controllerNumber)
                    channelControllers[(size_t) midiChannel - 1][k] = (juce::uint8) controllerValue;
        juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
    }

    // Whether any render since the last call may have added into the first two render channels
    // (only a sounding voice does), and into the channels past them, which voices without side
    // paths leave untouched.
    bool takeMainChannelsWritten() noexcept { return std::exchange (mainChannelsWritten, false); }
    bool takeSideChannelsWritten() noexcept { return std::exchange (sideChannelsWritten, false); }

protected:
    // The voices stepped together (ZendravoxVoice::renderTogether); a set holding any other kind
    // of voice renders voice after voice, as the framework does.
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;
    void renderVoiceByVoice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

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
    bool mainChannelsWritten = true;
    bool sideChannelsWritten = true;
    static constexpr size_t maxCandidates = 64;
    static constexpr int numChannels = 16;

    // The controllers a voice keeps, and the values at which it starts before any arrives.
    static constexpr std::array<int, 7> voiceControllers{ 7, 10, 11, 71, 72, 73, 74 };
    static constexpr std::array<juce::uint8, 7> initialValues{ 127, 64, 127, 64, 64, 64, 64 };
    std::array<std::array<juce::uint8, voiceControllers.size()>, numChannels> channelControllers = []
    {
        std::array<std::array<juce::uint8, voiceControllers.size()>, numChannels> table{};
        table.fill (initialValues);
        return table;
    }();
};
