#include "BenchSupport.h"
#include "engine/dsp/AdaaDistortion.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float benchDrive = 4.0f;

// A loud, fast-moving sine, so the curves spend time on both sides of their knees and the
// difference quotient rather than the midpoint branch runs.
std::vector<float> testInput ()
{
    std::vector<float> input (benchBlockSize);
    for (int i = 0; i < benchBlockSize; ++i)
        input[(size_t)i] = std::sin ((float)i * 0.37f) * 0.9f;
    return input;
}

void adaaDistortion (benchmark::State& state)
{
    const int type = (int)state.range (0);
    const auto input = testInput ();
    AdaaDistortion stage;
    renderBlocks (state, [&] (int i) { return stage.processSample (input[(size_t)i], benchDrive, type); });
}
BENCHMARK (adaaDistortion)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the plain curve without antiderivative or DC blocker.
void plainCurve (benchmark::State& state)
{
    const int type = (int)state.range (0);
    const auto input = testInput ();
    renderBlocks (state, [&] (int i) { return (float)distortionShape ((double)input[(size_t)i] * benchDrive, type); });
}
BENCHMARK (plainCurve)->ArgName ("type")->Arg (distortionTube)->Arg (distortionClip)->Arg (distortionOverdrive);

// Baseline: the two libm calls a tube or overdrive sample cannot do without (exp and log1p of
// the antiderivative).
void libmExpLog1p (benchmark::State& state)
{
    const auto input = testInput ();
    renderBlocks (state,
                  [&] (int i)
                  {
                      const double a = std::abs ((double)input[(size_t)i] * benchDrive + 1.1);
                      return (float)std::log1p (std::exp (-2.0 * a));
                  });
}
BENCHMARK (libmExpLog1p);
} // namespace
