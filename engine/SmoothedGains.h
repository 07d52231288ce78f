#pragma once

#include "engine/VoiceSubBlock.h"
#include "engine/simd/ControlKernels.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

// The voice's smoothed gains over one stretch of its render.
namespace voice_gains
{
// A value that one 10 ms one-pole step towards its target leaves where it was stays there: the
// target and the coefficient hold for the block. The state of one smoothed value in a block.
struct SmoothedGain
{
    float* value;
    float target;
    float* samples;    // the value of every sample of the stretch; nullptr where nobody reads it
    int heldFrom = -1; // the stretch's samples hold the settled value from here on; -1 while moving
};

// One 10 ms one-pole step, snapping to the target once closer than 0.00001
inline float smoothStep (float value, float target, float coefficient) noexcept
{
    const float next = value + (target - value) * coefficient;
    return std::abs (target - next) < 1.0e-5f ? target : next;
}

// The stretch of one smoothed value, one step per sample until it settles; a settled value fills
// the rest of its array once, and what a later stretch still holds from the last only.
inline void smoothStretch (SmoothedGain& gain, float coefficient, int length, int stretch) noexcept
{
    float* samples = gain.samples;
    if (gain.heldFrom >= 0)
    {
        if (samples != nullptr)
            std::fill_n (samples, gain.heldFrom, *gain.value);
        gain.heldFrom = 0;
        return;
    }
    float value = *gain.value;
    const float target = gain.target;
    for (int s = 0; s < length; ++s)
    {
        const float next = smoothStep (value, target, coefficient);
        const bool settled = next == value;
        value = next;
        if (settled)
        {
            if (samples != nullptr)
                std::fill (samples + s, samples + stretch, value);
            gain.heldFrom = s;
            break;
        }
        if (samples != nullptr)
            samples[s] = value;
    }
    *gain.value = value;
}

// Every smoothed gain of a voice: level and send of each oscillator, the pan gains of each
// copy, the sub's level and send, the output and unison gains.
constexpr int maxSmoothedGains = 2 * numOscillators + 2 * maxUnison * numOscillators + 4;
static_assert (maxSmoothedGains <= 64, "the gains fit the lanes' rows");
// From this many moving gains on, they step together in lanes.
constexpr int gainsWorthLanes = 8;

// The stretch of the smoothed gains in active, the ones whose arrays do not yet hold them for
// the whole stretch; those that come to do so leave the list. Where enough of them move, the
// moving ones step in lanes and come out sample by sample, each a row of lanes, then go to
// their arrays four by four.
inline void smoothGainsStretch (SmoothedGain* gains, int* active, int& numActive, float coefficient, int length,
                                int stretch) noexcept
{
    // Only the gains that move go into lanes: the others are held at once, or settle in the
    // stretch's first step, which leaves them where they are. The lanes of the gains somebody
    // reads come first, so that they lie side by side in the rows.
    int moving[maxSmoothedGains], unread[maxSmoothedGains];
    int numMoving = 0, numUnread = 0;
    for (int a = 0; a < numActive; ++a)
    {
        auto& gain = gains[active[a]];
        if (gain.heldFrom >= 0 || smoothStep (*gain.value, gain.target, coefficient) == *gain.value)
            smoothStretch (gain, coefficient, length, stretch);
        else if (gain.samples != nullptr)
            moving[numMoving++] = active[a];
        else
            unread[numUnread++] = active[a];
    }
    const int numRead = numMoving;
    std::copy_n (unread, numUnread, moving + numMoving);
    numMoving += numUnread;

    const auto dropHeld = [&]
    {
        int kept = 0;
        for (int a = 0; a < numActive; ++a)
            if (gains[active[a]].heldFrom != 0)
                active[kept++] = active[a];
        numActive = kept;
    };
    if (numMoving < gainsWorthLanes)
    {
        for (int m = 0; m < numMoving; ++m)
            smoothStretch (gains[moving[m]], coefficient, length, stretch);
        dropHeld();
        return;
    }

    constexpr int rowLength = 64;
    alignas (64) float values[rowLength]{}, targets[rowLength]{};
    for (int m = 0; m < numMoving; ++m)
    {
        values[m] = *gains[moving[m]].value;
        targets[m] = gains[moving[m]].target;
    }
    const int lanes = (numMoving + simd::smootherLaneBlock - 1) / simd::smootherLaneBlock * simd::smootherLaneBlock;
    alignas (64) float rows[VoiceSubBlock::length][rowLength];
    const int settledAt = simd::smoothLanes (values, targets, lanes, coefficient, &rows[0][0], rowLength, length);

    int m = 0;
    for (; m + 4 <= numRead; m += 4)
    {
        float* const into[4] = { gains[moving[m]].samples, gains[moving[m + 1]].samples, gains[moving[m + 2]].samples,
                                 gains[moving[m + 3]].samples };
        int s = 0;
        for (; s + 4 <= settledAt; s += 4)
        {
            __m128 r0 = _mm_load_ps (&rows[s][m]), r1 = _mm_load_ps (&rows[s + 1][m]);
            __m128 r2 = _mm_load_ps (&rows[s + 2][m]), r3 = _mm_load_ps (&rows[s + 3][m]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (into[0] + s, r0);
            _mm_storeu_ps (into[1] + s, r1);
            _mm_storeu_ps (into[2] + s, r2);
            _mm_storeu_ps (into[3] + s, r3);
        }
        for (; s < settledAt; ++s)
            for (int r = 0; r < 4; ++r)
                into[r][s] = rows[s][m + r];
    }
    for (; m < numRead; ++m)
        for (int s = 0; s < settledAt; ++s)
            gains[moving[m]].samples[s] = rows[s][m];

    for (int k = 0; k < numMoving; ++k)
    {
        auto& gain = gains[moving[k]];
        *gain.value = values[k];
        if (settledAt < length)
        {
            if (gain.samples != nullptr)
                std::fill (gain.samples + settledAt, gain.samples + stretch, values[k]);
            gain.heldFrom = settledAt;
        }
    }
    dropHeld();
}
} // namespace voice_gains
