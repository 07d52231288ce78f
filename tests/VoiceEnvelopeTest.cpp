#include "engine/VoiceEnvelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The envelopes step a stretch at a time through the framework's buffer pass; every value, and
// the state a later note-off or rate change reads, must be what sample-by-sample stepping gives.
namespace
{
constexpr double rate = 48000.0;

struct Step
{
    enum Kind
    {
        stretch, // `times` stretches of `samples` samples
        noteOn,
        noteOff,
        parameters,
        sampleRate,
        reset
    } kind;
    int samples = 0;
    VoiceEnvelope::Parameters settings{};
    double newRate = 0.0;
    int times = 1;
};

Step run (int samples, int times = 1)
{
    return { Step::stretch, samples, {}, 0.0, times };
}
Step on()
{
    return { Step::noteOn };
}
Step off()
{
    return { Step::noteOff };
}
Step set (float attack, float decay, float sustain, float release)
{
    return { Step::parameters, 0, { attack, decay, sustain, release } };
}
Step rateOf (double newRate)
{
    return { Step::sampleRate, 0, {}, newRate };
}
Step clear()
{
    return { Step::reset };
}

// Runs the steps on two envelopes, one stepped sample by sample, and compares every value bit
// for bit; failures name the step. With levels unread, a stretch that begins at the held level
// and stays active need only come out right in its first and last sample.
void expectSameAsSampleBySample (const std::string& what, const std::vector<Step>& steps, bool levelsRead = true)
{
    VoiceEnvelope bySample, byStretch;
    for (auto* e : { &bySample, &byStretch })
        e->setSampleRate (rate);
    byStretch.setLevelsRead (levelsRead);
    float sustain = 0.0f;

    for (size_t k = 0; k < steps.size(); ++k)
    {
        const auto& step = steps[k];
        const auto where = what + ", step " + std::to_string (k);
        for (auto* e : { &bySample, &byStretch })
            switch (step.kind)
            {
            case Step::noteOn:
                e->noteOn();
                break;
            case Step::noteOff:
                e->noteOff();
                break;
            case Step::parameters:
                e->setParameters (step.settings);
                sustain = step.settings.sustain;
                break;
            case Step::sampleRate:
                e->setSampleRate (step.newRate);
                break;
            case Step::reset:
                e->reset();
                break;
            case Step::stretch:
                break;
            }
        if (step.kind != Step::stretch)
            continue;

        for (int t = 0; t < step.times; ++t)
        {
            std::vector<float> expected ((size_t) step.samples), levels ((size_t) step.samples, -1.0f);
            for (auto& x : expected)
                x = bySample.getNextSample();
            byStretch.renderSamples (levels.data(), step.samples);
            ASSERT_EQ (byStretch.isActive(), bySample.isActive()) << where << ", stretch " << t;
            if (! levelsRead && step.samples > 2 && expected[0] == sustain && bySample.isActive())
            {
                ASSERT_EQ (std::memcmp (&levels.front(), &expected.front(), sizeof (float)), 0) << where;
                ASSERT_EQ (std::memcmp (&levels.back(), &expected.back(), sizeof (float)), 0) << where;
                continue;
            }
            ASSERT_EQ (std::memcmp (levels.data(), expected.data(), expected.size() * sizeof (float)), 0)
                << where << ", stretch " << t;
        }
    }
}
} // namespace

