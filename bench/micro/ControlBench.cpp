// The voice control's kernels on every instruction set the machine has (the argument is the
// target's place in simd::availableTargets, its name in the label), each beside the plain libm
// loop it must equal: the filter coefficients of a stretch whose cutoff sweeps, the sine of a
// stretch of phases, and the smoothed gains of a stretch in lanes.
#include "BenchSupport.h"
#include "engine/simd/ControlKernels.h"
#include "engine/simd/FilterKernels.h"
#include "engine/simd/SimdTargets.h"
#include "engine/simd/VoiceKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int stretchLength = 64;
constexpr double renderRate = 192000.0;
constexpr float baseCutoff = 2000.0f, maxCutoff = 20000.0f, damping = 1.0f / 3.0f;

// The exponents of stretches that sweep eight octaves up and down again, as an envelope and an
// LFO move the cutoff.
std::vector<float> sweptExponents (int stretches)
{
    std::vector<float> exponent ((size_t) (stretches * stretchLength));
    for (size_t s = 0; s < exponent.size(); ++s)
        exponent[s] = 4.0f * (float) std::sin (0.0003 * (double) s) - 1.0f;
    return exponent;
}

// Forces the target the argument names and labels the case with it.
struct ForcedTarget
{
    explicit ForcedTarget (benchmark::State& state) : forced (simd::availableTargets()[(size_t) state.range (0)])
    {
        state.SetLabel (simd::targetName (simd::activeTarget()));
    }
    simd::ScopedForcedTarget forced;
};

void everyTarget (benchmark::internal::Benchmark* b)
{
    b->ArgName ("target")->DenseRange (0, (int) simd::availableTargets().size() - 1);
}

constexpr int benchStretches = 64;

void filterCoefficients (benchmark::State& state)
{
    const ForcedTarget forced (state);
    const auto exponent = sweptExponents (benchStretches);
    float g[stretchLength], h1[stretchLength], h2[stretchLength];
    for (auto _ : state)
        for (int k = 0; k < benchStretches; ++k)
        {
            simd::filterCoefficients (exponent.data() + k * stretchLength, baseCutoff, maxCutoff, renderRate, damping,
                                      g, h1, h2, stretchLength);
            benchmark::DoNotOptimize (g);
            benchmark::DoNotOptimize (h1);
            benchmark::DoNotOptimize (h2);
        }
    reportTimePerSample (state, benchStretches * stretchLength);
}
BENCHMARK (filterCoefficients)->Apply (everyTarget);

// Baseline: the scalar form, libm's exp2f and tan per sample.
void filterCoefficientsLibm (benchmark::State& state)
{
    constexpr float pi = 3.1415927f;
    const auto exponent = sweptExponents (benchStretches);
    float g[stretchLength], h1[stretchLength], h2[stretchLength];
    for (auto _ : state)
        for (int k = 0; k < benchStretches; ++k)
        {
            for (int s = 0; s < stretchLength; ++s)
            {
                const float cutoff = std::min (
                    std::max (baseCutoff * std::exp2 (exponent[(size_t) (k * stretchLength + s)]), 20.0f), maxCutoff);
                g[s] = (float) std::tan ((double) pi * cutoff / renderRate);
                h1[s] = 1.0f / (1.0f + damping * g[s] + g[s] * g[s]);
                h2[s] = 1.0f / (1.0f + simd::sqrt2Damping * g[s] + g[s] * g[s]);
            }
            benchmark::DoNotOptimize (g);
            benchmark::DoNotOptimize (h1);
            benchmark::DoNotOptimize (h2);
        }
    reportTimePerSample (state, benchStretches * stretchLength);
}
BENCHMARK (filterCoefficientsLibm);

// Phases all round the cycle, stepped as an LFO steps them.
std::vector<double> lfoPhases (int stretches)
{
    std::vector<double> cycles ((size_t) (stretches * stretchLength));
    double phase = 0.123;
    for (auto& c : cycles)
    {
        c = phase;
        phase += 5.0 / renderRate * 997.0;
        phase -= std::floor (phase);
    }
    return cycles;
}

void sineOfCycles (benchmark::State& state)
{
    const ForcedTarget forced (state);
    const auto cycles = lfoPhases (benchStretches);
    float out[stretchLength];
    for (auto _ : state)
        for (int k = 0; k < benchStretches; ++k)
        {
            simd::sineOfCycles (cycles.data() + k * stretchLength, out, stretchLength);
            benchmark::DoNotOptimize (out);
        }
    reportTimePerSample (state, benchStretches * stretchLength);
}
BENCHMARK (sineOfCycles)->Apply (everyTarget);

// Baseline: libm's double sine per sample.
void sineOfCyclesLibm (benchmark::State& state)
{
    const auto cycles = lfoPhases (benchStretches);
    float out[stretchLength];
    for (auto _ : state)
        for (int k = 0; k < benchStretches; ++k)
        {
            for (int s = 0; s < stretchLength; ++s)
                out[s] = (float) std::sin (6.283185307179586 * cycles[(size_t) (k * stretchLength + s)]);
            benchmark::DoNotOptimize (out);
        }
    reportTimePerSample (state, benchStretches * stretchLength);
}
BENCHMARK (sineOfCyclesLibm);

// Gains that never settle in a stretch (each voice's sub level chasing a target that moves every
// block), from the same start in every run: second argument the lanes, one per voice's gain, in
// whole blocks of lanes.
constexpr float gainCoefficient = 0.00052069f; // 10 ms at 192 kHz

void movingGains (float* values, float* targets, int count)
{
    for (int k = 0; k < count; ++k)
    {
        values[k] = 0.1f + 0.001f * (float) k;
        targets[k] = 0.9f - 0.002f * (float) k;
    }
}

void smoothLanes (benchmark::State& state)
{
    const ForcedTarget forced (state);
    const int count = (int) state.range (1);
    alignas (64) float values[64], targets[64], rows[stretchLength][64];
    for (auto _ : state)
    {
        movingGains (values, targets, count);
        benchmark::DoNotOptimize (
            simd::smoothLanes (values, targets, count, gainCoefficient, &rows[0][0], 64, stretchLength));
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength * count);
}
BENCHMARK (smoothLanes)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) simd::availableTargets().size() - 1, 1), { 16, 32, 64 } });

// Baseline: each gain's one-pole steps sample by sample.
void smoothLanesScalar (benchmark::State& state)
{
    const int count = (int) state.range (0);
    alignas (64) float values[64], targets[64], rows[stretchLength][64];
    for (auto _ : state)
    {
        movingGains (values, targets, count);
        for (int s = 0; s < stretchLength; ++s)
            for (int k = 0; k < count; ++k)
            {
                const float next = values[k] + (targets[k] - values[k]) * gainCoefficient;
                values[k] = std::abs (targets[k] - next) < 1.0e-5f ? targets[k] : next;
                rows[s][k] = values[k];
            }
        benchmark::DoNotOptimize (rows);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength * count);
}
BENCHMARK (smoothLanesScalar)->Arg (16)->Arg (32)->Arg (64);
} // namespace
