#pragma once

#include "engine/simd/VoiceKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Residual of the two-sample polynomial band-limited step, for a discontinuity at phase 0.
// t is the phase and dt the step, both in cycles.
inline double polyBlep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }

    return 0.0;
}

// One oscillator of a voice: sine, triangle, band-limited saw, square and pulse, and noise.
// The owner writes the members; only nextSample changes them.
struct PolyBlepOscillator
{
    enum Kind
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3,
        noise = 5,
        pulse = 6
    };

    // Levels that bring sine, square and pulse to the loudness of the saw; single precision as written.
    static constexpr float sineGain = 0.8165f;
    static constexpr float squareGain = 0.5774f;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double increment = 0.0;
    double frequency = 0.0;
    double detuneFactor = 1.0;
    double octaveFactor = 1.0;
    double semitoneFactor = 1.0;
    double lastIncrement = 0.0;
    int kind = saw;
    float gain = 1.0f;
    float pulseWidth = 0.5f;
    bool resetPhaseOnNote = false;
    bool wrapped = false;
    juce::Random random;

    float nextSample (double pitchMultiplier) noexcept
    {
        wrapped = false;

        if (kind == noise)
            return (2.0f * random.nextFloat() - 1.0f) * gain;

        const double t = phase;
        const double dt = increment * octaveFactor * semitoneFactor * detuneFactor * pitchMultiplier;

        double raw;
        float kindGain = 1.0f;

        switch (kind)
        {
        case sine:
            raw = std::sin (juce::MathConstants<double>::twoPi * t);
            kindGain = sineGain;
            break;
        case triangle:
            raw = 2.0 * std::abs (2.0 * t - 1.0) - 1.0;
            break;
        case square:
        {
            double half = t + 0.5;
            if (half >= 1.0)
                half -= 1.0;
            raw = (t < 0.5 ? 1.0 : -1.0) + polyBlep (t, dt) - polyBlep (half, dt);
            kindGain = squareGain;
            break;
        }
        case pulse:
        {
            const double w = pulseWidth;
            double fall = t - w;
            if (fall < 0.0)
                fall += 1.0;
            raw = (t < w ? 1.0 : -1.0) + polyBlep (t, dt) - polyBlep (fall, dt) - (2.0 * w - 1.0);
            kindGain = squareGain;
            break;
        }
        default: // saw; no choice reaches any other kind
            raw = (2.0 * t - 1.0) - polyBlep (t, dt);
            break;
        }

        lastIncrement = dt;
        advancePhase (t + dt);

        return static_cast<float> (raw) * gain * kindGain;
    }

    // numSamples calls of nextSample, with pitchMultiplier[s] for sample s. A sine takes its
    // phases first and their sines in one vector pass (within 3 ulp of std::sin before the
    // rounding to float); every other kind is nextSample's own.
    void renderSamples (const double* pitchMultiplier, float* out, int numSamples) noexcept
    {
        if (kind != sine)
        {
            for (int s = 0; s < numSamples; ++s)
                out[s] = nextSample (pitchMultiplier[s]);
            return;
        }

        constexpr int maxStretch = 64;
        for (int first = 0; first < numSamples; first += maxStretch)
        {
            const int length = std::min (maxStretch, numSamples - first);
            double cycles[maxStretch];
            for (int s = 0; s < length; ++s)
            {
                cycles[s] = phase;
                wrapped = false;
                lastIncrement = increment * octaveFactor * semitoneFactor * detuneFactor * pitchMultiplier[first + s];
                advancePhase (phase + lastIncrement);
            }
            simd::sineOfCycles (cycles, out + first, length);
            for (int s = 0; s < length; ++s)
                out[first + s] = out[first + s] * gain * sineGain;
        }
    }

    // What nextSample does to the oscillator without making the sample: the phase, the wrap
    // and the noise draw move on exactly as they would, so a silent oscillator that rises
    // again keeps its place against the others.
    void advance (double pitchMultiplier) noexcept
    {
        wrapped = false;

        if (kind == noise)
        {
            random.nextFloat();
            return;
        }

        const double dt = increment * octaveFactor * semitoneFactor * detuneFactor * pitchMultiplier;
        lastIncrement = dt;
        advancePhase (phase + dt);
    }

    // advance over numSamples at once, given the sum of their pitch multipliers and the last
    // one: the phase lands where the samples one by one would take it, but for the rounding
    // of the sum.
    void advanceBy (int numSamples, double pitchMultiplierSum, double lastPitchMultiplier) noexcept
    {
        wrapped = false;

        if (kind == noise)
        {
            for (int s = 0; s < numSamples; ++s)
                random.nextFloat();
            return;
        }

        const double step = increment * octaveFactor * semitoneFactor * detuneFactor;
        lastIncrement = step * lastPitchMultiplier;
        advancePhase (phase + step * pitchMultiplierSum);
    }

private:
    // Takes the fractional part rather than subtracting 1 once, so that a step of a whole cycle
    // or more, or a negative one (extreme pitch modulation), cannot carry the phase out of
    // [0, 1) for good, where saw, square and pulse would grow without bound.
    void advancePhase (double next) noexcept
    {
        if (next >= 0.0 && next < 1.0)
        {
            phase = next;
            return;
        }

        wrapped = true;
        next -= std::floor (next);
        // A tiny negative phase rounds up to exactly 1.0 above.
        phase = next < 1.0 ? next : 0.0;
    }
};

// Hard sync: restarts a slave where the master's wrap fell between two samples, so that
// the slave's new cycle starts at the same fraction of a sample as the master's did.
inline void hardSyncRestart (const PolyBlepOscillator& master, PolyBlepOscillator& slave) noexcept
{
    const double samplesSinceWrap = master.lastIncrement > 0.0 ? master.phase / master.lastIncrement : 0.0;
    slave.phase = juce::jlimit (0.0, 0.999999, samplesSinceWrap * slave.lastIncrement);
}
