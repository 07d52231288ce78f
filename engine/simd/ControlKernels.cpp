/*
 * Computes a voice's control signals and its final mix in vectors: smoothed values, modulation
 * sums, the cutoff, level, balance and pitch derived from them, LFO values, and the scaled
 * addition into the output channels. Highway compiles the kernels once for each instruction set,
 * and the plain functions at the end pick one at run time. The kernels keep nothing between calls:
 * state such as the smoothers' values or the LFO's fade counter belongs to the caller. Where a
 * scalar loop finishes a stretch, it repeats the vector loop's operations in the same order, so
 * the two must be changed together.
 */
#include "engine/simd/ControlKernels.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each instruction set, so it must name this very
// file and follow it if it moves.
#define HWY_TARGET_INCLUDE "engine/simd/ControlKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

// Turns on the current target's instructions for the functions up to HWY_AFTER_NAMESPACE, so every
// kernel has to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// smoothLanes for count = vectors whole vectors, the values held in registers from the first
// sample to the last: through memory each sample's step would wait for the last one's store.
template <int vectors, class D>
HWY_INLINE int smoothVectors (D d, float* values, const float* targets, float coefficient, float* out, int stride,
                              int numSamples)
{
    const int lanes = (int) hn::Lanes (d);
    const auto c = hn::Set (d, coefficient);
    const auto snap = hn::Set (d, 1.0e-5f);
    hn::Vec<D> value[vectors], target[vectors];
    for (int k = 0; k < vectors; ++k)
    {
        value[k] = hn::LoadU (d, values + k * lanes);
        target[k] = hn::LoadU (d, targets + k * lanes);
    }
    // Declared outside the loop because it is also the result: the settled sample after a break,
    // or numSamples after a full run.
    int s = 0;
    for (; s < numSamples; ++s)
    {
        // An empty mask, which gathers the lanes that changed in this sample.
        auto moving = hn::FirstN (d, 0);
        float* row = out + s * stride;
        for (int k = 0; k < vectors; ++k)
        {
            // With value 0, target 1 and coefficient 0.25 the steps give 0.25, then 0.4375.
            auto next = hn::Add (value[k], hn::Mul (hn::Sub (target[k], value[k]), c));
            // Landing on the target exactly is what lets the loop end: 0.999995 on the way to 1
            // becomes 1, and the next step then adds zero.
            next = hn::IfThenElse (hn::Lt (hn::Abs (hn::Sub (target[k], next)), snap), target[k], next);
            // The comparison is exact, so the sample that snaps to its target still counts as
            // moving and the stop comes one sample later.
            moving = hn::Or (moving, hn::Ne (next, value[k]));
            value[k] = next;
            hn::StoreU (next, d, row + k * lanes);
        }
        // The test follows the stores, so the row of the returned sample is already written. Later
        // rows are not, and the caller has to supply the held values there.
        if (hn::AllFalse (d, moving))
            break;
    }
    // The registers go back to memory once, after either way out of the loop, so the next call
    // resumes from the last step.
    for (int k = 0; k < vectors; ++k)
        hn::StoreU (value[k], d, values + k * lanes);
    return s;
}

int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    // For count = 16 these cases cover vectors of 16, 8 and 4 floats, as one, two or four
    // registers. Other combinations, such as 32 values in vectors of 4, take the general loop
    // below.
    if (count == lanes)
        return smoothVectors<1> (d, values, targets, coefficient, out, stride, numSamples);
    if (count == 2 * lanes)
        return smoothVectors<2> (d, values, targets, coefficient, out, stride, numSamples);
    if (count == 4 * lanes)
        return smoothVectors<4> (d, values, targets, coefficient, out, stride, numSamples);
    const auto c = hn::Set (d, coefficient);
    const auto snap = hn::Set (d, 1.0e-5f);

    for (int s = 0; s < numSamples; ++s)
    {
        auto moving = hn::FirstN (d, 0);
        float* row = out + s * stride;
        // Whole vectors are loaded and stored, so a count that is not a multiple of lanes would
        // touch values and output past the end.
        for (int k = 0; k < count; k += lanes)
        {
            const auto value = hn::LoadU (d, values + k);
            const auto target = hn::LoadU (d, targets + k);
            auto next = hn::Add (value, hn::Mul (hn::Sub (target, value), c));
            next = hn::IfThenElse (hn::Lt (hn::Abs (hn::Sub (target, next)), snap), target, next);
            moving = hn::Or (moving, hn::Ne (next, value));
            // Stored at every sample, so both returns leave values up to date without a final
            // write.
            hn::StoreU (next, d, values + k);
            hn::StoreU (next, d, row + k);
        }
        if (hn::AllFalse (d, moving))
            return s;
    }
    return numSamples;
}

