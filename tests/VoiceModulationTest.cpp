// The voice's modulation matrix and envelopes: every destination family acting on the
// sound, envelope stage times with their controller and matrix scales, and releases that
// keep their time.
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

using namespace voicetest;

using Settings = std::vector<std::pair<const char*, float>>;

TEST (ModMatrix, SumsMatchingSlotsInOrderAndIgnoresNone)
{
    ModSlots slots;
    slots[0] = { ModSource::lfo1, ModDest::cutoff, 0.6f };
    slots[4] = { ModSource::lfo1, ModDest::cutoff, 0.6f };
    slots[5] = { ModSource::none, ModDest::cutoff, 1.0f };
    slots[6] = { ModSource::velocity, ModDest::pitch, -0.5f };
    slots[7] = { ModSource::gate, ModDest::none, 1.0f };
    ModSourceValues values{};
    values[ModSource::lfo1] = 0.5f;
    values[ModSource::velocity] = 0.8f;
    values[ModSource::gate] = 1.0f;

    EXPECT_FLOAT_EQ (sumModulation (slots, values, ModDest::cutoff), 1.2f * 0.5f);
    EXPECT_FLOAT_EQ (sumModulation (slots, values, ModDest::pitch), -0.4f);
    EXPECT_EQ (sumModulation (slots, values, ModDest::level), 0.0f);
    EXPECT_EQ (sumModulation (slots, values, ModDest::none), 1.0f) << "only the voice never asks for it";
}

