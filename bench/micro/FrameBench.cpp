// The frame around the voices at the host rate, beside the framework blocks they replace:
// the down-sampler from 4x (baseline: the framework's oversampler, which also up-samples the
// silent host block first) and the reverb (baseline: the framework's reverb).
#include "BenchSupport.h"
#include "engine/Downsampler.h"
#include "engine/LaneReverb.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int hostBlock = 512;

void fillNoise (float* x, int n, juce::Random& random)
{
    for (int i = 0; i < n; ++i)
        x[i] = random.nextFloat() - 0.5f;
}

void frameworkOversampler4x (benchmark::State& state)
{
    juce::dsp::Oversampling<float> os (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os.initProcessing (hostBlock);
    juce::AudioBuffer<float> host (2, hostBlock);
    juce::Random random (1);
    std::vector<float> signal (4 * hostBlock);
    fillNoise (signal.data(), (int) signal.size(), random);
    for (auto _ : state)
    {
        host.clear();
        juce::dsp::AudioBlock<float> block (host);
        auto up = os.processSamplesUp (block);
        for (size_t c = 0; c < 2; ++c)
            std::copy (signal.begin(), signal.end(), up.getChannelPointer (c));
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (host.getReadPointer (0));
    }
    reportTimePerSample (state, hostBlock);
}
BENCHMARK (frameworkOversampler4x);

void downsampler4x (benchmark::State& state)
{
    Downsampler down (4, hostBlock);
    juce::AudioBuffer<float> host (2, hostBlock);
    juce::Random random (1);
    std::vector<float> signal (4 * hostBlock);
    fillNoise (signal.data(), (int) signal.size(), random);
    for (auto _ : state)
    {
        for (size_t i = 0; i < signal.size(); ++i)
            down.renderRateFrames()[2 * i] = down.renderRateFrames()[2 * i + 1] = signal[i];
        down.process (host.getWritePointer (0), host.getWritePointer (1), hostBlock);
        benchmark::DoNotOptimize (host.getReadPointer (0));
    }
    reportTimePerSample (state, hostBlock);
}
BENCHMARK (downsampler4x);

template <typename Reverb> void reverb (benchmark::State& state)
{
    Reverb r;
    r.setSampleRate (48000.0);
    juce::Reverb::Parameters p;
    p.roomSize = 0.9f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    r.setParameters (p);
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::Random random (2);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            fillNoise (buffer.getWritePointer (c), hostBlock, random);
        r.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), hostBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportTimePerSample (state, hostBlock);
}
BENCHMARK (reverb<juce::Reverb>)->Name ("frameworkReverb");
BENCHMARK (reverb<LaneReverb>)->Name ("laneReverb");
} // namespace
