// The MIDI pass: pressure and controller values, and the voice-mode rewrite of the
// host's events into the buffer the synthesiser plays.
#include "ProcessorTestAccess.h"
#include "InitSoundProcessor.h"
#include "engine/ZendravoxVoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One MIDI message and the sample in the block at which it falls. Bytes are kept as int so that
// the tables below can write sums such as 0x90 + ch - 1 in braces without a narrowing error.
struct Ev
{
    std::vector<int> bytes;
    int pos = 0;
    // Position counts as well as content, so a message moved by one sample fails a comparison.
    bool operator== (const Ev& o) const { return bytes == o.bytes && pos == o.pos; }
};

// googletest prints failed comparisons through this operator. For example, on (2, 60, 100, 17)
// appears as {91 3c 64 @17}: bytes in hex, position in decimal.
std::ostream& operator<< (std::ostream& os, const Ev& e)
{
    os << "{";
    for (auto b : e.bytes)
        os << std::hex << b << " ";
    // std::hex stays set on a stream, so std::dec is needed before the position and for whatever
    // the caller prints next.
    return os << std::dec << "@" << e.pos << "}";
}

// Channels count from 1 here but from 0 in the status byte, so channel 9 gives 0x98. A velocity of
// 0 is passed through as it is; by MIDI convention such a note-on is a release.
Ev on (int ch, int note, int vel, int pos = 0)
{
    return { { 0x90 + ch - 1, note, vel }, pos };
}
Ev off (int ch, int note, int pos = 0)
{
    return { { 0x80 + ch - 1, note, 0 }, pos };
}
Ev cc (int ch, int num, int val, int pos = 0)
{
    return { { 0xb0 + ch - 1, num, val }, pos };
}

// The buffer sorts by sample position and keeps insertion order among equal positions, so the
// order within a test's list matters for simultaneous events.
juce::MidiBuffer toBuffer (const std::vector<Ev>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        std::vector<juce::uint8> raw (e.bytes.begin(), e.bytes.end());
        midi.addEvent (raw.data(), (int) raw.size(), e.pos);
    }
    return midi;
}

// Copies the bytes out, because the iterator's data pointer refers to the buffer's own storage.
std::vector<Ev> fromBuffer (const juce::MidiBuffer& midi)
{
    std::vector<Ev> events;
    for (const auto meta : midi)
        events.push_back ({ std::vector<int> (meta.data, meta.data + meta.numBytes), meta.samplePosition });
    return events;
}

// googletest builds a new fixture for every TEST_F, so tests do not share a processor. Within one
// test, held keys and controller values carry over from one pass to the next.
class VoiceModes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The base class takes the rate and block size it reports from this call; prepareToPlay
        // alone does not store them, so this comes first.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
    }

    // Runs the processor's MIDI pass on the given events and returns the block buffer it leaves
    // for the synthesiser. Parameters must be set before the call to affect it.
    std::vector<Ev> pass (const std::vector<Ev>& in)
    {
        ProcessorTestAccess::runMidiPass (processor, toBuffer (in));
        return fromBuffer (ProcessorTestAccess::blockMidi (processor));
    }

    InitSoundProcessor processor;
};

struct Step
{
    std::vector<Ev> in;
    std::vector<Ev> out;
    int stackVoices = 0; // set before the step when not 0
};

struct ModeCase
{
    const char* what;
    // Raw value of the voice_mode parameter. The tests use 0 and 4 as the layered modes and 1 to 3
    // as the single-voice ones.
    int mode;
    int stackVoices;
    std::vector<Step> steps;
};
} // namespace

