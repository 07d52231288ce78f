#include "BenchSupport.h"
#include "engine/dsp/AdaaDistortion.h"
#include "engine/dsp/AdaaDistortionBatch.h"
#include "engine/simd/SimdTargets.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float benchDrive = 4.0f;

// A loud, fast-moving sine, so the curves spend time on both sides of their knees and the
// difference quotient rather than the midpoint branch runs.
std::vector<float> testInput()
{
    std::vector<float> input (benchBlockSize);
    for (int i = 0; i < benchBlockSize; ++i)
        input[(size_t) i] = std::sin ((float) i * 0.37f) * 0.9f;
    return input;
}

void adaaDistortion (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const auto input = testInput();
    AdaaDistortion stage;
    renderBlocks (state, [&] (int i) { return stage.processSample (input[(size_t) i], benchDrive, type); });
}
BENCHMARK (adaaDistortion)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the plain curve without antiderivative or DC blocker.
void plainCurve (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const auto input = testInput();
    renderBlocks (state,
                  [&] (int i) { return (float) distortionShape ((double) input[(size_t) i] * benchDrive, type); });
}
BENCHMARK (plainCurve)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the two libm calls a tube or overdrive sample cannot do without (exp and log1p of
// the antiderivative).
void libmExpLog1p (benchmark::State& state)
{
    const auto input = testInput();
    renderBlocks (state,
                  [&] (int i)
                  {
                      const double a = std::abs ((double) input[(size_t) i] * benchDrive + 1.1);
                      return (float) std::log1p (std::exp (-2.0 * a));
                  });
}
BENCHMARK (libmExpLog1p);

// The distortion stages of one oscillator's 8 unison copies, as the voice holds them: one by one,
// and as a batch. per_sample is the cost of one sample of all 8 stages.
constexpr int unisonCopies = 8;

void unisonStages (benchmark::State& state, bool asBatch)
{
    const int type = (int) state.range (0);
    const auto input = testInput();
    AdaaDistortion stages[unisonCopies][3];
    float x[unisonCopies], y[unisonCopies];
    int position = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
        {
            for (int k = 0; k < unisonCopies; ++k)
                x[k] = input[(size_t) ((position + 31 * k) % benchBlockSize)];
            position = (position + 1) % benchBlockSize;

            if (asBatch)
                processDistortionBatch (&stages[0][0], 3, x, benchDrive, type, y, unisonCopies);
            else
                for (int k = 0; k < unisonCopies; ++k)
                    y[k] = stages[k][0].processSample (x[k], benchDrive, type);
            benchmark::DoNotOptimize (y);
        }
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, benchBlockSize);
    state.SetLabel (asBatch ? simd::targetName (simd::activeTarget()) : "scalar");
}

void unisonStagesOneByOne (benchmark::State& state)
{
    unisonStages (state, false);
}
void unisonStagesBatch (benchmark::State& state)
{
    unisonStages (state, true);
}
BENCHMARK (unisonStagesOneByOne)
    ->ArgName ("type")
    ->Arg (distortionTube)
    ->Arg (distortionClip)
    ->Arg (distortionOverdrive);
BENCHMARK (unisonStagesBatch)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);
} // namespace
