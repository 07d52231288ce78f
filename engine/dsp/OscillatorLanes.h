#pragma once

#include "engine/dsp/PolyBlepOscillator.h"

// Up to eight oscillators of one kind, such as the unison copies of one oscillator, held as
// parallel arrays for the length of a render block and stepped together in vectors of the
// widest instruction set the processor has: load them, process the samples, store them back.
// The results equal those of nextSample on the records. Sine and noise, and hard sync (which
// reads the records between samples), stay with the records.
struct OscillatorLanes
{
    static constexpr int maxLanes = 8;

    alignas (32) double phase[maxLanes]{};
    alignas (32) double step[maxLanes]{}; // increment x octave x semitone x detune factors
    alignas (32) double lastIncrement[maxLanes]{};
    alignas (32) double wrapped[maxLanes]{}; // nonzero where the last step wrapped
    int kind = PolyBlepOscillator::saw;
    float gain = 1.0f;
    int count = 0;

    // True for the kinds the lanes run.
    static bool canRun (int kind) noexcept;

    void load (const PolyBlepOscillator* first, int stride, int numOscillators) noexcept;
    void store (PolyBlepOscillator* first, int stride) const noexcept;
    // One sample of every oscillator; multiplier[k] is the pitch multiplier of oscillator k.
    void process (const double* multiplier, float pulseWidth, float* output) noexcept;
    // numSamples samples: oscillator k's pitch multiplier at sample s is ratio[k] * pitch[s], and
    // its output goes to output[s * maxLanes + k].
    void processSamples (const double* ratio, const double* pitch, const float* pulseWidth, float* output,
                         int numSamples) noexcept;

    // The same arguments as one job of the kernels, which can run several lanes' jobs of one
    // shape together (ratio holds maxLanes values).
    simd::OscillatorLanesJob kernelJob (const double* ratio, const double* pitch, const float* pulseWidth,
                                        float* output) noexcept
    {
        return { { phase, lastIncrement, wrapped, step }, ratio, pitch, pulseWidth, output, gain, count };
    }

    simd::OscillatorShape shape() const noexcept
    {
        switch (kind)
        {
        case PolyBlepOscillator::triangle:
            return simd::OscillatorShape::triangle;
        case PolyBlepOscillator::square:
            return simd::OscillatorShape::square;
        case PolyBlepOscillator::pulse:
            return simd::OscillatorShape::pulse;
        default:
            return simd::OscillatorShape::saw;
        }
    }

    float kindGain() const noexcept
    {
        return kind == PolyBlepOscillator::square || kind == PolyBlepOscillator::pulse ? PolyBlepOscillator::squareGain
                                                                                       : 1.0f;
    }
};
