// The block render: preparation, oversampling, the chunked render at the oversampled
// rate, the sum/saturate/widen path and the output stage, with test voices that write
// known values so each step can be seen at the output.
#include "ProcessorTestAccess.h"
#include "InitSoundProcessor.h"
#include "engine/MidiEvents.h"
#include "engine/OutputStage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
struct AnySound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Adds a constant to each of the six render channels while it holds a note, and notes at
// which rendered sample (at the render rate) its note started.
struct ConstantVoice : juce::SynthesiserVoice
{
    std::array<float, 6> level{};
    int64_t rendered = 0;
    int64_t startedAt = -1;
    int startedNote = -1;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int note, float, juce::SynthesiserSound*, int) override
    {
        startedAt = rendered;
        startedNote = note;
    }
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int n) override
    {
        if (isVoiceActive())
            for (int ch = 0; ch < 6; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.addSample (ch, start + i, level[(size_t) ch]);
        rendered += n;
    }
};

juce::MidiBuffer noteOnAt (int position, int note = 60, int channel = 1, int velocity = 100)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), position);
    return midi;
}

class Render : public testing::Test
{
protected:
    void prepare (double rate = 48000.0, int block = 512)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    // Puts one constant voice in the synthesiser; the processor's own voices leave.
    ConstantVoice& useConstantVoice (std::array<float, 6> level)
    {
        auto* voice = new ConstantVoice();
        voice->level = level;
        ProcessorTestAccess::replaceVoices (processor, { voice }, new AnySound());
        return *voice;
    }

    juce::AudioBuffer<float> render (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // Whatever the host leaves in the buffer is ignored.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.3f, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    InitSoundProcessor processor;
};
} // namespace

TEST (OutputStage, SaturatorAndSoftClipFollowTheirCurves)
{
    struct Case
    {
        float in, saturated, output;
    };
    const float k = 1.0f - 0.891f;
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 10.0f, 2.5f, 0.891f + k * std::tanh ((5.0f - 0.891f) / k) },
        { -10.0f, -2.5f, -(0.891f + k * std::tanh ((5.0f - 0.891f) / k)) },
        { 1.0f, 1.0f / 1.3f, 0.5f },
        { 1.782f, 1.782f / (0.3f * 1.782f + 1.0f), 0.891f }, // the threshold itself is kept
        { 2.0f, 2.0f / 1.6f, 0.97401f },
        { -2.0f, -2.0f / 1.6f, -0.97401f },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (outputstage::saturate (c.in), c.saturated) << c.in;
        EXPECT_NEAR (outputstage::gainAndSoftClip (c.in), c.output, 1.0e-5f) << c.in;
    }
    EXPECT_FLOAT_EQ (outputstage::clipKnee, 0.10900003f);
}

TEST (OutputStage, SoftClipIsSmoothAtTheThresholdAndNeverReachesOne)
{
    // Slope 1 on both sides of the knee.
    const float h = 1.0e-3f;
    const float below = (outputstage::gainAndSoftClip (1.782f) - outputstage::gainAndSoftClip (1.782f - h)) / h;
    const float above = (outputstage::gainAndSoftClip (1.782f + h) - outputstage::gainAndSoftClip (1.782f)) / h;
    EXPECT_NEAR (below, 0.5f, 1.0e-3f);
    EXPECT_NEAR (above, 0.5f, 1.0e-3f);

    float previous = 0.0f;
    for (float x = 0.0f; x < 1000.0f; x = x * 1.01f + 0.001f)
    {
        const float y = outputstage::gainAndSoftClip (x);
        ASSERT_LT (y, 1.0f) << x;
        ASSERT_GT (outputstage::gainAndSoftClip (-x), -1.0f) << x;
        ASSERT_GE (y, previous) << x;
        previous = y;
    }
    EXPECT_LT (outputstage::gainAndSoftClip (std::numeric_limits<float>::max()), 1.0f);
}

