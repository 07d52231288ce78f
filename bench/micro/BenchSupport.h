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
