#include "engine/dsp/AdaaDistortionBatch.h"

#include "engine/dsp/CpuFeatures.h"

#include <algorithm>
#include <immintrin.h>

// The library's header declares its AVX2 functions only where the whole file is built for AVX2.
// This file is built for the baseline x86-64 so that nothing it shares with others (the inline
// curve functions) can carry AVX2 code to a processor without it; only the functions marked
// below are.
extern "C" __m256d Sleef_expd4_u10avx2 (__m256d);
extern "C" __m256d Sleef_log1pd4_u10avx2 (__m256d);

namespace
{
constexpr int lanes = 4;

const bool hasAvx2 = cpuHasAvx2AndFma();

// u = x * drive and its antiderivative F(u) for four lanes: no history, so a whole stretch of
// samples can be done in one pass before the difference quotients.
__attribute__ ((target ("avx2,fma"))) inline void antiderivativesFourAvx2 (const float* input, double drive, int type,
                                                                           double* uOut, double* fuOut) noexcept
{
    using namespace distortion_detail;

    const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    const __m256d u = _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (input)), _mm256_set1_pd (drive));

    __m256d argument, magnitude = _mm256_setzero_pd(), driven = _mm256_setzero_pd();
    if (type == distortionOverdrive)
    {
        driven = _mm256_mul_pd (_mm256_set1_pd (overdrivePreGain), u);
        magnitude = _mm256_and_pd (driven, absMask);
        argument = _mm256_and_pd (_mm256_div_pd (_mm256_sub_pd (magnitude, _mm256_set1_pd (overdriveKnee)),
                                                 _mm256_set1_pd (overdriveShoulder)),
                                  absMask);
    }
    else
        argument = _mm256_and_pd (_mm256_add_pd (u, _mm256_set1_pd (1.1)), absMask);

    const __m256d logCoshValue = _mm256_sub_pd (
        _mm256_add_pd (argument,
                       Sleef_log1pd4_u10avx2 (Sleef_expd4_u10avx2 (_mm256_mul_pd (argument, _mm256_set1_pd (-2.0))))),
        _mm256_set1_pd (ln2));

    __m256d fu;
    if (type == distortionOverdrive)
    {
        const __m256d preGain = _mm256_set1_pd (overdrivePreGain);
        const __m256d linear =
            _mm256_div_pd (_mm256_mul_pd (_mm256_mul_pd (driven, _mm256_set1_pd (0.5)), driven), preGain);
        const __m256d shoulder = _mm256_div_pd (
            _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (logCoshValue, _mm256_set1_pd (overdriveShoulderSquared)),
                                          _mm256_mul_pd (magnitude, _mm256_set1_pd (overdriveKnee))),
                           _mm256_set1_pd (overdriveKneeSquaredHalf)),
            preGain);
        const __m256d inKnee = _mm256_cmp_pd (magnitude, _mm256_set1_pd (overdriveKnee), _CMP_LE_OQ);
        fu = _mm256_blendv_pd (shoulder, linear, inKnee);
    }
    else
        fu = _mm256_sub_pd (logCoshValue, _mm256_mul_pd (u, _mm256_set1_pd (distortionBias)));

    _mm256_storeu_pd (uOut, u);
    _mm256_storeu_pd (fuOut, fu);
}

