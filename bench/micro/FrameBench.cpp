// The frame's way down from 4x: the framework's oversampler as the processor uses it now (the
// voices' sum written into its last-stage buffer, only the way down run), beside the earlier
// use (baseline), which up-sampled the silent host block first.
#include "BenchSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int hostBlock = 512;

template <bool upSamplesFirst> void oversampler4x (benchmark::State& state)
{
    juce::dsp::Oversampling<float> os (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os.initProcessing (hostBlock);
    juce::AudioBuffer<float> host (2, hostBlock);
    host.clear();
    juce::dsp::AudioBlock<float> block (host);
    const auto renderRate = os.processSamplesUp (block);

    juce::Random random (1);
    std::vector<float> signal (4 * hostBlock);
    for (auto& x : signal)
        x = random.nextFloat() - 0.5f;

    for (auto _ : state)
    {
        host.clear();
        const auto up = upSamplesFirst ? os.processSamplesUp (block) : renderRate;
        for (size_t c = 0; c < 2; ++c)
            std::copy (signal.begin(), signal.end(), up.getChannelPointer (c));
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (host.getReadPointer (0));
    }
    reportTimePerSample (state, hostBlock);
}
BENCHMARK (oversampler4x<true>)->Name ("oversamplerUpAndDown4x");
BENCHMARK (oversampler4x<false>)->Name ("oversamplerDownOnly4x");
} // namespace
