#pragma once

#include "engine/RepeatedSteps.h"
#include "engine/Tables.h"
#include "engine/simd/ControlKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

    // numSamples calls of nextSample into out (at most maxSamples), in passes: the delay, the
    // phases, then the shape, the depth and the fade over the stretch.
    static constexpr int maxSamples = 64;
    void renderSamples (float* out, int numSamples) noexcept
    {
        const int waiting = spendDelay (numSamples);
        std::fill_n (out, waiting, 0.0f);
        out += waiting;
        const int count = numSamples - waiting;
        if (count == 0)
            return;

        double cycles[maxSamples];
        float held[maxSamples];
        if (shape == sampleAndHold)
            for (int s = 0; s < count; ++s)
            {
                cycles[s] = phase;
                held[s] = heldRandom;
                stepPhase();
            }
        else
            stepPhases (cycles, count);

        static_assert (maxSamples % 8 == 0, "the stretch's arrays are read in whole vectors");
        static_assert ((int) simd::LfoShape::sine == sine && (int) simd::LfoShape::square == square &&
                           (int) simd::LfoShape::held == sampleAndHold,
                       "the kernel numbers the shapes alike");
        simd::lfoSamples (static_cast<simd::LfoShape> (shape), cycles, held, depth, fadeCounter, fadeSamples, out,
                          count);
        if (fadeSamples > 0.0)
            fadeCounter += count;
    }

    // Whether numSamples calls of nextSample would give the same values as other's and leave this
    // LFO where they leave other: every setting and counter the same bits, and no shape that draws.
    bool runsAs (const Lfo& other) const noexcept
    {
        const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
        return shape != sampleAndHold && shape == other.shape && same (phase, other.phase) &&
               same (increment, other.increment) && same (delaySamples, other.delaySamples) &&
               same (delayCounter, other.delayCounter) && same (fadeSamples, other.fadeSamples) &&
               same (fadeCounter, other.fadeCounter) && same (depth, other.depth);
    }

    // After runsAs (from) held before both ran the same samples: the counters from has now.
    void followCourse (const Lfo& from) noexcept
    {
        phase = from.phase;
        delayCounter = from.delayCounter;
        fadeCounter = from.fadeCounter;
    }

    // numSamples calls of nextSample whose values nobody reads: the phase, the delay and fade
    // counters and the held value move exactly as they would.
    void skip (int numSamples) noexcept
    {
        const int count = numSamples - spendDelay (numSamples);
        if (fadeSamples > 0.0)
            fadeCounter += count;
        stepPhases (nullptr, count);
    }

    // The delay samples among the next numSamples (they come first), counted as spent.
    int spendDelay (int numSamples) noexcept
    {
        if (numSamples <= 0 || ! (delaySamples > 0.0 && delaySamples > delayCounter))
            return 0;
        // The counter holds whole numbers: guess from the difference, then settle the guess
        // with the very comparisons nextSample makes.
        int waiting = (int) std::min ((double) numSamples, std::ceil (delaySamples - delayCounter));
        waiting = std::max (waiting, 1);
        while (waiting > 1 && ! (delaySamples > delayCounter + (waiting - 1)))
            --waiting;
        while (waiting < numSamples && delaySamples > delayCounter + waiting)
            ++waiting;
        delayCounter += waiting;
        return waiting;
    }

    // count calls of stepPhase, and where cycles is given the phase before each step in it. The
    // steps that neither cross a power of two nor wrap are taken many at once (evenSteps).
    void stepPhases (double* cycles, int count) noexcept
    {
        int done = 0;
        while (done < count)
        {
            const auto even = evenSteps (phase, increment, count - done, 1.0);
            if (even.count == 0)
            {
                if (cycles != nullptr)
                    cycles[done] = phase;
                stepPhase();
                ++done;
                continue;
            }
            if (cycles != nullptr)
                simd::phaseRamp (phase, even.rounded, cycles + done, even.count);
            phase += even.count * even.rounded;
            done += even.count;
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
