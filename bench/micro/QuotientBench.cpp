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
constexpr int lanes = simd::voiceLanes;
constexpr int stretch = stageStretchLength;

// Eight detuned saws through the tube curve's antiderivatives, as the voice hands them to the
// quotient pass. Row 0 is the stages' history, the stretch follows.
struct QuotientInput
{
    std::vector<float> copies, drive, wet;
    std::vector<double> u = std::vector<double> ((stretch + 1) * lanes);
    std::vector<double> fu = std::vector<double> ((stretch + 1) * lanes);

    explicit QuotientInput (int seed = 0)
    {
        stageStretchInput (copies, drive, wet, lanes, seed);
        simd::distortionAntiderivatives (copies.data(), drive.data(), distortionTube, u.data() + lanes,
                                         fu.data() + lanes, lanes, stretch);
    }
};

// The difference quotients, DC blockers and blend of one oscillator's eight stages over a
// stretch, on each instruction set the processor has, for one oscillator or three in turn, as
// a voice runs them. per_sample is one sample of one oscillator's stages.
void unisonQuotients (benchmark::State& state)
{
    const auto forced = forceTarget (state, (int) state.range (0));
    if (forced == nullptr)
        return;
    const int numOscillators = (int) state.range (1);
    std::vector<QuotientInput> in;
    std::vector<std::vector<float>> output;
    std::vector<std::vector<double>> history;
    for (int j = 0; j < numOscillators; ++j)
    {
        in.emplace_back (j);
        output.push_back (in.back().copies);
        history.emplace_back (4 * lanes);
    }
    for (auto _ : state)
    {
        for (int j = 0; j < numOscillators; ++j)
        {
            auto& h = history[(size_t) j];
            simd::distortionQuotients (h.data() + 2 * lanes, h.data() + 3 * lanes, h.data(), h.data() + lanes,
                                       in[(size_t) j].u.data() + lanes, in[(size_t) j].fu.data() + lanes,
                                       distortionTube, in[(size_t) j].wet.data(), output[(size_t) j].data(), lanes,
                                       stretch);
        }
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch * numOscillators);
}
BENCHMARK (unisonQuotients)->ArgNames ({ "target", "oscillators" })->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 3 } });

// Baseline: the same stages one by one through the record's own code.
void unisonQuotientsOneByOne (benchmark::State& state)
{
    const QuotientInput in;
    std::vector<float> output (in.copies);
    AdaaDistortion stages[lanes];
    for (auto _ : state)
    {
        for (int s = 0; s < stretch; ++s)
            for (int k = 0; k < lanes; ++k)
            {
                const size_t at = (size_t) (s * lanes + k);
                const float wet = in.wet[(size_t) s];
                output[at] = (1.0f - wet) * output[at] +
                             wet * stages[k].finishSample (in.u[at + lanes], in.fu[at + lanes], distortionTube);
            }
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (unisonQuotientsOneByOne);

// One oscillator's eight stages and the sub's stage through a voice stretch, blended, as the
// voice runs them: the sub's DC blocker after the copies' pass (beside 0) or inside it
// (beside 1), on each instruction set. per_sample is one sample of all nine stages.
void copiesAndSubStretch (benchmark::State& state)
{
    const auto forced = forceTarget (state, (int) state.range (0));
    if (forced == nullptr)
        return;
    const bool beside = state.range (1) != 0;
    const QuotientInput in;
    std::vector<float> copies (in.copies.size()), subInput (stretch), sub (stretch), subDrive (stretch, 4.0f);
    for (int s = 0; s < stretch; ++s)
        subInput[(size_t) s] = std::sin ((float) s * 0.05f) * 0.8f;
    AdaaDistortionLanes stages;
    AdaaDistortion subStage;
    PendingDcBlocker subBlocker;
    for (auto _ : state)
    {
        std::copy (in.copies.begin(), in.copies.end(), copies.begin());
        subBlocker.begin (subStage, subInput.data(), subDrive.data(), in.wet.data(), distortionTube, sub.data(),
                          stretch);
        stages.blendSamples (copies.data(), in.drive.data(), in.wet.data(), distortionTube, lanes, stretch,
                             beside ? &subBlocker : nullptr);
        subBlocker.finish();
        benchmark::DoNotOptimize (copies.data());
        benchmark::DoNotOptimize (sub.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (copiesAndSubStretch)->ArgNames ({ "target", "beside" })->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } });
} // namespace