// In these modes the incoming channel is dropped and the output channel becomes the layer number.
// A key starts on channels 1 to the stack count, but its release goes to all four, which also
// covers layers begun under a higher count.
TEST_F (VoiceModes, LayeredModesSpreadKeysOverChannels)
{
    // In the last case, going from 1 to 3 starts channels 2 and 3 for keys 60 and 64 with their
    // original velocities, ahead of the controller at sample 9. The final step raises the count to
    // 2 in the same block that releases 60: the new layer for 60 is still started first, then
    // ended by the release on four channels.
    const std::vector<ModeCase> cases = {
        { "poly stack 3: a key on channel 9 sounds on 1-3 and releases on 1-4",
          0,
          3,
          { { { on (9, 60, 100, 17) }, { on (1, 60, 100, 17), on (2, 60, 100, 17), on (3, 60, 100, 17) } },
            { { off (9, 60, 5) }, { off (1, 60, 5), off (2, 60, 5), off (3, 60, 5), off (4, 60, 5) } } } },
        { "stack takes the same path",
          4,
          2,
          { { { on (1, 40, 90), on (1, 40, 0, 3) },
              { on (1, 40, 90),
                on (2, 40, 90),
                { { 0x90, 40, 0 }, 3 },
                { { 0x91, 40, 0 }, 3 },
                { { 0x92, 40, 0 }, 3 },
                { { 0x93, 40, 0 }, 3 } } } } },
        { "controllers, bend and pressure reach all four channels",
          0,
          1,
          { { { cc (5, 64, 127, 1), { { 0xe4, 0, 80 }, 2 }, { { 0xd4, 30 }, 3 } },
              { cc (1, 64, 127, 1),
                cc (2, 64, 127, 1),
                cc (3, 64, 127, 1),
                cc (4, 64, 127, 1),
                { { 0xe0, 0, 80 }, 2 },
                { { 0xe1, 0, 80 }, 2 },
                { { 0xe2, 0, 80 }, 2 },
                { { 0xe3, 0, 80 }, 2 },
                { { 0xd0, 30 }, 3 },
                { { 0xd1, 30 }, 3 },
                { { 0xd2, 30 }, 3 },
                { { 0xd3, 30 }, 3 } } } } },
        { "raising the stack count adds layers to held keys first, lowering takes them away",
          0,
          1,
          { { { on (1, 60, 127), on (2, 64, 64) }, { on (1, 60, 127), on (1, 64, 64) } },
            { { cc (1, 7, 100, 9) },
              { on (2, 60, 127), on (3, 60, 127), on (2, 64, 64), on (3, 64, 64), cc (1, 7, 100, 9), cc (2, 7, 100, 9),
                cc (3, 7, 100, 9), cc (4, 7, 100, 9) },
              3 },
            { {}, { off (2, 60), off (3, 60), off (2, 64), off (3, 64) }, 1 },
            { { off (1, 60) },
              { on (2, 60, 127), on (2, 64, 64), off (1, 60), off (2, 60), off (3, 60), off (4, 60) },
              2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share the fixture's processor, so it is prepared again before each one.
        SetUp();
        setPlain (processor, "voice_mode", (float) c.mode);
        setPlain (processor, "stack_voices", (float) c.stackVoices);
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            // Must come before the pass, since the added or removed layers are expected at the
            // head of that same block. A 0 leaves the count from the previous step.
            if (c.steps[s].stackVoices != 0)
                setPlain (processor, "stack_voices", (float) c.steps[s].stackVoices);
            EXPECT_EQ (pass (c.steps[s].in), c.steps[s].out) << "step " << s;
        }
    }
}

// Key 61 ends with a note-off and key 62 with a note-on of velocity 0; both must clear the stored
// velocity, while 60 stays held.
TEST_F (VoiceModes, KeyVelocitiesFollowTheLayeredKeys)
{
    pass ({ on (1, 60, 127), on (1, 61, 1), on (1, 62, 64), off (1, 61), on (1, 62, 0) });
    // The factor is 1/127 in single precision, so velocity 127 is stored as about 1.
    EXPECT_FLOAT_EQ (ProcessorTestAccess::keyVelocity (processor, 60), 127 * 0.007874016f);
    EXPECT_EQ (ProcessorTestAccess::keyVelocity (processor, 61), 0.0f);
    EXPECT_EQ (ProcessorTestAccess::keyVelocity (processor, 62), 0.0f);
}

TEST_F (VoiceModes, ModeChangeForgetsKeysAndAddsNoLayers)
{
    pass ({ on (1, 60, 100) });
    setPlain (processor, "voice_mode", 4.0f);
    setPlain (processor, "stack_voices", 3.0f);
    // The stack count is raised in the same block as the mode change. A key still remembered from
    // before would gain layers on channels 2 and 3 here.
    EXPECT_EQ (pass ({}), std::vector<Ev>{});
    EXPECT_EQ (ProcessorTestAccess::keyVelocity (processor, 60), 0.0f);
    // The count was remembered, so the next block adds nothing either.
    EXPECT_EQ (pass ({}), std::vector<Ev>{});

    setPlain (processor, "voice_mode", 1.0f);
    pass ({ on (1, 60, 100), on (1, 62, 100) });
    setPlain (processor, "voice_mode", 2.0f);
    // The release after the change finds nothing held and ends nothing.
    EXPECT_EQ (pass ({ off (1, 62), off (1, 60) }), std::vector<Ev>{});
    EXPECT_TRUE (ProcessorTestAccess::heldNotes (processor).empty());
    // -1 means that no started note is waiting for its note-off.
    EXPECT_EQ (ProcessorTestAccess::monoNote (processor), -1);
}

// Status bytes from 0xf0 up carry no channel, so spreading them over channels would duplicate
// them. A stack count of 4 would make that visible. The lengths differ on purpose: one byte, a
// six-byte system exclusive and three bytes.
TEST_F (VoiceModes, SystemMessagesPassEveryModeOnceAndUnchanged)
{
    const std::vector<Ev> system = { { { 0xf8 }, 0 },
                                     { { 0xf0, 0x7e, 0x01, 0x02, 0x03, 0xf7 }, 4 },
                                     { { 0xf2, 5, 6 }, 9 } };
    for (int mode = 0; mode < 5; ++mode)
    {
        SCOPED_TRACE (mode);
        setPlain (processor, "voice_mode", (float) mode);
        setPlain (processor, "stack_voices", 4.0f);
        pass ({}); // the mode change itself
        EXPECT_EQ (pass (system), system);
    }
}

TEST_F (VoiceModes, PressureWheelAndReverbDepthAreKeptByTheProcessor)
{
    struct Case
    {
        Ev event;
        float aftertouch, modWheel, reverbDepth;
    };
    // The rows run in order on one processor, so each lists all three values after its event,
    // including those left by earlier rows. The wheel event in the third row still expects
    // aftertouch 1.0, set by the key pressure before it. Channel and key pressure both feed the
    // one aftertouch value.
    const Case cases[] = {
        { { { 0xd3, 64 }, 0 }, 64.0f / 127.0f, 0.0f, 1.0f }, { { { 0xa0, 60, 127 }, 0 }, 1.0f, 0.0f, 1.0f },
        { cc (2, 1, 100), 1.0f, 100.0f / 127.0f, 1.0f },     { cc (16, 91, 64), 1.0f, 100.0f / 127.0f, 64.0f / 127.0f },
        { cc (1, 91, 0), 1.0f, 100.0f / 127.0f, 0.0f },      { { { 0xd0, 0 }, 0 }, 0.0f, 100.0f / 127.0f, 0.0f },
    };
    // Depth is full until controller 91 first arrives.
    EXPECT_EQ (ProcessorTestAccess::reverbDepth (processor), 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.event);
        pass ({ c.event });
        const auto& shared = ProcessorTestAccess::sharedVoiceState (processor);
        EXPECT_FLOAT_EQ (shared.aftertouch, c.aftertouch);
        EXPECT_FLOAT_EQ (shared.modWheel, c.modWheel);
        EXPECT_FLOAT_EQ (ProcessorTestAccess::reverbDepth (processor), c.reverbDepth);
    }
}

namespace
{
// A single-voice step: one block of host MIDI, what the synthesiser is given, which note
// voice 0 then sounds at (its frequency; -1 when it should be silent) and the held keys.
struct MonoStep
{
    std::vector<Ev> in;
    std::vector<Ev> out;
    int sounding;
    // Oldest press first; the last entry is the key the voice should follow.
    std::vector<int> held;
};

struct MonoCase
{
    const char* what;
    std::vector<MonoStep> steps;
};

// Equal temperament with note 69 at 440 Hz; note 60 gives 440 * 2^(-9/12), about 261.63 Hz.
// Dividing by 12.0 keeps the fraction that integer division would drop.
double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}
} // namespace

