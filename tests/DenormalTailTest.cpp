// Decaying tails pass through numbers so small that the processor handles them in slow
// microcode; the render flushes them to zero whatever the host's own settings.
#include "InitSoundProcessor.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>

namespace
{
// Two tests drive the whole processor with the SSE control register set as a host might leave it.
// The first swaps in a probe voice that records the register while it renders, then checks that
// both flush bits were on inside processBlock and off again after it. The second plays a chord,
// releases it and counts subnormal samples in the output and in the voices' own buffer. Both save
// the register beforehand and put it back, so the mode set here does not leak into other tests.
constexpr unsigned int flushToZero = 0x8000;
constexpr unsigned int denormalsAreZero = 0x0040;
// The power-on state: all exceptions masked, round to nearest, nothing flushed.
constexpr unsigned int hostDefault = 0x1f80;

// The synthesiser asks the sound about note and channel before it picks a voice, so a yes to both
// lets the test's note reach the probe.
struct AnySound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Notes the floating-point mode it renders under.
struct ModeProbeVoice : juce::SynthesiserVoice
{
    // Stays 0 until the voice renders, so a probe that is never called fails the mode check
    // instead of passing it.
    unsigned int modeSeen = 0;
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    // Overriding the float overload hides the base class's double one, which the using-declaration
    // below brings back.
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override { modeSeen = _mm_getcsr(); }
    using juce::SynthesiserVoice::renderNextBlock;
};

// Zero is not subnormal, so samples flushed to zero add nothing to the count. numSamples must fit
// the buffer.
int countSubnormals (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            count += std::fpclassify (buffer.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
    return count;
}
} // namespace

TEST (Denormals, AreFlushedWhileTheVoicesRenderAndTheHostModeComesBack)
{
    InitSoundProcessor processor;
    auto* probe = new ModeProbeVoice();
    ProcessorTestAccess::replaceVoices (processor, { probe }, new AnySound());
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const unsigned int before = _mm_getcsr();
    _mm_setcsr (hostDefault);
    processor.processBlock (buffer, midi);
    // Has to be read before the restore on the next line, which overwrites what processBlock left
    // behind.
    const unsigned int after = _mm_getcsr();
    _mm_setcsr (before);

    // Compared with the whole mask, 0x8040, so one bit without the other fails.
    EXPECT_EQ (probe->modeSeen & (flushToZero | denormalsAreZero), flushToZero | denormalsAreZero);
    EXPECT_EQ (after & (flushToZero | denormalsAreZero), 0u);
}

// A chord through long delay and reverb tails, then a minute after the release with the host
// flushing nothing: the tail decays through the whole range of float, and no value on the way
// is subnormal.
TEST (Denormals, AMinuteOfTailDecaysWithoutASubnormal)
{
    InitSoundProcessor processor;
    const std::pair<const char*, float> settings[] = {
        { "fx_delay_mix", 1.0f },     { "fx_delay_feedback", 0.5f }, { "fx_delay_mode", 2.0f },
        { "fx_reverb_mix", 1.0f },    { "fx_reverb_size", 1.0f },    { "fx_reverb_predelay", 50.0f },
        { "filter_resonance", 3.0f }, { "unison_voices", 4.0f },     { "hq", 1.0f },
    };
    for (const auto& [id, value] : settings)
        setPlain (processor, id, value);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Integer division gives 93 blocks, so the release falls at block 46 and the last block is 46
    // + 60 * 93 = 5626, about 59.5 s later.
    const int blocksPerSecond = 48000 / 512;
    const int releaseBlock = blocksPerSecond / 2;
    const int lastBlock = releaseBlock + 60 * blocksPerSecond;
    juce::AudioBuffer<float> buffer (2, 512);
    int outputSubnormals = 0, voiceSubnormals = 0;
    float heldPeak = 0.0f, lastSecondPeak = 0.0f;
    const unsigned int before = _mm_getcsr();
    for (int b = 0; b <= lastBlock; ++b)
    {
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 62 })
        {
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
            if (b == releaseBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }
        _mm_setcsr (hostDefault);
        processor.processBlock (buffer, midi);
        _mm_setcsr (before);

        outputSubnormals += countSubnormals (buffer, 512);
        const auto& voices = ProcessorTestAccess::renderBuffer (processor);
        // The voices' buffer runs at the oversampled rate, so one host block covers 512 times the
        // factor there.
        voiceSubnormals += countSubnormals (voices, 512 * ProcessorTestAccess::oversamplingFactor (processor));
        const float peak = buffer.getMagnitude (0, 512);
        if (b < releaseBlock)
            heldPeak = std::max (heldPeak, peak);
        if (b > lastBlock - blocksPerSecond)
            lastSecondPeak = std::max (lastSecondPeak, peak);
    }

    // Guards the two counts below, since a silent run would hold no subnormals either.
    EXPECT_GT (heldPeak, 0.05f);
    EXPECT_EQ (outputSubnormals, 0);
    EXPECT_EQ (voiceSubnormals, 0);
    EXPECT_LT (lastSecondPeak, 1.0e-10f);
}
