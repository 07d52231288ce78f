#pragma once

// Vector kernels of the voice's control passes, one source for every instruction set (see
// SimdTargets.h).
namespace simd
{
// Lanes are taken a whole number of the widest vectors at a time.
constexpr int smootherLaneBlock = 16;

// count one-pole smoothers in lanes (count a multiple of smootherLaneBlock), with the same
// operations as the voice's smoother: value += (target - value) * coefficient, then the
// target wherever the value came closer to it than 0.00001. Every lane steps once per sample
// and sample s of lane k goes to out[s * stride + k]. Returns the first sample whose step left
// every lane where it was, from which the values hold for good, or numSamples.
int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples) noexcept;

// One per-sample slot's share of its destination's sum: source[s] * amount where source is
// given, else value (the block value already times the amount).
struct SlotTerm
{
    float* sum;
    const float* source;
    float amount, value;
};

// The per-sample slots' sums of a stretch: every row cleared, then each term added in turn, in
// the order of the terms, so that every sum runs in slot order.
void slotSums (float* const* rows, int numRows, const SlotTerm* terms, int numTerms, int numSamples) noexcept;

// The per-sample control values of a stretch from the slots' sums (m): the cutoff exponent
// envAmount * filterEnvelope * 5 + driftCutoff + keyFollow + ccCutoff + 2 m, the level factor
// driftLevel * clamp (1 + m, 0, 2), the balance balanceBase + m and the pitch multiplier
// pitchBase (* glide, where glide is given) * (1 + 2 m * 0.057762), in that order of operations.
// A kept array already holds its values for the stretch and is not written.
struct ControlPasses
{
    const float *filterEnvelope, *cutoffMod, *levelMod, *panMod, *pitchMod;
    const double* glide; // nullptr: no glide
    float envAmount, driftCutoff, keyFollow, ccCutoff, driftLevel, balanceBase;
    double pitchBase;
    float *exponent, *levelFactor, *balance;
    double* pitch;
    bool keepLevelFactor = false, keepBalance = false, keepPitch = false;
    // Only the first and the last exponent, where nobody reads the others.
    bool exponentEnds = false;
};
void controlPasses (const ControlPasses& passes, int numSamples) noexcept;

// The cutoff exponent of sample s, as controlPasses gives it.
inline float cutoffExponent (const ControlPasses& p, int s) noexcept
{
    return p.envAmount * p.filterEnvelope[s] * 5.0f + p.driftCutoff + p.keyFollow + p.ccCutoff + 2.0f * p.cutoffMod[s];
}

// The first and the last exponent of a stretch of numSamples, where nobody reads the others.
inline void writeExponentEnds (const ControlPasses& p, int numSamples) noexcept
{
    p.exponent[0] = cutoffExponent (p, 0);
    p.exponent[numSamples - 1] = cutoffExponent (p, numSamples - 1);
}

// Whether controlPasses has nothing to do beyond writeExponentEnds.
inline bool onlyExponentEnds (const ControlPasses& p) noexcept
{
    return p.exponentEnds && p.keepLevelFactor && p.keepBalance && p.keepPitch;
}

// out[j] = phase + j * step for j below count, with the operations of that scalar form.
void phaseRamp (double phase, double step, double* out, int count) noexcept;

// An LFO's shapes, numbered as its own.
enum class LfoShape
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square,
    held
};

// An LFO's values of a stretch from the phase before each sample's step, with the operations of
// its per-sample form: the shape's value (the sine as sineOfCycles gives it, held[s] for the
// held shape), times depth, then times the fade (fadeCounter + s) / fadeSamples clamped to
// [0, 1] where fadeSamples > 0. cycles (and held) must be readable up to numSamples rounded up
// to 8; only samples below numSamples are written.
void lfoSamples (LfoShape shape, const double* cycles, const float* held, float depth, double fadeCounter,
                 double fadeSamples, float* out, int numSamples) noexcept;

// The amplitude a = ampEnvelope * levelFactor * outputGain, and o1 the same from osc1Envelope
// (a itself where osc1Envelope is nullptr); adds main * a + osc1 * o1 + dry * a into the two
// main channels and, where sidePaths, side * o1 into the other four.
struct VoiceOutput
{
    const float *ampEnvelope, *osc1Envelope, *levelFactor, *outputGain;
    const float* main[2];
    const float* osc1[2];
    const float* dry;
    const float* side[4];
    float* out[6];
    bool sidePaths;
};
void addVoiceOutput (const VoiceOutput& output, int numSamples) noexcept;
} // namespace simd
