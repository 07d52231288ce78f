/*
 * Times two jobs of a voice, summing an oscillator's copies to a stereo pair and stepping an
 * envelope, each in a batched form and as a plain loop to compare it with. Both forms of a pair
 * start from the same input and handle 64 samples per iteration, so their per-sample times can be
 * set side by side. The input is built before the timed loop and is not part of the result.
 */
#include "BenchSupport.h"
#include "engine/VoiceEnvelope.h"
#include "engine/simd/VoiceKernels.h"

#include <random>

namespace
{
// The gains of one copy begin 192 floats after those of the copy before. For copy 2 at sample 5
// the plain mix reads index 2 * 192 + 5 = 389.
constexpr int stretch = 64, panStride = 3 * stretch;

struct CopyStretch
{
    alignas (32) float copies[stretch][simd::voiceLanes];
    alignas (32) float level[stretch];
    alignas (32) float pans[2][simd::voiceLanes * panStride];
    alignas (32) float left[stretch], right[stretch];

    // The fixed seed gives both mixes the same numbers, so a difference in time does not come from
    // the data.
    CopyStretch()
    {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        for (auto& sample : copies)
            for (auto& x : sample)
                x = value (random);
        for (auto& x : level)
            x = value (random);
        for (auto& side : pans)
            for (auto& x : side)
                x = value (random);
    }
};

// One oscillator's copies to a stereo pair over a voice stretch, per sample.
void copiesMix (benchmark::State& state)
{
    const int count = (int) state.range (0);
    CopyStretch c;
    for (auto _ : state)
    {
        // A row of copies keeps its full voiceLanes width whatever count is, so count changes the
        // work but not the layout.
        simd::mixCopies (&c.copies[0][0], c.level, c.pans[0], c.pans[1], panStride, c.left, c.right, count, stretch);
        benchmark::DoNotOptimize (c.left);
        benchmark::DoNotOptimize (c.right);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (copiesMix)->ArgName ("copies")->DenseRange (1, simd::voiceLanes);

// Baseline: the plain sum in copy order.
void plainCopiesMix (benchmark::State& state)
{
    const int count = (int) state.range (0);
    CopyStretch c;
    for (auto _ : state)
    {
        for (int s = 0; s < stretch; ++s)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            for (int j = 0; j < count; ++j)
            {
                // The level depends on the sample and not on the side, so one product serves both
                // sums.
                const float x = c.copies[s][j] * c.level[s];
                sumLeft += x * c.pans[0][j * panStride + s];
                sumRight += x * c.pans[1][j * panStride + s];
            }
            c.left[s] = sumLeft;
            c.right[s] = sumRight;
        }
        // Nothing else reads the sums; without these calls the compiler could drop the loop that
        // makes them.
        benchmark::DoNotOptimize (c.left);
        benchmark::DoNotOptimize (c.right);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (plainCopiesMix)->ArgName ("copies")->DenseRange (1, simd::voiceLanes);

// An envelope held at its sustain level (stage 0) or in a decay too long to end (stage 1),
// stepped a voice stretch at a time, per sample.
VoiceEnvelope startedEnvelope (int stage)
{
    VoiceEnvelope envelope;
    envelope.setSampleRate (96000.0);
    envelope.setParameters ({ 0.0f, stage == 0 ? 0.0f : 1000.0f, 0.5f, 0.3f });
    envelope.noteOn();
    return envelope;
}

void envelopeStretches (benchmark::State& state)
{
    // The envelope is started once and carries on from one iteration to the next, so the loop
    // times it in progress and not its start.
    auto envelope = startedEnvelope ((int) state.range (0));
    alignas (32) float levels[stretch];
    for (auto _ : state)
    {
        envelope.renderSamples (levels, stretch);
        benchmark::DoNotOptimize (levels);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (envelopeStretches)->ArgName ("stage")->DenseRange (0, 1);

// Baseline: one call a sample.
void envelopeSampleBySample (benchmark::State& state)
{
    auto envelope = startedEnvelope ((int) state.range (0));
    alignas (32) float levels[stretch];
    for (auto _ : state)
    {
        // Storing each level in the array keeps the output the same as that of the batched form.
        for (auto& x : levels)
            x = envelope.getNextSample();
        benchmark::DoNotOptimize (levels);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, stretch);
}
BENCHMARK (envelopeSampleBySample)->ArgName ("stage")->DenseRange (0, 1);
} // namespace