// The synthesiser sees one note-on per phrase. Further keys produce no output events and show up
// only as a new frequency on the sounding voice, so the test checks the buffer, the voice and the
// held list together.
TEST_F (VoiceModes, SingleVoiceModesRetargetTheLastHeldKey)
{
    constexpr int C = 60, E = 64, G = 67;
    // In the first case C starts on channel 2, E retunes the voice silently, and releasing E
    // returns it to C. The last release arrives on channel 5 at sample 7 but goes out as a
    // note-off for C on channel 2, since the synthesiser matches a note-off to the channel and
    // note it started. Controller 123 lets the voice release, so a new key can still retune it;
    // controller 120 stops it at once, so the next key needs a real note-on.
    const std::vector<MonoCase> cases = {
        { "release of the last key returns to the one still held; the final note-off goes to the start channel",
          { { { on (2, C, 100) }, { on (2, C, 100) }, C, { C } },
            { { on (3, E, 100) }, {}, E, { C, E } },
            { { off (3, E) }, {}, C, { C } },
            { { off (5, C, 7) }, { off (2, C, 7) }, C, {} } } },
        { "releasing the first key retargets to the last once more; the note-off names the started note",
          { { { on (1, C, 100) }, { on (1, C, 100) }, C, { C } },
            { { on (1, E, 90) }, {}, E, { C, E } },
            { { off (1, C) }, {}, E, { E } },
            { { off (1, E) }, { off (1, C) }, E, {} } } },
        { "a key pressed again moves to the end; alone it is a new note",
          { { { on (1, C, 100) }, { on (1, C, 100) }, C, { C } },
            { { on (1, E, 100) }, {}, E, { C, E } },
            { { on (1, C, 80) }, {}, C, { E, C } },
            { { off (1, E), off (1, C) }, { off (1, C) }, C, {} },
            { { on (1, C, 70) }, { on (1, C, 70) }, C, { C } } } },
        { "all notes off with release keeps the listed keys; a new key retargets the releasing voice",
          { { { on (1, C, 100) }, { on (1, C, 100) }, C, { C } },
            { { on (1, E, 100) }, {}, E, { C, E } },
            { { cc (1, 123, 0) }, { cc (1, 123, 0) }, E, { C, E } },
            { { on (1, G, 100) }, {}, G, { C, E, G } } } },
        { "after all sound off frees the voice, a new key starts a new phrase and its release ends it",
          { { { on (1, C, 100) }, { on (1, C, 100) }, C, { C } },
            { { on (1, E, 100) }, {}, E, { C, E } },
            { { cc (1, 120, 0) }, { cc (1, 120, 0) }, -1, { C, E } },
            { { off (1, E) }, {}, -1, { C } },
            { { on (4, G, 100) }, { on (4, G, 100) }, G, { C, G } },
            { { off (1, C) }, {}, G, { G } },
            { { off (1, G) }, { off (4, G) }, G, {} } } },
    };

    for (int mode : { 1, 2, 3 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ": " << c.what);
            // A new processor for each case, so that neither held keys nor a voice still releasing
            // reaches the next one.
            InitSoundProcessor p;
            p.setRateAndBufferSizeDetails (48000.0, 512);
            p.prepareToPlay (48000.0, 512);
            setPlain (p, "voice_mode", (float) mode);
            auto* voice0 = dynamic_cast<ZendravoxVoice*> (ProcessorTestAccess::synth (p).getVoice (0));
            ASSERT_NE (voice0, nullptr);

            for (size_t s = 0; s < c.steps.size(); ++s)
            {
                SCOPED_TRACE (testing::Message() << "step " << s);
                const auto& step = c.steps[s];
                // 64 samples are about 1.3 ms, so a voice just released is still active
                // afterwards. That is why final steps expect a sounding note with no key held.
                juce::AudioBuffer<float> buffer (2, 64);
                auto midi = toBuffer (step.in);
                p.processBlock (buffer, midi);

                EXPECT_EQ (fromBuffer (ProcessorTestAccess::blockMidi (p)), step.out);
                std::vector<int> held;
                for (const auto& h : ProcessorTestAccess::heldNotes (p))
                    held.push_back (h.note);
                EXPECT_EQ (held, step.held);
                if (step.sounding < 0)
                {
                    EXPECT_FALSE (voice0->isVoiceActive());
                }
                else
                {
                    EXPECT_TRUE (voice0->isVoiceActive());
                    // So tight a tolerance also requires the pitch to have arrived at the new key
                    // by the end of the block.
                    EXPECT_NEAR (voice0->currentFrequency, noteHz (step.sounding), 1.0e-9);
                }
                // Voice 0 is the only voice these modes play.
                for (int v = 1; v < ProcessorTestAccess::synth (p).getNumVoices(); ++v)
                    EXPECT_FALSE (ProcessorTestAccess::synth (p).getVoice (v)->isVoiceActive()) << v;
            }
        }
    }
}

