#include "engine/dsp/PolyBlepOscillator.h"
#include "engine/dsp/OscillatorLanes.h"
#include "engine/simd/SimdTargets.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
PolyBlepOscillator makeOscillator (int kind, double frequency, double sampleRate, float pulseWidth = 0.5f)
{
    PolyBlepOscillator osc;
    osc.kind = kind;
    osc.sampleRate = sampleRate;
    osc.frequency = frequency;
    osc.increment = frequency / sampleRate;
    osc.pulseWidth = pulseWidth;
    return osc;
}

std::vector<float> render (PolyBlepOscillator& osc, int numSamples, double pitchMultiplier = 1.0)
{
    std::vector<float> out ((size_t) numSamples);
    for (auto& s : out)
        s = osc.nextSample (pitchMultiplier);
    return out;
}

// The same waveforms without band limiting, from the same phase accumulator.
std::vector<float> renderNaive (int kind, double frequency, double sampleRate, float pulseWidth, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    const double dt = frequency / sampleRate;
    double t = 0.0;
    for (auto& s : out)
    {
        double raw = 2.0 * t - 1.0;
        if (kind == PolyBlepOscillator::square)
            raw = t < 0.5 ? 1.0 : -1.0;
        else if (kind == PolyBlepOscillator::pulse)
            raw = (t < pulseWidth ? 1.0 : -1.0) - (2.0 * pulseWidth - 1.0);
        s = (float) raw;
        t += dt;
        if (t >= 1.0)
            t -= 1.0;
    }
    return out;
}
} // namespace

// 3.5 kHz at a 96 kHz render rate: partials from the 14th up fold back between the harmonics.
// The down-sampler keeps the band below 20 kHz, where the folded partials are heard; over the
// whole band the oscillator's own roll-off near Nyquist also counts.
TEST (PolyBlepOscillator, AliasesFarLessThanTheNaiveWaveformAtAHighNote)
{
    constexpr double rate = 96000.0;
    constexpr double f0 = 3500.0;
    struct Case
    {
        const char* name;
        int kind;
        float width;
    };
    const Case cases[] = {
        { "saw", PolyBlepOscillator::saw, 0.5f },
        { "square", PolyBlepOscillator::square, 0.5f },
        { "pulse 25 %", PolyBlepOscillator::pulse, 0.25f },
        { "pulse 10 %", PolyBlepOscillator::pulse, 0.1f },
    };
    struct Band
    {
        double top, marginDb;
    };
    const Band bands[] = { { 20000.0, 25.0 }, { rate / 2, 10.0 } };

    for (const auto& c : cases)
        for (const auto& band : bands)
        {
            SCOPED_TRACE (testing::Message() << c.name << " below " << band.top << " Hz");
            auto osc = makeOscillator (c.kind, f0, rate, c.width);
            const auto blep = spectrum::splitHarmonics (render (osc, spectrum::fftSize), f0, rate, band.top);
            const auto naive = spectrum::splitHarmonics (renderNaive (c.kind, f0, rate, c.width, spectrum::fftSize), f0,
                                                         rate, band.top);

            EXPECT_LT (blep.aliasToHarmonicDb(), naive.aliasToHarmonicDb() - band.marginDb);
            if (band.top < rate / 2)
            {
                // Band limiting must not buy its margin by dulling the audible partials. The
                // square and pulse carry their kind gain.
                const double kindGain = c.kind == PolyBlepOscillator::saw ? 1.0 : PolyBlepOscillator::squareGain;
                const double levelDb = 10.0 * std::log10 (blep.harmonic / (naive.harmonic * kindGain * kindGain));
                EXPECT_NEAR (levelDb, 0.0, 1.0);
            }
        }
}

// Every width, the square included, over whole cycles: the pulse's offset term cancels its mean.
TEST (PolyBlepOscillator, PulseAndSquareHaveNoDcAtAnyWidth)
{
    constexpr double rate = 48000.0;
    constexpr double f0 = 480.0; // 100 samples a cycle
    constexpr int cycles = 50;
    for (float width : { 0.01f, 0.1f, 0.25f, 0.5f, 0.73f, 0.9f, 0.99f })
        for (int kind : { PolyBlepOscillator::pulse, PolyBlepOscillator::square })
        {
            SCOPED_TRACE (testing::Message() << "kind " << kind << " width " << width);
            auto osc = makeOscillator (kind, f0, rate, width);
            const auto out = render (osc, 100 * cycles);
            double sum = 0.0, peak = 0.0;
            for (float s : out)
            {
                sum += s;
                peak = std::max (peak, (double) std::abs (s));
            }
            EXPECT_NEAR (sum / (double) out.size(), 0.0, 1e-4);
            EXPECT_GT (peak, 0.5); // it does sound
        }
}