void slotSums (float* const* rows, int numRows, const SlotTerm* terms, int numTerms, int numSamples)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    // Clearing comes before any term, since terms add to what is there; a row that no term names
    // stays at zero.
    for (int r = 0; r < numRows; ++r)
        std::fill_n (rows[r], numSamples, 0.0f);
    for (int k = 0; k < numTerms; ++k)
    {
        const SlotTerm term = terms[k];
        const auto amount = hn::Set (d, term.amount), value = hn::Set (d, term.value);
        int s = 0;
        if (term.source != nullptr)
        {
            // Whole vectors first, then single samples from the same s: for 70 samples in vectors
            // of 8, this loop does 0 to 63 and the next one 64 to 69.
            for (; s + lanes <= numSamples; s += lanes)
                hn::StoreU (hn::Add (hn::LoadU (d, term.sum + s), hn::Mul (hn::LoadU (d, term.source + s), amount)), d,
                            term.sum + s);
            for (; s < numSamples; ++s)
                term.sum[s] += term.source[s] * term.amount;
        }
        else
        {
            for (; s + lanes <= numSamples; s += lanes)
                hn::StoreU (hn::Add (hn::LoadU (d, term.sum + s), value), d, term.sum + s);
            for (; s < numSamples; ++s)
                term.sum[s] += term.value;
        }
    }
}

// The scalar forms, for the samples after the last whole vector
inline float clampedLevel (float mod)
{
    // The same two tests as the vector form, in the same order: mod -1.5 gives 0, 0.25 gives 1.25
    // and 3 gives 2. A NaN fails both tests and passes through in either form.
    const float x = 1.0f + mod;
    return x < 0.0f ? 0.0f : (2.0f < x ? 2.0f : x);
}

