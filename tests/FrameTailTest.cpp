// What keeps running after the notes of a sound end: the voices for their release, the
// down-sampler until its filters have decayed, nothing longer.
#include "../bench/Workloads.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (FrameTail, VoicesEndWithTheirReleaseAndTheDownSamplerSoonAfter)
{
    const auto* w = workloads::find ("W3");
    ASSERT_NE (w, nullptr);
    ZendravoxAudioProcessor p;
    const juce::int64 seed = 3;
    workloads::prepare (p, *w, &seed);

    juce::AudioBuffer<float> buffer (2, workloads::blockSize);
    juce::MidiBuffer midi;
    const int64_t release = (int64_t) (2.0 * workloads::sampleRate);
    int64_t lastVoiceAt = -1, quietAt = -1;
    for (int64_t start = 0; start < (int64_t) (4.0 * workloads::sampleRate); start += workloads::blockSize)
    {
        midi.clear();
        w->midi (midi, start);
        p.processBlock (buffer, midi);
        auto& synth = ProcessorTestAccess::synth (p);
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (synth.getVoice (v)->isVoiceActive())
                lastVoiceAt = start + workloads::blockSize;
        if (quietAt < 0 && start > release && ProcessorTestAccess::downSamplerQuiet (p))
            quietAt = start + workloads::blockSize;
    }
    // The sound's release is 0.3 s; a voice kept past it would cost a whole voice's render
    // for nothing, and the down-sampler is left alone once its filters have settled.
    const double block = workloads::blockSize / workloads::sampleRate;
    const double voicesFor = (double) (lastVoiceAt - release) / workloads::sampleRate;
    EXPECT_GT (voicesFor, 0.3 - 2.0 * block);
    EXPECT_LE (voicesFor, 0.3 + block);
    ASSERT_GT (quietAt, 0);
    EXPECT_LE (quietAt - lastVoiceAt, ProcessorTestAccess::quietDownSamplerSamples + 2 * workloads::blockSize);
}
