/*
 * Feeds the sum of both channels to parallel damped combs, sends each channel's comb sum through
 * allpasses in series and mixes the result with the dry signal; a separate kernel runs a stereo
 * block through a chain of second-order filter bands. Both work in place, one sample at a time
 * because of their feedback, and use vectors across combs or channels instead of across time.
 * Delay lines, positions and filter states belong to the caller's ReverbNetwork and ReverbEq, so
 * consecutive blocks must use the same objects.
 */
#include "engine/simd/ReverbKernels.h"

#include <algorithm>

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
    // Floats near 0.1 are about 7.5e-9 apart, so 1e-12 is lost in the addition and comes back as
    // exactly 0, while larger values are rounded to that grid. The two steps must not be
    // simplified away.
    x += 0.1f;
    x -= 0.1f;
    return x;
}

void processReverb (ReverbNetwork& network, float inputGain, const ReverbRamps& ramps, float* left, float* right,
                    int numSamples)
{
    constexpr int numCombs = ReverbNetwork::numCombs;
    // The cap keeps a wide target from loading past the numCombs entries; narrower vectors go
    // through the combs in several groups. The aligned loads need the network's comb arrays
    // aligned to the vector size.
    const hn::CappedTag<float, numCombs> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int lanes = (int) hn::Lanes (d);
    const auto tenth = hn::Set (d, 0.1f);
    alignas (64) float combOut[numCombs];

    for (int i = 0; i < numSamples; ++i)
    {
        // Read before the channels are overwritten at the end of the loop.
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
            // The combs share one sample buffer, each in its own section from combOffset, so index
            // stays relative to the section and the lanes can scatter without colliding.
            const auto at = hn::Add (hn::Load (di, network.combOffset + g), index);

            const auto output = hn::GatherIndex (d, network.combSamples, at);
            // A one-pole low-pass in the feedback path: a damping of 0.25, an output of 1 and a
            // last of 0 give 0.75. Higher damping keeps more of the old value.
            auto last = hn::Add (hn::Mul (output, take), hn::Mul (hn::Load (d, network.combLast + g), keep));
            // The vector form of undenormalise, with the same two steps.
            last = hn::Sub (hn::Add (last, tenth), tenth);
            auto stored = hn::Add (in, hn::Mul (last, feedback));
            stored = hn::Sub (hn::Add (stored, tenth), tenth);
            // Overwrites the slot just read, so the new value returns after combLength samples.
            hn::ScatterIndex (stored, d, network.combSamples, at);

            index = hn::Add (index, hn::Set (di, 1));
            // Testing for equality is enough because the index grows by one from below length:
            // with a length of 5 it goes from 4 to 0.
            index = hn::IfThenZeroElse (hn::RebindMask (di, hn::Eq (index, length)), index);
            hn::Store (index, di, network.combIndex + g);
            hn::Store (last, d, network.combLast + g);
            hn::Store (output, d, combOut + g);
        }

        // Summed in the framework's order, one comb after the other.
        float out[2] = { 0.0f, 0.0f };
        for (int j = 0; j < ReverbNetwork::combsPerChannel; ++j)
        {
            // The first combsPerChannel combs belong to the left channel, the following ones to
            // the right.
            out[0] += combOut[j];
            out[1] += combOut[ReverbNetwork::combsPerChannel + j];
        }

        for (int j = 0; j < ReverbNetwork::allPassesPerChannel; ++j)
            for (int c = 0; c < 2; ++c)
            {
                float* samples = network.allPassSamples[c][j];
                int& index = network.allPassIndex[c][j];
                const float buffered = samples[index];
                // out[c] is still this allpass's input here and in the subtraction below, which
                // then makes it the next one's input. An input of 1 into an empty line gives -1 at
                // once, then 1 and 0.5 after one and two trips round the line.
                samples[index] = undenormalise (out[c] + buffered * 0.5f);
                if (++index == network.allPassLength[c][j])
                    index = 0;
                out[c] = buffered - out[c];
            }

        // wet1 weighs the channel's own reverb and wet2 the other channel's, so wet2 sets how much
        // the sides cross.
        left[i] = out[0] * ramps.wet1[i] + out[1] * ramps.wet2[i] + left[i] * ramps.dry[i];
        right[i] = out[1] * ramps.wet1[i] + out[0] * ramps.wet2[i] + right[i] * ramps.dry[i];
    }
}
#if HWY_TARGET == HWY_SCALAR
bool processReverbEq (ReverbEq& eq, float* left, float* right, int numSamples)
{
    // Stays true only if every band's output is exactly 0 in both channels for the last two
    // samples, or for the one there is; an empty block returns true. A NaN counts as sound.
    bool tailSilent = true;
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            float x = channels[c][i];
            for (int b = 0; b < ReverbEq::numBands; ++b)
            {
                const float* k = eq.coefficients[b];
                float* s0 = &eq.state[b][0][c];
                float* s1 = &eq.state[b][1][c];
                // y needs the old s0, and the new s0 needs the old s1, so the three lines must
                // keep this order.
                const float y = (k[0] * x) + *s0;
                *s0 = (k[1] * x) - (k[3] * y) + *s1;
                *s1 = (k[2] * x) - (k[4] * y);
                x = y;
                if (i >= numSamples - 2)
                    tailSilent = tailSilent && y == 0.0f;
            }
            channels[c][i] = x;
        }
    return tailSilent;
}
#else
bool processReverbEq (ReverbEq& eq, float* left, float* right, int numSamples)
{
    const hn::FixedTag<float, 2> d;
    using V = hn::Vec<decltype (d)>;
    // Works on local copies of the states, which the loop after the samples must store back, or
    // the next block would start from old ones.
    V k[ReverbEq::numBands][5], s0[ReverbEq::numBands], s1[ReverbEq::numBands];
    for (int b = 0; b < ReverbEq::numBands; ++b)
    {
        for (int j = 0; j < 5; ++j)
            k[b][j] = hn::Set (d, eq.coefficients[b][j]);
        s0[b] = hn::Load (d, eq.state[b][0]);
        s1[b] = hn::Load (d, eq.state[b][1]);
    }

    // A mask of no lanes, to which the last two samples add each lane with a nonzero band output.
    auto nonZero = hn::FirstN (d, 0);
    alignas (16) float frame[2];
    for (int i = 0; i < numSamples; ++i)
    {
        frame[0] = left[i];
        frame[1] = right[i];
        auto x = hn::Load (d, frame);
        for (int b = 0; b < ReverbEq::numBands; ++b)
        {
            const auto y = hn::Add (hn::Mul (k[b][0], x), s0[b]);
            // Subtracts before adding s1, as the scalar form does, so the rounding steps match.
            s0[b] = hn::Add (hn::Sub (hn::Mul (k[b][1], x), hn::Mul (k[b][3], y)), s1[b]);
            s1[b] = hn::Sub (hn::Mul (k[b][2], x), hn::Mul (k[b][4], y));
            x = y;
            if (i >= numSamples - 2)
                nonZero = hn::Or (nonZero, hn::Ne (y, hn::Zero (d)));
        }
        hn::Store (x, d, frame);
        left[i] = frame[0];
        right[i] = frame[1];
    }

    for (int b = 0; b < ReverbEq::numBands; ++b)
    {
        hn::Store (s0[b], d, eq.state[b][0]);
        hn::Store (s1[b], d, eq.state[b][1]);
    }
    return hn::AllFalse (d, nonZero);
}
#endif
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (processReverb);
HWY_EXPORT (processReverbEq);

void ReverbEq::reset() noexcept
{
    // Four floats a band: two states for each of two channels. The coefficients are kept.
    std::fill (&state[0][0][0], &state[0][0][0] + numBands * 4, 0.0f);
}

bool processReverbEq (ReverbEq& eq, float* left, float* right, int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (processReverbEq) (eq, left, right, numSamples);
}

void processReverb (ReverbNetwork& network, float inputGain, const ReverbRamps& ramps, float* left, float* right,
                    int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (processReverb) (network, inputGain, ramps, left, right, numSamples);
}
} // namespace simd
#endif
