#include "BenchSupport.h"
#include "engine/dsp/AdaaDistortion.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
// A loud, fast-moving sine, so the curves spend time on both sides of their knees and the
// difference quotient rather than the midpoint branch runs.
std::vector<float> testInput ()
{
    std::vector<float> input (benchBlockSize);
    for (int i = 0; i < benchBlockSize; ++i)
        input[(size_t)i] = std::sin (i * 0.37f) * 0.9f;
    return input;
}

void adaaDistortion (benchmark::State& state)
{
    const int type = (int)state.range (0);
    const auto input = testInput ();
    AdaaDistortion stage;
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
            out[i] = stage.processSample (input[(size_t)i], 4.0f, type);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (adaaDistortion)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the plain curve without antiderivative or DC blocker.
void plainCurve (benchmark::State& state)
{
    const int type = (int)state.range (0);
    const auto input = testInput ();
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
            out[i] = (float)distortionShape ((double)input[(size_t)i] * 4.0, type);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (plainCurve)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the libm calls one tube sample needs (tanh aside, the antiderivative's exp and log1p).
void libmTubeCalls (benchmark::State& state)
{
    const auto input = testInput ();
    float out[benchBlockSize];
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
        {
            const double a = std::abs ((double)input[(size_t)i] * 4.0 + 1.1);
            out[i] = (float)std::log1p (std::exp (-2.0 * a));
        }
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }
    reportTimePerSample (state, benchBlockSize);
}
BENCHMARK (libmTubeCalls);
} // namespace
