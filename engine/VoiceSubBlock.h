#pragma once

#include "engine/ZendravoxVoice.h"

// The per-sample values of one stretch of a voice's render block, kept as arrays so that the
// render can run as passes over the stretch (control, oscillators, distortion, mix, filter)
// instead of every step once per sample. Lives in the voice, so the audio thread never
// allocates it.
struct VoiceSubBlock
{
    static constexpr int length = 64;

    // Control
    alignas (32) float ampEnvelope[length];
    alignas (32) float osc1Envelope[length];
    alignas (32) float filterEnvelope[length];
    alignas (32) float lfo[2][length];   // the LFOs a slot reads in every sample
    alignas (32) float exponent[length]; // cutoff exponent before the base cutoff
    alignas (32) float levelFactor[length];
    alignas (32) float balance[length];
    alignas (32) double pitch[length];
    alignas (32) float pulseWidth[numOscillators][length];

    // Smoothed gains
    alignas (32) float level[numOscillators][length];
    alignas (32) float send[numOscillators][length];
    alignas (32) float drive[numOscillators][length];
    alignas (32) float panGain[2][maxUnison][numOscillators][length];
    alignas (32) float subLevel[length];
    alignas (32) float subSend[length];
    alignas (32) float outputGain[length];
    alignas (32) float unisonGain[length];

    // Signal: each oscillator's copies, sample-major so that a sample's copies sit together
    alignas (32) float copies[numOscillators][length][maxUnison];
    alignas (32) float shaped[length][maxUnison];
    alignas (32) float left[numOscillators][length];
    alignas (32) float right[numOscillators][length];
    alignas (32) float paths[8][length]; // the filtered paths in FilterLanes' order
    alignas (32) float dry[length];      // the sub oscillator where it bypasses the filter
    alignas (32) float sub[length];
    alignas (32) float subDrive[length];
};