TEST (VoiceEnvelopeStretches, EqualSampleBySampleSteppingThroughEveryStage)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // Times in seconds at 48 kHz: 0.001 s is 48 samples, so stages begin and end inside
    // stretches of 64 and 37 samples.
    const Case cases[] = {
        { "idle, never started", { set (0.01f, 0.1f, 0.5f, 0.1f), run (64), run (1) } },
        { "attack, decay and sustain in and across stretches",
          { set (0.002f, 0.003f, 0.6f, 0.1f), on(), run (64), run (37), run (64), run (64), run (300), run (64) } },
        { "release starting and ending inside stretches",
          { set (0.001f, 0.001f, 0.7f, 0.0015f), on(), run (100), off(), run (37, 3), run (64) } },
        { "release taking many stretches",
          { set (0.001f, 0.001f, 0.7f, 0.02f), on(), run (200), off(), run (64, 17) } },
        { "sustain 0: the level held at 0, then a release from 0",
          { set (0.001f, 0.001f, 0.0f, 0.05f), on(), run (200), run (64), off(), run (64, 2) } },
        { "sustain 1: no decay", { set (0.001f, 0.05f, 1.0f, 0.001f), on(), run (64), run (64), off(), run (64) } },
        { "no attack and no decay: straight to the held level",
          { set (0.0f, 0.0f, 0.4f, 0.001f), on(), run (64), off(), run (64) } },
        { "sustain changed while held, released after one stretch",
          { set (0.001f, 0.001f, 0.8f, 0.002f), on(), run (200), set (0.001f, 0.001f, 0.2f, 0.002f), run (64), off(),
            run (64, 2) } },
        { "settings changed in every stage",
          { set (0.004f, 0.004f, 0.5f, 0.004f), on(), run (64), set (0.002f, 0.004f, 0.5f, 0.004f), run (64),
            set (0.002f, 0.001f, 0.9f, 0.004f), run (64), run (64), off(), set (0.002f, 0.001f, 0.9f, 0.001f),
            run (64, 4) } },
        { "a release at a rate change",
          { set (0.001f, 0.001f, 0.6f, 0.003f), on(), run (128), off(), run (37), rateOf (96000.0), run (64, 3),
            rateOf (44100.0), run (64, 4) } },
        { "a rate change while held, then a release",
          { set (0.001f, 0.001f, 0.6f, 0.002f), on(), run (128), rateOf (192000.0), run (64), off(), run (64, 6) } },
        { "a new note in the release, and a reset",
          { set (0.002f, 0.001f, 0.5f, 0.01f), on(), run (200), off(), run (64), on(), run (64), run (64), clear(),
            run (64), on(), run (64) } },
        { "one-sample stretches", { set (0.0001f, 0.0001f, 0.5f, 0.0001f), on(), run (1, 10), off(), run (1, 6) } },
        // Steps of exactly a quarter (2^-10 s at 4096 Hz): the attack and the release each pass
        // through the held level, a stretch starting on it.
        { "an attack and a release through the held level",
          { rateOf (4096.0), set (0x1p-10f, 0x1p-10f, 0.5f, 0x1p-10f), on(), run (1), run (3), off(), run (1), run (6),
            on(), run (1), run (5), run (4) } },
    };
    for (const auto& c : cases)
        for (const bool levelsRead : { true, false })
            expectSameAsSampleBySample (c.what + std::string (levelsRead ? "" : ", levels unread"), c.steps,
                                        levelsRead);

    // The attack (about 48 samples) ends in the first stretch's last sample in one of these, and
    // the next stretch is all sustain: the level held must be stored for the release, not the
    // attack's peak.
    for (const int first : { 47, 48, 49 })
        expectSameAsSampleBySample ("attack into a sustain without decay, first stretch " + std::to_string (first),
                                    { set (0.001f, 0.0f, 0.3f, 0.001f), on(), run (first), run (64), off(), run (64) });
}

// A note let go in its attack whose release steps first onto the held level, then ends within
// the stretch: an unread envelope cannot skip those levels, as the voice's end is found in them.
TEST (VoiceEnvelopeStretches, UnreadLevelsOfAReleaseThatStartsAtTheHeldLevelAreAllStepped)
{
    constexpr int attackSamples = 10;
    const VoiceEnvelope::Parameters probeSettings{ 0.001f, 0.001f, 0.5f, 0.0005f };
    VoiceEnvelope probe;
    probe.setSampleRate (rate);
    probe.setParameters (probeSettings);
    probe.noteOn();
    for (int s = 0; s < attackSamples; ++s)
        probe.getNextSample();
    probe.noteOff();
    const float firstOfRelease = probe.getNextSample();
    ASSERT_GT (firstOfRelease, 0.0f);

    const auto& p = probeSettings;
    for (const bool levelsRead : { true, false })
        expectSameAsSampleBySample ("release from the attack onto the held level",
                                    { set (p.attack, p.decay, firstOfRelease, p.release), on(), run (attackSamples),
                                      off(), run (64), run (64) },
                                    levelsRead);
}

// The buffer pass multiplies ones by the held level and clears for 0; a subnormal level (which
// multiplies to 0 with denormals off, as on the audio thread) and -0 must still come out as the
// level itself.
TEST (VoiceEnvelopeStretches, HeldLevelsTheBufferPassWouldRoundComeOutAsThemselves)
{
    const juce::ScopedNoDenormals noDenormals;
    for (const float sustain : { 1.0e-40f, -0.0f, 1.1754942e-38f })
        for (const bool levelsRead : { true, false })
            expectSameAsSampleBySample (
                "sustain " + std::to_string (sustain),
                { set (0.0f, 0.0f, sustain, 0.001f), on(), run (64), run (64), off(), run (64) }, levelsRead);
}

