// Renders fixed workloads through the whole processor at 48 kHz in 512-sample blocks on
// one thread and prints each workload's real-time factor: seconds of audio rendered per
// second of CPU time, the median of several runs.
#include "Workloads.h"
#include "engine/simd/SimdTargets.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace workloads;

constexpr int runs = 5;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double runOnce (const Workload& w, double& peak)
{
    ZendravoxAudioProcessor p;
    prepare (p, w);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto untimedBlocks = (int64_t) (w.untimedSeconds * sampleRate / blockSize);
    const auto timedBlocks = (int64_t) (w.timedSeconds * sampleRate / blockSize);

    double started = 0.0;
    for (int64_t b = 0; b < untimedBlocks + timedBlocks; ++b)
    {
        if (b == untimedBlocks)
            started = threadCpuSeconds();
        midi.clear();
        w.midi (midi, b * blockSize);
        p.processBlock (buffer, midi);
        peak = std::max (peak, (double) buffer.getMagnitude (0, blockSize));
    }
    const double cpu = threadCpuSeconds() - started;
    return (double) (timedBlocks * blockSize) / sampleRate / cpu;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // --target=AVX2 (or another name the machine runs) forces the vector kernels onto that set.
    std::unique_ptr<simd::ScopedForcedTarget> forced;
    std::vector<const char*> names;
    for (int a = 1; a < argc; ++a)
    {
        if (std::strncmp (argv[a], "--target=", 9) != 0)
        {
            names.push_back (argv[a]);
            continue;
        }
        for (const auto target : simd::availableTargets())
            if (std::strcmp (simd::targetName (target), argv[a] + 9) == 0)
                forced = std::make_unique<simd::ScopedForcedTarget> (target);
        if (forced == nullptr)
        {
            std::fprintf (stderr, "this machine does not run %s\n", argv[a] + 9);
            return 1;
        }
    }

    std::printf ("Quorvane render benchmark: %.0f Hz, %d-sample blocks, one thread, median of %d runs, kernels on %s\n",
                 sampleRate, blockSize, runs, simd::targetName (simd::activeTarget()));
    std::printf ("%-4s %10s %8s %6s  %s\n", "", "RTF", "target", "peak", "workload");
    for (const auto& w : all())
    {
        // Names on the command line pick workloads; none runs them all.
        if (! names.empty() &&
            std::find_if (names.begin(), names.end(), [&w] (const char* a) { return std::strcmp (a, w.name) == 0; }) ==
                names.end())
            continue;
        std::vector<double> factors;
        double peak = 0.0;
        for (int r = 0; r < runs; ++r)
            factors.push_back (runOnce (w, peak));
        std::sort (factors.begin(), factors.end());
        const double median = factors[(size_t) runs / 2];
        if (w.target > 0.0)
            std::printf ("%-4s %9.1fx %7.0fx %6.3f  %s%s\n", w.name, median, w.target, peak, w.what,
                         median >= w.target ? "" : "  (below target)");
        else
            std::printf ("%-4s %9.1fx %8s %6.3f  %s\n", w.name, median, "-", peak, w.what);
    }
    return 0;
}
