#pragma once

#include <juce_core/juce_core.h>

// Low-frequency oscillator: six shapes, optional delay and fade-in. The owner writes
// the settings directly once per block; nothing here resets on a parameter change.
struct Lfo
{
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
};
