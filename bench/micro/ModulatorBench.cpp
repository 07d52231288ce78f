#include "BenchSupport.h"
#include "engine/Lfo.h"
#include "engine/dsp/DriftGenerator.h"

#include <cmath>

namespace
{
void lfo (benchmark::State& state)
{
    Lfo generator;
    generator.shape = (int)state.range (0);
    generator.depth = 0.8f;
    generator.fadeSamples = 1.0e9; // keeps the fade-in arithmetic in the loop
    generator.increment = Lfo::freeIncrement (5.0f, 192000.0);
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (float& s : out)
            s = generator.nextSample ();
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (lfo)->ArgName ("shape")->DenseRange (0, 5);

// Baseline: a bare sine phase accumulator at the same rate.
void plainSineLfo (benchmark::State& state)
{
    double phase = 0.0;
    const double step = 5.0 / 192000.0;
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (float& s : out)
        {
            s = 0.8f * (float)std::sin (juce::MathConstants<double>::twoPi * phase);
            phase += step;
            if (phase >= 1.0)
                phase -= 1.0;
        }
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (plainSineLfo);

// The drift runs once per block: advance plus the three channel reads, per block of 256 samples.
void driftBlock (benchmark::State& state)
{
    DriftGenerator drift (3);
    drift.reset (192000.0);
    drift.rate = 1.0f;
    drift.depth = 1.0f;
    for (auto _ : state)
    {
        drift.advance (benchBlockSize);
        float sum = 0.0f;
        for (int c = 0; c < DriftGenerator::numChannels; ++c)
            sum += drift.getChannelValue (c);
        benchmark::DoNotOptimize (sum);
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (driftBlock);
} // namespace