TEST_F (VoiceModes, MoreKeysThanVoicesStealTheOldestUnprotectedVoice)
{
    auto& synth = ProcessorTestAccess::synth (processor);
    // 40 is both the first pressed and the lowest, so stealing purely by age would take it. With
    // protection the choice falls on 50, the next oldest.
    const int notes[] = { 40, 50, 52, 54, 56, 58, 60, 70 };
    for (int n : notes)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        auto midi = toBuffer ({ on (1, n, 100) });
        processor.processBlock (buffer, midi);
    }
    juce::AudioBuffer<float> buffer (2, 64);
    // 65 lies between 40 and 70, so it does not change which notes are the outermost.
    auto midi = toBuffer ({ on (1, 65, 100) });
    processor.processBlock (buffer, midi);

    std::vector<int> sounding;
    for (int v = 0; v < synth.getNumVoices(); ++v)
        sounding.push_back (synth.getVoice (v)->getCurrentlyPlayingNote());
    // Which voice plays which note is not part of the check, so the list is sorted. An idle voice
    // would appear as -1 and fail the comparison.
    std::sort (sounding.begin(), sounding.end());
    // The lowest and the highest held notes are protected; the oldest other one goes.
    EXPECT_EQ (sounding, (std::vector<int>{ 40, 52, 54, 56, 58, 60, 65, 70 }));
}

