/*
 * Runs the antiderivative-anti-aliased distortion on several stages at once, or on one stage over
 * a stretch, by handing the history-free work to the vector kernels and keeping the
 * sample-to-sample recursion apart. Stage records are copied into parallel lanes, processed and
 * copied back; a single stage instead works on its record directly, first up to the shaped values
 * and then through the DC blocker. Both routes cut their work into stretches of at most 64 samples
 * and fall back to processSample when a drive in the stretch is 0 or less. A pending single-stage
 * blocker can also ride inside the lanes' quotient pass.
 */
#include "engine/dsp/AdaaDistortionBatch.h"

#include "engine/simd/VoiceKernels.h"

#include <algorithm>

// The arrays given to the kernels put sample s of a lane at s * maxLanes + lane, so a different
// lane count there would read and write the wrong slots.
static_assert (AdaaDistortionLanes::maxLanes == simd::voiceLanes, "the kernels' sample-major layout");

// Whether a drive of the stretch is 0 or less, without an early exit, so that it vectorises.
static bool anyDriveOff (const float* drive, int numSamples) noexcept
{
    int off = 0;
    for (int s = 0; s < numSamples; ++s)
        off += drive[s] <= 0.0f ? 1 : 0;
    // An empty stretch gives false, so callers go on to the vector path with a length of 0.
    return off != 0;
}

void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept
{
    for (int k = 0; k < count; k += AdaaDistortionLanes::maxLanes)
    {
        // Ten stages, for example, run as a batch of 8 and one of 2; with a stride of 3 the second
        // batch starts at first[24].
        const int lanes = std::min (AdaaDistortionLanes::maxLanes, count - k);
        AdaaDistortionLanes batch;
        batch.load (first + k * stride, stride, lanes);
        batch.process (input + k, drive, type, output + k, lanes);
        batch.store (first + k * stride, stride, lanes);
    }
}

void blendDistortionSamples (AdaaDistortion& stage, const float* input, const float* drive, const float* wet, int type,
                             float* output, int numSamples) noexcept
{
    // 150 samples run as 64, 64 and 22. Each stretch must finish before the next begins, because
    // the next one's DC blocker starts from the state this one stores.
    for (int start = 0; start < numSamples; start += PendingDcBlocker::maxSamples)
    {
        PendingDcBlocker stretch;
        stretch.begin (stage, input + start, drive + start, wet + start, type, output + start,
                       std::min (PendingDcBlocker::maxSamples, numSamples - start));
        stretch.finish();
    }
}

void PendingDcBlocker::begin (AdaaDistortion& record, const float* x, const float* drive, const float* wets, int type,
                              float* y, int length) noexcept
{
    // Anything an earlier begin left pending is dropped here, so finish has to come first.
    stage = nullptr;
    // A drive of 0 clears the stage, which processSample does.
    if (length > maxSamples || anyDriveOff (drive, length))
    {
        // Each x[s] is read before y[s] is written, so x and y may be the same array.
        for (int s = 0; s < length; ++s)
            y[s] = wets[s] * record.processSample (x[s], drive[s], type) + (1.0f - wets[s]) * x[s];
        return;
    }

    record.useCurve (type);
    // The history one slot before the stretch, where the quotients read it.
    alignas (64) double u[maxSamples + 1], fu[maxSamples + 1];
    u[0] = record.lastInput;
    fu[0] = record.lastAntiderivative;
    simd::distortionQuotientsAlong (x, drive, type, u + 1, fu + 1, shaped, length);
    // The record's input history moves on now, while lastShaped and dcOutput wait for the blocker.
    // Until then the record is only half advanced and must not process other samples. At length 0
    // the slot read here is the one filled above, so nothing changes.
    record.lastInput = u[length];
    record.lastAntiderivative = fu[length];
    stage = &record;
    input = x;
    wet = wets;
    output = y;
    numSamples = length;
}

void PendingDcBlocker::finish() noexcept
{
    if (stage == nullptr)
        return;
    // Only the DC blocker runs sample after sample, with finishSample's operations.
    double lastShaped = stage->lastShaped, dcOutput = stage->dcOutput;
    for (int s = 0; s < numSamples; ++s)
    {
        // A shaped value that steps from 0 to 1 and stays there gives 1, then 0.9997, then about
        // 0.9994: the step passes and its constant part decays.
        dcOutput = (shaped[s] - lastShaped) + AdaaDistortion::dcPole * dcOutput;
        lastShaped = shaped[s];
        output[s] = wet[s] * static_cast<float> (dcOutput) + (1.0f - wet[s]) * input[s];
    }
    stage->lastShaped = lastShaped;
    stage->dcOutput = dcOutput;
    stage = nullptr;
}

void AdaaDistortionLanes::load (const AdaaDistortion* first, int stride, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto& stage = first[k * stride];
        lastInput[k] = stage.lastInput;
        lastAntiderivative[k] = stage.lastAntiderivative;
        lastShaped[k] = stage.lastShaped;
        dcOutput[k] = stage.dcOutput;
        lastType[k] = stage.lastType;
    }
    // The loaded records may follow different curves, so the first useCurve has to look at every
    // lane.
    commonType = noCommonType;
}

// Takes the same first, stride and count as load; lanes from count upwards are not written back.
void AdaaDistortionLanes::store (AdaaDistortion* first, int stride, int count) const noexcept
{
    for (int k = 0; k < count; ++k)
    {
        auto& stage = first[k * stride];
        stage.lastInput = lastInput[k];
        stage.lastAntiderivative = lastAntiderivative[k];
        stage.lastShaped = lastShaped[k];
        stage.dcOutput = dcOutput[k];
        stage.lastType = lastType[k];
    }
}