TEST (PolyBlepOscillator, SineTriangleAndNoiseFollowTheirDefinitions)
{
    constexpr double dt = 0.013;
    auto sine = makeOscillator (PolyBlepOscillator::sine, 0.013 * 48000.0, 48000.0);
    auto triangle = makeOscillator (PolyBlepOscillator::triangle, 0.013 * 48000.0, 48000.0);
    sine.increment = triangle.increment = dt;
    sine.gain = triangle.gain = 0.5f;

    double t = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        const auto expectedSine = (float) std::sin (juce::MathConstants<double>::twoPi * t) * 0.5f * 0.8165f;
        const auto expectedTriangle = (float) (2.0 * std::abs (2.0 * t - 1.0) - 1.0) * 0.5f;
        ASSERT_FLOAT_EQ (sine.nextSample (1.0), expectedSine) << "sample " << i;
        ASSERT_FLOAT_EQ (triangle.nextSample (1.0), expectedTriangle) << "sample " << i;
        t += dt;
        if (t >= 1.0)
            t -= 1.0;
    }

    // Noise: uniform in [-gain, gain), its own generator, and it leaves the cycle alone.
    auto noise = makeOscillator (PolyBlepOscillator::noise, 440.0, 48000.0);
    noise.gain = 0.5f;
    noise.phase = 0.25;
    noise.lastIncrement = 0.125;
    double sum = 0.0, sumSquares = 0.0;
    float lowest = 1.0f, highest = -1.0f;
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i)
    {
        const float s = noise.nextSample (1.0);
        ASSERT_FALSE (noise.wrapped);
        sum += s;
        sumSquares += (double) s * s;
        lowest = std::min (lowest, s);
        highest = std::max (highest, s);
    }
    EXPECT_EQ (noise.phase, 0.25);
    EXPECT_EQ (noise.lastIncrement, 0.125);
    EXPECT_GE (lowest, -0.5f);
    EXPECT_LT (highest, 0.5f);
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (sumSquares / n, 0.25 / 3.0, 0.002); // variance of a uniform spread over [-0.5, 0.5)
}

