#pragma once

#include "engine/FilterLanes.h"
#include "engine/dsp/OscillatorLanes.h"

// The passes that run over the sounding voices of a stretch together, so that the work of
// several voices fills one vector (oscillator copies) or one loop (filter chains).

// One voice's copies of one oscillator for one stretch.
struct OscillatorJob
{
    OscillatorLanes* lanes;
    const double* ratio;     // each copy's pitch ratio
    const double* pitch;     // per sample
    const float* pulseWidth; // per sample
    float* output;           // copy k of sample s at output[s * OscillatorLanes::maxLanes + k]
    int numSamples;
};

// The same as lanes->processSamples (ratio, pitch, pulseWidth, output, numSamples) for each
// job in turn, bit for bit; jobs never share lanes or output. The lanes of jobs of one shape and
// length share vectors, so a job's output rows may be written past its copies, and ratio is
// read for all OscillatorLanes::maxLanes.
void renderOscillatorJobs (const OscillatorJob* jobs, int numJobs) noexcept;

// One voice's filter paths for one stretch.
struct FilterJob
{
    voice_filter::FilterLanes* lanes;
    float* paths;
    int stride;
    const float* balance; // null where the stretch is centred
    const float* g;
    const float* h1;
    const float* h2;
    int step;
    const voice_filter::FilterCoefficients* coefficients;
    int numSamples;
};

// The same as lanes->process (paths, stride, balance, g, h1, h2, step, *coefficients,
// numSamples) for each job in turn; jobs never share lanes or paths.
void filterJobs (const FilterJob* jobs, int numJobs) noexcept;