TEST (OutputStage, WidenerScalesTheSideSignalOnly)
{
    struct Case
    {
        float l, r, outL, outR;
    };
    const Case cases[] = {
        { 0.7f, 0.7f, 0.7f, 0.7f },     // mono passes unchanged
        { 1.0f, 0.0f, 1.06f, -0.06f },  // left only
        { 0.0f, -0.5f, 0.03f, -0.53f }, // right only
        { 0.5f, -0.5f, 0.56f, -0.56f }, // pure side
    };
    for (const auto& c : cases)
    {
        float l = c.l, r = c.r;
        applyStereoWidth (&l, &r, 1);
        EXPECT_NEAR (l, c.outL, 1.0e-6f) << c.l << " " << c.r;
        EXPECT_NEAR (r, c.outR, 1.0e-6f) << c.l << " " << c.r;
    }

    float l = 1.0f, r = 0.0f;
    applyStereoWidth (&l, &r, 0);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST_F (Render, PreparationSizesForAtLeast512SampleChunks)
{
    prepare (48000.0, 128);
    EXPECT_EQ (ProcessorTestAccess::maxBlockSize (processor), 512);
    EXPECT_EQ (ProcessorTestAccess::renderBuffer (processor).getNumChannels(), 6);
    EXPECT_EQ (ProcessorTestAccess::renderBuffer (processor).getNumSamples(), 2048);

    prepare (44100.0, 1024);
    EXPECT_EQ (ProcessorTestAccess::maxBlockSize (processor), 1024);
    EXPECT_EQ (ProcessorTestAccess::renderBuffer (processor).getNumSamples(), 4096);
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::synth (processor).getSampleRate(), 4 * 44100.0);
    // A new preparation at another rate reaches every voice.
    auto& synth = ProcessorTestAccess::synth (processor);
    ASSERT_EQ (synth.getNumVoices(), 8);
    for (int v = 0; v < synth.getNumVoices(); ++v)
        EXPECT_DOUBLE_EQ (synth.getVoice (v)->getSampleRate(), 4 * 44100.0) << v;

    setPlain (processor, "hq", 0.0f);
    prepare (96000.0, 512);
    for (int v = 0; v < synth.getNumVoices(); ++v)
        EXPECT_DOUBLE_EQ (synth.getVoice (v)->getSampleRate(), 2 * 96000.0) << v;
}

TEST_F (Render, RenderRateFollowsHqAndOfflineRendering)
{
    struct Case
    {
        bool hq, offline;
        int factor, latency;
    };
    const Case cases[] = {
        { true, false, 4, 6 },
        { false, false, 2, 4 },
        { false, true, 4, 6 },
        { true, true, 4, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hq " << c.hq << " offline " << c.offline);
        setPlain (processor, "hq", c.hq ? 1.0f : 0.0f);
        processor.setNonRealtime (c.offline);
        prepare();
        EXPECT_EQ (ProcessorTestAccess::oversamplingFactor (processor), c.factor);
        EXPECT_EQ (processor.getLatencySamples(), c.latency);
        EXPECT_DOUBLE_EQ (ProcessorTestAccess::synth (processor).getSampleRate(), c.factor * 48000.0);
    }
}

TEST_F (Render, SilenceIsExactlyZeroAndLeavesThePeaksAlone)
{
    prepare();
    for (int block = 0; block < 20; ++block)
    {
        const auto out = render (512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), 0.0f) << block << " " << ch << " " << i;
    }
    EXPECT_EQ (processor.outputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.outputPeak[1].load(), 0.0f);
    EXPECT_FALSE (processor.noteOnSeen.load());
}

TEST_F (Render, NoteOnFlagSeesEveryChannelButNotVelocityZero)
{
    struct Case
    {
        const char* what;
        int mode, channel, velocity, blockSize;
        bool seen;
    };
    const Case cases[] = {
        { "poly channel 1", 0, 1, 100, 512, true },
        { "poly channel 16", 0, 16, 1, 512, true },
        { "velocity 0 is a release", 0, 1, 0, 512, false },
        { "single-voice mode", 2, 9, 64, 512, true },
        { "empty block", 0, 3, 90, 0, true },
    };
    prepare();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain (processor, "voice_mode", (float) c.mode);
        processor.noteOnSeen = false;
        processor.outputPeak[0] = 0.25f;
        render (c.blockSize, noteOnAt (0, 60, c.channel, c.velocity));
        EXPECT_EQ (processor.noteOnSeen.load(), c.seen);
        if (c.blockSize == 0)
        {
            EXPECT_EQ (processor.outputPeak[0].load(), 0.25f);
        }
    }
}