namespace
{
// The per-sample loop that stepEnvelopes replaces.
int stepSampleBySample (VoiceEnvelope& amp, VoiceEnvelope& osc1, VoiceEnvelope& filter, float* ampLevel,
                        float* osc1Level, float* filterLevel, int numSamples, bool& ended)
{
    int length = numSamples;
    for (int s = 0; s < length; ++s)
    {
        ampLevel[s] = amp.getNextSample();
        osc1Level[s] = osc1.getNextSample();
        if (! amp.isActive() && ! osc1.isActive())
        {
            length = s + 1;
            ended = true;
        }
    }
    for (int s = 0; s < length; ++s)
        filterLevel[s] = filter.getNextSample();
    return length;
}
} // namespace

namespace
{
struct EndCase
{
    const char* what;
    float ampRelease, osc1Release; // seconds; a negative time leaves the envelope unstarted
    int stretch;
};

// Steps three envelopes (amplitude, oscillator 1, filter) with stepEnvelopes and three with the
// per-sample loop, released in the third stretch, until the voice ends. With levels unread,
// oscillator 1's and the filter's levels are left to the stepping to compare but their last.
void expectEndAsSampleBySample (const EndCase& c, bool levelsRead)
{
    VoiceEnvelope envelopes[2][3];
    for (auto& set : envelopes)
    {
        const float releases[3] = { c.ampRelease, c.osc1Release, 0.05f };
        for (int e = 0; e < 3; ++e)
        {
            set[e].setSampleRate (rate);
            set[e].setParameters ({ 0.0005f, 0.0005f, 0.6f, std::max (releases[e], 0.001f) });
            if (releases[e] >= 0.0f)
                set[e].noteOn();
        }
    }
    envelopes[1][1].setLevelsRead (levelsRead);
    envelopes[1][2].setLevelsRead (levelsRead);

    bool endedBySample = false, endedByStretch = false;
    for (int k = 0; k < 1000 && ! endedBySample; ++k)
    {
        const auto where = std::string (c.what) + ", stretch " + std::to_string (k);
        if (k == 2)
            for (auto& set : envelopes)
                for (auto& e : set)
                    e.noteOff();

        float expected[3][64]{}, levels[3][64]{};
        const int expectedLength = stepSampleBySample (envelopes[0][0], envelopes[0][1], envelopes[0][2], expected[0],
                                                       expected[1], expected[2], c.stretch, endedBySample);
        const int length = stepEnvelopes (envelopes[1][0], envelopes[1][1], envelopes[1][2], levels[0], levels[1],
                                          levels[2], c.stretch, endedByStretch);
        ASSERT_EQ (length, expectedLength) << where;
        ASSERT_EQ (endedByStretch, endedBySample) << where;
        for (int e = 0; e < 3; ++e)
        {
            const int from = levelsRead || e == 0 ? 0 : length - 1;
            ASSERT_EQ (std::memcmp (levels[e] + from, expected[e] + from, (size_t) (length - from) * sizeof (float)), 0)
                << where << ", envelope " << e;
        }
    }
    ASSERT_TRUE (endedBySample) << c.what;

    // The filter envelope was left where the voice stopped: a later stretch carries on alike.
    float expected[64], levels[64];
    for (auto& x : expected)
        x = envelopes[0][2].getNextSample();
    envelopes[1][2].renderSamples (levels, 64);
    EXPECT_EQ (std::memcmp (levels, expected, sizeof (levels)), 0) << c.what;
}
} // namespace

// The voice ends in the sample where both the amplitude and oscillator-1 envelopes have ended,
// whichever ends last, and the filter envelope steps only that far. Released at sample 128 (74
// for stretches of 37), the envelopes end inside stretches.
TEST (VoiceEnvelopeStretches, VoiceEndsInTheSampleWhereBothEnvelopesHaveEnded)
{
    const EndCase cases[] = {
        { "amplitude ends first", 0.001f, 0.0035f, 64 },   { "oscillator 1 ends first", 0.005f, 0.0012f, 64 },
        { "both in the same sample", 0.002f, 0.002f, 37 }, { "oscillator 1 never started", 0.003f, -1.0f, 64 },
        { "amplitude never started", -1.0f, 0.003f, 64 },  { "neither started: one sample", -1.0f, -1.0f, 64 },
        { "one-sample stretches", 0.001f, 0.001f, 1 },
    };
    for (const auto& c : cases)
        for (const bool levelsRead : { true, false })
            expectEndAsSampleBySample (c, levelsRead);
}
