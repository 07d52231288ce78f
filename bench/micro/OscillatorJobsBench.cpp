// The oscillator copies of several voices in one call, as the voices stepped together hand
// them over: 8 jobs of one shape over a 64-sample stretch, through renderOscillatorJobs
// beside the plain baseline of each job through its own lanes. per_sample is the cost of one
// sample of all the jobs.
#include "BenchSupport.h"
#include "engine/VoiceGroup.h"
#include "engine/simd/SimdTargets.h"

#include <cmath>
#include <string>

namespace
{
constexpr int numBenchJobs = 8;
constexpr int stretch = 64;

struct JobSet
{
    OscillatorLanes lanes[numBenchJobs];
    alignas (32) double ratio[OscillatorLanes::maxLanes];
    alignas (32) double pitch[numBenchJobs][stretch];
    alignas (32) float width[numBenchJobs][stretch];
    alignas (32) float output[numBenchJobs][stretch][OscillatorLanes::maxLanes];
    OscillatorJob jobs[numBenchJobs];

    JobSet (int kind, int copies, bool held)
    {
        for (int k = 0; k < OscillatorLanes::maxLanes; ++k)
            ratio[k] = std::exp2 ((k / 7.0 - 0.5) * 15.0 / 1200.0);
        for (int j = 0; j < numBenchJobs; ++j)
        {
            PolyBlepOscillator records[OscillatorLanes::maxLanes];
            for (int k = 0; k < copies; ++k)
            {
                records[k].kind = kind;
                records[k].increment = 110.0 * (j + 1) / 96000.0;
                records[k].phase = (j * 8 + k) / 64.0;
            }
            lanes[j].load (records, 1, copies);
            for (int s = 0; s < stretch; ++s)
            {
                pitch[j][s] = held ? 1.0 : 1.0 + 0.001 * std::sin (0.1 * (s + j));
                width[j][s] = 0.3f;
            }
            jobs[j] = { &lanes[j], ratio, pitch[j], width[j], &output[j][0][0], stretch };
        }
    }
};

void oscillatorJobs (benchmark::State& state, bool packed)
{
    const auto targets = simd::availableTargets();
    const auto target = targets[std::min ((size_t) state.range (2), targets.size() - 1)];
    const simd::ScopedForcedTarget forced (target);
    state.SetLabel (simd::targetName (target));

    JobSet set ((int) state.range (0), (int) state.range (1), state.range (3) != 0);
    for (auto _ : state)
    {
        if (packed)
            renderOscillatorJobs (set.jobs, numBenchJobs);
        else
            for (const auto& job : set.jobs)
                job.lanes->processSamples (job.ratio, job.pitch, job.pulseWidth, job.output, job.numSamples);
        benchmark::DoNotOptimize (set.output);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}

void jobsTogether (benchmark::State& state)
{
    oscillatorJobs (state, true);
}

// Baseline: every job through its own lanes, one after another.
void jobsOneByOne (benchmark::State& state)
{
    oscillatorJobs (state, false);
}

// kind (saw 2, square 3, pulse 6) x copies per job x target (0 the best, 1 the next...) x
// pitch held (1, as a voice without pitch modulation hands it over) or moving (0)
void jobArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "kind", "copies", "target", "held" });
    for (int held : { 0, 1 })
        for (int target : { 0, 1 })
            for (int kind : { 2, 3, 6 })
                for (int copies : { 1, 2, 3, 8 })
                    b->Args ({ kind, copies, target, held });
}
BENCHMARK (jobsTogether)->Apply (jobArguments);
BENCHMARK (jobsOneByOne)->Apply (jobArguments);
} // namespace
