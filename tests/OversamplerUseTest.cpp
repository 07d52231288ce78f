// The processor writes the voices' sum straight into the framework oversampler's last-stage
// buffer, whose block it takes once after preparation, and runs only the way down. That must
// give exactly what up-sampling the silent host block before every chunk gave: the buffer
// must stay where it was, through resets too, and the unused up-filters must not matter.
#include "InitSoundProcessor.h"
#include "ProcessorTestAccess.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

TEST (OversamplerUse, WritingTheLastStageOnceTakenEqualsUpSamplingSilenceFirst)
{
    constexpr int maxBlock = 512;
    const int blockLengths[] = { 512, 1, 37, 512, 200, 511, 64, 3, 512, 300 };
    using Oversampling = juce::dsp::Oversampling<float>;

    for (const size_t exponent : { 1u, 2u })
    {
        SCOPED_TRACE (exponent);
        const int factor = 1 << exponent;
        Oversampling before (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
        Oversampling now (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
        before.initProcessing (maxBlock);
        now.initProcessing (maxBlock);

        juce::AudioBuffer<float> silence (2, maxBlock);
        silence.clear();
        const auto taken = now.processSamplesUp (juce::dsp::AudioBlock<const float> (silence));

        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
        juce::AudioBuffer<float> expected (2, maxBlock), actual (2, maxBlock);
        int differing = 0;
        for (int round = 0; round < 3; ++round)
        {
            for (const int n : blockLengths)
            {
                expected.clear();
                actual.clear();
                juce::dsp::AudioBlock<float> beforeHost (expected.getArrayOfWritePointers(), 2, (size_t) n);
                juce::dsp::AudioBlock<float> nowHost (actual.getArrayOfWritePointers(), 2, (size_t) n);
                auto up = before.processSamplesUp (beforeHost);
                for (int i = 0; i < n * factor; ++i)
                    for (size_t c = 0; c < 2; ++c)
                        up.getChannelPointer (c)[i] = taken.getChannelPointer (c)[i] = noise (random);
                before.processSamplesDown (beforeHost);
                now.processSamplesDown (nowHost);
                for (int c = 0; c < 2; ++c)
                    differing += std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c),
                                              (size_t) n * sizeof (float)) != 0;
            }
            // A render-rate switch resets the oversampler; the taken block must still be its buffer.
            before.reset();
            now.reset();
        }
        EXPECT_EQ (differing, 0);
    }
}

// After a second of silence the down-sampler is no longer run on more of it. The output must
// be what running it gives, through the silence and the notes after it, at either render rate,
// with the delay and reverb tails going on over the silence.
TEST (OversamplerUse, LeavingOutTheDownSamplerOnLongSilenceChangesNoSample)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    for (const float hq : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (hq);
        InitSoundProcessor running, skipping;
        ProcessorTestAccess::skipQuietDownSampling (running, false);
        for (auto* p : { &running, &skipping })
        {
            p->seedRandomness (7);
            setPlain (*p, "hq", hq);
            setPlain (*p, "fx_delay_mix", 0.4f);
            setPlain (*p, "fx_reverb_mix", 0.3f);
            p->setPlayConfigDetails (0, 2, rate, block);
            p->prepareToPlay (rate, block);
        }

        // Two notes, each followed by 2.5 s without one; the default release is far shorter.
        const auto midiOf = [] (int index)
        {
            juce::MidiBuffer midi;
            const int phrase = index % 300;
            const int note = index < 300 ? 60 : 67;
            if (phrase == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 17);
            if (phrase == 50)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);
            return midi;
        };

        juce::AudioBuffer<float> a (2, block), b (2, block);
        int differing = 0;
        float loudest = 0.0f, tailWhileQuiet = 0.0f;
        bool quietReached = false;
        for (int index = 0; index < 600; ++index)
        {
            const bool quiet = ProcessorTestAccess::downSamplerQuiet (skipping);
            auto midiA = midiOf (index), midiB = midiOf (index);
            running.processBlock (a, midiA);
            skipping.processBlock (b, midiB);
            for (int c = 0; c < 2; ++c)
                differing += std::memcmp (a.getReadPointer (c), b.getReadPointer (c), block * sizeof (float)) != 0;
            loudest = std::max (loudest, b.getMagnitude (0, block));
            if (quiet)
                tailWhileQuiet = std::max (tailWhileQuiet, b.getMagnitude (0, block));
            quietReached = quietReached || quiet;
        }
        EXPECT_EQ (differing, 0);
        EXPECT_GT (loudest, 0.05f);       // the notes were heard
        EXPECT_TRUE (quietReached);       // the shortcut was taken
        EXPECT_GT (tailWhileQuiet, 0.0f); // while the effects still sounded
    }
}