namespace
{
// Amplitude of the sine at frequency hz in x, through a Hann window.
double toneAmplitude (const std::vector<float>& x, double hz, double rate)
{
    // Correlates x with a cosine and a sine, so the result does not depend on the tone's phase. A
    // sine of amplitude A correlates to A/2 per unit of window weight, hence the factor 2 and the
    // division by windowSum.
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const double n = (double) x.size();
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The window fades both ends to zero, which keeps the other notes of a chord from leaking
        // into this frequency.
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / n);
        const double phase = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
        re += w * x[i] * std::cos (phase);
        im += w * x[i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}
} // namespace

// The synthesiser passes a controller to voices playing on its channel, so one sent between notes
// reaches no voice directly and has to be brought to voices that start later.
TEST_F (VoiceModes, VoiceControllersSetBetweenNotesReachEveryLaterNote)
{
    // Volume set while no key is down holds for the next chord, and a value a voice took
    // while sounding does not stay with that voice for later notes.
    setPlain (processor, "osc1_wave", 0.0f); // sines, so that every key can be measured apart
    setPlain (processor, "level", 0.05f);    // and the output's saturation stays out of the way
    std::vector<float> left;
    // Renders whole blocks, rounding the time up, and leaves just this call's left channel in
    // left. For 0.05 s that is five blocks, 2560 samples.
    const auto play = [&] (std::vector<Ev> events, double seconds)
    {
        auto midi = toBuffer (events);
        left.clear();
        for (int done = 0; done < (int) (seconds * 48000.0); done += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            processor.processBlock (buffer, midi);
            // The events belong to the first block; without this they would be sent again with
            // every block.
            midi.clear();
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
    };

    play ({ cc (1, 7, 0) }, 0.05);
    play ({ on (1, 60, 100), on (1, 64, 100), on (1, 67, 100) }, 0.3);
    float loudest = 0.0f;
    for (float v : left)
        loudest = std::max (loudest, std::abs (v));
    EXPECT_EQ (loudest, 0.0f) << "volume 0 sent before the chord";

    // The three sounding voices receive volume 0 before their note-offs, and two seconds let them
    // end. Volume then returns to 127 with no key down, so a voice that kept its old value would
    // be quiet in the next chord.
    play ({ cc (1, 7, 0), off (1, 60), off (1, 64), off (1, 67) }, 2.0);
    play ({ cc (1, 7, 127) }, 0.05);

    // Eight keys occupy all the voices, including the three that last took volume 0. The closest
    // pair, 57 and 60, is about 41 Hz apart, while the window's main lobe over half a second
    // reaches about 4 Hz to either side.
    const int chord[] = { 48, 53, 57, 60, 64, 67, 71, 74 };
    std::vector<Ev> keys;
    for (int note : chord)
        keys.push_back (on (1, note, 100));
    play (keys, 0.2);
    // A separate call, so that the measurement starts after the attack and decay.
    play ({}, 0.5);
    std::vector<double> amplitudes;
    for (int note : chord)
        amplitudes.push_back (toneAmplitude (left, 440.0 * std::pow (2.0, (note - 69) / 12.0), 48000.0));
    const double top = *std::max_element (amplitudes.begin(), amplitudes.end());
    // The next check is relative to the loudest key, so this floor rules out a chord that is
    // uniformly near silence.
    EXPECT_GT (top, 0.003);
    // -0.5 dB is a ratio of about 0.944: no key may fall more than some 6 percent below the
    // loudest.
    for (size_t k = 0; k < amplitudes.size(); ++k)
        EXPECT_GT (20.0 * std::log10 (amplitudes[k] / top), -0.5) << "note " << chord[k];
}
