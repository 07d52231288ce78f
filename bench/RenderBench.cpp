// Renders fixed workloads through the whole processor at 48 kHz in 512-sample blocks on
// one thread and prints each workload's real-time factor: seconds of audio rendered per
// second of CPU time, the median of several runs.
//
//     quorvane_render_bench [--target AVX2|SSE4|...] [--runs N] [--seconds S] [--dump FILE] [workload ...]
//
// --target forces the vector kernels onto one instruction set (default: the best this
// processor runs); --seconds times S seconds of each instead of 10 (for callgrind); workload
// names pick workloads (default: all); --dump writes the output of the first workload's first
// run, untimed part included, as raw 32-bit floats (left, then right, per block), its random
// start phases seeded, for comparing two builds sample for sample. Under `valgrind --tool=callgrind --instr-atstart=no`
// counting starts with the timed part, so a workload's untimed lead-in (W3's held notes) is
// left out.
#include "Workloads.h"
#include "engine/simd/SimdTargets.h"

#include <juce_events/juce_events.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using namespace workloads;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double runOnce (const Workload& w, double timedSeconds, double& peak, std::FILE* dump)
{
    ZendravoxAudioProcessor p;
    const juce::int64 seed = 1;
    prepare (p, w, dump != nullptr ? &seed : nullptr);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto untimedBlocks = (int64_t) (w.untimedSeconds * sampleRate / blockSize);
    const auto timedBlocks = (int64_t) (timedSeconds * sampleRate / blockSize);

    double started = 0.0;
    for (int64_t b = 0; b < untimedBlocks + timedBlocks; ++b)
    {
        if (b == untimedBlocks)
        {
            CALLGRIND_START_INSTRUMENTATION;
            started = threadCpuSeconds();
        }
        midi.clear();
        w.midi (midi, b * blockSize);
        p.processBlock (buffer, midi);
        if (dump != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                std::fwrite (buffer.getReadPointer (ch), sizeof (float), blockSize, dump);
        peak = std::max (peak, (double) buffer.getMagnitude (0, blockSize));
    }
    const double cpu = threadCpuSeconds() - started;
    return (double) (timedBlocks * blockSize) / sampleRate / cpu;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    int runs = 5;
    double seconds = 0.0;
    int64_t target = simd::activeTarget();
    std::vector<std::string> names;
    const char* dumpPath = nullptr;
    for (int a = 1; a < argc; ++a)
    {
        if (std::strcmp (argv[a], "--runs") == 0 && a + 1 < argc)
            runs = std::max (1, std::atoi (argv[++a]));
        else if (std::strcmp (argv[a], "--seconds") == 0 && a + 1 < argc)
            seconds = std::max (0.1, std::atof (argv[++a]));
        else if (std::strcmp (argv[a], "--dump") == 0 && a + 1 < argc)
            dumpPath = argv[++a];
        else if (std::strcmp (argv[a], "--target") == 0 && a + 1 < argc)
        {
            const char* wanted = argv[++a];
            const auto targets = simd::availableTargets();
            const auto found =
                std::find_if (targets.begin(), targets.end(),
                              [wanted] (int64_t t) { return std::strcmp (simd::targetName (t), wanted) == 0; });
            if (found == targets.end())
            {
                std::fprintf (stderr, "this processor does not run %s\n", wanted);
                return 2;
            }
            target = *found;
        }
        else
            names.emplace_back (argv[a]);
    }
    const simd::ScopedForcedTarget forced (target);

    std::printf ("Quorvane render benchmark: %.0f Hz, %d-sample blocks, one thread, %s kernels, median of %d runs\n",
                 sampleRate, blockSize, simd::targetName (simd::activeTarget()), runs);
    std::printf ("%-4s %10s %8s %6s  %s\n", "", "RTF", "target", "peak", "workload");
    std::FILE* dump = dumpPath != nullptr ? std::fopen (dumpPath, "wb") : nullptr;
    if (dumpPath != nullptr && dump == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", dumpPath);
        return 2;
    }
    for (const auto& w : all())
    {
        if (! names.empty() && std::find (names.begin(), names.end(), w.name) == names.end())
            continue;
        std::vector<double> factors;
        double peak = 0.0;
        for (int r = 0; r < runs; ++r)
        {
            factors.push_back (runOnce (w, seconds > 0.0 ? seconds : w.timedSeconds, peak, dump));
            if (dump != nullptr)
            {
                std::fclose (dump);
                dump = nullptr;
            }
        }
        std::sort (factors.begin(), factors.end());
        const double median = factors[(size_t) runs / 2];
        if (w.target > 0.0)
            std::printf ("%-4s %9.1fx %7.0fx %6.3f  %s%s\n", w.name, median, w.target, peak, w.what,
                         median >= w.target ? "" : "  (below target)");
        else
            std::printf ("%-4s %9.1fx %8s %6.3f  %s\n", w.name, median, "-", peak, w.what);
    }
    if (dump != nullptr)
        std::fclose (dump);
    return 0;
}