// The difference quotient and DC blocker of four lanes from their u and F(u), with the same
// operations in the same order as finishSample. The rare lanes whose input barely moved take
// the curve at the midpoint, one by one.
__attribute__ ((target ("avx2,fma"))) inline void finishFourAvx2 (double* lastInputs, double* lastFs,
                                                                  double* lastShapeds, double* dcOutputs,
                                                                  const double* uIn, const double* fuIn, int type,
                                                                  float* output) noexcept
{
    const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    const __m256d u = _mm256_loadu_pd (uIn);
    const __m256d fu = _mm256_loadu_pd (fuIn);
    const __m256d lastInput = _mm256_loadu_pd (lastInputs);
    const __m256d lastF = _mm256_loadu_pd (lastFs);
    const __m256d lastShaped = _mm256_loadu_pd (lastShapeds);
    const __m256d dcOutput = _mm256_loadu_pd (dcOutputs);

    const __m256d d = _mm256_sub_pd (u, lastInput);
    const int moved = _mm256_movemask_pd (
        _mm256_cmp_pd (_mm256_and_pd (d, absMask), _mm256_set1_pd (AdaaDistortion::minimumStep), _CMP_GT_OQ));
    const __m256d y = _mm256_div_pd (_mm256_sub_pd (fu, lastF), d);
    const __m256d out = _mm256_add_pd (_mm256_sub_pd (y, lastShaped),
                                       _mm256_mul_pd (_mm256_set1_pd (AdaaDistortion::dcPole), dcOutput));

    if (moved == (1 << lanes) - 1)
    {
        _mm256_storeu_pd (lastInputs, u);
        _mm256_storeu_pd (lastFs, fu);
        _mm256_storeu_pd (lastShapeds, y);
        _mm256_storeu_pd (dcOutputs, out);
        _mm_storeu_ps (output, _mm256_cvtpd_ps (out));
        return;
    }

    alignas (32) double yLanes[lanes], outLanes[lanes];
    _mm256_store_pd (yLanes, y);
    _mm256_store_pd (outLanes, out);

    for (int k = 0; k < lanes; ++k)
    {
        if ((moved & (1 << k)) == 0)
        {
            AdaaDistortion stage;
            stage.lastInput = lastInputs[k];
            stage.lastAntiderivative = lastFs[k];
            stage.lastShaped = lastShapeds[k];
            stage.dcOutput = dcOutputs[k];
            output[k] = stage.finishSample (uIn[k], fuIn[k], type);
            yLanes[k] = stage.lastShaped;
            outLanes[k] = stage.dcOutput;
        }
        else
            output[k] = static_cast<float> (outLanes[k]);
        lastInputs[k] = uIn[k];
        lastFs[k] = fuIn[k];
        lastShapeds[k] = yLanes[k];
        dcOutputs[k] = outLanes[k];
    }
}

// Four stages at once, held as parallel arrays, with the same operations in the same order as
// processSample, so that only exp and log1p (within one ulp of the scalar calls) can differ. The
// caller has brought every stage's antiderivative to the curve.
__attribute__ ((target ("avx2,fma"))) void processFourLanesAvx2 (double* lastInputs, double* lastFs,
                                                                 double* lastShapeds, double* dcOutputs,
                                                                 const float* input, double drive, int type,
                                                                 float* output) noexcept
{
    alignas (32) double u[lanes], fu[lanes];
    antiderivativesFourAvx2 (input, drive, type, u, fu);
    finishFourAvx2 (lastInputs, lastFs, lastShapeds, dcOutputs, u, fu, type, output);
}

// The same on four stages of an array of records: gathered into lanes and scattered back.
void processFourAvx2 (AdaaDistortion* first, int stride, const float* input, double drive, int type,
                      float* output) noexcept
{
    AdaaDistortion* const s[lanes] = { first, first + stride, first + 2 * stride, first + 3 * stride };
    double lastInput[lanes], lastF[lanes], lastShaped[lanes], dcOutput[lanes];
    for (int k = 0; k < lanes; ++k)
    {
        s[k]->useCurve (type);
        lastInput[k] = s[k]->lastInput;
        lastF[k] = s[k]->lastAntiderivative;
        lastShaped[k] = s[k]->lastShaped;
        dcOutput[k] = s[k]->dcOutput;
    }
    processFourLanesAvx2 (lastInput, lastF, lastShaped, dcOutput, input, drive, type, output);
    for (int k = 0; k < lanes; ++k)
    {
        s[k]->lastInput = lastInput[k];
        s[k]->lastAntiderivative = lastF[k];
        s[k]->lastShaped = lastShaped[k];
        s[k]->dcOutput = dcOutput[k];
    }
}
} // namespace

