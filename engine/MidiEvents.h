#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The events of a MidiBuffer, walked with the sizes the buffer stores. JUCE 7.0.5's own
// iterator steps over an event by a 16-bit count of its bytes plus its header, so an event of
// 65530 bytes or more (a system-exclusive message at the buffer's limit, which a host may
// deliver) sends every walk past the end of the buffer.
class MidiEvents
{
public:
    explicit MidiEvents (const juce::MidiBuffer& midi) noexcept : first (midi.data.begin()), last (midi.data.end()) {}

    class Iterator
    {
    public:
        Iterator (const juce::uint8* at, const juce::uint8* end) noexcept : d (at), last (end) { stopIfIncomplete(); }

        juce::MidiMessageMetadata operator*() const noexcept
        {
            return { d + header, juce::readUnaligned<juce::uint16> (d + sizeof (juce::int32)),
                     juce::readUnaligned<juce::int32> (d) };
        }

        Iterator& operator++() noexcept
        {
            d += header + juce::readUnaligned<juce::uint16> (d + sizeof (juce::int32));
            stopIfIncomplete();
            return *this;
        }

        bool operator!= (const Iterator& other) const noexcept { return d != other.d; }

    private:
        static constexpr size_t header = sizeof (juce::int32) + sizeof (juce::uint16);

        void stopIfIncomplete() noexcept
        {
            if (d != last &&
                ((size_t) (last - d) < header ||
                 (size_t) (last - d) < header + juce::readUnaligned<juce::uint16> (d + sizeof (juce::int32))))
                d = last;
        }

        const juce::uint8* d;
        const juce::uint8* last;
    };

    Iterator begin() const noexcept { return { first, last }; }
    Iterator end() const noexcept { return { last, last }; }

private:
    const juce::uint8* first;
    const juce::uint8* last;
};