void AdaaDistortionLanes::useCurve (int type, int count) noexcept
{
    // The shortcut covers only the lanes already checked: after a call with 4 lanes, one with 6 on
    // the same curve scans again.
    if (commonType == type && count <= commonCount)
        return;
    for (int lane = 0; lane < count; ++lane)
        if (lastType[lane] != type)
        {
            // The difference quotient subtracts this from F of the new input, so both must come
            // from the same curve. The last input stays as it was; only its antiderivative is
            // evaluated anew.
            lastAntiderivative[lane] = distortionAntiderivative (lastInput[lane], type);
            lastType[lane] = type;
        }
    commonType = type;
    commonCount = count;
}

void AdaaDistortionLanes::process (const float* input, float drive, int type, float* output, int count) noexcept
{
    // processSamples works on rows of maxLanes floats, while the caller's arrays need hold only
    // count, hence the local rows.
    alignas (32) float in[maxLanes]{}, out[maxLanes];
    std::copy (input, input + count, in);
    processSamples (in, &drive, type, out, count, 1);
    std::copy (out, out + count, output);
}

void AdaaDistortionLanes::processSamples (const float* input, const float* drive, int type, float* output, int count,
                                          int numSamples) noexcept
{
    run (input, drive, nullptr, type, output, count, numSamples, nullptr);
}

void AdaaDistortionLanes::blendSamples (float* copies, const float* drive, const float* wet, int type, int count,
                                        int numSamples, PendingDcBlocker* side) noexcept
{
    run (copies, drive, wet, type, copies, count, numSamples, side);
    // Does nothing if run took the blocker along; otherwise, as when the lengths differ or a drive
    // was 0, the blocker runs here.
    if (side != nullptr)
        side->finish();
}

void AdaaDistortionLanes::run (const float* input, const float* drive, const float* wet, int type, float* output,
                               int count, int numSamples, PendingDcBlocker* side) noexcept
{
    for (int start = 0; start < numSamples; start += maxSamples)
    {
        const int length = std::min (maxSamples, numSamples - start);
        // Samples are rows of maxLanes values but drive and wet have one value per sample, so a
        // second stretch starts at input[512] and drive[64].
        const float* x = input + start * maxLanes;
        const float* gains = drive + start;
        const float* wets = wet != nullptr ? wet + start : nullptr;
        float* y = output + start * maxLanes;

        // A drive of 0 clears the stages, which the records' own code does.
        if (anyDriveOff (gains, length))
        {
            for (int s = 0; s < length; ++s)
            {
                // Kept apart from y, which may be the same array as x, because the blend still
                // needs the dry input.
                alignas (32) float shaped[maxLanes];
                processOneByOne (x + s * maxLanes, gains[s], type, shaped, count);
                for (int k = 0; k < count; ++k)
                    y[s * maxLanes + k] =
                        wets != nullptr ? (1.0f - wets[s]) * x[s * maxLanes + k] + wets[s] * shaped[k] : shaped[k];
            }
            continue;
        }

        useCurve (type, count);
        // Every sample's antiderivatives first: they need no history. Then the difference
        // quotients and DC blockers, which run sample after sample; the input is read in full
        // before the first output is written, so the two may be one array.
        alignas (64) double u[maxSamples * maxLanes], fu[maxSamples * maxLanes];
        simd::distortionAntiderivatives (x, gains, type, u, fu, count, length);
        // A blocker as long as the stretch runs beside the quotients, its chain between theirs.
        // The quotient pass runs no group, so no side chain, without a lane.
        const bool withSide =
            count > 0 && side != nullptr && side->stage != nullptr && start == 0 && side->numSamples == length;
        // The chain points into the side stage's own record, so its blocker state carries on from
        // there without a copy.
        simd::DcBlockerChain chain{};
        if (withSide)
        {
            chain.shaped = side->shaped;
            chain.lastShaped = &side->stage->lastShaped;
            chain.dcOutput = &side->stage->dcOutput;
            chain.wet = side->wet;
            chain.dry = side->input;
            chain.output = side->output;
        }
        simd::distortionQuotients (lastInput, lastAntiderivative, lastShaped, dcOutput, u, fu, type, wets, y, count,
                                   length, withSide ? &chain : nullptr);
        if (withSide)
            side->stage = nullptr;
    }
}

void AdaaDistortionLanes::processOneByOne (const float* input, float drive, int type, float* output, int count) noexcept
{
    // A drive of 0 leaves a lane's lastType at -1, which matches none of the curves, so the next
    // useCurve recomputes its stale antiderivative at input 0.
    for (int k = 0; k < count; ++k)
    {
        AdaaDistortion stage;
        stage.lastInput = lastInput[k];
        stage.lastAntiderivative = lastAntiderivative[k];
        stage.lastShaped = lastShaped[k];
        stage.dcOutput = dcOutput[k];
        stage.lastType = lastType[k];
        output[k] = stage.processSample (input[k], drive, type);
        lastInput[k] = stage.lastInput;
        lastAntiderivative[k] = stage.lastAntiderivative;
        lastShaped[k] = stage.lastShaped;
        dcOutput[k] = stage.dcOutput;
        lastType[k] = stage.lastType;
    }
    // The records may have changed curve or been cleared.
    commonType = noCommonType;
}
