// The voice's note lifecycle: pitch, glide, velocity, controllers and voice modes, heard
// through the framework synthesiser at a render rate.
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

using namespace voicetest;

namespace
{
// One sine oscillator, so zero crossings give the pitch.
void makeSine (Rig& rig)
{
    rig.set ("osc1_wave", 0.0f);
}

// Queues the note, renders `to` seconds and measures only from `from` on, so the start of the note
// stays out of the reading. If the output is silent, frequencyOf gives 0 and the cents comparison
// becomes infinite, which fails the test instead of passing unnoticed.
double pitchOfNote (Rig& rig, int note, double from = 0.05, double to = 0.35)
{
    rig.noteOn (note);
    const auto out = rig.renderSeconds (to);
    return frequencyOf (slice (out.left, rig.rate(), from, to), rig.rate());
}

// Lets a test call startNote on a voice directly, past the synthesiser's voice allocation and
// MIDI's 7-bit velocity. The raw pointer stays valid because the rig's synthesiser keeps its own
// reference to the sound.
juce::SynthesiserSound* soundOf (Rig& rig)
{
    return rig.synth.getSound (0).get();
}

// The velocity a voice receives for a MIDI note-on sent with velocity v (7 bits on the way).
float viaMidi (float v)
{
    // For 0.5 the product 63.5 rounds to 64, so the voice gets 64/127, about 0.504; expectations
    // built on a plain 0.5 would be slightly off.
    return (float) juce::roundToInt (v * 127.0f) / 127.0f;
}
} // namespace

TEST (Voice, PlaysTheNoteTimesEveryPitchFactor)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        // 14-bit wheel position: 0 to 16383, with 8192 as the centre.
        int wheel;
        int note;
        double factor;
    };
    const double up = std::pow (2.0, 1.0 / 12.0);
    // The wheel's range is lopsided: 16383 is 8191 steps above the centre, just short of the full
    // two semitones, while 0 is a full 8192 below and gives exactly one octave at a range of 12.
    // The last case multiplies its factors: 0.5 * 1.4983 * 1.0070, about 0.754.
    const Case cases[] = {
        { "A4", {}, 8192, 69, 1.0 },
        { "A3", {}, 8192, 57, 1.0 },
        { "high note", {}, 8192, 96, 1.0 },
        { "oscillator octave", { { "osc1_octave", 1.0f } }, 8192, 69, 2.0 },
        { "oscillator semitone", { { "osc1_semitone", -5.0f } }, 8192, 69, std::pow (up, -5.0) },
        { "oscillator detune", { { "osc1_detune", 37.5f } }, 8192, 69, std::pow (2.0, 37.5 / 1200.0) },
        { "master tune", { { "master_tune", -30.0f } }, 8192, 60, std::pow (2.0, -30.0 / 1200.0) },
        { "master octave", { { "master_octave", -2.0f } }, 8192, 69, 0.25 },
        { "bend up", { { "pitchbend_up", 2.0f } }, 16383, 69, std::pow (2.0, 2.0 * (8191.0 / 8192.0) / 12.0) },
        { "bend down", { { "pitchbend_down", 12.0f } }, 0, 69, 0.5 },
        { "everything",
          { { "osc1_octave", -1.0f }, { "osc1_semitone", 7.0f }, { "master_tune", 12.0f } },
          8192,
          64,
          0.5 * std::pow (up, 7.0) * std::pow (2.0, 12.0 / 1200.0) },
    };

    // Two render rates, so a pitch that depends on the rate cannot pass.
    for (double rate : { 88200.0, 192000.0 })
        for (const auto& c : cases)
        {
            Rig rig (rate);
            makeSine (rig);
            for (const auto& [id, value] : c.settings)
                rig.set (id, value);
            // Queued ahead of the note at the same sample, so the wheel position is already in
            // force when the voice starts.
            rig.pitchWheel (c.wheel);
            const double expected = noteHz (c.note) * c.factor;
            EXPECT_NEAR (centsBetween (pitchOfNote (rig, c.note), expected), 0.0, 2.0) << c.what << " at " << rate;
        }
}

TEST (Voice, PitchWheelMovesASoundingNote)
{
    Rig rig;
    makeSine (rig);
    rig.set ("pitchbend_up", 7.0f);
    rig.noteOn (69);
    rig.renderSeconds (0.1);
    // Half of the upward travel: 4096/8192 of 7 semitones is 3.5 semitones, the 350 cents expected
    // below.
    rig.pitchWheel (8192 + 4096);
    const auto out = rig.renderSeconds (0.3);
    EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, rig.rate(), 0.02, 0.3), rig.rate()), 440.0), 350.0, 2.0);
}

