// A smoothed gain carried from one block into the next must give the samples a gain started
// afresh gives: held on only where nothing it depends on changed, moving again where its
// target, value, coefficient or array did.
#include "engine/SmoothedGains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int stretch = VoiceSubBlock::length;

// The stretches of one block for a single gain, as the voice's control steps them.
void stepBlock (voice_gains::SmoothedGain& gain, float coefficient, int numStretches)
{
    int active[1] = { 0 };
    int numActive = gain.heldFrom == 0 ? 0 : 1;
    for (int k = 0; k < numStretches; ++k)
    {
        const voice_gains::GainStretch voice{ &gain, active, &numActive, coefficient, stretch };
        voice_gains::smoothGainsTogether (&voice, 1, stretch);
    }
}

float coefficientAt (double rate)
{
    return (float) (1.0 - std::exp (-1.0 / (0.01 * rate)));
}
} // namespace

TEST (SmoothedGains, AGainCarriedIntoTheNextBlockStepsLikeOneStartedAfresh)
{
    const float coefficient = coefficientAt (88200.0);
    struct Case
    {
        const char* name;
        int settleStretches; // the last block's stretches: few leave the gain moving
        float lastTarget, target;
        float newValue; // NaN: the value the last block left
        float coefficient;
        bool readBefore;
        bool staysHeld;
    };
    const float kept = std::nanf ("");
    const Case table[] = {
        { "nothing changed", 400, 0.6f, 0.6f, kept, coefficient, true, true },
        { "target changed", 400, 0.6f, 0.2f, kept, coefficient, true, false },
        { "target changed by one step of float", 400, 0.6f, std::nextafter (0.6f, 1.0f), kept, coefficient, true,
          false },
        { "a new note set the value", 400, 0.6f, 0.6f, 0.9f, coefficient, true, false },
        { "the render rate changed", 400, 0.6f, 0.6f, kept, coefficientAt (44100.0), true, false },
        { "the render rate changed towards a new target", 400, 0.6f, 0.3f, kept, coefficientAt (44100.0), true, false },
        { "nobody read the array last block", 400, 0.6f, 0.6f, kept, coefficient, false, false },
        { "still moving at the block's end", 3, 0.6f, 0.6f, kept, coefficient, true, false },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        float value = 0.0f;
        float samples[stretch];
        std::fill_n (samples, stretch, -1.0f);

        voice_gains::SmoothedGain gain{};
        gain = voice_gains::startGain (gain, value, c.lastTarget, c.readBefore ? samples : nullptr, coefficient);
        stepBlock (gain, coefficient, c.settleStretches);
        if (c.settleStretches > 100)
        {
            ASSERT_EQ (gain.heldFrom, 0) << "the last block must end held";
        }

        if (! std::isnan (c.newValue))
            value = c.newValue;

        // The gain afresh, on a copy of everything the carried one sees.
        float freshValue = value;
        float freshSamples[stretch];
        std::copy_n (samples, stretch, freshSamples);
        voice_gains::SmoothedGain fresh{ &freshValue, c.target, freshSamples };

        gain = voice_gains::startGain (gain, value, c.target, samples, c.coefficient);
        EXPECT_EQ (gain.heldFrom == 0, c.staysHeld);

        for (int k = 0; k < 3; ++k)
        {
            stepBlock (gain, c.coefficient, 1);
            stepBlock (fresh, c.coefficient, 1);
            EXPECT_EQ (std::memcmp (samples, freshSamples, sizeof (samples)), 0) << "stretch " << k;
            EXPECT_EQ (value, freshValue) << "stretch " << k;
        }
        if (std::abs (c.target - c.lastTarget) > 0.01f)
        {
            EXPECT_NE (samples[0], samples[stretch - 1]) << "a new target moves the gain";
        }
    }
}