// A chunk in which no voice wrote leaves the last sum in the render-rate channels alone where
// it was known to be +0, and clears only what was not. Host blocks of changing lengths (a long
// silent chunk after a short one reads samples the short one did not clear, which the chunk
// before it, where the voice ended, filled), chunks split at the block limit, render-rate
// switches and notes that come and go must give what summing every chunk gives.
TEST (OversamplerUse, LeavingOutTheSumOfUntouchedRenderChannelsChangesNoSample)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 1024;
    // A note starts in the first block and is released at the start of the second, in which
    // its 20 ms release ends.
    const int blockLengths[] = { 1024, 1024, 13, 1024, 64, 3000, 1, 700, 2048, 512 };
    InitSoundProcessor summing, skipping;
    ProcessorTestAccess::skipUntouchedSums (summing, false);
    for (auto* p : { &summing, &skipping })
    {
        p->seedRandomness (5);
        setPlain (*p, "release", 0.02f);
        setPlain (*p, "osc1_release", 0.02f); // the voice lasts while either envelope does
        p->setPlayConfigDetails (0, 2, rate, maxBlock);
        p->prepareToPlay (rate, maxBlock);
    }

    juce::AudioBuffer<float> a (2, 3000), b (2, 3000);
    int differing = 0;
    float loudest = 0.0f;
    for (int index = 0; index < 120; ++index)
    {
        const auto step = (size_t) index % std::size (blockLengths);
        const int n = blockLengths[step];
        if (index % 40 == 20)
            for (auto* p : { &summing, &skipping })
                setPlain (*p, "hq", index % 80 == 20 ? 0.0f : 1.0f);
        juce::MidiBuffer midi;
        if (step == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + index % 24, (juce::uint8) 100), 0);
        if (step == 1)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        a.setSize (2, n, false, false, true);
        b.setSize (2, n, false, false, true);
        auto midiA = midi, midiB = midi;
        summing.processBlock (a, midiA);
        skipping.processBlock (b, midiB);
        for (int c = 0; c < 2; ++c)
            differing += std::memcmp (a.getReadPointer (c), b.getReadPointer (c), (size_t) n * sizeof (float)) != 0;
        loudest = std::max (loudest, b.getMagnitude (0, n));
    }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (loudest, 0.05f); // the notes were heard
}

// The shortcut above stops running the down-sampler after a fixed count of silent host samples,
// which holds only if its filters are then exactly at rest: a state left even at 1e-30 would
// change a later quiet attack. After the loudest render-rate signal the voices' sum can carry
// (its saturation keeps each channel within 3.74) and exactly that silence, fed in chunks of
// any length, the down-sampler must answer a faint and a full-scale signal as a reset one does.
TEST (OversamplerUse, TheDownSamplerIsAtRestAfterTheSilenceTheShortcutWaitsFor)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    constexpr int quiet = ProcessorTestAccess::quietDownSamplerSamples;
    constexpr float loudest = 3.74f;
    enum Burst
    {
        noise,
        renderRateNyquist,
        hostRateNyquist,
        nearTheBandEdge
    };
    juce::ScopedNoDenormals noDenormals; // as in processBlock

    // Renders numHost host samples of signal (render-rate sample index, channel) in chunks.
    const auto run = [] (Oversampling& os, int factor, int numHost, int chunk, auto signal, float* out)
    {
        juce::AudioBuffer<float> silence (2, chunk), host (2, chunk);
        silence.clear();
        for (int start = 0; start < numHost; start += chunk)
        {
            const int n = std::min (chunk, numHost - start);
            auto up = os.processSamplesUp (juce::dsp::AudioBlock<const float> (silence).getSubBlock (0, (size_t) n));
            for (size_t c = 0; c < 2; ++c)
                for (int i = 0; i < n * factor; ++i)
                    up.getChannelPointer (c)[i] = signal ((start * factor) + i, (int) c);
            juce::dsp::AudioBlock<float> block (host.getArrayOfWritePointers(), 2, (size_t) n);
            os.processSamplesDown (block);
            if (out != nullptr)
                for (int c = 0; c < 2; ++c)
                    std::copy_n (host.getReadPointer (c), n, out + c * numHost + start);
        }
    };

    for (const size_t exponent : { 1u, 2u })
    {
        const int factor = 1 << exponent;
        for (const int chunk : { 1, 64, 512, 4096 })
        {
            for (const Burst burst : { noise, renderRateNyquist, hostRateNyquist, nearTheBandEdge })
            {
                SCOPED_TRACE (testing::Message() << "factor " << factor << ", chunk " << chunk << ", burst " << burst);
                Oversampling settled (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
                Oversampling fresh (2, exponent, Oversampling::filterHalfBandPolyphaseIIR, true, true);
                settled.initProcessing ((size_t) chunk);
                fresh.initProcessing ((size_t) chunk);

                std::mt19937 random (11 + (unsigned) burst);
                std::uniform_real_distribution<float> uniform (-loudest, loudest);
                const auto loud = [&] (int i, int c)
                {
                    switch (burst)
                    {
                    case noise:
                        return uniform (random);
                    case renderRateNyquist:
                        return (i + c) % 2 == 0 ? loudest : -loudest;
                    case hostRateNyquist:
                        return (i / factor + c) % 2 == 0 ? loudest : -loudest;
                    case nearTheBandEdge:
                        return loudest *
                               std::sin (0.49f * juce::MathConstants<float>::twoPi * (float) i / (float) factor);
                    }
                    return 0.0f;
                };
                run (settled, factor, 3000, chunk, loud, nullptr);
                run (
                    settled, factor, quiet, chunk, [] (int, int) { return 0.0f; }, nullptr);

                for (const float scale : { 1.0e-30f, 1.0f })
                {
                    constexpr int probeLength = 4096;
                    std::vector<float> expected (2 * probeLength), actual (2 * probeLength);
                    std::mt19937 probeRandom (5);
                    std::vector<float> probe (2 * probeLength * (size_t) factor);
                    for (auto& x : probe)
                        x = scale * std::uniform_real_distribution<float> (-1.0f, 1.0f) (probeRandom);
                    const auto probeAt = [&] (int i, int c) { return probe[(size_t) (2 * i + c)]; };
                    fresh.reset();
                    run (fresh, factor, probeLength, chunk, probeAt, expected.data());
                    run (settled, factor, probeLength, chunk, probeAt, actual.data());
                    EXPECT_TRUE (expected == actual) << "probe at " << scale;
                    // The second probe must meet a settled filter again.
                    run (
                        settled, factor, quiet, chunk, [] (int, int) { return 0.0f; }, nullptr);
                }
            }
        }
    }
}
