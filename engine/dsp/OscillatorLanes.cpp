/*
 * Copies oscillator records into parallel arrays, steps them through the vector kernel and writes
 * the moving state back. The order is load, then process or processSamples, then store. Between
 * load and store the records stand still, and a change to their pitch factors or gain goes unseen
 * until the next load.
 */
#include "engine/dsp/OscillatorLanes.h"

#include "engine/simd/VoiceKernels.h"

static_assert (OscillatorLanes::maxLanes == simd::voiceLanes, "the kernels' sample-major layout");

bool OscillatorLanes::canRun (int kind) noexcept
{
    return kind != PolyBlepOscillator::sine && kind != PolyBlepOscillator::noise;
}

void OscillatorLanes::load (const PolyBlepOscillator* first, int stride, int numOscillators) noexcept
{
    count = numOscillators;
    kind = first->kind;
    gain = first->gain;
    for (int k = 0; k < maxLanes; ++k)
    {
        // Lanes past the count run on a still phase and are never stored.
        const bool used = k < count;
        // An unused lane reads record 0, so no index runs past the last record in use, (count - 1)
        // * stride.
        const auto& osc = first[used ? k * stride : 0];
        phase[k] = used ? osc.phase : 0.0;
        step[k] = used ? osc.increment * osc.octaveFactor * osc.semitoneFactor * osc.detuneFactor : 0.0;
        lastIncrement[k] = osc.lastIncrement;
        wrapped[k] = osc.wrapped ? 1.0 : 0.0;
    }
}

void OscillatorLanes::store (PolyBlepOscillator* first, int stride) const noexcept
{
    // Pitch factors and gain are inputs, so the records keep their own.
    for (int k = 0; k < count; ++k)
    {
        auto& osc = first[k * stride];
        osc.phase = phase[k];
        osc.lastIncrement = lastIncrement[k];
        osc.wrapped = wrapped[k] != 0.0;
    }
}

void OscillatorLanes::process (const double* multiplier, float pulseWidth, float* output) noexcept
{
    // A pitch of exactly 1 leaves each multiplier as it is.
    const double pitch = 1.0;
    // A row of the kernel's layout is maxLanes wide; taking it here lets the caller's output hold
    // just count values.
    alignas (32) float out[maxLanes];
    processSamples (multiplier, &pitch, &pulseWidth, out, 1);
    for (int k = 0; k < count; ++k)
        output[k] = out[k];
}

void OscillatorLanes::processSamples (const double* ratio, const double* pitch, const float* pulseWidth, float* output,
                                      int numSamples) noexcept
{
    simd::oscillatorSamples (shape(), { phase, lastIncrement, wrapped, step }, ratio, pitch, pulseWidth, gain,
                             kindGain(), output, count, numSamples);
}