void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept
{
    // Unknown curve numbers shape as tube.
    const int curve = type == distortionClip || type == distortionOverdrive ? type : distortionTube;
    int k = 0;

    // A drive of 0 clears every record, and the clip curve has no exp or log1p to share.
    if (hasAvx2 && drive > 0.0f && curve != distortionClip)
        for (; k + lanes <= count; k += lanes)
            processFourAvx2 (first + k * stride, stride, input + k, static_cast<double> (drive), type, output + k);

    for (; k < count; ++k)
        output[k] = first[k * stride].processSample (input[k], drive, type);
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
    commonType = noCommonType;
}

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
    if (commonType == type && count <= commonCount)
        return;
    for (int lane = 0; lane < count; ++lane)
        if (lastType[lane] != type)
        {
            lastAntiderivative[lane] = distortionAntiderivative (lastInput[lane], type);
            lastType[lane] = type;
        }
    commonType = type;
    commonCount = count;
}

void AdaaDistortionLanes::processOneByOne (const float* input, float drive, int type, float* output, int first,
                                           int count) noexcept
{
    for (int k = first; k < count; ++k)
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
    // A drive of 0 clears a stage's curve; any other leaves it at this one.
    if (first < count && (drive <= 0.0f || type != commonType))
        commonType = noCommonType;
}

void AdaaDistortionLanes::process (const float* input, float drive, int type, float* output, int count) noexcept
{
    const int curve = type == distortionClip || type == distortionOverdrive ? type : distortionTube;
    int k = 0;

    if (hasAvx2 && drive > 0.0f && curve != distortionClip)
    {
        useCurve (type, count);
        for (; k + lanes <= count; k += lanes)
            processFourLanesAvx2 (lastInput + k, lastAntiderivative + k, lastShaped + k, dcOutput + k, input + k,
                                  static_cast<double> (drive), type, output + k);
    }

    // The rest one stage at a time, through the record's own code.
    processOneByOne (input, drive, type, output, k, count);
}

void AdaaDistortionLanes::processSamples (const float* input, const float* drive, int type, float* output, int count,
                                          int numSamples) noexcept
{
    const int curve = type == distortionClip || type == distortionOverdrive ? type : distortionTube;
    bool driven = true;
    for (int s = 0; s < numSamples; ++s)
        driven = driven && drive[s] > 0.0f;

    if (! hasAvx2 || ! driven || curve == distortionClip)
    {
        for (int s = 0; s < numSamples; ++s)
            process (input + s * maxLanes, drive[s], type, output + s * maxLanes, count);
        return;
    }

    useCurve (type, count);
    const int vectorLanes = count - count % lanes;
    for (int start = 0; start < numSamples; start += maxSamples)
    {
        const int length = std::min (maxSamples, numSamples - start);
        const float* x = input + start * maxLanes;
        float* y = output + start * maxLanes;

        // Every sample's antiderivatives first: they need no history.
        alignas (32) double u[maxSamples * maxLanes], fu[maxSamples * maxLanes];
        for (int s = 0; s < length; ++s)
            for (int k = 0; k < vectorLanes; k += lanes)
                antiderivativesFourAvx2 (x + s * maxLanes + k, static_cast<double> (drive[start + s]), type,
                                         u + s * maxLanes + k, fu + s * maxLanes + k);

        // Then the difference quotients and DC blockers, which run sample after sample.
        for (int s = 0; s < length; ++s)
        {
            for (int k = 0; k < vectorLanes; k += lanes)
                finishFourAvx2 (lastInput + k, lastAntiderivative + k, lastShaped + k, dcOutput + k,
                                u + s * maxLanes + k, fu + s * maxLanes + k, type, y + s * maxLanes + k);
            processOneByOne (x + s * maxLanes, drive[start + s], type, y + s * maxLanes, vectorLanes, count);
        }
    }
}

bool distortionBatchIsVectorised() noexcept
{
    return hasAvx2;
}
