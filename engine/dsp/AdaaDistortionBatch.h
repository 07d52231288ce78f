#pragma once

#include "engine/dsp/AdaaDistortion.h"

// One sample through each of count stages that share drive and curve, such as the unison copies
// of one oscillator: stage k is first[k * stride], its input input[k], its result output[k].
// The results equal those of count processSample calls to within float precision; the logCosh
// of every stage is evaluated together, four at a time where the processor has AVX2.
void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept;

// True when processDistortionBatch runs its vector path on this machine.
bool distortionBatchIsVectorised () noexcept;
