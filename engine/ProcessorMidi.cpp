// The block's MIDI pass: values the processor keeps itself, then the voice-mode rewrite
// of the host's events into the buffer the synthesiser plays.
#include "engine/MidiEvents.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <algorithm>

namespace
{
constexpr float byteToUnit = 0.007874016f; // 1 / 127 in single precision

enum VoiceMode
{
    poly = 0,
    stack = 4
};

bool isLayeredMode (int mode)
{
    return mode == poly || mode == stack;
}

bool isNoteOn (const juce::MidiMessageMetadata& meta)
{
    return meta.numBytes >= 3 && (meta.data[0] & 0xf0) == 0x90 && meta.data[2] != 0;
}

bool isNoteOff (const juce::MidiMessageMetadata& meta)
{
    const int kind = meta.data[0] & 0xf0;
    return meta.numBytes >= 3 && (kind == 0x80 || (kind == 0x90 && meta.data[2] == 0));
}

// Channel messages only; system messages (0xf0 and up) and stray data bytes are not.
bool isChannelMessage (const juce::MidiMessageMetadata& meta)
{
    return meta.numBytes >= 1 && meta.numBytes <= 3 && meta.data[0] >= 0x80 && meta.data[0] < 0xf0;
}

void addNoteMessage (juce::MidiBuffer& midi, int status, int channel, int note, int velocity, int position)
{
    const juce::uint8 bytes[3] = { (juce::uint8) (status | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
    midi.addEvent (bytes, 3, position);
}
} // namespace

void ZendravoxAudioProcessor::runMidiPass (const juce::MidiBuffer& hostMidi)
{
    readControllers (hostMidi);

    const int mode = voiceModeValue != nullptr ? (int) voiceModeValue->load() : poly;
    const int stackCount = stackVoicesValue != nullptr ? juce::jlimit (1, 4, (int) stackVoicesValue->load()) : 1;

    blockMidi.clear();
    updateStackLayers (mode, stackCount);

    if (isLayeredMode (mode))
        rewriteLayered (hostMidi, stackCount);
    else
        rewriteSingleVoice (hostMidi);
}

void ZendravoxAudioProcessor::readControllers (const juce::MidiBuffer& hostMidi)
{
    for (const auto meta : MidiEvents (hostMidi))
    {
        if (meta.numBytes < 2)
            continue;
        const int kind = meta.data[0] & 0xf0;
        const int channel = (meta.data[0] & 0x0f) + 1;

        if (kind == 0xd0)
            sharedVoiceState.aftertouch = (float) meta.data[1] / 127.0f;
        else if (kind == 0xa0 && meta.numBytes >= 3)
            sharedVoiceState.aftertouch = (float) meta.data[2] / 127.0f;
        else if (kind == 0xb0 && meta.numBytes >= 3)
        {
            const int value = meta.data[2];
            switch (meta.data[1])
            {
            case 1:
                sharedVoiceState.modWheel = (float) value / 127.0f;
                break;
            case 91:
                reverbDepth = (float) value / 127.0f;
                break;
            case 120:
                synth.allNotesOff (channel, false);
                break;
            case 123:
                synth.allNotesOff (channel, true);
                break;
            default:
                break;
            }
        }
    }
}

void ZendravoxAudioProcessor::updateStackLayers (int mode, int stackCount)
{
    if (mode != previousVoiceMode)
    {
        synth.allNotesOff (0, true);
        heldNotes.clear();
        monoNote = -1;
        std::fill (std::begin (keyVelocity), std::end (keyVelocity), 0.0f);
        previousVoiceMode = mode;
    }
    else if (isLayeredMode (mode) && stackCount != previousStackCount && previousStackCount > 0)
    {
        // Held keys gain or lose layers before any event of the block.
        const bool grew = stackCount > previousStackCount;
        const int first = juce::jmin (previousStackCount, stackCount);
        const int last = juce::jmax (previousStackCount, stackCount);
        for (int key = 0; key < 128; ++key)
        {
            if (keyVelocity[key] <= 0.0f)
                continue;
            const int velocityByte = juce::jlimit (0, 127, juce::roundToInt (keyVelocity[key] * 127.0f));
            for (int layer = first; layer < last; ++layer)
            {
                if (grew)
                    addNoteMessage (blockMidi, 0x90, layer + 1, key, velocityByte, 0);
                else
                    addNoteMessage (blockMidi, 0x80, layer + 1, key, 0, 0);
            }
        }
    }

    previousStackCount = stackCount;
}

void ZendravoxAudioProcessor::rewriteLayered (const juce::MidiBuffer& hostMidi, int stackCount)
{
    for (const auto meta : MidiEvents (hostMidi))
    {
        if (! isChannelMessage (meta))
        {
            copySystemMessage (meta);
            continue;
        }

        const bool noteOn = isNoteOn (meta);
        if (noteOn)
            keyVelocity[meta.data[1] & 0x7f] = (float) meta.data[2] * byteToUnit;
        else if (isNoteOff (meta))
            keyVelocity[meta.data[1] & 0x7f] = 0.0f;

        // Releases, pedals, bend and controllers reach every possible layer.
        const int copies = noteOn ? stackCount : 4;
        juce::uint8 bytes[3] = { 0, meta.numBytes > 1 ? meta.data[1] : (juce::uint8) 0,
                                 meta.numBytes > 2 ? meta.data[2] : (juce::uint8) 0 };
        for (int layer = 0; layer < copies; ++layer)
        {
            bytes[0] = (juce::uint8) ((meta.data[0] & 0xf0) | layer);
            blockMidi.addEvent (bytes, meta.numBytes, meta.samplePosition);
        }
    }
}

void ZendravoxAudioProcessor::rewriteSingleVoice (const juce::MidiBuffer& hostMidi)
{
    // Whether voice 0 holds a note at this point of the block: it may have been freed by
    // an all-notes-off or a steal while keys are still listed, or started earlier here.
    bool voiceSounding = isMonoVoiceActive();

    for (const auto meta : MidiEvents (hostMidi))
    {
        if (isNoteOn (meta))
        {
            const int note = meta.data[1] & 0x7f;
            const float velocity = (float) meta.data[2] * byteToUnit;
            heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(),
                                             [note] (const HeldNote& h) { return h.note == note; }),
                             heldNotes.end());
            heldNotes.push_back ({ note, velocity });

            if (heldNotes.size() == 1 || ! voiceSounding)
            {
                // A new phrase: the synthesiser starts voice 0 under this note and channel.
                monoNote = note;
                monoChannel = (meta.data[0] & 0x0f) + 1;
                blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
                voiceSounding = true;
            }
            else
            {
                retargetMonoVoice (note, velocity);
            }
        }
        else if (isNoteOff (meta))
        {
            const int note = meta.data[1] & 0x7f;
            heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(),
                                             [note] (const HeldNote& h) { return h.note == note; }),
                             heldNotes.end());

            if (heldNotes.empty())
            {
                // After a mode change nothing was started, so there is nothing to end.
                if (monoNote >= 0)
                    addNoteMessage (blockMidi, 0x80, monoChannel, monoNote, 0, meta.samplePosition);
            }
            else if (voiceSounding)
            {
                retargetMonoVoice (heldNotes.back().note, heldNotes.back().velocity);
            }
        }
        else if (isChannelMessage (meta))
        {
            blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }
        else
        {
            copySystemMessage (meta);
        }
    }
}

void ZendravoxAudioProcessor::copySystemMessage (const juce::MidiMessageMetadata& meta)
{
    // The synthesiser ignores system messages; one that would make the buffer grow past the
    // room reserved at preparation, and so allocate on the audio thread, is dropped, and so is
    // one too long for the framework's own walks over the buffer (see MidiEvents).
    const auto storedSize = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + meta.numBytes;
    if (storedSize <= 0xffff && blockMidi.data.size() + storedSize <= midiBufferReserve)
        blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
}