// Single samples at chosen phases and steps: the values the waveform table and the
// sync rule give.
TEST (PolyBlepOscillator, EdgeCases)
{
    struct Case
    {
        const char* name;
        int kind;
        double phase, step;
        float width;
        float expected;
        double expectedPhase;
        bool expectedWrap;
    };
    const Case cases[] = {
        { "saw inside the step after the edge", PolyBlepOscillator::saw, 0.005, 0.01, 0.5f, -0.74f, 0.015, false },
        { "saw mid-cycle", PolyBlepOscillator::saw, 0.5, 0.01, 0.5f, 0.0f, 0.51, false },
        { "triangle starts at +1", PolyBlepOscillator::triangle, 0.0, 0.01, 0.5f, 1.0f, 0.01, false },
        { "triangle at half cycle", PolyBlepOscillator::triangle, 0.5, 0.01, 0.5f, -1.0f, 0.51, false },
        { "pulse at 99 % high part", PolyBlepOscillator::pulse, 0.5, 0.001, 0.99f, 0.02f * 0.5774f, 0.501, false },
        { "pulse at 99 % low part", PolyBlepOscillator::pulse, 0.995, 0.001, 0.99f, -1.98f * 0.5774f, 0.996, false },
        { "lands exactly on 1.0", PolyBlepOscillator::saw, 0.75, 0.25, 0.5f, (float) (0.5 - polyBlep (0.75, 0.25)), 0.0,
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto osc = makeOscillator (c.kind, 1.0, 1.0, c.width);
        osc.phase = c.phase;
        osc.increment = c.step;
        EXPECT_NEAR (osc.nextSample (1.0), c.expected, 1e-6);
        EXPECT_EQ (osc.phase, c.expectedPhase);
        EXPECT_EQ (osc.wrapped, c.expectedWrap);
        EXPECT_EQ (osc.lastIncrement, c.step);
    }

    // Square and pulse at half width are one waveform: the pulse's offset term is 0 there.
    auto square = makeOscillator (PolyBlepOscillator::square, 3500.0, 96000.0);
    auto pulse = makeOscillator (PolyBlepOscillator::pulse, 3500.0, 96000.0, 0.5f);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (square.nextSample (1.0), pulse.nextSample (1.0)) << "sample " << i;
}

// Pitch factors and the per-sample multiplier all scale the step.
TEST (PolyBlepOscillator, StepIsTheProductOfAllPitchFactors)
{
    auto osc = makeOscillator (PolyBlepOscillator::saw, 440.0, 44100.0);
    osc.detuneFactor = std::pow (2.0, 7.0 / 1200.0);
    osc.octaveFactor = 2.0;
    osc.semitoneFactor = std::pow (2.0, 3.0 / 12.0);
    osc.nextSample (1.25);
    EXPECT_DOUBLE_EQ (osc.lastIncrement, 440.0 / 44100.0 * osc.detuneFactor * 2.0 * osc.semitoneFactor * 1.25);
}

TEST (PolyBlepOscillator, HardSyncRestartsTheSlaveAtTheMastersFraction)
{
    struct Case
    {
        const char* name;
        double masterPhase, masterStep, slaveStep, expectedPhase;
    };
    const Case cases[] = {
        { "half a sample after the wrap", 0.15, 0.3, 0.2, 0.1 },
        { "slave step too large is held below 1", 0.15, 0.3, 4.0, 0.999999 },
        { "master wrapped exactly", 0.0, 0.3, 0.2, 0.0 },
        { "master without a step restarts at 0", 0.15, 0.0, 0.2, 0.0 },
        { "backwards master restarts at 0", 0.9, -0.3, 0.2, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PolyBlepOscillator master, slave;
        master.phase = c.masterPhase;
        master.lastIncrement = c.masterStep;
        slave.phase = 0.6;
        slave.lastIncrement = c.slaveStep;
        hardSyncRestart (master, slave);
        EXPECT_NEAR (slave.phase, c.expectedPhase, 1e-12);
    }

    // Rendered: the slave restarts exactly at every wrap of the master, so it repeats the
    // master's period however its own frequency is set.
    auto master = makeOscillator (PolyBlepOscillator::saw, 480.0, 48000.0); // 100 samples
    auto slave = makeOscillator (PolyBlepOscillator::saw, 1310.0, 48000.0);
    std::vector<float> out;
    for (int i = 0; i < 400; ++i)
    {
        master.nextSample (1.0);
        out.push_back (slave.nextSample (1.0));
        if (master.wrapped)
            hardSyncRestart (master, slave);
    }
    for (int i = 100; i < 300; ++i)
        EXPECT_NEAR (out[(size_t) i + 100], out[(size_t) i], 1e-4) << "sample " << i;
}

// Steps of a whole cycle or more, or below 0, come from extreme pitch settings and modulation.
// The phase must stay in [0, 1) and the output bounded; an ordinary step wraps as before.
TEST (PolyBlepOscillator, PhaseStaysInItsCycleForAnyStep)
{
    struct Case
    {
        const char* name;
        double step;
        double phaseAfterFirst; // from phase 0.25
        bool wrapsFirst;
    };
    const Case cases[] = {
        { "ordinary step", 0.3, 0.55, false },
        { "ordinary step crossing the end", 0.8, 0.05, true },
        { "a whole cycle", 1.0, 0.25, true },
        { "two and a half cycles", 2.5, 0.75, true },
        { "backwards", -0.3, 0.95, true },
        { "backwards by more than a cycle", -1.75, 0.5, true },
        { "a tiny step backwards from 0", -1e-20, 0.25, false },
    };

    for (const auto& c : cases)
        for (int kind : { PolyBlepOscillator::saw, PolyBlepOscillator::square, PolyBlepOscillator::pulse,
                          PolyBlepOscillator::triangle, PolyBlepOscillator::sine })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", kind " << kind);
            auto osc = makeOscillator (kind, 1.0, 1.0, 0.3f);
            osc.phase = 0.25;
            osc.increment = c.step;
            osc.nextSample (1.0);
            EXPECT_NEAR (osc.phase, c.phaseAfterFirst, 1e-12);
            EXPECT_EQ (osc.wrapped, c.wrapsFirst);

            for (int i = 0; i < 20000; ++i)
            {
                const float s = osc.nextSample (1.0);
                ASSERT_TRUE (osc.phase >= 0.0 && osc.phase < 1.0) << "sample " << i << " phase " << osc.phase;
                ASSERT_LE (std::abs (s), 2.0f) << "sample " << i;
            }
        }

    // Starting just below 0 by a rounding error lands on 0.0, not on 1.0.
    PolyBlepOscillator osc;
    osc.phase = 0.0;
    osc.increment = -1e-20;
    osc.nextSample (1.0);
    EXPECT_EQ (osc.phase, 0.0);
    EXPECT_TRUE (osc.wrapped);
}

