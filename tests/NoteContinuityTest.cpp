// A note that follows another on the same voice must not click, and a glide must not jump:
// re-strikes during a release and voice steals are measured at the processor's output, the
// glide on the pitch track of a sine.
#include "../tools/src/PresetAudition.h"
#include "InitSoundProcessor.h"
#include "ProcessorTestAccess.h"
#include "engine/ZendravoxVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = audition::sampleRate;

// A plain sine, whose steady sample step is small, so that any jump of the sound stands out.
void makeSine (ZendravoxAudioProcessor& processor, float voiceMode)
{
    setPlain (processor, "osc1_wave", 0.0f);
    setPlain (processor, "voice_mode", voiceMode);
    setPlain (processor, "release", 0.4f);
}
} // namespace

TEST (NoteContinuity, ReStrikeDuringTheReleaseAndAStolenVoiceDoNotClick)
{
    struct Case
    {
        const char* what;
        float mode;
        audition::Phrase phrase; // the note of interest starts at 0.6 s
    };
    const audition::Phrase reStrike{ { { 48, 0.0, 0.5 }, { 48, 0.6, 0.3 } }, 1.0 };
    audition::Phrase steal{ {}, 1.0 };
    for (int k = 0; k < numVoices; ++k)
        steal.notes.push_back ({ 48 + 2 * k, 0.0, 0.5 });
    steal.notes.push_back ({ 72, 0.6, 0.3 });

    const Case cases[] = {
        { "Mono", 1.0f, reStrike },
        { "Legato", 2.0f, reStrike },
        { "Unison Mono", 3.0f, reStrike },
        { "Poly, the ninth key steals a releasing voice", 0.0f, steal },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InitSoundProcessor processor;
        makeSine (processor, c.mode);
        const auto audio = audition::renderPhrase (processor, c.phrase);

        const float steady = audition::largestStep (audio, 0.25, 0.5);
        ASSERT_GT (steady, 1.0e-3f) << "the first note sounds";
        // 0.1 s into a 0.4 s release the old note is still loud; the new one starts there.
        EXPECT_LT (audition::largestStep (audio, 0.58, 0.7), 2.0f * steady);
    }
}

TEST (NoteContinuity, LiftingTheEarlierKeyLeavesARunningGlideAlone)
{
    // C3 held, C4 pressed at 0.3 s starts a 1 s glide up one octave; C3 is lifted half-way.
    const audition::Phrase phrase{ { { 48, 0.0, 0.8 }, { 60, 0.3, 1.5 } }, 1.6 };

    for (const float mode : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (mode == 1.0f ? "Mono" : "Legato");
        InitSoundProcessor processor;
        makeSine (processor, mode);
        setPlain (processor, "glide_time", 1.0f);
        const auto audio = audition::renderPhrase (processor, phrase);
        const auto* x = audio.getReadPointer (0);

        // Pitch from the time between rising zero crossings, against the straight line in octaves.
        double previousCrossing = -1.0;
        double worstCents = 0.0;
        for (int i = (int) (0.4 * rate); i < (int) (1.25 * rate); ++i)
        {
            if (! (x[i - 1] < 0.0f && x[i] >= 0.0f))
                continue;
            const double crossing = (i - 1 + (double) x[i - 1] / (double) (x[i - 1] - x[i])) / rate;
            if (previousCrossing > 0.0)
            {
                const double measured = 1.0 / (crossing - previousCrossing);
                const double middle = 0.5 * (crossing + previousCrossing);
                const double expected = 130.8128 * std::exp2 (juce::jlimit (0.0, 1.0, middle - 0.3));
                worstCents = std::max (worstCents, std::abs (1200.0 * std::log2 (measured / expected)));
            }
            previousCrossing = crossing;
        }
        // A period's chord across the bent line, the processor's latency and its filters are
        // worth a few cents; a jump to the target is hundreds.
        EXPECT_LT (worstCents, 25.0);
    }
}
