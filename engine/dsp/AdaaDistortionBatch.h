#pragma once

#include "engine/dsp/AdaaDistortion.h"

// One sample through each of count stages that share drive and curve, such as the unison copies
// of one oscillator: stage k is first[k * stride], its input input[k], its result output[k].
// The results equal those of count processSample calls to within float precision; the logCosh
// of every stage is evaluated together, four at a time where the processor has AVX2.
void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept;

// Up to eight stages that share drive and curve, held as parallel arrays for the length of a
// render block, so that each sample moves no records: load them, process every sample, store them
// back. process gives the same results as processDistortionBatch on the records.
struct AdaaDistortionLanes
{
    static constexpr int maxLanes = 8;

    double lastInput[maxLanes]{};
    double lastAntiderivative[maxLanes]{};
    double lastShaped[maxLanes]{};
    double dcOutput[maxLanes]{};
    int lastType[maxLanes]{};
    // The curve every lane's antiderivative is known to follow, so that a sample need not check.
    static constexpr int noCommonType = -2;
    int commonType = noCommonType;
    int commonCount = 0;

    void load (const AdaaDistortion* first, int stride, int count) noexcept;
    void store (AdaaDistortion* first, int stride, int count) const noexcept;
    void process (const float* input, float drive, int type, float* output, int count) noexcept;
};

// True when processDistortionBatch runs its vector path on this machine.
bool distortionBatchIsVectorised() noexcept;