// The passes read their settings from a copy: through the caller's struct every store could
// move a pointer or a factor, and the loops would load them again for each vector.
void controlPasses (const ControlPasses& passes, int numSamples)
{
    const ControlPasses p = passes;
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    int s = 0;
    // Needs at least one sample, because the last index is numSamples - 1. Setting s to the end
    // makes both exponent loops below fall through.
    if (p.exponentEnds)
    {
        writeExponentEnds (p, numSamples);
        s = numSamples;
    }
    for (; s + lanes <= numSamples; s += lanes)
    {
        // The additions are grouped as in cutoffExponent, because float sums depend on their order
        // and another grouping could make the tail samples differ in the last bits. For example,
        // envAmount 0.5, envelope 0.8, keyFollow 0.25 and modulation 0.1, with the rest zero, give
        // 2 + 0.25 + 0.2 = 2.45.
        const auto exponent = hn::Add (
            hn::Add (hn::Add (hn::Add (hn::Mul (hn::Mul (hn::Set (d, p.envAmount), hn::LoadU (d, p.filterEnvelope + s)),
                                                hn::Set (d, 5.0f)),
                                       hn::Set (d, p.driftCutoff)),
                              hn::Set (d, p.keyFollow)),
                     hn::Set (d, p.ccCutoff)),
            hn::Mul (hn::Set (d, 2.0f), hn::LoadU (d, p.cutoffMod + s)));
        hn::StoreU (exponent, d, p.exponent + s);
    }
    for (; s < numSamples; ++s)
        p.exponent[s] = cutoffExponent (p, s);

    if (! p.keepLevelFactor)
    {
        const auto zero = hn::Zero (d), one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
        // s starts again at 0 because the exponent pass has left it at numSamples; each pass
        // covers the whole stretch on its own.
        for (s = 0; s + lanes <= numSamples; s += lanes)
        {
            const auto x = hn::Add (one, hn::LoadU (d, p.levelMod + s));
            const auto clamped = hn::IfThenElse (hn::Lt (x, zero), zero, hn::IfThenElse (hn::Lt (two, x), two, x));
            hn::StoreU (hn::Mul (hn::Set (d, p.driftLevel), clamped), d, p.levelFactor + s);
        }
        for (; s < numSamples; ++s)
            p.levelFactor[s] = p.driftLevel * clampedLevel (p.levelMod[s]);
    }

    if (! p.keepBalance)
    {
        // Unlike the level, the balance is not clamped here: a base of 0.5 and a modulation of
        // 0.75 store 1.25.
        for (s = 0; s + lanes <= numSamples; s += lanes)
            hn::StoreU (hn::Add (hn::Set (d, p.balanceBase), hn::LoadU (d, p.panMod + s)), d, p.balance + s);
        for (; s < numSamples; ++s)
            p.balance[s] = p.balanceBase + p.panMod[s];
    }

    // This return leaves the whole function, so a pass added below it would be skipped whenever
    // the pitch is kept.
    if (p.keepPitch)
        return;
    const hn::ScalableTag<double> dd;
    // A float vector with as many lanes as the double one, so that each load of pitchMod fills
    // exactly one vector of doubles.
    const hn::Rebind<float, decltype (dd)> df;
    const int doubleLanes = (int) hn::Lanes (dd);
    // The modulation is widened before any arithmetic, as in the scalar tail, so the factor is
    // worked out in double: 0 gives exactly 1, and 0.5 gives 1.057762.
    const auto factor = [&] (int at)
    {
        const auto m = hn::PromoteTo (dd, hn::LoadU (df, p.pitchMod + at));
        return hn::Add (hn::Set (dd, 1.0), hn::Mul (hn::Mul (hn::Set (dd, 2.0), m), hn::Set (dd, 0.057762)));
    };
    s = 0;
    // The null test stands outside the loops, and pitchBase * glide is formed before the factor to
    // match the scalar line.
    if (p.glide != nullptr)
    {
        for (; s + doubleLanes <= numSamples; s += doubleLanes)
            hn::StoreU (hn::Mul (hn::Mul (hn::Set (dd, p.pitchBase), hn::LoadU (dd, p.glide + s)), factor (s)), dd,
                        p.pitch + s);
        for (; s < numSamples; ++s)
            p.pitch[s] = p.pitchBase * p.glide[s] * (1.0 + 2.0 * p.pitchMod[s] * 0.057762);
    }
    else
    {
        for (; s + doubleLanes <= numSamples; s += doubleLanes)
            hn::StoreU (hn::Mul (hn::Set (dd, p.pitchBase), factor (s)), dd, p.pitch + s);
        for (; s < numSamples; ++s)
            p.pitch[s] = p.pitchBase * (1.0 + 2.0 * p.pitchMod[s] * 0.057762);
    }
}

// Each value is worked out from its index rather than from the one before, so rounding does not
// build up along the ramp. Nothing is wrapped: phase 0.9 and step 0.05 reach 1.05 at index 3.
void phaseRamp (double phase, double step, double* out, int count)
{
    const hn::ScalableTag<double> d;
    const int lanes = (int) hn::Lanes (d);
    const auto start = hn::Set (d, phase), increment = hn::Set (d, step);
    auto index = hn::Iota (d, 0.0);
    const auto advance = hn::Set (d, (double) lanes);
    int j = 0;
    for (; j + lanes <= count; j += lanes)
    {
        hn::StoreU (hn::Add (start, hn::Mul (index, increment)), d, out + j);
        // The index counts in whole numbers, which a double holds exactly, so the vector loop
        // multiplies the same j as the tail does.
        index = hn::Add (index, advance);
    }
    for (; j < count; ++j)
        out[j] = phase + j * step;
}