namespace
{
// Mean pitch of a window of the left channel, in Hz.
double pitchAt (const Stereo& out, double rate, double centre, double halfWidth = 0.005)
{
    // frequencyOf needs two rising zero crossings, so the window must span at least two periods.
    // The default 10 ms holds about 2.6 periods at 262 Hz, the lowest pitch measured this way
    // here.
    return frequencyOf (slice (out.left, rate, centre - halfWidth, centre + halfWidth), rate);
}
} // namespace

TEST (Voice, GlidesAlongAStraightLineInOctaves)
{
    // With a single voice the second note has to take over the voice of the first, so one sine at
    // a time reaches the zero-crossing measurement.
    Rig rig (88200.0, 1);
    makeSine (rig);
    rig.set ("glide_time", 0.2f);
    rig.set ("release", 0.001f);
    rig.noteOn (57);
    rig.renderSeconds (0.1);
    // In Poly the next note glides from the note any voice started last.
    rig.noteOn (69);
    const auto out = rig.renderSeconds (0.4);

    for (double t : { 0.05, 0.1, 0.15 })
    {
        // Note 57 lies one octave below 69, so the distance left shrinks linearly from -1 to 0
        // octaves over 0.2 s. At t = 0.05 it is -0.75, which gives about 262 Hz.
        const double expected = 440.0 * std::pow (2.0, -(1.0 - t / 0.2));
        EXPECT_NEAR (centsBetween (pitchAt (out, rig.rate(), t), expected), 0.0, 6.0) << "at " << t << " s";
    }
    EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, rig.rate(), 0.21, 0.4), rig.rate()), 440.0), 0.0, 2.0);
}

// Changes the render rate partway through a 0.5 s glide and checks that the glide still ends 0.5 s
// after it began. Time is summed block by block with the rate in force, since the same block lasts
// half as long after the change.
TEST (Voice, GlideKeepsItsTimeAcrossARenderRateChange)
{
    Rig rig (88200.0, 1);
    makeSine (rig);
    rig.set ("glide_time", 0.5f);
    auto* voice = rig.voices[0];
    rig.noteOn (57);
    rig.render (Rig::blockSize);
    // Called between renders, so the glide begins exactly where elapsed starts counting.
    voice->retargetNote (69, 1.0f);

    double elapsed = 0.0;
    while (elapsed < 0.2)
    {
        rig.render (Rig::blockSize);
        elapsed += Rig::blockSize / 88200.0;
    }
    voice->changeRenderRate (176400.0);
    EXPECT_NE (voice->glideStep, 0.0);

    // Stays negative if the glide has not ended by 0.8 s, which fails the check below. A zero
    // glideStep marks the end and is seen only between blocks, hence the tolerance of two blocks,
    // about 2.9 ms.
    double endedAt = -1.0;
    while (elapsed < 0.8 && endedAt < 0.0)
    {
        rig.render (Rig::blockSize);
        elapsed += Rig::blockSize / 176400.0;
        if (voice->glideStep == 0.0)
            endedAt = elapsed;
    }
    EXPECT_NEAR (endedAt, 0.5, 2.0 * Rig::blockSize / 176400.0);

    const auto out = rig.render (8192);
    EXPECT_NEAR (centsBetween (frequencyOf (out.left, 176400.0), 440.0), 0.0, 2.0);
}

TEST (Voice, GlideStartsOnlyWhereItShould)
{
    struct Case
    {
        const char* what;
        float mode;
        float glideTime;
        bool glides;
    };
    // In Poly 0.4 ms is too short to glide and 10 ms is long enough; in Mono 0.4 ms already glides
    // and only a time of 0 switches it off.
    const Case cases[] = {
        { "poly below the threshold", 0.0f, 0.0004f, false }, { "poly above the threshold", 0.0f, 0.01f, true },
        { "mono below the threshold", 1.0f, 0.0004f, true },  { "mono without a glide time", 1.0f, 0.0f, false },
        { "stack above the threshold", 4.0f, 0.01f, true },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case puts lastNoteFrequency back to 0, so the first note finds no
        // earlier pitch to start from.
        Rig rig;
        rig.set ("voice_mode", c.mode);
        rig.set ("glide_time", c.glideTime);
        auto* voice = rig.voices[0];
        voice->startNote (57, 1.0f, soundOf (rig), 8192);
        EXPECT_EQ (voice->glideOctaves, 0.0) << c.what << ": the first note has nowhere to glide from";
        voice->stopNote (0.0f, false);
        voice->startNote (69, 1.0f, soundOf (rig), 8192);
        EXPECT_EQ (voice->glideOctaves != 0.0, c.glides) << c.what;
        if (c.glides)
        {
            // The offset is the starting pitch relative to the target: from 57 up to 69 it is one
            // octave below, so -1.
            EXPECT_NEAR (voice->glideOctaves, -1.0, 1e-9) << c.what;
        }
    }
}

