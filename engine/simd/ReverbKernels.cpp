#include "engine/simd/ReverbKernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/ReverbKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The framework's guard against denormals, kept because it also rounds what the combs store.
inline float undenormalise (float x)
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

void processReverb (ReverbNetwork& network, float inputGain, const ReverbRamps& ramps, float* left, float* right,
                    int numSamples)
{
    constexpr int numCombs = ReverbNetwork::numCombs;
    const hn::CappedTag<float, numCombs> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int lanes = (int) hn::Lanes (d);
    const auto tenth = hn::Set (d, 0.1f);
    alignas (64) float combOut[numCombs];

    for (int i = 0; i < numSamples; ++i)
    {
        const float input = (left[i] + right[i]) * inputGain;
        const float damp = ramps.damping[i];
        const auto keep = hn::Set (d, damp);
        const auto take = hn::Set (d, 1.0f - damp);
        const auto feedback = hn::Set (d, ramps.feedback[i]);
        const auto in = hn::Set (d, input);

        for (int g = 0; g < numCombs; g += lanes)
        {
            auto index = hn::Load (di, network.combIndex + g);
            const auto length = hn::Load (di, network.combLength + g);
            const auto at = hn::Add (hn::Load (di, network.combOffset + g), index);

            const auto output = hn::GatherIndex (d, network.combSamples, at);
            auto last = hn::Add (hn::Mul (output, take), hn::Mul (hn::Load (d, network.combLast + g), keep));
            last = hn::Sub (hn::Add (last, tenth), tenth);
            auto stored = hn::Add (in, hn::Mul (last, feedback));
            stored = hn::Sub (hn::Add (stored, tenth), tenth);
            hn::ScatterIndex (stored, d, network.combSamples, at);

            index = hn::Add (index, hn::Set (di, 1));
            index = hn::IfThenZeroElse (hn::RebindMask (di, hn::Eq (index, length)), index);
            hn::Store (index, di, network.combIndex + g);
            hn::Store (last, d, network.combLast + g);
            hn::Store (output, d, combOut + g);
        }

        // Summed in the framework's order, one comb after the other.
        float out[2] = { 0.0f, 0.0f };
        for (int j = 0; j < ReverbNetwork::combsPerChannel; ++j)
        {
            out[0] += combOut[j];
            out[1] += combOut[ReverbNetwork::combsPerChannel + j];
        }

        for (int j = 0; j < ReverbNetwork::allPassesPerChannel; ++j)
            for (int c = 0; c < 2; ++c)
            {
                float* samples = network.allPassSamples[c][j];
                int& index = network.allPassIndex[c][j];
                const float buffered = samples[index];
                samples[index] = undenormalise (out[c] + buffered * 0.5f);
                if (++index == network.allPassLength[c][j])
                    index = 0;
                out[c] = buffered - out[c];
            }

        left[i] = out[0] * ramps.wet1[i] + out[1] * ramps.wet2[i] + left[i] * ramps.dry[i];
        right[i] = out[1] * ramps.wet1[i] + out[0] * ramps.wet2[i] + right[i] * ramps.dry[i];
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (processReverb);

void processReverb (ReverbNetwork& network, float inputGain, const ReverbRamps& ramps, float* left, float* right,
                    int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (processReverb) (network, inputGain, ramps, left, right, numSamples);
}
} // namespace simd
#endif
