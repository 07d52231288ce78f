#pragma once

#include <benchmark/benchmark.h>

// Every DSP case renders blocks of this many samples into a buffer, as the voice does.
constexpr int benchBlockSize = 256;

// Reports the time of one sample beside the framework's time per block; printed with an SI
// prefix, so "4.5n" reads 4.5 ns.
inline void reportTimePerSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter (
        samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs nextSample (index in the block) for blocks of benchBlockSize samples, keeping every result.
template <typename NextSample> void renderBlocks (benchmark::State& state, NextSample&& nextSample)
{
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
            out[i] = nextSample (i);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, benchBlockSize);
}

// The bare phase accumulator the baselines are built on.
struct PlainPhase
{
    double phase = 0.0;
    double step = 0.0;

    double next() noexcept
    {
        const double t = phase;
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        return t;
    }
};