TEST (Voice, OnlyTheFirstStackLayerGlidesFromThePreviousKey)
{
    Rig rig;
    rig.set ("stack_voices", 3.0f);
    rig.set ("glide_time", 0.1f);
    rig.set ("release", 0.001f);
    rig.set ("osc1_release", 0.001f); // it keeps the voice alive too
    rig.noteOn (57);
    rig.render (Rig::blockSize);
    rig.noteOff (57);
    rig.renderSeconds (0.05);
    // With every voice free again, the three layers started next are the only active voices in the
    // loop that collects the glides.
    ASSERT_EQ (rig.activeVoices(), 0);

    // One layer per channel: a repeated note on the same channel would make the synthesiser stop
    // the layer before it. Nothing is rendered in between, so glideOctaves still holds its
    // starting value when it is read.
    for (int channel = 1; channel <= 3; ++channel)
        rig.synth.noteOn (channel, 69, 1.0f);

    std::vector<double> glides;
    for (auto* voice : rig.voices)
        if (voice->isVoiceActive())
            glides.push_back (voice->glideOctaves);
    ASSERT_EQ (glides.size(), 3u);
    EXPECT_NEAR (glides[0], -1.0, 1e-6);
    EXPECT_EQ (glides[1], 0.0);
    EXPECT_EQ (glides[2], 0.0);
}

TEST (Voice, ClampsTheVelocityCurveButKeepsTheVelocity)
{
    struct Case
    {
        float velocity;
        float gain;
    };
    // The gain is the velocity limited to 0..1 and raised to 1.2, so 0.5 gives about 0.435.
    // Without the lower limit, -0.2 to a fractional power would be NaN, which the finite-output
    // check would catch.
    const Case cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.5f, std::pow (0.5f, 1.2f) }, { 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        Rig rig;
        auto* voice = rig.voices[0];
        // Started directly, because a MIDI note-on cannot carry a velocity outside 0..1.
        voice->startNote (60, c.velocity, soundOf (rig), 8192);
        EXPECT_FLOAT_EQ (voice->velocityGain, c.gain) << c.velocity;
        EXPECT_FLOAT_EQ (voice->velocity, c.velocity);
        const auto out = rig.render (1024);
        EXPECT_TRUE (allFinite (out.left));
    }
}

TEST (Voice, VelocitySensitivityScalesTheLevel)
{
    struct Case
    {
        float sensitivity;
        double ratio; // level at velocity 0.5 over level at velocity 1
    };
    const double curve = std::pow (viaMidi (0.5f), 1.2);
    // Sensitivity blends between full level and the curve. With the curve at about 0.439, a
    // sensitivity of 0.7 gives (0.439 - 1) * 0.7 + 1, about 0.61.
    const Case cases[] = { { 0.0f, 1.0 }, { 1.0f, curve }, { 0.7f, (curve - 1.0) * 0.7 + 1.0 } };
    for (const auto& c : cases)
    {
        double level[2];
        for (int k = 0; k < 2; ++k)
        {
            Rig rig;
            rig.set ("velocity_sens", c.sensitivity);
            rig.noteOn (60, k == 0 ? 0.5f : 1.0f);
            level[k] = rms (slice (rig.renderSeconds (0.3).left, rig.rate(), 0.15, 0.3));
        }
        EXPECT_NEAR (level[0] / level[1], c.ratio, 0.003) << c.sensitivity;
    }
}

