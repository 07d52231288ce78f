#pragma once

#include "engine/dsp/AdaaDistortion.h"

// One sample through each of count stages that share drive and curve, such as the unison copies
// of one oscillator: stage k is first[k * stride], its input input[k], its result output[k].
// The results equal those of count processSample calls to within float precision: the stages
// run together in vectors, whose exp and log1p are within 2 ulp of the scalar calls.
void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept;

// One stage through a stretch of samples, blended with its input: output[s] =
// wet[s] * stage (input[s]) + (1 - wet[s]) * input[s], each sample as processSample at drive[s]
// would give it, to float precision, every wet[s] above 0. The antiderivatives of the stretch
// come first, in a vector pass of their own, then the difference quotients. output may be input.
void blendDistortionSamples (AdaaDistortion& stage, const float* input, const float* drive, const float* wet, int type,
                             float* output, int numSamples) noexcept;

// One stage's stretch as blendDistortionSamples runs it, in two halves, so that its DC blocker
// (a chain of dependent operations from sample to sample) can run inside the pass of other
// stages: begin computes every value before the blocker, then the blocker and the blend run
// inside AdaaDistortionLanes::blendSamples given this, or in finish. A stretch with a drive of 0
// or longer than maxSamples runs whole in begin. The arrays must stay until finish.
class PendingDcBlocker
{
public:
    static constexpr int maxSamples = 64;

    void begin (AdaaDistortion& stage, const float* input, const float* drive, const float* wet, int type,
                float* output, int numSamples) noexcept;
    // Runs what begin left; does nothing where nothing is left.
    void finish() noexcept;

private:
    friend struct AdaaDistortionLanes;
    AdaaDistortion* stage = nullptr; // while the blocker is still to run
    const float* input = nullptr;
    const float* wet = nullptr;
    float* output = nullptr;
    int numSamples = 0;
    alignas (64) double shaped[maxSamples];
};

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
    // numSamples samples, sample s being input[s * maxLanes + lane] at drive[s]: the same results
    // as numSamples process calls. The antiderivatives of every sample come first, in a pass of
    // their own, then the difference quotients and DC blockers.
    void processSamples (const float* input, const float* drive, int type, float* output, int count,
                         int numSamples) noexcept;
    // The dry/wet blend in the same pass: sample s of each lane of copies (laid out as input
    // above) becomes (1 - wet[s]) * copy + wet[s] * stage (copy), in float; every wet[s] is
    // above 0.
    // Where side holds a blocker still to run, it runs here too, with its results as finish
    // would give them.
    void blendSamples (float* copies, const float* drive, const float* wet, int type, int count, int numSamples,
                       PendingDcBlocker* side = nullptr) noexcept;

private:
    static constexpr int maxSamples = 64;
    void run (const float* input, const float* drive, const float* wet, int type, float* output, int count,
              int numSamples, PendingDcBlocker* side) noexcept;
    // Brings every lane's antiderivative to the curve, once per change rather than per sample.
    void useCurve (int type, int count) noexcept;
    // One sample of every lane through the record's own code.
    void processOneByOne (const float* input, float drive, int type, float* output, int count) noexcept;
};
