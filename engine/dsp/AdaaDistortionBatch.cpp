#include "engine/dsp/AdaaDistortionBatch.h"

#include <immintrin.h>

// The library's header declares its AVX2 functions only where the whole file is built for AVX2.
// This file is built for the baseline x86-64 so that nothing it shares with others (the inline
// curve functions) can carry AVX2 code to a processor without it; only the function below is.
extern "C" __m256d Sleef_expd4_u10avx2 (__m256d);
extern "C" __m256d Sleef_log1pd4_u10avx2 (__m256d);

namespace
{
constexpr int maxLanes = 8;

// Static initialisers may run before the compiler's own processor check, hence the explicit init.
const bool hasAvx2 = []
{
    __builtin_cpu_init ();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}();

// a + log1p (exp (-2a)) - ln 2 for four arguments, each within one ulp of the scalar form.
__attribute__ ((target ("avx2,fma"))) void logCoshAvx2 (const double* a, double* out, int count) noexcept
{
    const __m256d minusTwo = _mm256_set1_pd (-2.0);
    const __m256d ln2 = _mm256_set1_pd (distortion_detail::ln2);
    for (int i = 0; i < count; i += 4)
    {
        const __m256d x = _mm256_loadu_pd (a + i);
        const __m256d log1pPart = Sleef_log1pd4_u10avx2 (Sleef_expd4_u10avx2 (_mm256_mul_pd (x, minusTwo)));
        _mm256_storeu_pd (out + i, _mm256_sub_pd (_mm256_add_pd (x, log1pPart), ln2));
    }
}

void processLanes (AdaaDistortion* first, int stride, const float* input, double drive, int type, float* output,
                   int count) noexcept
{
    double u[maxLanes], argument[maxLanes] = {}, logCoshValue[maxLanes] = {};
    bool anyLogCosh = false;
    for (int k = 0; k < count; ++k)
    {
        first[k * stride].useCurve (type);
        u[k] = static_cast<double> (input[k]) * drive;
        if (distortion_detail::antiderivativeNeedsLogCosh (u[k], type))
        {
            argument[k] = distortion_detail::logCoshArgument (u[k], type);
            anyLogCosh = true;
        }
    }

    if (anyLogCosh)
    {
        if (hasAvx2)
            logCoshAvx2 (argument, logCoshValue, maxLanes);
        else
            for (int k = 0; k < count; ++k)
                logCoshValue[k] = distortion_detail::logCosh (argument[k]);
    }

    for (int k = 0; k < count; ++k)
    {
        const double fu = distortion_detail::antiderivativeWithLogCosh (u[k], type, logCoshValue[k]);
        output[k] = first[k * stride].finishSample (u[k], fu, type);
    }
}
} // namespace

void processDistortionBatch (AdaaDistortion* first, int stride, const float* input, float drive, int type,
                             float* output, int count) noexcept
{
    // A drive of 0 clears every record, and the clip curve has no logCosh to share.
    if (drive <= 0.0f || type == distortionClip)
    {
        for (int k = 0; k < count; ++k)
            output[k] = first[k * stride].processSample (input[k], drive, type);
        return;
    }

    for (int done = 0; done < count; done += maxLanes)
    {
        const int lanes = count - done < maxLanes ? count - done : maxLanes;
        processLanes (first + done * stride, stride, input + done, static_cast<double> (drive), type, output + done,
                      lanes);
    }
}

bool distortionBatchIsVectorised () noexcept
{
    return hasAvx2;
}