TEST (Voice, VolumeExpressionAndPanControllersActOnTheLevel)
{
    struct Case
    {
        int controller, value;
        double left, right; // relative to the level without the controller
    };
    // Volume and expression scale linearly by value/127. Pan works as a balance: the side turned
    // towards keeps its level and the other falls linearly, so 96 is 32/63 to the right and leaves
    // the left at about 0.49.
    const Case cases[] = {
        { 7, 64, 64.0 / 127.0, 64.0 / 127.0 },
        { 11, 32, 32.0 / 127.0, 32.0 / 127.0 },
        { 7, 0, 0.0, 0.0 },
        { 10, 64, 1.0, 1.0 },
        { 10, 127, 0.0, 1.0 },
        { 10, 96, 1.0 - 32.0 / 63.0, 1.0 },
        { 10, 0, 1.0, 0.0 }, // -64/63, clamped to fully left
        { 10, 32, 1.0, 1.0 - 32.0 / 63.0 },
    };

    Rig reference;
    reference.noteOn (60);
    const auto plain = slice (reference.renderSeconds (0.3).left, reference.rate(), 0.15, 0.3);
    const double plainLevel = rms (plain);
    // Stops before the divisions below if the reference is nearly silent, where the ratios would
    // mean nothing. The left level serves as the reference for both sides.
    ASSERT_GT (plainLevel, 0.05);

    for (const auto& c : cases)
    {
        Rig rig;
        rig.noteOn (60);
        rig.render (1);
        // The synthesiser passes controllers to the voices that play on their channel.
        rig.controller (c.controller, c.value);
        const auto out = rig.renderSeconds (0.3);
        EXPECT_NEAR (rms (slice (out.left, rig.rate(), 0.15, 0.3)) / plainLevel, c.left, 0.01)
            << c.controller << "=" << c.value;
        EXPECT_NEAR (rms (slice (out.right, rig.rate(), 0.15, 0.3)) / plainLevel, c.right, 0.01)
            << c.controller << "=" << c.value;
    }
}

// Calls the voice's controller handler directly and reads the stored values. Time scales are
// powers of two around 64: 0 gives 2^(-64/32) = 0.25 and 127 gives 2^(63/32), about 3.91. The
// stored pan keeps its overshoot of -64/63.
TEST (Voice, ControllerValuesMapAsTheMidiTableSays)
{
    Rig rig;
    auto* voice = rig.voices[0];
    voice->controllerMoved (10, 0);
    EXPECT_FLOAT_EQ (voice->ccPan, -64.0f / 63.0f);
    voice->controllerMoved (71, 0);
    EXPECT_FLOAT_EQ (voice->ccResonance, -1.0f);
    voice->controllerMoved (72, 0);
    EXPECT_FLOAT_EQ (voice->ccReleaseScale, 0.25f);
    voice->controllerMoved (73, 127);
    EXPECT_NEAR (voice->ccAttackScale, std::pow (2.0f, 63.0f / 32.0f), 1e-5);
    voice->controllerMoved (74, 96);
    EXPECT_FLOAT_EQ (voice->ccCutoff, 1.0f);
    voice->controllerMoved (1, 0); // not the voice's
    EXPECT_FLOAT_EQ (voice->ccVolume, 1.0f);
}

TEST (Voice, SingleVoiceModesPlayOnVoiceZeroOnly)
{
    for (int mode = 0; mode <= 4; ++mode)
    {
        Rig rig;
        rig.set ("voice_mode", (float) mode);
        const bool single = mode >= 1 && mode <= 3;
        // Lives on the stack, so it may only be passed to canPlaySound; the synthesiser would take
        // shared ownership and try to delete it.
        ZendravoxSound sound;
        for (auto* voice : rig.voices)
            EXPECT_EQ (voice->canPlaySound (&sound), ! single || voice->voiceIndex == 0) << mode;

        // Both notes stay held. In modes 1 to 3 the other voices refuse the sound, so the second
        // note has to reuse voice 0 and one voice remains active; modes 0 and 4 use two.
        rig.noteOn (60);
        rig.noteOn (64);
        rig.render (Rig::blockSize);
        EXPECT_EQ (rig.activeVoices(), single ? 1 : 2) << mode;
    }

    // Accepts every note and channel, so its type is the only ground for the voice to refuse it.
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    } other;
    Rig rig;
    EXPECT_FALSE (rig.voices[0]->canPlaySound (&other));
}

// Each start raises the shared counter and the voice keeps the value it got, so the first note
// holds 1 and the second 2. A note-off closes the gate but leaves the voice active for its
// release.
TEST (Voice, CountsNotesAndKeepsItsSerial)
{
    Rig rig;
    rig.noteOn (60);
    rig.render (1);
    rig.noteOn (64);
    rig.render (1);
    EXPECT_EQ (rig.shared.noteCounter, 2u);
    EXPECT_EQ (rig.voices[0]->noteSerial, 1u);
    EXPECT_EQ (rig.voices[1]->noteSerial, 2u);
    EXPECT_DOUBLE_EQ (rig.lastNoteFrequency, noteHz (64));
    EXPECT_TRUE (rig.voices[0]->gate);
    rig.noteOff (60);
    rig.render (1);
    EXPECT_FALSE (rig.voices[0]->gate);
    EXPECT_TRUE (rig.voices[0]->isVoiceActive()); // releasing
}