namespace
{
// A note held for 0.3 s and released for 0.3 s, with the slot driven by the note's velocity
// (1 here), a source that stays constant across the release.
Stereo playModulated (const Settings& base, const Settings& extra, int destination, float amount)
{
    Rig rig;
    for (const auto& [id, value] : base)
        rig.set (id, value);
    for (const auto& [id, value] : extra)
        rig.set (id, value);
    if (destination != ModDest::none)
        rig.slot (1, ModSource::velocity, destination, amount);
    rig.noteOn (60, 1.0f);
    auto out = rig.renderSeconds (0.3);
    rig.noteOff (60);
    const auto tail = rig.renderSeconds (0.3);
    out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
    out.right.insert (out.right.end(), tail.right.begin(), tail.right.end());
    return out;
}

double largestDifference (const Stereo& a, const Stereo& b)
{
    double d = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max ({ d, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
    return d;
}
} // namespace

TEST (ModMatrix, EveryDestinationFamilyActsLikeItsParameter)
{
    // Each case moves a destination by a constant amount and sets the parameter it stands
    // for by the same amount instead; the two renders must agree, and differ from the sound
    // without modulation.
    struct Case
    {
        const char* what;
        int destination;
        float amount;
        Settings base, equivalent;
    };
    const Settings filterTone{ { "filter_cutoff", 1000.0f } };
    const Settings filterEnvelope{ { "filter_cutoff", 300.0f }, { "filter_env_amount", 0.4f },
                                   { "filter_attack", 0.05f },  { "filter_decay", 0.1f },
                                   { "filter_sustain", 0.3f },  { "filter_release", 0.1f } };
    const Settings distorted{ { "osc1_dist_send", 1.0f }, { "fx_dist_type", 2.0f } };
    const Settings threeOscillators{ { "osc2_level", 0.3f }, { "osc3_level", 0.4f }, { "osc3_wave", 3.0f } };
    const Settings sub{ { "sub_on", 1.0f }, { "sub_level", 0.8f }, { "sub_dist_send", 0.5f }, { "osc1_level", 0.0f } };
    const Settings unison{ { "unison_voices", 3.0f }, { "unison_detune", 20.0f } };
    const Settings pulse{ { "osc1_wave", 5.0f }, { "osc2_wave", 5.0f }, { "osc2_level", 0.5f } };

    const Case cases[] = {
        { "Cutoff", ModDest::cutoff, 0.5f, filterTone, { { "filter_cutoff", 2000.0f } } },
        { "OSC1 Level", ModDest::osc1Level, -0.5f, {}, { { "osc1_level", 0.5f } } },
        { "OSC2 Level", ModDest::osc1Level + 1, 1.0f, threeOscillators, { { "osc2_level", 0.6f } } },
        { "OSC3 Pan", ModDest::osc1Pan + 2, -0.7f, threeOscillators, { { "osc3_pan", -0.7f } } },
        { "OSC1 Pan", ModDest::osc1Pan, 0.5f, {}, { { "osc1_pan", 0.5f } } },
        { "OSC1 Detune", ModDest::osc1Detune, 0.25f, {}, { { "osc1_detune", 25.0f } } },
        { "OSC3 Detune", ModDest::osc1Detune + 2, -0.5f, threeOscillators, { { "osc3_detune", -50.0f } } },
        { "OSC1 Dist Send", ModDest::osc1DistSend, 0.6f, {}, { { "osc1_dist_send", 0.6f } } },
        { "Dist Drive", ModDest::distDrive, 1.0f, distorted, { { "fx_dist_drive", 2.0f } } },
        { "Sub Level", ModDest::subLevel, -0.5f, sub, { { "sub_level", 0.4f } } },
        { "Sub Dist Drive", ModDest::subDistDrive, 1.0f, sub, { { "fx_dist_drive", 2.0f } } },
        { "Resonance", ModDest::resonance, 0.5f, filterTone, { { "filter_resonance", 1.7f } } },
        { "Env Amount", ModDest::envAmount, 0.3f, filterEnvelope, { { "filter_env_amount", 0.7f } } },
        { "Unison Detune", ModDest::unisonDetune, 0.3f, unison, { { "unison_detune", 50.0f } } },
        { "Unison Spread", ModDest::unisonSpread, -0.5f, unison, { { "unison_spread", 0.0f } } },
        { "Master Level", ModDest::masterLevel, -0.5f, {}, { { "level", 0.35f } } },
        { "Master Tune", ModDest::masterTune, 0.25f, {}, { { "master_tune", 25.0f } } },
        { "Master Octave", ModDest::masterOctave, -0.34f, {}, { { "master_octave", -1.0f } } },
        { "Amp Attack", ModDest::ampAttack, 1.0f, { { "attack", 0.05f } }, { { "attack", 0.1f } } },
        { "Amp Decay", ModDest::ampDecay, -0.5f, { { "decay", 0.2f } }, { { "decay", 0.1f } } },
        { "Amp Sustain", ModDest::ampSustain, -0.5f, {}, { { "sustain", 0.3f } } },
        { "Amp Release", ModDest::ampRelease, -0.5f, {}, { { "release", 0.15f } } },
        { "Flt Attack", ModDest::filterAttack, 1.0f, filterEnvelope, { { "filter_attack", 0.1f } } },
        { "Flt Decay", ModDest::filterDecay, 1.0f, filterEnvelope, { { "filter_decay", 0.2f } } },
        { "Flt Sustain", ModDest::filterSustain, 0.5f, filterEnvelope, { { "filter_sustain", 0.8f } } },
        { "Flt Release", ModDest::filterRelease, 1.0f, filterEnvelope, { { "filter_release", 0.2f } } },
        { "OSC1 Pulse Width", ModDest::osc1PulseWidth, 0.2f, pulse, { { "osc1_pulse_width", 0.59f } } },
        { "OSC2 Pulse Width", ModDest::osc1PulseWidth + 1, -0.4f, pulse, { { "osc2_pulse_width", 0.32f } } },
    };

    for (const auto& c : cases)
    {
        const auto modulated = playModulated (c.base, {}, c.destination, c.amount);
        const auto equivalent = playModulated (c.base, c.equivalent, ModDest::none, 0.0f);
        const auto plain = playModulated (c.base, {}, ModDest::none, 0.0f);
        const double scale = std::max (peak (plain.left), peak (plain.right));
        ASSERT_GT (scale, 0.05) << c.what;
        EXPECT_LT (largestDifference (modulated, equivalent), 2e-3 * scale) << c.what;
        EXPECT_GT (largestDifference (modulated, plain), 0.05 * scale) << c.what << " acts at all";
    }
}

TEST (ModMatrix, PitchLevelAndPanActPerSample)
{
    struct Case
    {
        const char* what;
        int destination;
        float amount;
        double pitchFactor, left, right; // relative to the unmodulated note
    };
    const Case cases[] = {
        { "Pitch up", ModDest::pitch, 1.0f, 1.115524, 1.0, 1.0 },
        { "Pitch down", ModDest::pitch, -0.5f, 1.0 - 0.057762, 1.0, 1.0 },
        { "Level down", ModDest::level, -0.5f, 1.0, 0.5, 0.5 },
        { "Level capped at twice", ModDest::level, 1.0f, 1.0, 2.0, 2.0 },
        { "Pan right", ModDest::pan, 0.5f, 1.0, 0.5, 1.0 },
        { "Pan left", ModDest::pan, -1.0f, 1.0, 1.0, 0.0 },
    };
    const Settings sine{ { "osc1_wave", 0.0f } };
    const auto plain = playModulated (sine, {}, ModDest::none, 0.0f);
    const double plainPitch = frequencyOf (slice (plain.left, 88200.0, 0.1, 0.3), 88200.0);
    const double plainLevel = rms (slice (plain.left, 88200.0, 0.1, 0.3));
    for (const auto& c : cases)
    {
        const auto out = playModulated (sine, {}, c.destination, c.amount);
        const auto held = [&] (const std::vector<float>& x) { return slice (x, 88200.0, 0.1, 0.3); };
        EXPECT_NEAR (frequencyOf (held (out.left.empty() ? out.right : out.left), 88200.0) / plainPitch, c.pitchFactor,
                     1e-4)
            << c.what;
        EXPECT_NEAR (rms (held (out.left)) / plainLevel, c.left, 0.005) << c.what;
        EXPECT_NEAR (rms (held (out.right)) / plainLevel, c.right, 0.005) << c.what;
    }
}

TEST (ModMatrix, LfoModulatesInEverySampleAndFollowsTheTempo)
{
    // A square LFO on the level, synced to 1/4 at 120 BPM: half a second per cycle, so the
    // level alternates every quarter second.
    Rig rig;
    rig.set ("osc1_wave", 0.0f);
    rig.set ("lfo1_wave", 4.0f);
    rig.set ("lfo1_depth", 1.0f);
    rig.set ("lfo1_sync", 1.0f);
    rig.set ("lfo1_note", 9.0f);
    rig.set ("lfo1_retrig", 1.0f);
    rig.slot (1, ModSource::lfo1, ModDest::level, -0.5f);
    rig.noteOn (60);
    const auto out = rig.renderSeconds (1.0);
    // Windows start after the decay of 0.1 s.
    const double low = rms (slice (out.left, rig.rate(), 0.12, 0.24));
    const double high = rms (slice (out.left, rig.rate(), 0.27, 0.49));
    EXPECT_NEAR (low / high, 0.5 / 1.5, 0.005);
    EXPECT_NEAR (rms (slice (out.left, rig.rate(), 0.52, 0.74)) / low, 1.0, 0.005);

    // At 60 BPM the next block runs at a second per cycle.
    rig.bpm = 60.0f;
    rig.render (1);
    EXPECT_NEAR (rig.voices[0]->lfos[0].increment, 1.0 / rig.rate(), 1e-12);
}

TEST (ModMatrix, UnisonVoicesAddWholeCopiesOnly)
{
    struct Case
    {
        float amount;
        float gain;
    };
    const Case cases[] = {
        { 0.1f, 1.0f }, { 0.13f, 1.0f / std::sqrt (2.0f) }, { 1.0f, 1.0f / std::sqrt (8.0f) }, { -1.0f, 1.0f }
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.slot (1, ModSource::velocity, ModDest::unisonVoices, c.amount);
        rig.noteOn (60, 1.0f);
        rig.render (Rig::blockSize);
        EXPECT_FLOAT_EQ (rig.voices[0]->unisonGain, c.gain) << c.amount;
    }
}

// ---- envelopes

namespace
{
struct EnvelopeTrace
{
    double attack = -1.0, decay = -1.0; // from the slopes of the linear stages
    double releaseEnd = -1.0;           // the voice ended at most one step after this
    float levelAtRelease = 0.0f, levelHalfwayThroughRelease = 0.0f;
};

constexpr int traceStep = 32;

// Plays one note, released in the first step at or after noteOffAt, and follows the amplitude
// envelope in steps of traceStep samples. The attack rises and the decay falls in straight
// lines, so each step inside a stage tells its length.
EnvelopeTrace traceEnvelope (Rig& rig, double noteOffAt, float sustain, double expectedRelease = 0.0,
                             std::function<void (Rig&)> afterNoteOn = {})
{
    EnvelopeTrace trace;
    auto* voice = rig.voices[0];
    rig.noteOn (60);
    rig.render (1);
    if (afterNoteOn)
        afterNoteOn (rig);
    const double step = traceStep / rig.rate();
    double t = 1.0 / rig.rate();
    double releasedAt = -1.0;
    bool rising = true;
    while (t < noteOffAt + 12.0)
    {
        if (releasedAt < 0.0 && t >= noteOffAt)
        {
            trace.levelAtRelease = voice->ampEnvelopeValue;
            rig.noteOff (60);
            releasedAt = t;
        }
        const float before = voice->ampEnvelopeValue;
        rig.render (traceStep);
        t += step;
        const float value = voice->ampEnvelopeValue;
        rising = rising && value > before && value < 1.0f;
        if (releasedAt < 0.0 && rising && value < 0.9f)
            trace.attack = t / value;
        const float span = 1.0f - sustain;
        if (releasedAt < 0.0 && ! rising && trace.attack > 0.0 && value > sustain + 0.1f * span &&
            value < 1.0f - 0.1f * span)
            trace.decay = (t - trace.attack) * span / (1.0f - value);
        if (releasedAt >= 0.0 && expectedRelease > 0.0 && trace.levelHalfwayThroughRelease == 0.0f &&
            t >= releasedAt + expectedRelease / 2.0)
            trace.levelHalfwayThroughRelease = value;
        if (releasedAt >= 0.0 && ! voice->isVoiceActive())
        {
            trace.releaseEnd = t - releasedAt - step;
            break;
        }
    }
    return trace;
}
} // namespace

TEST (VoiceEnvelopes, StagesTakeTheirTimesWithControllerAndMatrixScales)
{
    struct Case
    {
        const char* what;
        Settings settings;
        int cc73, cc72; // -1 leaves the controller alone
        int slotDestination;
        float slotAmount;
        double attack, decay, release;
    };
    const Settings times{ { "attack", 0.2f }, { "decay", 0.1f }, { "sustain", 0.5f }, { "release", 0.4f } };
    const Case cases[] = {
        { "as set", times, -1, -1, ModDest::none, 0.0f, 0.2, 0.1, 0.4 },
        { "controller 73 at 0", times, 0, -1, ModDest::none, 0.0f, 0.05, 0.1, 0.4 },
        { "controller 72 at 0", times, -1, 0, ModDest::none, 0.0f, 0.2, 0.1, 0.1 },
        { "controller 72 at 127", times, -1, 127, ModDest::none, 0.0f, 0.2, 0.1, 0.4 * std::pow (2.0, 63.0 / 32.0) },
        { "attack modulated to a tenth", times, -1, -1, ModDest::ampAttack, -1.0f, 0.02, 0.1, 0.4 },
        { "attack a tenth of a quarter", times, 0, -1, ModDest::ampAttack, -1.0f, 0.005, 0.1, 0.4 },
        { "never below a millisecond",
          { { "attack", 0.001f }, { "decay", 0.1f }, { "sustain", 0.5f } },
          0,
          -1,
          ModDest::ampAttack,
          -1.0f,
          0.001,
          0.1,
          0.3 },
        { "decay doubled", times, -1, -1, ModDest::ampDecay, 1.0f, 0.2, 0.2, 0.4 },
        { "release halved", times, -1, -1, ModDest::ampRelease, -0.5f, 0.2, 0.1, 0.2 },
    };
    const double step = traceStep / 88200.0;
    for (const auto& c : cases)
    {
        Rig rig;
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        rig.set ("osc1_release", 0.001f); // the amplitude envelope alone decides when the voice ends
        if (c.slotDestination != ModDest::none)
            rig.slot (1, ModSource::velocity, c.slotDestination, c.slotAmount);
        const auto trace = traceEnvelope (rig, 0.6, 0.5f, 0.0,
                                          [&c] (Rig& r)
                                          {
                                              if (c.cc73 >= 0)
                                                  r.controller (73, c.cc73);
                                              if (c.cc72 >= 0)
                                                  r.controller (72, c.cc72);
                                          });
        // The controllers arrive one sample into the note; the framework's envelope steps in
        // single precision, which drifts by a few tenths of a percent over a long stage.
        const double drift = 0.005;
        EXPECT_NEAR (trace.attack, c.attack, c.attack * drift + 2.0 / 88200.0) << c.what;
        EXPECT_NEAR (trace.decay, c.decay, c.decay * drift + 2.0 / 88200.0) << c.what;
        EXPECT_NEAR (trace.releaseEnd, c.release, c.release * drift + step) << c.what;
        EXPECT_FLOAT_EQ (trace.levelAtRelease, 0.5f) << c.what;
    }
}

TEST (VoiceEnvelopes, ControllerScalesStayWithTheirVoice)
{
    Rig rig;
    rig.set ("release", 0.4f);
    rig.set ("osc1_release", 0.001f);
    rig.noteOn (60);
    rig.render (1);
    rig.controller (72, 0);
    rig.render (1);
    rig.noteOn (64);
    rig.render (Rig::blockSize);
    EXPECT_FLOAT_EQ (rig.voices[0]->ccReleaseScale, 0.25f);
    EXPECT_FLOAT_EQ (rig.voices[1]->ccReleaseScale, 1.0f) << "the controller reached only the voice playing then";
}

TEST (VoiceEnvelopes, ReleaseFallsFromWhereItBeganOverItsTime)
{
    // The framework's envelope recomputes its release rate from the sustain level whenever
    // its settings are applied: with sustain 0 the release ended after one sample, and a
    // release begun below the sustain level ran short.
    struct Case
    {
        const char* what;
        Settings settings;
        double noteOffAt;
        double release;
    };
    const Case cases[] = {
        { "sustain 0, released in the decay",
          { { "attack", 0.01f }, { "decay", 1.0f }, { "sustain", 0.0f }, { "release", 0.5f } },
          0.25,
          0.5 },
        { "sustain 0.5, released in the attack",
          { { "attack", 0.4f }, { "decay", 0.1f }, { "sustain", 0.5f }, { "release", 0.3f } },
          0.1,
          0.3 },
        { "sustain 0.5, released at the sustain level",
          { { "attack", 0.01f }, { "decay", 0.1f }, { "sustain", 0.5f }, { "release", 0.3f } },
          0.3,
          0.3 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        rig.set ("osc1_release", 0.001f);
        const auto trace = traceEnvelope (rig, c.noteOffAt, 0.0f, c.release);
        ASSERT_GT (trace.levelAtRelease, 0.1f) << c.what;
        EXPECT_NEAR (trace.releaseEnd, c.release, traceStep / 88200.0 + 0.005 * c.release) << c.what;
        EXPECT_NEAR (trace.levelHalfwayThroughRelease, trace.levelAtRelease / 2.0f, 0.02f) << c.what;
    }
}

TEST (VoiceEnvelopes, ReleaseKeepsItsTimeThroughRateChangesAndRepeatedNoteOffs)
{
    Rig rig;
    rig.set ("release", 0.4f);
    rig.set ("osc1_release", 0.001f);
    auto* voice = rig.voices[0];
    rig.noteOn (60);
    rig.renderSeconds (0.2);
    rig.noteOff (60);
    double t = 0.0;
    double rate = 88200.0;
    while (voice->isVoiceActive() && t < 2.0)
    {
        rig.render (Rig::blockSize);
        t += Rig::blockSize / rate;
        if (t >= 0.1 && rate == 88200.0)
        {
            voice->changeRenderRate (176400.0);
            rate = 176400.0;
            rig.synth.allNotesOff (0, true); // a second note-off must not restart the release
        }
    }
    EXPECT_NEAR (t, 0.4, Rig::blockSize / 88200.0);
}

TEST (VoiceEnvelopes, OscillatorOneEnvelopeKeepsTheVoiceAliveAndShapesItWhenOwn)
{
    for (bool own : { false, true })
    {
        Rig rig;
        rig.set ("osc1_wave", 0.0f);
        rig.set ("release", 0.05f);
        rig.set ("osc1_release", 0.4f);
        rig.set ("osc1_adsr_own", own ? 1.0f : 0.0f);
        rig.noteOn (60);
        rig.renderSeconds (0.2);
        rig.noteOff (60);
        const auto out = rig.renderSeconds (0.3);
        EXPECT_TRUE (rig.voices[0]->isVoiceActive()) << own;
        const double late = rms (slice (out.left, rig.rate(), 0.1, 0.2));
        if (own)
        {
            EXPECT_GT (late, 0.05) << "oscillator 1 follows its own release";
        }
        else
        {
            EXPECT_EQ (late, 0.0) << "silent, but alive until oscillator 1's envelope ends";
        }
        rig.renderSeconds (0.15);
        EXPECT_FALSE (rig.voices[0]->isVoiceActive()) << own;
    }
}

TEST (ModMatrix, LfoDelayRestartsWithEveryNote)
{
    // LFO 1 as a square of full depth on the level, held off for 0.1 s after each note start.
    Rig rig (88200.0, 1);
    rig.set ("osc1_wave", 0.0f);
    rig.set ("decay", 0.001f);
    rig.set ("sustain", 1.0f);
    rig.set ("release", 0.001f);
    rig.set ("osc1_release", 0.001f);
    rig.set ("lfo1_wave", 4.0f);
    rig.set ("lfo1_depth", 1.0f);
    rig.set ("lfo1_rate", 0.5f); // +1 for the first second after a retrigger
    rig.set ("lfo1_retrig", 1.0f);
    rig.set ("lfo1_delay", 0.1f);
    rig.slot (1, ModSource::lfo1, ModDest::level, -0.5f);

    for (int note = 0; note < 2; ++note)
    {
        rig.noteOn (60);
        const auto out = rig.renderSeconds (0.3);
        const double delayed = rms (slice (out.left, rig.rate(), 0.02, 0.095));
        const double modulated = rms (slice (out.left, rig.rate(), 0.11, 0.29));
        EXPECT_NEAR (modulated / delayed, 0.5, 0.01) << "note " << note;
        rig.noteOff (60);
        rig.renderSeconds (0.05);
        ASSERT_EQ (rig.activeVoices(), 0);
    }
}

TEST (ModMatrix, EverySourceDeliversItsValue)
{
    // Each source at a known value into "Master Level" at amount 1 scales the level by
    // 1 + value, measured once the note has settled.
    struct Case
    {
        const char* what;
        int source;
        int note;
        float aftertouch, modWheel;
        double value;
    };
    const Case cases[] = {
        { "None", ModSource::none, 60, 0.0f, 0.0f, 0.0 },
        { "Velocity", ModSource::velocity, 60, 0.0f, 0.0f, 1.0 },
        { "Aftertouch", ModSource::aftertouch, 60, 0.5f, 0.0f, 0.5 },
        { "Mod Wheel", ModSource::modWheel, 60, 0.0f, 0.25f, 0.25 },
        { "Key Track up", ModSource::keyTrack, 90, 0.0f, 0.0f, 0.5 },
        { "Key Track down", ModSource::keyTrack, 30, 0.0f, 0.0f, -0.5 },
        { "Gate", ModSource::gate, 60, 0.0f, 0.0f, 1.0 },
        { "Env Amp", ModSource::envAmp, 60, 0.0f, 0.0f, 0.8 },       // at the sustain level
        { "Env Filter", ModSource::envFilter, 60, 0.0f, 0.0f, 0.5 }, // at its sustain level
        { "Drift", ModSource::drift, 60, 0.0f, 0.0f, 0.0 },          // no depth, no drift
    };
    for (const auto& c : cases)
    {
        double level[2];
        for (int k = 0; k < 2; ++k)
        {
            Rig rig;
            rig.set ("osc1_wave", 0.0f);
            rig.set ("filter_cutoff", 20000.0f);
            rig.set ("filter_sustain", 0.5f);
            rig.set ("filter_decay", 0.01f);
            if (k == 1)
                rig.slot (1, c.source, ModDest::masterLevel, 1.0f);
            rig.shared.aftertouch = c.aftertouch;
            rig.shared.modWheel = c.modWheel;
            rig.noteOn (c.note);
            level[k] = rms (slice (rig.renderSeconds (0.35).left, rig.rate(), 0.2, 0.35));
        }
        EXPECT_NEAR (level[1] / level[0], 1.0 + c.value, 0.003) << c.what;
    }
}

TEST (ModMatrix, PulseWidthFollowsAnLfo)
{
    // A pulse whose width an LFO sweeps changes its zero-mean shape as it goes: its
    // level differs from the fixed width's, and it stays finite at the extremes.
    Rig fixed, swept;
    for (auto* rig : { &fixed, &swept })
    {
        rig->set ("osc1_wave", 5.0f);
        rig->set ("filter_cutoff", 20000.0f);
        rig->set ("lfo1_depth", 1.0f);
        rig->set ("lfo1_rate", 3.0f);
    }
    swept.slot (1, ModSource::lfo1, ModDest::osc1PulseWidth, 1.0f);
    fixed.noteOn (48);
    swept.noteOn (48);
    const auto a = fixed.renderSeconds (0.5);
    const auto b = swept.renderSeconds (0.5);
    EXPECT_TRUE (allFinite (b.left));
    EXPECT_GT (largestDifference (a, b), 0.1);
    // Near the LFO's peak the width reaches 0.95: a narrow pulse, much quieter.
    const double peakWindow = rms (slice (b.left, swept.rate(), 0.075, 0.095));
    EXPECT_LT (peakWindow, 0.6 * rms (slice (a.left, fixed.rate(), 0.075, 0.095)));
}

TEST (ModMatrix, LfoAtDepthZeroKeepsItsPhase)
{
    // An LFO turned up during a note continues from where its phase has run to, as if it had
    // been audible all along.
    Rig audible, muted;
    for (auto* rig : { &audible, &muted })
    {
        rig->set ("osc1_wave", 0.0f);
        rig->set ("lfo1_rate", 2.0f);
        rig->set ("lfo1_retrig", 1.0f);
        rig->set ("lfo1_depth", rig == &audible ? 1.0f : 0.0f);
        rig->slot (1, ModSource::lfo1, ModDest::level, -0.5f);
        rig->noteOn (60);
    }
    const auto start = audible.renderSeconds (0.3);
    const auto flat = muted.renderSeconds (0.3);
    EXPECT_GT (largestDifference (start, flat), 0.05);
    muted.set ("lfo1_depth", 1.0f);
    const auto later = audible.renderSeconds (0.3);
    const auto joined = muted.renderSeconds (0.3);
    EXPECT_LT (largestDifference (later, joined), 1e-6);
    EXPECT_GT (peak (joined.left), 0.1);
}

TEST (ModMatrix, VoiceLfoKeepsTimeAcrossRenderCalls)
{
    // 0.3 s after a retriggered note a 1 Hz LFO stands at phase 0.3, however many render calls
    // (here blocks of 256 samples) those 0.3 s took.
    Rig rig;
    rig.set ("lfo1_rate", 1.0f);
    rig.set ("lfo1_depth", 1.0f);
    rig.set ("lfo1_retrig", 1.0f);
    rig.noteOn (60);
    const int samples = (int) std::lround (0.3 * rig.rate());
    rig.render (samples);
    EXPECT_NEAR (rig.voices[0]->lfos[0].phase, samples / rig.rate(), 1e-6); // one sample is 1.1e-5
}
