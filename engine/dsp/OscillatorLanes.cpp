#include "engine/dsp/OscillatorLanes.h"

#include "engine/dsp/CpuFeatures.h"

#include <immintrin.h>

namespace
{
constexpr int lanes = 4;

const bool hasAvx2 = cpuHasAvx2AndFma();

// polyBlep on four lanes: both branches, then the one the scalar code takes. Most samples are
// far from a step in every lane and skip the divisions.
__attribute__ ((target ("avx2,fma"))) inline __m256d polyBlepAvx2 (__m256d t, __m256d dt) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0);
    const __m256d early = _mm256_cmp_pd (t, dt, _CMP_LT_OQ);
    const __m256d late = _mm256_cmp_pd (t, _mm256_sub_pd (one, dt), _CMP_GT_OQ);
    if (_mm256_movemask_pd (_mm256_or_pd (early, late)) == 0)
        return _mm256_setzero_pd();
    const __m256d x1 = _mm256_div_pd (t, dt);
    const __m256d rising = _mm256_sub_pd (_mm256_sub_pd (_mm256_mul_pd (two, x1), _mm256_mul_pd (x1, x1)), one);
    const __m256d x2 = _mm256_div_pd (_mm256_sub_pd (t, one), dt);
    const __m256d falling = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (x2, x2), _mm256_mul_pd (two, x2)), one);
    return _mm256_blendv_pd (_mm256_and_pd (late, falling), rising, early);
}

// The same operations in the same order as PolyBlepOscillator::nextSample, four lanes at a time.
__attribute__ ((target ("avx2,fma"))) void processFourAvx2 (OscillatorLanes& o, int first, const double* multiplier,
                                                            float pulseWidth, float* output) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0), zero = _mm256_setzero_pd();
    const __m256d t = _mm256_load_pd (o.phase + first);
    const __m256d dt = _mm256_mul_pd (_mm256_load_pd (o.step + first), _mm256_loadu_pd (multiplier + first));

    __m256d raw;
    float kindGain = 1.0f;
    switch (o.kind)
    {
    case PolyBlepOscillator::triangle:
    {
        const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
        raw = _mm256_sub_pd (_mm256_mul_pd (two, _mm256_and_pd (_mm256_sub_pd (_mm256_mul_pd (two, t), one), absMask)),
                             one);
        break;
    }
    case PolyBlepOscillator::square:
    {
        __m256d half = _mm256_add_pd (t, _mm256_set1_pd (0.5));
        half = _mm256_blendv_pd (half, _mm256_sub_pd (half, one), _mm256_cmp_pd (half, one, _CMP_GE_OQ));
        const __m256d level =
            _mm256_blendv_pd (_mm256_set1_pd (-1.0), one, _mm256_cmp_pd (t, _mm256_set1_pd (0.5), _CMP_LT_OQ));
        raw = _mm256_sub_pd (_mm256_add_pd (level, polyBlepAvx2 (t, dt)), polyBlepAvx2 (half, dt));
        kindGain = PolyBlepOscillator::squareGain;
        break;
    }
    case PolyBlepOscillator::pulse:
    {
        const __m256d w = _mm256_set1_pd ((double) pulseWidth);
        __m256d fall = _mm256_sub_pd (t, w);
        fall = _mm256_blendv_pd (fall, _mm256_add_pd (fall, one), _mm256_cmp_pd (fall, zero, _CMP_LT_OQ));
        const __m256d level = _mm256_blendv_pd (_mm256_set1_pd (-1.0), one, _mm256_cmp_pd (t, w, _CMP_LT_OQ));
        raw = _mm256_sub_pd (_mm256_sub_pd (_mm256_add_pd (level, polyBlepAvx2 (t, dt)), polyBlepAvx2 (fall, dt)),
                             _mm256_sub_pd (_mm256_mul_pd (two, w), one));
        kindGain = PolyBlepOscillator::squareGain;
        break;
    }
    default: // saw
        raw = _mm256_sub_pd (_mm256_sub_pd (_mm256_mul_pd (two, t), one), polyBlepAvx2 (t, dt));
        break;
    }

    _mm256_store_pd (o.lastIncrement + first, dt);

    // The fractional part where the step left [0, 1); a tiny negative phase rounds up to 1.0.
    const __m256d next = _mm256_add_pd (t, dt);
    const __m256d inside =
        _mm256_and_pd (_mm256_cmp_pd (next, zero, _CMP_GE_OQ), _mm256_cmp_pd (next, one, _CMP_LT_OQ));
    const __m256d fraction = _mm256_sub_pd (next, _mm256_floor_pd (next));
    const __m256d wrappedPhase = _mm256_and_pd (fraction, _mm256_cmp_pd (fraction, one, _CMP_LT_OQ));
    _mm256_store_pd (o.phase + first, _mm256_blendv_pd (wrappedPhase, next, inside));
    _mm256_store_pd (o.wrapped + first, _mm256_andnot_pd (inside, one));

    const __m128 value = _mm_mul_ps (_mm_mul_ps (_mm256_cvtpd_ps (raw), _mm_set1_ps (o.gain)), _mm_set1_ps (kindGain));
    _mm_storeu_ps (output + first, value);
}
} // namespace

bool OscillatorLanes::canRun (int kind) noexcept
{
    return hasAvx2 && kind != PolyBlepOscillator::sine && kind != PolyBlepOscillator::noise;
}

void OscillatorLanes::load (const PolyBlepOscillator* first, int stride, int numOscillators) noexcept
{
    count = numOscillators;
    kind = first->kind;
    gain = first->gain;
    for (int k = 0; k < maxLanes; ++k)
    {
        // Lanes past the count run on a still phase and are never stored.
        const bool used = k < count;
        const auto& osc = first[used ? k * stride : 0];
        phase[k] = used ? osc.phase : 0.0;
        step[k] = used ? osc.increment * osc.octaveFactor * osc.semitoneFactor * osc.detuneFactor : 0.0;
        lastIncrement[k] = osc.lastIncrement;
        wrapped[k] = osc.wrapped ? 1.0 : 0.0;
    }
}

void OscillatorLanes::store (PolyBlepOscillator* first, int stride) const noexcept
{
    for (int k = 0; k < count; ++k)
    {
        auto& osc = first[k * stride];
        osc.phase = phase[k];
        osc.lastIncrement = lastIncrement[k];
        osc.wrapped = wrapped[k] != 0.0;
    }
}

void OscillatorLanes::process (const double* multiplier, float pulseWidth, float* output) noexcept
{
    for (int k = 0; k < count; k += lanes)
        processFourAvx2 (*this, k, multiplier, pulseWidth, output);
}