TEST (Voice, LegatoRetargetKeepsTheEnvelopeAndGlidesMonoRestartsIt)
{
    for (int mode : { 1, 2 })
    {
        Rig rig;
        makeSine (rig);
        rig.set ("voice_mode", (float) mode);
        rig.set ("glide_time", 0.05f);
        // Rendering 0.1 s of a 0.2 s attack leaves the envelope about halfway, with room to show
        // either a rise or a drop to 0 after the retarget.
        rig.set ("attack", 0.2f);
        auto* voice = rig.voices[0];
        rig.noteOn (57, 0.5f);
        rig.renderSeconds (0.1);
        const float levelBefore = voice->ampEnvelopeValue;
        ASSERT_GT (levelBefore, 0.4f);
        ASSERT_LT (levelBefore, 0.6f);

        voice->retargetNote (69, 1.0f);
        EXPECT_NEAR (voice->glideOctaves, -1.0, 1e-9) << mode;
        EXPECT_FLOAT_EQ (voice->velocity, 1.0f);
        // Both modes store the new velocity, but only Mono (1) takes its gain from it; Legato (2)
        // keeps the gain of the started note, about 0.44.
        EXPECT_FLOAT_EQ (voice->velocityGain, mode == 1 ? 1.0f : std::pow (viaMidi (0.5f), 1.2f)) << mode;
        EXPECT_EQ (voice->getCurrentlyPlayingNote(), 57) << "key tracking follows the started note";
        EXPECT_DOUBLE_EQ (rig.lastNoteFrequency, noteHz (57)) << "a retarget is not a new note start";

        // Both carry on from the present level: Legato continues its attack, Mono restarts it
        // from there, so neither drops to 0.
        rig.render (Rig::blockSize);
        EXPECT_GT (voice->ampEnvelopeValue, levelBefore) << mode;

        // The 0.05 s glide is over well before the measured window opens at 0.1 s, so the pitch
        // must have settled on the new note.
        const auto out = rig.renderSeconds (0.2);
        EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, rig.rate(), 0.1, 0.2), rig.rate()), 440.0), 0.0, 2.0);
    }
}

TEST (Voice, StopWithoutTailOffEndsAtOnce)
{
    Rig rig;
    rig.noteOn (60);
    rig.render (Rig::blockSize);
    rig.voices[0]->stopNote (0.0f, false);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());
    const auto out = rig.render (Rig::blockSize);
    // Exactly 0, not merely quiet: an ended voice may add nothing to the cleared buffer.
    EXPECT_EQ (peak (out.left), 0.0);
}

TEST (Voice, RenderRateResetRandomisesPhasesAndClearsState)
{
    Rig rig;
    auto* voice = rig.voices[0];
    // A marker in the filter state: it must survive the ignored rate of 0 and be cleared by the
    // real change.
    voice->filterStates[3].s2 = 1.0f;
    voice->setCurrentPlaybackSampleRate (0.0);
    EXPECT_DOUBLE_EQ (voice->getSampleRate(), 88200.0) << "a rate of 0 changes nothing";
    EXPECT_EQ (voice->filterStates[3].s2, 1.0f);

    voice->setCurrentPlaybackSampleRate (96000.0);
    EXPECT_DOUBLE_EQ (voice->getSampleRate(), 96000.0);
    EXPECT_EQ (voice->filterStates[3].s2, 0.0f);
    EXPECT_DOUBLE_EQ (voice->oscillators[5][2].sampleRate, 96000.0);
    // The rig set these phases to 0 after its own rate change, so a difference here shows that new
    // ones were drawn. The sub oscillator restarts at 0 instead.
    EXPECT_NE (voice->oscillators[0][0].phase, voice->oscillators[1][0].phase);
    EXPECT_DOUBLE_EQ (voice->subOscillator.phase, 0.0);
    // A one-pole coefficient with a time constant of 10 ms: 960 samples at 96 kHz, so about
    // 0.00104 per sample. It has to be worked out again whenever the rate changes.
    EXPECT_FLOAT_EQ (voice->smoothingCoefficient, (float) (1.0 - std::exp (-1.0 / 960.0)));
}
