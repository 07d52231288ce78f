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
    float coefficient = 0.0f;
    float held = 0.0f; // the settled value, once heldFrom is set
};

// A gain for a new block. One held through the whole last stretch stays held where nothing it
// depends on changed: its value, target and coefficient settle it again at once, and its array
// still holds the value in every sample, so it need not be filled again.
inline SmoothedGain startGain (const SmoothedGain& last, float& value, float target, float* samples,
                               float coefficient) noexcept
{
    const bool held = last.heldFrom == 0 && last.value == &value && last.held == value && last.target == target &&
                      last.coefficient == coefficient && (samples == nullptr || samples == last.samples);
    return { &value, target, samples, held ? 0 : -1, coefficient, value };
}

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
            gain.held = value;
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
// From this many moving gains on, they step together in lanes.
constexpr int gainsWorthLanes = 8;

// One voice's smoothed gains for one stretch: the gains, the ones whose arrays do not yet hold
// them for the whole stretch (those that come to do so leave the list), the voice's coefficient
// and the stretch's length.
struct GainStretch
{
    SmoothedGain* gains;
    int* active;
    int* numActive;
    float coefficient;
    int length;
};

// At most this many gains step in lanes at once.
constexpr int gainLanes = 64;

// Moving gains, any voice's, that share coefficient and length: they step together in lanes and
// come out sample by sample, each a row of lanes, then go to their arrays four by four. The
// gains somebody reads come first, so that they lie side by side in the rows.
inline void smoothInLanes (SmoothedGain* const* moving, int numRead, int numMoving, float coefficient, int length,
                           int stretch) noexcept
{
    if (numMoving < gainsWorthLanes)
    {
        for (int m = 0; m < numMoving; ++m)
            smoothStretch (*moving[m], coefficient, length, stretch);
        return;
    }

    alignas (64) float values[gainLanes]{}, targets[gainLanes]{};
    for (int m = 0; m < numMoving; ++m)
    {
        values[m] = *moving[m]->value;
        targets[m] = moving[m]->target;
    }
    const int lanes = (numMoving + simd::smootherLaneBlock - 1) / simd::smootherLaneBlock * simd::smootherLaneBlock;
    alignas (64) float rows[VoiceSubBlock::length][gainLanes];
    const int settledAt = simd::smoothLanes (values, targets, lanes, coefficient, &rows[0][0], gainLanes, length);

    int m = 0;
    for (; m + 4 <= numRead; m += 4)
    {
        float* const into[4] = { moving[m]->samples, moving[m + 1]->samples, moving[m + 2]->samples,
                                 moving[m + 3]->samples };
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
            moving[m]->samples[s] = rows[s][m];

    for (int k = 0; k < numMoving; ++k)
    {
        auto& gain = *moving[k];
        *gain.value = values[k];
        if (settledAt < length)
        {
            if (gain.samples != nullptr)
                std::fill (gain.samples + settledAt, gain.samples + stretch, values[k]);
            gain.heldFrom = settledAt;
            gain.held = values[k];
        }
    }
}

// The stretch of the smoothed gains of several voices. Only the gains that move go into lanes:
// the others are held at once, or settle in the stretch's first step, which leaves them where
// they are. The moving gains of voices that share coefficient and length fill the lanes
// together, whatever voice they belong to.
inline void smoothGainsTogether (const GainStretch* voices, int count, int stretch) noexcept
{
    SmoothedGain* read[gainLanes];
    SmoothedGain* unread[gainLanes];
    int numRead = 0, numUnread = 0;
    float coefficient = 0.0f;
    int length = 0;
    const auto flush = [&]
    {
        std::copy_n (unread, numUnread, read + numRead);
        smoothInLanes (read, numRead, numRead + numUnread, coefficient, length, stretch);
        numRead = numUnread = 0;
    };

    for (int v = 0; v < count; ++v)
    {
        const auto& voice = voices[v];
        if (voice.coefficient != coefficient || voice.length != length)
        {
            flush();
            coefficient = voice.coefficient;
            length = voice.length;
        }
        for (int a = 0; a < *voice.numActive; ++a)
        {
            auto& gain = voice.gains[voice.active[a]];
            if (gain.heldFrom >= 0 || smoothStep (*gain.value, gain.target, coefficient) == *gain.value)
            {
                smoothStretch (gain, coefficient, length, stretch);
                continue;
            }
            if (numRead + numUnread == gainLanes)
                flush();
            if (gain.samples != nullptr)
                read[numRead++] = &gain;
            else
                unread[numUnread++] = &gain;
        }
    }
    flush();

    for (int v = 0; v < count; ++v)
    {
        const auto& voice = voices[v];
        int kept = 0;
        for (int a = 0; a < *voice.numActive; ++a)
            if (voice.gains[voice.active[a]].heldFrom != 0)
                voice.active[kept++] = voice.active[a];
        *voice.numActive = kept;
    }
}
} // namespace voice_gains
