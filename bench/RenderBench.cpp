// Renders fixed workloads through the whole processor at 48 kHz in 512-sample blocks on
// one thread and prints each workload's real-time factor: seconds of audio rendered per
// second of CPU time, the median of several runs.
#include "Workloads.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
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

    std::printf ("Quorvane render benchmark: %.0f Hz, %d-sample blocks, one thread, median of %d runs\n", sampleRate,
                 blockSize, runs);
    std::printf ("%-4s %10s %8s %6s  %s\n", "", "RTF", "target", "peak", "workload");
    for (const auto& w : all())
    {
        // Names on the command line pick workloads; none runs them all.
        if (argc > 1 && std::find_if (argv + 1, argv + argc,
                                      [&w] (const char* a) { return std::strcmp (a, w.name) == 0; }) == argv + argc)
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
