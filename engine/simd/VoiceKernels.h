#pragma once

// Vector kernels of the voice render, one source for every instruction set (see SimdTargets.h).
// They work on stretches of samples of up to eight lanes, such as the unison copies of one
// oscillator, laid out sample-major: lane k of sample s is at [s * voiceLanes + k].
namespace simd
{
constexpr int voiceLanes = 8;

// The distortion stage of AdaaDistortion in lanes, in double precision throughout.
// u = input * drive[s] and its antiderivative F(u) for every lane of every sample: no history,
// so the whole stretch goes in one pass, several vectors at a time. exp and log1p are narrowed
// to the ranges the curves meet (F within 1.3e-12 of the exact value, with no jumps).
// Lanes from count on are left out where a whole vector of them is.
void distortionAntiderivatives (const float* input, const float* drive, int type, double* u, double* fu, int count,
                                int numSamples) noexcept;

// The same for one stage over a stretch of numSamples samples laid out one after another,
// u[s] = input[s] * drive[s] and F(u[s]), and then, as the quotients have no history but the
// last input, the stage's values before its DC blocker: shaped[s] = (fu[s] - fu[s - 1]) /
// (u[s] - u[s - 1]), or the curve at the midpoint where the input barely moved, as
// AdaaDistortion::finishSample. u[-1] and fu[-1] must hold the stage's last input and its
// antiderivative.
void distortionQuotientsAlong (const float* input, const float* drive, int type, double* u, double* fu, double* shaped,
                               int numSamples) noexcept;

// The difference quotients and DC blockers of the stretch from u and F(u), with the same
// operations in the same order as AdaaDistortion::finishSample, carrying each lane's history
// (lastInput, lastAntiderivative, lastShaped, dcOutput: voiceLanes values each) from sample to
// sample. Where a lane's input barely moved it takes the curve at the midpoint, as a stage does.
// Lanes from count on carry no stage: their history and output are left undefined.
// With wet given, each output is blended into what output holds (the dry signal) as
// (1 - wet[s]) * dry + wet[s] * stage, in float.
// Another stage's DC blocker and blend may run in the same pass (side, or nullptr), bit-equal
// to running it alone: its chain of dependent operations then overlaps the divisions here
// instead of waiting on itself.
struct DcBlockerChain
{
    const double* shaped; // the stage's values before its blocker, numSamples of them
    double* lastShaped;
    double* dcOutput;
    const float* wet;
    const float* dry;
    float* output; // output[s] = wet[s] * blocked + (1 - wet[s]) * dry[s]; may be dry
};
void distortionQuotients (double* lastInput, double* lastAntiderivative, double* lastShaped, double* dcOutput,
                          const double* u, const double* fu, int type, const float* wet, float* output, int count,
                          int numSamples, const DcBlockerChain* side = nullptr) noexcept;

enum class OscillatorShape
{
    saw,
    square,
    pulse,
    triangle
};

// Band-limited saw, square, pulse and triangle oscillators of one kind in lanes, with the same
// operations in the same order as PolyBlepOscillator::nextSample, so bit-equal to it. The
// pitch multiplier of lane k at sample s is ratio[k] * pitch[s]; step[k] is the lane's
// increment with its octave, semitone and detune factors; pulseWidth[s] the pulse's width.
// phase, lastIncrement and wrapped (1 where the last step wrapped, else 0) carry over. Each
// output is the float of the raw value times gain, then times kindGain.
struct OscillatorLanesState
{
    double* phase;
    double* lastIncrement;
    double* wrapped;
    const double* step;
};
void oscillatorSamples (OscillatorShape shape, OscillatorLanesState lanes, const double* ratio, const double* pitch,
                        const float* pulseWidth, float gain, float kindGain, float* output, int count,
                        int numSamples) noexcept;
// One oscillator's lanes for oscillatorJobSamples, with the arguments oscillatorSamples takes.
// ratio holds voiceLanes values.
struct OscillatorLanesJob
{
    OscillatorLanesState lanes;
    const double* ratio;
    const double* pitch;
    const float* pulseWidth;
    float* output;
    float gain;
    int count;
};
// oscillatorSamples for each job in turn, all of one shape and kind gain over numSamples
// samples, bit-equal to that; where it saves vectors, the lanes of several jobs share them.
// Output rows may be written past a job's copies (never past voiceLanes). Jobs never share
// lanes or output.
void oscillatorJobSamples (OscillatorShape shape, float kindGain, const OscillatorLanesJob* jobs, int numJobs,
                           int numSamples) noexcept;
// One oscillator's copies mixed to a stereo pair, in copy order: left[s] is the sum over
// copies j < count of copies[s * voiceLanes + j] * level[s] * panLeft[j * panStride + s],
// right the same with panRight, with the same operations in the same order as a plain loop.
// Every array holds numSamples rounded up to a multiple of voiceLanes: the vectors run past
// the last sample, and what they write there means nothing.
void mixCopies (const float* copies, const float* level, const float* panLeft, const float* panRight, int panStride,
                float* left, float* right, int count, int numSamples) noexcept;

// out[s] = float (sin (2 pi cycles[s])), Highway's sine (3 ulp before the rounding to float).
void sineOfCycles (const double* cycles, float* out, int numSamples) noexcept;
} // namespace simd
