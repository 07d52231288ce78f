#pragma once

#include "engine/dsp/PolyBlepOscillator.h"

// Up to eight oscillators of one kind, such as the unison copies of one oscillator, held as
// parallel arrays for the length of a render block and stepped four at a time where the
// processor has AVX2: load them, call process once per sample, store them back. The results
// equal those of nextSample on the records. Sine and noise, and hard sync (which reads the
// records between samples), stay with the records.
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

    // True when this machine can run oscillators of the kind in lanes.
    static bool canRun (int kind) noexcept;

    void load (const PolyBlepOscillator* first, int stride, int numOscillators) noexcept;
    void store (PolyBlepOscillator* first, int stride) const noexcept;
    // One sample of every oscillator; multiplier[k] is the pitch multiplier of oscillator k.
    void process (const double* multiplier, float pulseWidth, float* output) noexcept;
};
