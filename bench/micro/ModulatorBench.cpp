#include "BenchSupport.h"
#include "engine/Lfo.h"
#include "engine/dsp/DriftGenerator.h"

#include <cmath>

namespace
{
constexpr double benchRate = 192000.0;

void lfo (benchmark::State& state)
{
    Lfo generator;
    generator.shape = (int) state.range (0);
    generator.depth = 0.8f;
    generator.fadeSamples = 1.0e9; // keeps the fade-in arithmetic in the loop
    generator.increment = Lfo::freeIncrement (5.0f, benchRate);
    renderBlocks (state, [&] (int) { return generator.nextSample(); });
}
BENCHMARK (lfo)->ArgName ("shape")->DenseRange (0, 5);

// Baseline: a bare sine phase accumulator at the same rate.
void plainSineLfo (benchmark::State& state)
{
    PlainPhase phase{ 0.0, 5.0 / benchRate };
    renderBlocks (state,
                  [&] (int) { return 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * phase.next()); });
}
BENCHMARK (plainSineLfo);

// The drift runs once per block: advance plus the three channel reads, counted per sample of a
// 256-sample block.
void driftBlock (benchmark::State& state)
{
    DriftGenerator drift (3);
    drift.reset (benchRate);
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
