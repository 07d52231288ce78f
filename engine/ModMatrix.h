#pragma once

#include "engine/Tables.h"

#include <array>

// The modulation matrix as the voices and the processor evaluate it. Indices are those of
// modSourceNames and modDestinationNames, which are also the values of the slot parameters.

constexpr int numModSlots = 12;

namespace ModSource
{
enum : int
{
    none = 0,
    lfo1,
    lfo2,
    envAmp,
    envFilter,
    velocity,
    aftertouch,
    modWheel,
    keyTrack,
    gate,
    drift
};
} // namespace ModSource

namespace ModDest
{
enum : int
{
    cutoff = 0,
    pitch,
    level,
    pan,
    osc1Level,   // 4..6
    osc1Pan = 7, // 7..9
    osc1Detune = 10,
    osc1DistSend = 13,
    distDrive = 16,
    subLevel,
    subDistDrive,
    resonance,
    envAmount,
    unisonVoices,
    unisonDetune,
    unisonSpread,
    masterLevel,
    masterTune,
    masterOctave,
    ampAttack,
    ampDecay,
    ampSustain,
    ampRelease,
    filterAttack,
    filterDecay,
    filterSustain,
    filterRelease,
    delayTime,
    delayFeedback,
    delayMix,
    reverbMix,
    osc1PulseWidth, // 39..41
    none = modDestinationNone
};
} // namespace ModDest

static_assert (ModDest::osc1PulseWidth == 39, "destination indices follow modDestinationNames");
static_assert (ModSource::drift == numModSources - 1, "source indices follow modSourceNames");

// One slot as read for a block: source and destination taken as whole numbers.
struct ModSlot
{
    int source = ModSource::none;
    int destination = ModDest::none;
    float amount = 0.0f;
};

using ModSlots = std::array<ModSlot, numModSlots>;
using ModSourceValues = std::array<float, numModSources>;

// m[d]: the slots' contributions to destination d, summed in slot order.
inline float sumModulation (const ModSlots& slots, const ModSourceValues& values, int destination) noexcept
{
    float sum = 0.0f;
    for (const auto& slot : slots)
        if (slot.source != ModSource::none && slot.destination == destination)
            sum += values[(size_t) slot.source] * slot.amount;
    return sum;
}
