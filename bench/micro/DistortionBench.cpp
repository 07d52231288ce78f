#include "BenchSupport.h"
#include "StageStretch.h"
#include "engine/dsp/AdaaDistortion.h"
#include "engine/dsp/AdaaDistortionBatch.h"
#include "engine/simd/SimdTargets.h"
#include "engine/simd/VoiceKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

// One oscillator's 8 copies through their stages a voice stretch at a time, blended with the dry
// copies, as the voice runs them, on each instruction set the processor has (target 0 is the best).
// The copies are detuned saws at a drive near that of a send of 0.5, so most samples take the
// difference quotient. per_sample is one sample of all 8 stages.
constexpr int stretchLength = stageStretchLength;

// The target of argument 1 forced and the stretch's inputs for this many lanes; false where the
// processor lacks the target.
bool setUpStretch (benchmark::State& state, int lanes, std::unique_ptr<simd::ScopedForcedTarget>& forced,
                   std::vector<float>& input, std::vector<float>& drive, std::vector<float>& wet)
{
    forced = forceTarget (state, (int) state.range (1));
    if (forced == nullptr)
        return false;
    stageStretchInput (input, drive, wet, lanes);
    return true;
}

void unisonStagesStretch (benchmark::State& state)
{
    constexpr int lanes = AdaaDistortionLanes::maxLanes;
    std::unique_ptr<simd::ScopedForcedTarget> forced;
    std::vector<float> input, drive, wet;
    if (! setUpStretch (state, lanes, forced, input, drive, wet))
        return;
    const int type = (int) state.range (0);
    std::vector<float> copies (input.size());
    AdaaDistortionLanes stages;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), copies.begin());
        stages.blendSamples (copies.data(), drive.data(), wet.data(), type, lanes, stretchLength);
        benchmark::DoNotOptimize (copies.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength);
}
BENCHMARK (unisonStagesStretch)
    ->ArgNames ({ "type", "target" })
    ->ArgsProduct ({ { distortionTube }, { 0, 1, 2, 3, 4 } });

// One stage (the sub oscillator's) through a stretch, blended with its input.
void singleStageStretch (benchmark::State& state)
{
    std::unique_ptr<simd::ScopedForcedTarget> forced;
    std::vector<float> input, drive, wet;
    if (! setUpStretch (state, 1, forced, input, drive, wet))
        return;
    const int type = (int) state.range (0);
    std::vector<float> output (input.size());
    AdaaDistortion stage;
    for (auto _ : state)
    {
        blendDistortionSamples (stage, input.data(), drive.data(), wet.data(), type, output.data(), stretchLength);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength);
}
BENCHMARK (singleStageStretch)
    ->ArgNames ({ "type", "target" })
    ->ArgsProduct ({ { distortionTube }, { 0, 1, 2, 3, 4 } });

// The antiderivatives of one oscillator's 8 copies through a stretch, the pass alone, on each
// instruction set; the baseline is libm's logCosh on the same driven inputs. per_sample is one
// sample of all 8 stages.
void antiderivativePass (benchmark::State& state)
{
    constexpr int lanes = AdaaDistortionLanes::maxLanes;
    std::unique_ptr<simd::ScopedForcedTarget> forced;
    std::vector<float> input, drive, wet;
    if (! setUpStretch (state, lanes, forced, input, drive, wet))
        return;
    const int type = (int) state.range (0);
    alignas (64) double u[stretchLength * lanes], fu[stretchLength * lanes];
    for (auto _ : state)
    {
        simd::distortionAntiderivatives (input.data(), drive.data(), type, u, fu, lanes, stretchLength);
        benchmark::DoNotOptimize (fu);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength);
}
BENCHMARK (antiderivativePass)
    ->ArgNames ({ "type", "target" })
    ->ArgsProduct ({ { distortionTube, distortionOverdrive }, { 0, 1, 2, 3, 4 } });

// The difference quotients, DC blockers and blend of the same stretch, the pass alone, from
// antiderivatives worked out once; per_sample is one sample of all 8 stages.
void quotientPass (benchmark::State& state)
{
    constexpr int lanes = AdaaDistortionLanes::maxLanes;
    std::unique_ptr<simd::ScopedForcedTarget> forced;
    std::vector<float> input, drive, wet;
    if (! setUpStretch (state, lanes, forced, input, drive, wet))
        return;
    const int type = (int) state.range (0);
    alignas (64) double u[stretchLength * lanes], fu[stretchLength * lanes];
    simd::distortionAntiderivatives (input.data(), drive.data(), type, u, fu, lanes, stretchLength);
    AdaaDistortionLanes stages;
    std::vector<float> copies (input.size());
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), copies.begin());
        simd::distortionQuotients (stages.lastInput, stages.lastAntiderivative, stages.lastShaped, stages.dcOutput, u,
                                   fu, type, wet.data(), copies.data(), lanes, stretchLength);
        benchmark::DoNotOptimize (copies.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength);
}
BENCHMARK (quotientPass)->ArgNames ({ "type", "target" })->ArgsProduct ({ { distortionTube }, { 0, 1, 2, 3, 4 } });

void libmAntiderivatives (benchmark::State& state)
{
    const int type = (int) state.range (0);
    constexpr int lanes = AdaaDistortionLanes::maxLanes;
    std::vector<float> input, drive, wet;
    stageStretchInput (input, drive, wet, lanes);
    double fu[stretchLength * lanes];
    for (auto _ : state)
    {
        for (int s = 0; s < stretchLength; ++s)
            for (int k = 0; k < lanes; ++k)
                fu[s * lanes + k] = distortionAntiderivative (
                    (double) input[(size_t) (s * lanes + k)] * (double) drive[(size_t) s], type);
        benchmark::DoNotOptimize (fu);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretchLength);
}
BENCHMARK (libmAntiderivatives)->ArgName ("type")->Arg (distortionTube)->Arg (distortionOverdrive);
} // namespace
