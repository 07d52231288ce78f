// The oscillator copies of several voices in one call, as the voices stepped together hand
// them over: 8 jobs of one shape over a 64-sample stretch, through renderOscillatorJobs
// beside the plain baseline of each job through its own lanes; and 8 voices of three
// oscillators each, whose jobs share their voice's pitch and ratios. per_sample is the cost of
// one sample of all the jobs.
#include "BenchSupport.h"
#include "engine/VoiceGroup.h"
#include "engine/simd/SimdTargets.h"

#include <cmath>
#include <string>

namespace
{
constexpr int maxBenchJobs = 24;
constexpr int stretch = 64;

// The heaviest workload's chord (C2 to C5, the oscillators 7 cents apart) at 4x 48 kHz.
double chordStep (int voice, int oscillator)
{
    constexpr int notes[] = { 36, 43, 48, 55, 60, 64, 67, 72 };
    const double semitones = notes[voice % 8] - 69 + (oscillator - 1) * 0.07;
    return 440.0 * std::exp2 (semitones / 12.0) / 192000.0;
}

struct JobSet
{
    OscillatorLanes lanes[maxBenchJobs];
    alignas (32) double ratio[OscillatorLanes::maxLanes];
    alignas (32) double pitch[maxBenchJobs][stretch];
    alignas (32) float width[maxBenchJobs][stretch];
    alignas (32) float output[maxBenchJobs][stretch][OscillatorLanes::maxLanes];
    OscillatorJob jobs[maxBenchJobs];
    int numJobs;

    // perVoice jobs in a row read one pitch.
    JobSet (int kind, int copies, bool held, int numJobsInSet = 8, int perVoice = 1) : numJobs (numJobsInSet)
    {
        for (int k = 0; k < OscillatorLanes::maxLanes; ++k)
            ratio[k] = std::exp2 ((k / 7.0 - 0.5) * 15.0 / 1200.0);
        for (int j = 0; j < numJobs; ++j)
        {
            PolyBlepOscillator records[OscillatorLanes::maxLanes];
            for (int k = 0; k < copies; ++k)
            {
                records[k].kind = kind;
                records[k].increment =
                    perVoice == 1 ? 110.0 * (j + 1) / 96000.0 : chordStep (j / perVoice, j % perVoice);
                records[k].phase = (j * 8 + k) / 64.0;
            }
            lanes[j].load (records, 1, copies);
            for (int s = 0; s < stretch; ++s)
            {
                pitch[j][s] = held ? 1.0 : 1.0 + 0.001 * std::sin (0.1 * (s + j));
                width[j][s] = 0.3f;
            }
            jobs[j] = { &lanes[j], ratio, pitch[j - j % perVoice], width[j], &output[j][0][0], stretch };
        }
    }
};

void oscillatorJobs (benchmark::State& state, bool packed, int numJobs = 8, int perVoice = 1)
{
    const auto targets = simd::availableTargets();
    const auto target = targets[std::min ((size_t) state.range (2), targets.size() - 1)];
    const simd::ScopedForcedTarget forced (target);
    state.SetLabel (simd::targetName (target));

    JobSet set ((int) state.range (0), (int) state.range (1), state.range (3) != 0, numJobs, perVoice);
    for (auto _ : state)
    {
        if (packed)
            renderOscillatorJobs (set.jobs, set.numJobs);
        else
            for (int j = 0; j < set.numJobs; ++j)
                set.jobs[j].lanes->processSamples (set.jobs[j].ratio, set.jobs[j].pitch, set.jobs[j].pulseWidth,
                                                   set.jobs[j].output, set.jobs[j].numSamples);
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

// Eight voices of three oscillators, as the heaviest sounds hand them over.
void voicesTogether (benchmark::State& state)
{
    oscillatorJobs (state, true, 24, 3);
}

void voicesOneByOne (benchmark::State& state)
{
    oscillatorJobs (state, false, 24, 3);
}

void voiceArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "kind", "copies", "target", "held" });
    for (int held : { 0, 1 })
        for (int target : { 0, 1 })
            for (int kind : { 2, 3 })
                b->Args ({ kind, 8, target, held });
}
BENCHMARK (voicesTogether)->Apply (voiceArguments);
BENCHMARK (voicesOneByOne)->Apply (voiceArguments);
} // namespace