// Copies run in lanes for a block at a time must give what the records give one by one, and
// hand the records back the same phase, on every instruction set: every kind the lanes take,
// copy counts that do and do not fill a vector, pitch swept through negative steps and steps of
// more than a cycle, sample by sample and a stretch at a time.
TEST (PolyBlepOscillator, LanesMatchRecords)
{
    constexpr int stride = 3;
    constexpr int blockLength = 100;
    for (const auto target : simd::availableTargets())
        for (int kind : { PolyBlepOscillator::triangle, PolyBlepOscillator::saw, PolyBlepOscillator::square,
                          PolyBlepOscillator::pulse })
            for (int count : { 1, 3, 8 })
            {
                const simd::ScopedForcedTarget forced (target);
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", kind " << kind << ", " << count << " copies");
                std::vector<PolyBlepOscillator> records ((size_t) (count * stride)), single ((size_t) count);
                juce::Random random (kind * 10 + count);
                for (int k = 0; k < count; ++k)
                    for (auto* osc : { &records[(size_t) (k * stride)], &single[(size_t) k] })
                    {
                        osc->kind = kind;
                        osc->sampleRate = 96000.0;
                        osc->frequency = 220.0 * (1.0 + 0.01 * k);
                        osc->increment = osc->frequency / osc->sampleRate;
                        osc->octaveFactor = 2.0;
                        osc->semitoneFactor = std::exp2 (3.0 / 12.0);
                        osc->detuneFactor = std::exp2 (7.0 / 1200.0);
                        osc->gain = count == 3 ? 1.0f : 0.9f; // the lanes leave out a gain of 1
                        osc->phase = (double) k / 8.0;
                    }

                float worst = 0.0f;
                double ratio[OscillatorLanes::maxLanes]{};
                for (int k = 0; k < count; ++k)
                    ratio[k] = 1.0 + 0.003 * k;
                for (int block = 0; block < 40; ++block)
                {
                    const bool perSample = block % 2 == 0;
                    double pitch[blockLength];
                    float width[blockLength];
                    for (int n = 0; n < blockLength; ++n)
                    {
                        pitch[n] = block == 7 ? -3.0 : (block == 9 ? 90.0 : 1.0 + 0.5 * std::sin (n * 0.1));
                        width[n] = 0.1f + 0.8f * random.nextFloat();
                    }

                    OscillatorLanes lanes;
                    lanes.load (records.data(), stride, count);
                    float out[blockLength][OscillatorLanes::maxLanes]{};
                    if (perSample)
                        for (int n = 0; n < blockLength; ++n)
                        {
                            double multiplier[OscillatorLanes::maxLanes]{};
                            for (int k = 0; k < count; ++k)
                                multiplier[k] = ratio[k] * pitch[n];
                            lanes.process (multiplier, width[n], out[n]);
                        }
                    else
                        lanes.processSamples (ratio, pitch, width, &out[0][0], blockLength);
                    lanes.store (records.data(), stride);

                    for (int n = 0; n < blockLength; ++n)
                        for (int k = 0; k < count; ++k)
                        {
                            auto& osc = single[(size_t) k];
                            osc.pulseWidth = width[n];
                            const float expected = osc.nextSample (ratio[k] * pitch[n]);
                            ASSERT_TRUE (std::isfinite (out[n][k]));
                            worst = std::max (worst, std::abs (out[n][k] - expected));
                        }
                    for (int k = 0; k < count; ++k)
                    {
                        const auto& record = records[(size_t) (k * stride)];
                        ASSERT_EQ (record.phase, single[(size_t) k].phase) << "block " << block;
                        ASSERT_EQ (record.lastIncrement, single[(size_t) k].lastIncrement) << "block " << block;
                        ASSERT_EQ (record.wrapped, single[(size_t) k].wrapped) << "block " << block;
                        ASSERT_GE (record.phase, 0.0);
                        ASSERT_LT (record.phase, 1.0);
                    }
                }
                EXPECT_EQ (worst, 0.0f);
            }
}