// One vector of an LFO's values from the phases at `at`, before the depth and fade.
template <LfoShape shape, class D, class DF>
HWY_INLINE hn::Vec<DF> lfoShapeValues (D d, DF df, const double* cycles, const float* held, int at)
{
    // The shapes expect a phase within one cycle; the triangle at 1.1 would give 1.4. At 0.25 the
    // sine gives 1, the triangle 0, sawUp -0.5, sawDown 0.5 and the square 1. The work is done in
    // double and rounded to float before the depth is applied.
    const auto t = hn::LoadU (d, cycles + at);
    const auto one = hn::Set (d, 1.0), two = hn::Set (d, 2.0);
    if constexpr (shape == LfoShape::sine)
        return hn::DemoteTo (df, hn::Sin (d, hn::Mul (hn::Set (d, 6.283185307179586476925286766559), t)));
    else if constexpr (shape == LfoShape::triangle)
        return hn::DemoteTo (df, hn::Sub (hn::Mul (two, hn::Abs (hn::Sub (hn::Mul (two, t), one))), one));
    else if constexpr (shape == LfoShape::sawUp)
        return hn::DemoteTo (df, hn::Sub (hn::Mul (two, t), one));
    else if constexpr (shape == LfoShape::sawDown)
        return hn::DemoteTo (df, hn::Sub (one, hn::Mul (two, t)));
    else if constexpr (shape == LfoShape::square)
        return hn::DemoteTo (df, hn::IfThenElse (hn::Lt (t, hn::Set (d, 0.5)), one, hn::Neg (one)));
    else
        return hn::LoadU (df, held + at);
}

// The shape is a template argument, so the choice is made once per call and not inside the loop.
template <LfoShape shape>
HWY_INLINE void lfoSamplesOf (const double* cycles, const float* held, float depth, double fadeCounter,
                              double fadeSamples, float* out, int numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const int lanes = (int) hn::Lanes (d);
    const auto depths = hn::Set (df, depth);
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0), length = hn::Set (d, fadeSamples);
    // There is no scalar tail: the last vector is computed whole even if partly used. With 10
    // samples and 4 lanes it reads 8 to 11 and stores 8 and 9, hence the readable margin the
    // inputs need.
    for (int s = 0; s < numSamples; s += lanes)
    {
        auto value = hn::Mul (lfoShapeValues<shape> (d, df, cycles, held, s), depths);
        // Zero means no fade, and the test also keeps the division below from dividing by zero.
        if (fadeSamples > 0.0)
        {
            // Iota starts at s, so each lane gets its own place in the fade: counter 100, length
            // 400 and sample 100 give 0.5. A negative counter gives silence until it reaches 0.
            // The counter is passed by value, so the caller moves it on between stretches.
            const auto fade = hn::Div (hn::Add (hn::Set (d, fadeCounter), hn::Iota (d, (double) s)), length);
            const auto clamped =
                hn::IfThenElse (hn::Lt (fade, zero), zero, hn::IfThenElse (hn::Lt (one, fade), one, fade));
            value = hn::Mul (value, hn::DemoteTo (df, clamped));
        }
        // The mask leaves whatever lies in out beyond numSamples as it was.
        if (s + lanes <= numSamples)
            hn::StoreU (value, df, out + s);
        else
            hn::BlendedStore (value, hn::FirstN (df, (size_t) (numSamples - s)), df, out + s);
    }
}