TEST_F (Render, SystemExclusiveMessageAtTheBuffersLimitIsPassedOver)
{
    // The largest message a MIDI buffer holds (65535 bytes), after a note: the note sounds,
    // bypassed or not, and the message stays out of the block's MIDI, where every later walk
    // of the framework's over it would run past the buffer's end.
    const std::vector<juce::uint8> payload (65533, 0x12);
    for (bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "playing");
        InitSoundProcessor fresh;
        fresh.setRateAndBufferSizeDetails (48000.0, 2048);
        fresh.prepareToPlay (48000.0, 2048);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size()), 100);
        ASSERT_EQ (midi.data.size(), 9 + 6 + 65535);

        juce::AudioBuffer<float> buffer (2, 2048);
        if (bypassed)
            fresh.processBlockBypassed (buffer, midi);
        else
            fresh.processBlock (buffer, midi);
        EXPECT_TRUE (fresh.noteOnSeen.load());
        int events = 0;
        for (const auto meta : MidiEvents (ProcessorTestAccess::blockMidi (fresh)))
            events += meta.numBytes == 3 && meta.data[0] == 0x90 ? 1 : 100;
        EXPECT_EQ (events, 1) << "the note-on alone";
        juce::MidiBuffer none;
        fresh.processBlock (buffer, none);
        EXPECT_GT (buffer.getMagnitude (0, 0, 2048), 0.01f);
    }
}

