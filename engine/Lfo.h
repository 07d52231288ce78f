#pragma once

#include "engine/Tables.h"
#include "engine/simd/VoiceKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Low-frequency oscillator: six shapes, optional delay and fade-in. The owner writes
// the settings directly once per block; nothing here resets on a parameter change.
struct Lfo
{
    enum Shape
    {
        sine = 0,
        triangle = 1,
        sawUp = 2,
        sawDown = 3,
        square = 4,
        sampleAndHold = 5
    };

    double sampleRate = 44100.0;
    double phase = 0.0;
    double increment = 0.0;
    double delaySamples = 0.0;
    double delayCounter = 0.0;
    double fadeSamples = 0.0;
    double fadeCounter = 0.0;
    float depth = 0.0f;
    float heldRandom = 0.0f;
    int shape = 0; // 0 sine, 1 triangle, 2 saw up, 3 saw down, 4 square, 5 sample and hold
    juce::Random random;

    float nextSample() noexcept
    {
        // The phase stands still during the delay, so the LFO starts where the delay found it.
        if (delaySamples > 0.0 && delaySamples > delayCounter)
        {
            delayCounter += 1.0;
            return 0.0f;
        }

        double fade = 1.0;
        if (fadeSamples > 0.0)
        {
            fade = juce::jlimit (0.0, 1.0, fadeCounter / fadeSamples);
            fadeCounter += 1.0;
        }

        const double t = phase;
        float value;
        switch (shape)
        {
        case sine:
            value = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * t));
            break;
        case triangle:
            value = static_cast<float> (2.0 * std::abs (2.0 * t - 1.0) - 1.0);
            break;
        case sawUp:
            value = static_cast<float> (2.0 * t - 1.0);
            break;
        case sawDown:
            value = static_cast<float> (1.0 - 2.0 * t);
            break;
        case square:
            value = t < 0.5 ? 1.0f : -1.0f;
            break;
        default:
            value = heldRandom;
            break;
        }

        stepPhase();
        return value * depth * static_cast<float> (fade);
    }

    // numSamples calls of nextSample into out (at most maxSamples). The sine's samples go
    // through one vector pass, the other shapes through nextSample itself.
    static constexpr int maxSamples = 64;
    void renderSamples (float* out, int numSamples) noexcept
    {
        if (shape != sine)
        {
            for (int s = 0; s < numSamples; ++s)
                out[s] = nextSample();
            return;
        }

        double cycles[maxSamples], fades[maxSamples];
        bool waiting[maxSamples];
        for (int s = 0; s < numSamples; ++s)
        {
            waiting[s] = delaySamples > 0.0 && delaySamples > delayCounter;
            if (waiting[s])
            {
                delayCounter += 1.0;
                continue;
            }
            fades[s] = 1.0;
            if (fadeSamples > 0.0)
            {
                fades[s] = juce::jlimit (0.0, 1.0, fadeCounter / fadeSamples);
                fadeCounter += 1.0;
            }
            cycles[s] = phase;
            stepPhase();
        }
        for (int s = 0; s < numSamples; ++s)
            if (waiting[s])
                cycles[s] = 0.0;
        simd::sineOfCycles (cycles, out, numSamples);
        for (int s = 0; s < numSamples; ++s)
            out[s] = waiting[s] ? 0.0f : out[s] * depth * static_cast<float> (fades[s]);
    }

    // numSamples calls of nextSample whose values nobody reads: the phase, the delay and fade
    // counters and the held value move exactly as they would.
    void skip (int numSamples) noexcept
    {
        for (int s = 0; s < numSamples; ++s)
        {
            if (delaySamples > 0.0 && delaySamples > delayCounter)
            {
                delayCounter += 1.0;
                continue;
            }
            if (fadeSamples > 0.0)
                fadeCounter += 1.0;
            stepPhase();
        }
    }

    void stepPhase() noexcept
    {
        phase += increment;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            // Drawn after this sample's value, so a new held value is first heard one sample later.
            if (shape == sampleAndHold)
                heldRandom = 2.0f * random.nextFloat() - 1.0f;
        }
    }

    // Restart at a new render rate; the delay counter deliberately keeps its value.
    void resetForSampleRate (double newRate) noexcept
    {
        sampleRate = newRate;
        phase = 0.0;
        heldRandom = 0.0f;
        fadeCounter = 0.0;
    }

    // Delay and fade-in restart with every note; the phase only when the LFO retriggers.
    void restartForNote (bool retrigger) noexcept
    {
        delayCounter = 0.0;
        fadeCounter = 0.0;
        if (retrigger)
        {
            phase = 0.0;
            heldRandom = 2.0f * random.nextFloat() - 1.0f;
        }
    }

    // Phase step for a rate in Hz; 0 while no rate is known.
    static double freeIncrement (float rateHz, double renderRate) noexcept
    {
        return renderRate > 0.0 ? static_cast<double> (rateHz) / renderRate : 0.0;
    }

    // Phase step for one of the note values at a tempo. A tempo below 1 BPM (0 when the host
    // reports none) counts as 1 BPM; out-of-range note indices are clamped.
    static double syncedIncrement (int noteIndex, float bpm, double renderRate) noexcept
    {
        const float seconds =
            noteValueBeats[juce::jlimit (0, numNoteValues - 1, noteIndex)] * 60.0f / std::max (bpm, 1.0f);
        if (renderRate <= 0.0 || seconds <= 0.0f)
            return 0.0;
        return 1.0 / (static_cast<double> (seconds) * renderRate);
    }
};
