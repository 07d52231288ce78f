// The voice control's kernels on every instruction set the machine has (the argument is the
// target's place in simd::availableTargets, its name in the label), each beside the plain libm
// loop it must equal: the filter coefficients of a stretch whose cutoff sweeps, and the sine of
// a stretch of phases.
#include "BenchSupport.h"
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
} // namespace