TEST_F (Render, SumSaturatesWidensAndClipsTheThreePairs)
{
    struct Case
    {
        const char* what;
        std::array<float, 6> level;
        float left, right;
    };
    const auto outputOf = [] (float l, float r)
    {
        l = outputstage::saturate (l);
        r = outputstage::saturate (r);
        applyStereoWidth (&l, &r, 1);
        return std::pair<float, float>{ outputstage::gainAndSoftClip (l), outputstage::gainAndSoftClip (r) };
    };
    const Case cases[] = {
        { "three pairs add before the saturator", { 4.0f, 4.0f, 3.0f, 3.0f, 3.0f, 3.0f }, 10.0f, 10.0f },
        { "left only is widened", { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.5f, 0.0f },
        { "fx pairs alone", { 0.0f, 0.0f, 0.2f, 0.1f, 0.0f, -0.3f }, 0.2f, -0.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        prepare();
        useConstantVoice (c.level);
        render (512, noteOnAt (0));
        // Long enough for the down-sampler to settle on the constant.
        processor.outputPeak[0] = 0.0f;
        const auto out = render (1300);
        const auto expected = outputOf (c.left, c.right);
        EXPECT_NEAR (out.getSample (0, 1299), expected.first, 2.0e-4f);
        EXPECT_NEAR (out.getSample (1, 1299), expected.second, 2.0e-4f);
        // The chunk edges at 512 and 1024 leave no step in the settled output.
        for (int i = 1; i < 1300; ++i)
            ASSERT_NEAR (out.getSample (0, i), out.getSample (0, i - 1), 1.0e-4f) << i;
        EXPECT_FLOAT_EQ (processor.outputPeak[0].load(), out.getMagnitude (0, 0, 1300));
    }
}

TEST_F (Render, LongBlocksRenderInChunksWithEventsAtTheirScaledPositions)
{
    struct Case
    {
        int position;
        int64_t startsAt; // rendered samples at 4x before the note starts; -1 never
    };
    // Block of 1300 host samples in chunks of 512, 512 and 276.
    const Case cases[] = {
        { 0, 0 }, { 511, 511 * 4 }, { 512, 512 * 4 }, { 1024, 1024 * 4 }, { 1299, 1299 * 4 }, { 1300, -1 }, { -5, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        prepare();
        auto& voice = useConstantVoice ({ 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f });
        render (1300, noteOnAt (c.position, 64));
        EXPECT_EQ (voice.startedAt, c.startsAt);
        EXPECT_EQ (voice.rendered, 1300 * 4);
        EXPECT_EQ (voice.startedNote, c.startsAt < 0 ? -1 : 64);
    }
}

TEST_F (Render, EmptyBlockRendersNothing)
{
    prepare();
    auto& voice = useConstantVoice ({ 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f });
    processor.outputPeak[1] = 0.5f;
    render (0, noteOnAt (0));
    EXPECT_EQ (voice.rendered, 0);
    EXPECT_EQ (voice.startedAt, -1);
    EXPECT_EQ (processor.outputPeak[1].load(), 0.5f);
}

namespace
{
// Level of a settled constant-voice output after the output stage, small enough that
// the output stage is linear (0.5 gain) and a fade shows as a plain ratio.
constexpr float constantLevel = 0.2f;
} // namespace

TEST_F (Render, HqSwitchFadesOutThenInAndReportsTheNewLatency)
{
    prepare();
    useConstantVoice ({ constantLevel, constantLevel, 0.0f, 0.0f, 0.0f, 0.0f });
    render (512, noteOnAt (0));
    const float steady = render (512).getSample (0, 511);
    ASSERT_GT (steady, 0.05f);
    EXPECT_EQ (processor.getLatencySamples(), 6);

    setPlain (processor, "hq", 0.0f);
    const auto out = render (512);
    EXPECT_EQ (ProcessorTestAccess::oversamplingFactor (processor), 2);
    EXPECT_EQ (processor.getLatencySamples(), 4);

    const int len = 240; // 5 ms at 48 kHz
    for (int i = 0; i < 512 - len; ++i)
        ASSERT_NEAR (out.getSample (0, i), steady, 1.0e-4f) << i;
    for (int i = 512 - len; i < 512; ++i)
        ASSERT_NEAR (out.getSample (0, i), steady * (float) (511 - i) / (float) len, 1.0e-4f) << i;
    EXPECT_EQ (out.getSample (0, 511), 0.0f);

    // The next block renders at 2x and fades in from 0 without a step.
    const auto next = render (512);
    EXPECT_EQ (next.getSample (0, 0), 0.0f);
    for (int i = 1; i < 512; ++i)
        ASSERT_LT (std::abs (next.getSample (0, i) - next.getSample (0, i - 1)), steady * 0.05f) << i;
    EXPECT_NEAR (next.getSample (0, 511), steady, 1.0e-3f);
    EXPECT_NEAR (render (512).getSample (0, 200), steady, 1.0e-4f);
}

TEST_F (Render, SwitchingBackAtOnceFadesInAndOutInOneBlock)
{
    prepare (44100.0, 512);
    useConstantVoice ({ constantLevel, constantLevel, 0.0f, 0.0f, 0.0f, 0.0f });
    render (512, noteOnAt (0));
    render (512);

    setPlain (processor, "hq", 0.0f);
    render (512);
    setPlain (processor, "hq", 1.0f);
    const auto out = render (512);
    EXPECT_EQ (ProcessorTestAccess::oversamplingFactor (processor), 4);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (0, 511), 0.0f);

    // At 44.1 kHz the fade is 220 samples; a 64-sample block is all fade (out, then in).
    setPlain (processor, "hq", 0.0f);
    const auto shortBlock = render (64);
    EXPECT_EQ (shortBlock.getSample (0, 0), 0.0f); // still fading in from the last switch
    EXPECT_EQ (shortBlock.getSample (0, 63), 0.0f);
    for (int i = 0; i < 64; ++i)
        ASSERT_LE (std::abs (shortBlock.getSample (0, i)), constantLevel) << i;
}

// The four side channels are cleared only after a chunk in which a voice with side paths
// sounded; whatever such a voice left there must be gone once it has stopped, whichever
// switch came between.
TEST_F (Render, SidePathsLeaveNothingInTheChannelsAfterTheirVoicesStop)
{
    struct Case
    {
        const char* what;
        float panBefore, panAfter;
        bool hqAfter;
        float modeAfter;
    };
    const Case cases[] = {
        { "side paths, then none", 1.0f, 0.0f, true, 0.0f },
        { "side paths gained by a sounding voice", 0.0f, -0.5f, true, 0.0f },
        { "side paths through a switch to 2x", 0.5f, 0.5f, false, 0.0f },
        { "side paths through a switch to mono", -1.0f, -1.0f, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InitSoundProcessor fresh;
        fresh.setRateAndBufferSizeDetails (48000.0, 512);
        fresh.prepareToPlay (48000.0, 512);
        const auto block = [&fresh] (juce::MidiBuffer midi)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            fresh.processBlock (buffer, midi);
            return buffer;
        };

        setPlain (fresh, "osc1_fx_pan", c.panBefore);
        block (noteOnAt (0));
        const float before = block ({}).getMagnitude (0, 512);
        ASSERT_GT (before, 0.01f);

        // A second note starts inside the first block after the change.
        setPlain (fresh, "osc1_fx_pan", c.panAfter);
        setPlain (fresh, "hq", c.hqAfter ? 1.0f : 0.0f);
        setPlain (fresh, "voice_mode", c.modeAfter);
        block (noteOnAt (200, 67));
        float after = 0.0f;
        for (int k = 0; k < 8; ++k)
            after = block ({}).getMagnitude (0, 512);
        EXPECT_GT (after, 0.01f);
        EXPECT_LT (after, 4.0f * before) << "nothing piles up in the channels";

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        block (off);
        for (int k = 0; k < 200; ++k) // two seconds: the release and the down-sampler's tail
            block ({});
        const auto last = block ({});
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (last.getSample (ch, i), 0.0f) << ch << " " << i;
    }
}