void lfoSamples (LfoShape shape, const double* cycles, const float* held, float depth, double fadeCounter,
                 double fadeSamples, float* out, int numSamples)
{
    switch (shape)
    {
    case LfoShape::sine:
        return lfoSamplesOf<LfoShape::sine> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    case LfoShape::triangle:
        return lfoSamplesOf<LfoShape::triangle> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    case LfoShape::sawUp:
        return lfoSamplesOf<LfoShape::sawUp> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    case LfoShape::sawDown:
        return lfoSamplesOf<LfoShape::sawDown> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    case LfoShape::square:
        return lfoSamplesOf<LfoShape::square> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    // Takes held and any value outside the enum, so held must point to samples here; the other
    // shapes do not read it.
    default:
        return lfoSamplesOf<LfoShape::held> (cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
    }
}

void addVoiceOutput (const VoiceOutput& output, int numSamples)
{
    const VoiceOutput o = output; // see controlPasses
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
    {
        const auto level = hn::LoadU (d, o.levelFactor + s);
        const auto gain = hn::LoadU (d, o.outputGain + s);
        const auto a = hn::Mul (hn::Mul (hn::LoadU (d, o.ampEnvelope + s), level), gain);
        // Without an envelope of its own, the first oscillator follows the amplitude a, and so do
        // the side paths below.
        const auto o1 =
            o.osc1Envelope != nullptr ? hn::Mul (hn::Mul (hn::LoadU (d, o.osc1Envelope + s), level), gain) : a;
        const auto dry = hn::Mul (hn::LoadU (d, o.dry + s), a);
        // The voice's share is summed before it is added to out, as the scalar += does. With a =
        // 0.5, o1 = 1, main 0.4, osc1 0.2 and dry 0.1, a channel gains 0.2 + 0.2 + 0.05 = 0.45.
        for (int c = 0; c < 2; ++c)
        {
            const auto sum = hn::Add (
                hn::Add (hn::Mul (hn::LoadU (d, o.main[c] + s), a), hn::Mul (hn::LoadU (d, o.osc1[c] + s), o1)), dry);
            hn::StoreU (hn::Add (hn::LoadU (d, o.out[c] + s), sum), d, o.out[c] + s);
        }
        // Side channels 0 to 3 go to outputs 2 to 5, scaled by o1 and not by a; without side paths
        // those outputs are left alone.
        if (o.sidePaths)
            for (int c = 0; c < 4; ++c)
                hn::StoreU (hn::Add (hn::LoadU (d, o.out[c + 2] + s), hn::Mul (hn::LoadU (d, o.side[c] + s), o1)), d,
                            o.out[c + 2] + s);
    }
    for (; s < numSamples; ++s)
    {
        const float a = o.ampEnvelope[s] * o.levelFactor[s] * o.outputGain[s];
        const float o1 = o.osc1Envelope != nullptr ? o.osc1Envelope[s] * o.levelFactor[s] * o.outputGain[s] : a;
        for (int c = 0; c < 2; ++c)
            o.out[c][s] += o.main[c][s] * a + o.osc1[c][s] * o1 + o.dry[s] * a;
        if (o.sidePaths)
            for (int c = 0; c < 4; ++c)
                o.out[c + 2][s] += o.side[c][s] * o1;
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
// Each export builds the table of one kernel's per-target versions, and it must come before the
// dispatch that uses it. A new kernel needs its body in the target namespace, an export and a
// wrapper here.
HWY_EXPORT (smoothLanes);
HWY_EXPORT (controlPasses);
HWY_EXPORT (addVoiceOutput);
HWY_EXPORT (phaseRamp);
HWY_EXPORT (slotSums);

void slotSums (float* const* rows, int numRows, const SlotTerm* terms, int numTerms, int numSamples) noexcept
{
    // The macro calls through the exported table, so the wrapper can share the kernel's name
    // without calling itself.
    HWY_DYNAMIC_DISPATCH (slotSums) (rows, numRows, terms, numTerms, numSamples);
}
HWY_EXPORT (lfoSamples);

void phaseRamp (double phase, double step, double* out, int count) noexcept
{
    HWY_DYNAMIC_DISPATCH (phaseRamp) (phase, step, out, count);
}

void lfoSamples (LfoShape shape, const double* cycles, const float* held, float depth, double fadeCounter,
                 double fadeSamples, float* out, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (lfoSamples) (shape, cycles, held, depth, fadeCounter, fadeSamples, out, numSamples);
}

void controlPasses (const ControlPasses& passes, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (controlPasses) (passes, numSamples);
}

void addVoiceOutput (const VoiceOutput& output, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (addVoiceOutput) (output, numSamples);
}

int smoothLanes (float* values, const float* targets, int count, float coefficient, float* out, int stride,
                 int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (smoothLanes) (values, targets, count, coefficient, out, stride, numSamples);
}
} // namespace simd
#endif
