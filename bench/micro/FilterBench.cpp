// The voice filter's stretches of several voices: filterJobs over all of them at once against
// the same jobs one call each (the voice's way before the voices stepped together). per_sample
// is the time of one voice sample, so the two read side by side. QUORVANE_TARGET=AVX2 (or
// another target's name) forces the kernels' instruction set.
#include "BenchSupport.h"
#include "engine/VoiceGroup.h"
#include "engine/simd/SimdTargets.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr int stretchLength = 64;

// Arguments: voices, active paths, slope (12 or 24 dB), whether the cutoff moves in every sample,
// whether the voices read one set of coefficients (a chord struck at once) or each its own.
struct FilterBenchVoices
{
    struct Voice
    {
        voice_filter::FilterLanes lanes;
        voice_filter::FilterCoefficients f;
        float g[stretchLength], h1[stretchLength], h2[stretchLength];
        float paths[voice_filter::FilterLanes::maxPaths][stretchLength];
    };
    std::vector<Voice> voices;
    std::vector<FilterJob> jobs;
    float noise[voice_filter::FilterLanes::maxPaths][stretchLength];

    explicit FilterBenchVoices (const benchmark::State& state) : voices ((size_t) state.range (0))
    {
        const int numPaths = (int) state.range (1);
        const bool slope24 = state.range (2) == 24;
        const bool moving = state.range (3) != 0;
        const bool shared = state.range (4) != 0;
        juce::Random random (7);
        for (auto& row : noise)
            for (auto& x : row)
                x = 2.0f * random.nextFloat() - 1.0f;
        int v = 0;
        for (auto& voice : voices)
        {
            voice.f.slope24 = slope24;
            voice.f.k = 1.0f / (0.7f + 0.3f * (float) v++);
            for (int s = 0; s < stretchLength; ++s)
            {
                const float cutoff = 500.0f + 4000.0f * random.nextFloat();
                voice.g[s] = (float) std::tan (3.14159265 * cutoff / 96000.0);
                voice.h1[s] = 1.0f / (1.0f + voice.f.k * voice.g[s] + voice.g[s] * voice.g[s]);
                voice.h2[s] = 1.0f / (1.0f + voice_filter::sqrt2 * voice.g[s] + voice.g[s] * voice.g[s]);
            }
            const SvfState silent[numFilterPaths]{};
            voice.lanes.load (silent, numPaths);
            const Voice& rows = shared ? voices.front() : voice;
            jobs.push_back ({ &voice.lanes, &voice.paths[0][0], stretchLength, nullptr, rows.g, rows.h1, rows.h2,
                              moving ? 1 : 0, &voice.f, stretchLength });
        }
    }

    // Fresh input, as the voice's path sums would be.
    void refill() noexcept
    {
        for (auto& voice : voices)
            std::memcpy (voice.paths, noise, sizeof (float) * stretchLength * (size_t) voice.lanes.count);
    }
};

// The kernels' target by name from QUORVANE_TARGET (say AVX2), else the run-time choice.
void forceTargetFromEnvironment (std::optional<simd::ScopedForcedTarget>& forced)
{
    if (const char* name = std::getenv ("QUORVANE_TARGET"))
        for (const auto target : simd::availableTargets())
            if (std::strcmp (simd::targetName (target), name) == 0)
                forced.emplace (target);
}

template <bool together> void filterVoices (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    std::optional<simd::ScopedForcedTarget> forced;
    forceTargetFromEnvironment (forced);
    FilterBenchVoices bench (state);
    for (auto _ : state)
    {
        bench.refill();
        if (together)
            filterJobs (bench.jobs.data(), (int) bench.jobs.size());
        else
            for (const auto& job : bench.jobs)
                filterJobs (&job, 1);
        benchmark::DoNotOptimize (bench.voices.data());
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, (int) bench.jobs.size() * stretchLength);
}

void filterVoiceArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "voices", "paths", "dB", "moving", "shared" });
    // Two oscillators at 12 dB as in W2, the max-stress sound's 24 dB, and oscillator 1 split
    // over its FX paths at 24 dB.
    for (const int voices : { 1, 2, 4, 8 })
        for (const auto& [paths, slope] : { std::pair{ 4, 12 }, std::pair{ 4, 24 }, std::pair{ 8, 24 } })
            for (const int moving : { 0, 1 })
                b->Args ({ voices, paths, slope, moving, 0 });
    // The max-stress sound's chord, its voices reading one set.
    b->Args ({ 8, 4, 24, 1, 1 });
}
} // namespace

BENCHMARK (filterVoices<true>)->Name ("filterVoicesTogether")->Apply (filterVoiceArguments);
BENCHMARK (filterVoices<false>)->Name ("filterVoicesOneByOne")->Apply (filterVoiceArguments);