TEST (PolyBlepOscillator, AdvancingWithoutSamplesMovesItOnAsSamplingWould)
{
    // A silent oscillator only advances; it must come out where one that made its samples
    // would be: the same phase (to the rounding of a summed pitch when advanced by a stretch),
    // step, wrap and noise draws.
    for (int kind :
         { PolyBlepOscillator::sine, PolyBlepOscillator::saw, PolyBlepOscillator::pulse, PolyBlepOscillator::noise })
    {
        SCOPED_TRACE (kind);
        PolyBlepOscillator sampled, stepped, stretched;
        for (auto* osc : { &sampled, &stepped, &stretched })
        {
            osc->kind = kind;
            osc->sampleRate = 96000.0;
            osc->frequency = 3001.0;
            osc->increment = osc->frequency / osc->sampleRate;
            osc->detuneFactor = 1.01;
            osc->phase = 0.3;
            osc->random.setSeed (7);
        }

        double sum = 0.0, last = 0.0;
        bool wrapped = false;
        for (int s = 0; s < 1000; ++s)
        {
            const double pitch = 1.0 + 0.5 * std::sin (s * 0.01); // a moving pitch, as under glide
            sampled.nextSample (pitch);
            stepped.advance (pitch);
            EXPECT_EQ (stepped.phase, sampled.phase) << s;
            EXPECT_EQ (stepped.wrapped, sampled.wrapped) << s;
            wrapped = wrapped || sampled.wrapped;
            sum += pitch;
            last = pitch;
        }
        stretched.advanceBy (1000, sum, last);

        EXPECT_EQ (stepped.lastIncrement, sampled.lastIncrement);
        EXPECT_NEAR (stretched.phase, sampled.phase, 1.0e-9);
        EXPECT_DOUBLE_EQ (stretched.lastIncrement, sampled.lastIncrement);
        const float next = sampled.random.nextFloat();
        EXPECT_EQ (stepped.random.nextFloat(), next);
        EXPECT_EQ (stretched.random.nextFloat(), next);
        EXPECT_EQ (wrapped, kind != PolyBlepOscillator::noise);
    }
}

// A stretch rendered at once must be the samples one by one: the very floats for every kind but
// the sine, whose vector sine may round the last bit the other way; the phase, step and wrap
// land on the same values, over stretches longer than the sine's pass and no multiple of a vector.
TEST (PolyBlepOscillator, RenderingAStretchMatchesItsSamples)
{
    for (const auto target : simd::availableTargets())
        for (int kind : { PolyBlepOscillator::sine, PolyBlepOscillator::triangle, PolyBlepOscillator::saw,
                          PolyBlepOscillator::square, PolyBlepOscillator::pulse, PolyBlepOscillator::noise })
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", kind " << kind);
            auto stretched = makeOscillator (kind, 110.0, 192000.0);
            stretched.octaveFactor = 0.5;
            stretched.gain = 0.8f;
            stretched.phase = 0.3;
            stretched.random.setSeed (5);
            auto single = stretched;
            float worst = 0.0f;
            for (int length : { 64, 37, 150 })
            {
                std::vector<double> pitch ((size_t) length);
                for (int s = 0; s < length; ++s)
                    pitch[(size_t) s] =
                        length == 37 ? 400.0 : 1.0 + 0.2 * std::sin (s * 0.05); // 37: a wrap each sample
                std::vector<float> out ((size_t) length);
                stretched.renderSamples (pitch.data(), out.data(), length);
                for (int s = 0; s < length; ++s)
                {
                    const float expected = single.nextSample (pitch[(size_t) s]);
                    if (kind != PolyBlepOscillator::sine)
                    {
                        ASSERT_EQ (out[(size_t) s], expected) << "sample " << s;
                    }
                    worst = std::max (worst, std::abs (out[(size_t) s] - expected));
                }
                ASSERT_EQ (stretched.phase, single.phase);
                ASSERT_EQ (stretched.lastIncrement, single.lastIncrement);
                ASSERT_EQ (stretched.wrapped, single.wrapped);
            }
            EXPECT_LE (worst, 1.2e-7f);
        }
}
