// The voice's signal path heard at the render rate: pan law, unison, stack layers, filter,
// FX routing, and sound that stays finite whatever the settings.
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace voicetest;

namespace
{
constexpr double settle = 0.1; // past the attack, decay and 10 ms smoothing of the defaults

struct Level
{
    double left, right;
};

Level levelOf (const Stereo& out, double rate, double from = settle, double to = 0.3)
{
    return { rms (slice (out.left, rate, from, to)), rms (slice (out.right, rate, from, to)) };
}

// A held sine note, measured after it settled.
Level sineLevel (const std::vector<std::pair<const char*, float>>& settings, int note = 60, int channel = 1)
{
    Rig rig;
    rig.set ("osc1_wave", 0.0f);
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    rig.noteOn (note, 1.0f, channel);
    return levelOf (rig.renderSeconds (0.3), rig.rate());
}
} // namespace

TEST (VoiceSignalPath, DefaultNoteHasTheExpectedLevel)
{
    // Sine 0.8165 peak, centre pan cos(pi/4), sustain 0.8, master level 0.7: the filter at
    // 5 kHz leaves 262 Hz alone.
    const auto level = sineLevel ({});
    const double expected = 0.8165 / std::sqrt (2.0) * std::cos (juce::MathConstants<double>::pi / 4.0) * 0.8 * 0.7;
    EXPECT_NEAR (level.left, expected, expected * 0.01);
    EXPECT_NEAR (level.right, expected, expected * 0.01);
}

TEST (VoiceSignalPath, OscillatorPanIsEqualPower)
{
    const auto centre = sineLevel ({});
    struct Case
    {
        float pan;
        double left, right; // gains relative to full level on one side
    };
    const double quarter = juce::MathConstants<double>::pi / 4.0;
    const Case cases[] = {
        { -1.0f, 1.0, 0.0 },
        { 1.0f, 0.0, 1.0 },
        { 0.5f, std::cos (1.5 * quarter), std::sin (1.5 * quarter) },
    };
    const double full = centre.left / std::cos (quarter);
    for (const auto& c : cases)
    {
        const auto level = sineLevel ({ { "osc1_pan", c.pan } });
        EXPECT_NEAR (level.left / full, c.left, 0.005) << c.pan;
        EXPECT_NEAR (level.right / full, c.right, 0.005) << c.pan;
        EXPECT_NEAR (level.left * level.left + level.right * level.right, 2.0 * centre.left * centre.left,
                     0.01 * centre.left * centre.left)
            << "power stays the same at " << c.pan;
    }
}

TEST (VoiceSignalPath, UnisonSpreadsTheCopiesAndKeepsThePower)
{
    Rig rig;
    rig.set ("unison_voices", 3.0f);
    rig.set ("unison_spread", 1.0f);
    rig.noteOn (60);
    rig.render (Rig::blockSize);
    const auto* voice = rig.voices[0];
    EXPECT_FLOAT_EQ (voice->unisonGain, 1.0f / std::sqrt (3.0f));
    const float expectedLeft[3] = { 1.0f, std::sqrt (0.5f), 0.0f };
    for (int copy = 0; copy < 3; ++copy)
    {
        EXPECT_NEAR (voice->unisonPanGains[0][copy][0], expectedLeft[copy], 1e-6) << copy;
        EXPECT_NEAR (voice->unisonPanGains[1][copy][0], expectedLeft[2 - copy], 1e-6) << copy;
    }
    EXPECT_EQ (voice->unisonPanGains[0][3][0], 0.0f) << "copies beyond the count are silent";

    // Independent noise copies add in power, so 1/sqrt(N) keeps the level of one copy.
    double level[2];
    for (int k = 0; k < 2; ++k)
    {
        Rig noise;
        noise.set ("osc1_wave", 4.0f);
        noise.set ("unison_voices", k == 0 ? 1.0f : 8.0f);
        noise.set ("unison_spread", 0.0f);
        noise.set ("filter_cutoff", 20000.0f); // wide open: many independent samples, a steady estimate
        noise.noteOn (60);
        level[k] = levelOf (noise.renderSeconds (1.0), noise.rate(), settle, 1.0).left;
    }
    EXPECT_NEAR (level[1] / level[0], 1.0, 0.05);
}

TEST (VoiceSignalPath, UnisonDetuneSpreadsThePitch)
{
    // Two copies 40 cents apart beat at the difference of their frequencies.
    Rig rig;
    rig.set ("osc1_wave", 0.0f);
    rig.set ("unison_voices", 2.0f);
    rig.set ("unison_detune", 40.0f);
    rig.set ("unison_spread", 0.0f);
    rig.set ("filter_cutoff", 20000.0f);
    rig.noteOn (69);
    const auto out = rig.renderSeconds (1.2);
    const auto rate = rig.rate();

    // The envelope of the sum dips to zero once per beat.
    const double beat = 440.0 * (std::pow (2.0, 20.0 / 1200.0) - std::pow (2.0, -20.0 / 1200.0));
    const int window = (int) (rate / 440.0);
    std::vector<float> envelope;
    for (size_t i = (size_t) (0.1 * rate); i + (size_t) window < out.left.size(); i += (size_t) window)
        envelope.push_back ((float) peak (
            { out.left.begin() + (std::ptrdiff_t) i, out.left.begin() + (std::ptrdiff_t) (i + (size_t) window) }));
    double mean = 0.0;
    for (float e : envelope)
        mean += e;
    mean /= (double) envelope.size();
    for (auto& e : envelope)
        e -= (float) mean;
    EXPECT_NEAR (frequencyOf (envelope, 440.0), beat, beat * 0.1);
}

TEST (VoiceSignalPath, StackLayersDetunePanAndShareTheLevel)
{
    struct Case
    {
        int channel;
        double cents, pan;
    };
    const Case cases[] = {
        { 1, -8.0, -0.4 }, { 2, -8.0 / 3.0, -0.4 / 3.0 }, { 3, 8.0 / 3.0, 0.4 / 3.0 }, { 4, 8.0, 0.4 }
    };
    const auto single = sineLevel ({});
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("osc1_wave", 0.0f);
        rig.set ("stack_voices", 4.0f);
        rig.noteOn (69, 1.0f, c.channel);
        const auto out = rig.renderSeconds (0.4);
        EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, rig.rate(), settle, 0.4), rig.rate()), 440.0), c.cents,
                     0.5)
            << c.channel;
        const auto level = levelOf (out, rig.rate());
        const double left = c.pan > 0.0 ? 1.0 - c.pan : 1.0;
        const double right = c.pan < 0.0 ? 1.0 + c.pan : 1.0;
        EXPECT_NEAR (level.left / single.left, 0.5 * left, 0.005) << c.channel;
        EXPECT_NEAR (level.right / single.right, 0.5 * right, 0.005) << c.channel;
    }

    // In a single-voice mode the channel is no layer.
    Rig mono;
    mono.set ("osc1_wave", 0.0f);
    mono.set ("stack_voices", 4.0f);
    mono.set ("voice_mode", 2.0f);
    mono.noteOn (69, 1.0f, 4);
    const auto out = mono.renderSeconds (0.3);
    EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, mono.rate(), settle, 0.3), mono.rate()), 440.0), 0.0, 0.5);
    EXPECT_NEAR (levelOf (out, mono.rate()).left / single.left, 1.0, 0.005);
}

TEST (VoiceSignalPath, BalancePanBeyondFullSilencesOneSideOnly)
{
    // Pan modulation of -0.5 on top of controller 10 at 0 (-64/63) goes past -1.
    Rig rig;
    rig.set ("osc1_wave", 0.0f);
    rig.slot (1, ModSource::gate, ModDest::pan, -0.5f);
    rig.noteOn (60);
    rig.render (1);
    rig.controller (10, 0);
    const auto level = levelOf (rig.renderSeconds (0.3), rig.rate());
    const auto centre = sineLevel ({});
    EXPECT_EQ (level.right, 0.0);
    EXPECT_NEAR (level.left / centre.left, 1.0, 0.005);
}

namespace
{
// Level of a sine note through the filter relative to the same note with the filter wide
// open; the filter is a Butterworth unless the settings say otherwise.
double filterGainDb (int note, const std::vector<std::pair<const char*, float>>& settings)
{
    std::vector<std::pair<const char*, float>> closed{ { "filter_resonance", 0.7071f } };
    closed.insert (closed.end(), settings.begin(), settings.end());
    bool highPass = false;
    for (const auto& [id, value] : settings)
        highPass |= juce::String (id) == "filter_type" && value > 0.5f;
    auto open = closed;
    open.push_back ({ "filter_cutoff", highPass ? 20.0f : 20000.0f });
    return decibels (sineLevel (closed, note).left / sineLevel (open, note).left);
}
} // namespace

TEST (VoiceSignalPath, FilterAttenuatesByItsSlope)
{
    struct Case
    {
        const char* what;
        float type, slopeLp, slopeHp;
        int note;
        float cutoff;
        double expectedDb;
    };
    // Two octaves into the stop band of a Butterworth: 12 dB per octave per stage.
    const Case cases[] = {
        { "LP 12 dB", 0.0f, 0.0f, 0.0f, 81, 220.0f, -24.1 },
        { "LP 24 dB", 0.0f, 1.0f, 0.0f, 81, 220.0f, -48.2 },
        { "HP 12 dB", 1.0f, 0.0f, 0.0f, 45, 440.0f, -24.1 },
        { "HP 24 dB", 1.0f, 0.0f, 1.0f, 45, 440.0f, -48.2 },
        { "LP passes below", 0.0f, 1.0f, 0.0f, 45, 1760.0f, 0.0 },
        { "HP passes above", 1.0f, 0.0f, 1.0f, 81, 220.0f, 0.0 },
        { "LP at cutoff", 0.0f, 0.0f, 0.0f, 69, 440.0f, -3.0 },
    };
    for (const auto& c : cases)
    {
        const double gain = filterGainDb (c.note, { { "filter_type", c.type },
                                                    { "filter_slope_lp", c.slopeLp },
                                                    { "filter_slope_hp", c.slopeHp },
                                                    { "filter_cutoff", c.cutoff } });
        EXPECT_NEAR (gain, c.expectedDb, 1.0) << c.what;
    }
}

TEST (VoiceSignalPath, KeyFollowEnvelopeAndControllerMoveTheCutoff)
{
    // Each pair: a way of raising the cutoff by a known number of octaves, and the same
    // cutoff set directly. The tone sits in the slope, so a moved cutoff changes its level.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> moved;
        float octaves;
    };
    const Case cases[] = {
        { "key follow", { { "filter_keyfollow", 1.0f } }, (81.0f - 60.0f) / 12.0f },
        { "half key follow", { { "filter_keyfollow", 0.5f } }, 0.5f * (81.0f - 60.0f) / 12.0f },
        { "envelope amount", { { "filter_env_amount", 0.2f } }, 1.0f },
        { "negative envelope amount", { { "filter_env_amount", -0.3f } }, -1.5f },
    };
    const float cutoff = 200.0f;
    for (const auto& c : cases)
    {
        auto moved = c.moved;
        moved.push_back ({ "filter_cutoff", cutoff });
        const auto viaMove = sineLevel (moved, 81);
        const auto direct = sineLevel ({ { "filter_cutoff", cutoff * std::exp2 (c.octaves) } }, 81);
        EXPECT_NEAR (decibels (viaMove.left / direct.left), 0.0, 0.05) << c.what;
        const auto unmoved = sineLevel ({ { "filter_cutoff", cutoff } }, 81);
        EXPECT_GT (std::abs (decibels (viaMove.left / unmoved.left)), 3.0) << c.what << " moves the level at all";
    }

    // Controller 74 at 96 raises the cutoff by one octave.
    Rig rig;
    rig.set ("osc1_wave", 0.0f);
    rig.set ("filter_cutoff", cutoff);
    rig.noteOn (81);
    rig.render (1);
    rig.controller (74, 96);
    const auto viaController = levelOf (rig.renderSeconds (0.3), rig.rate());
    const auto direct = sineLevel ({ { "filter_cutoff", 2.0f * cutoff } }, 81);
    EXPECT_NEAR (decibels (viaController.left / direct.left), 0.0, 0.05);
}

TEST (VoiceSignalPath, ResonanceAtItsMaximumPeaksButStaysBounded)
{
    // Q 4 at the tone's frequency lifts it by 12 dB; a saw swept through the cutoff by an LFO
    // at full resonance rings but stays finite and bounded.
    const double gain = filterGainDb (69, { { "filter_cutoff", 440.0f }, { "filter_resonance", 4.0f } });
    EXPECT_NEAR (gain, decibels (4.0), 1.0);

    for (float slope : { 0.0f, 1.0f })
    {
        Rig rig;
        rig.set ("filter_resonance", 4.0f);
        rig.set ("filter_slope_lp", slope);
        rig.set ("lfo1_depth", 1.0f);
        rig.set ("lfo1_rate", 5.0f);
        rig.slot (1, ModSource::lfo1, ModDest::cutoff, 1.0f);
        rig.slot (2, ModSource::gate, ModDest::resonance, 1.0f);
        rig.noteOn (40);
        rig.render (1);
        rig.controller (71, 127);
        const auto out = rig.renderSeconds (1.0);
        EXPECT_TRUE (allFinite (out.left));
        EXPECT_LT (peak (out.left), 4.0) << slope;
        EXPECT_GT (rms (out.left), 0.01) << slope;
    }
}

TEST (VoiceSignalPath, FxPanRoutesOscillatorOneToTheSidePairs)
{
    struct Case
    {
        float fxPan;
        double main, plus, minus; // share of the level in channels 0/1, 2/3, 4/5
    };
    const Case cases[] = {
        { 0.0f, 1.0, 0.0, 0.0 }, { 1.0f, 0.0, 1.0, 0.0 }, { -1.0f, 0.0, 0.0, 1.0 }, { 0.25f, 0.75, 0.25, 0.0 }
    };
    const auto reference = sineLevel ({});
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("osc1_wave", 0.0f);
        rig.set ("osc1_fx_pan", c.fxPan);
        rig.noteOn (60);
        const auto out = rig.renderSeconds (0.3);
        const double shares[3] = { c.main, c.plus, c.minus };
        for (int pair = 0; pair < 3; ++pair)
            for (int side = 0; side < 2; ++side)
            {
                const double level = rms (slice (out.channels[2 * pair + side], rig.rate(), settle, 0.3));
                EXPECT_NEAR (level / reference.left, shares[pair], 0.005)
                    << "fx pan " << c.fxPan << " channel " << 2 * pair + side;
            }
        if (c.plus == 0.0 && c.minus == 0.0)
        {
            for (int path = 8; path < 12; ++path)
                EXPECT_EQ (rig.voices[0]->filterStates[path].s1, 0.0f) << path;
        }
    }
}

TEST (VoiceSignalPath, SubOscillatorPlaysAnOctaveDownOnlyWhenOn)
{
    Rig off;
    off.set ("osc1_level", 0.0f);
    off.set ("sub_on", 0.0f);
    off.set ("sub_level", 1.0f);
    off.noteOn (69);
    EXPECT_EQ (peak (off.renderSeconds (0.2).left), 0.0);
    EXPECT_FLOAT_EQ (off.voices[0]->subLevel, 1.0f) << "its level target is computed anyway";

    for (float toFilter : { 0.0f, 1.0f })
    {
        Rig rig;
        rig.set ("osc1_level", 0.0f);
        rig.set ("sub_on", 1.0f);
        rig.set ("sub_level", 1.0f);
        rig.set ("sub_to_filter", toFilter);
        rig.set ("filter_cutoff", 20000.0f);
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.4);
        const auto rate = rig.rate();
        EXPECT_NEAR (centsBetween (frequencyOf (slice (out.left, rate, settle, 0.4), rate), 220.0), 0.0, 2.0);
        // Sine at 0.8165 x 1.53, unpanned: the same in both channels.
        const double expected = 0.8165 * 1.53 / std::sqrt (2.0) * 0.8 * 0.7;
        EXPECT_NEAR (levelOf (out, rate).left, expected, expected * 0.01) << toFilter;
        EXPECT_NEAR (levelOf (out, rate).right, expected, expected * 0.01) << toFilter;
    }
}

TEST (VoiceSignalPath, SubSwitchedOffOrIntoTheFilterLeavesNothingOnTheDryPath)
{
    // The dry path is cleared once when the sub stops using it and then left alone; a stretch of
    // the dry sub left behind would repeat every stretch of the note.
    for (const char* change : { "sub_on", "sub_to_filter" })
    {
        Rig rig;
        rig.set ("osc1_level", 0.0f);
        rig.set ("sub_on", 1.0f);
        rig.set ("sub_level", 1.0f);
        rig.set ("sub_to_filter", 0.0f);
        rig.set ("filter_cutoff", 20.0f); // the sub through the filter falls by about 30 dB
        rig.noteOn (69);
        const auto before = rig.renderSeconds (0.2);
        const double heard = peak (slice (before.left, rig.rate(), 0.1, 0.2));
        EXPECT_GT (heard, 0.3) << change;

        rig.set (change, std::strcmp (change, "sub_on") == 0 ? 0.0f : 1.0f);
        const auto after = rig.renderSeconds (0.2);
        EXPECT_LT (peak (slice (after.left, rig.rate(), 0.02, 0.2)), 0.1 * heard) << change;
        EXPECT_LT (peak (slice (after.right, rig.rate(), 0.02, 0.2)), 0.1 * heard) << change;
    }
}

TEST (VoiceSignalPath, HardSyncRestartsTheSlavesOnTheMastersCycle)
{
    // A slave a fifth above a silent master repeats with the master's period when synced.
    for (bool sync : { false, true })
    {
        Rig rig;
        rig.set ("osc1_level", 0.0f);
        rig.set ("osc2_level", 1.0f);
        rig.set ("osc2_wave", 0.0f);
        rig.set ("osc2_semitone", 7.0f);
        rig.set ("hard_sync", sync ? 1.0f : 0.0f);
        rig.set ("filter_cutoff", 20000.0f);
        rig.noteOn (57);
        const auto out = rig.renderSeconds (0.3);
        const auto part = slice (out.left, rig.rate(), settle, 0.3);

        // Energy of the difference to the signal one master period later (interpolated).
        const double period = rig.rate() / 220.0;
        const auto whole = (size_t) period;
        const auto fraction = (float) (period - (double) whole);
        std::vector<float> difference;
        for (size_t i = 0; i + whole + 1 < part.size(); ++i)
            difference.push_back (part[i] - (part[i + whole] * (1.0f - fraction) + part[i + whole + 1] * fraction));
        const double relative = rms (difference) / rms (part);
        if (sync)
        {
            EXPECT_LT (relative, 0.2);
        }
        else
        {
            EXPECT_GT (relative, 1.0);
        }
    }
}

TEST (VoiceSignalPath, DistortionSendShapesTheTone)
{
    // A full send with a hard clip at high drive turns the sine towards a square: more energy
    // at the same peak.
    const auto clean = sineLevel ({ { "filter_cutoff", 20000.0f } });
    const auto driven = sineLevel ({ { "filter_cutoff", 20000.0f },
                                     { "osc1_dist_send", 1.0f },
                                     { "fx_dist_type", 1.0f },
                                     { "fx_dist_drive", 10.0f } });
    EXPECT_GT (driven.left, clean.left * 1.3);
    EXPECT_TRUE (std::isfinite (driven.left));
}

TEST (VoiceSignalPath, CutoffStaysBelowThePoleAtLowRenderRates)
{
    // Host rates of 8 and 16 kHz render at 16 and 32 kHz, where 20 kHz is past the filter's pole.
    for (double rate : { 16000.0, 32000.0, 44100.0 })
        for (float slope : { 0.0f, 1.0f })
            for (float type : { 0.0f, 1.0f })
            {
                Rig rig (rate);
                rig.set ("filter_cutoff", 20000.0f);
                rig.set ("filter_env_amount", 1.0f);
                rig.set ("filter_type", type);
                rig.set ("filter_slope_lp", slope);
                rig.set ("filter_slope_hp", slope);
                rig.set ("filter_resonance", 4.0f);
                rig.noteOn (60);
                rig.noteOn (96);
                const auto out = rig.renderSeconds (0.3);
                EXPECT_TRUE (allFinite (out.left)) << rate << " " << type << " " << slope;
                EXPECT_LT (peak (out.left), 10.0) << rate << " " << type << " " << slope;
                if (type == 0.0f)
                {
                    EXPECT_GT (rms (out.left), 0.01) << rate << " " << slope;
                }
            }
}

TEST (VoiceSignalPath, ExtremeModulationNeverMakesNaNOrInfinity)
{
    // Every slot at full amount from the loudest sources into every destination family,
    // for both signs, with everything that divides or raises to a power driven to its end.
    juce::Random random (4711);
    for (int round = 0; round < 24; ++round)
    {
        Rig rig (round % 3 == 0 ? 16000.0 : 88200.0);
        rig.set ("osc1_wave", (float) (round % 6));
        rig.set ("osc2_wave", 5.0f);
        rig.set ("osc2_level", 1.0f);
        rig.set ("osc3_level", 1.0f);
        rig.set ("hard_sync", 1.0f);
        rig.set ("sub_on", 1.0f);
        rig.set ("sub_dist_send", 1.0f);
        rig.set ("osc1_fx_pan", 0.5f);
        rig.set ("lfo1_depth", 1.0f);
        rig.set ("lfo1_rate", 20.0f);
        rig.set ("lfo2_depth", 1.0f);
        rig.set ("lfo2_wave", 5.0f);
        rig.set ("lfo2_rate", 13.0f);
        rig.set ("drift_depth", 1.0f);
        rig.set ("drift_rate", 1.0f);
        rig.set ("fx_dist_type", (float) (round % 3));
        for (int slot = 1; slot <= numModSlots; ++slot)
        {
            const int sources[] = { ModSource::lfo1, ModSource::lfo2, ModSource::gate, ModSource::velocity,
                                    ModSource::envAmp };
            const int destination = random.nextInt (numModDestinations);
            rig.slot (slot, sources[random.nextInt (5)], destination, (round % 2 == 0 ? 1.0f : -1.0f));
        }
        rig.noteOn (20 + round * 4);
        rig.noteOn (100 - round);
        const auto out = rig.renderSeconds (0.25);
        rig.noteOff (20 + round * 4);
        rig.noteOff (100 - round);
        const auto tail = rig.renderSeconds (0.1);
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right) && allFinite (tail.left)) << "round " << round;
        EXPECT_LT (peak (out.left), 1000.0) << "round " << round;
    }
}

TEST (VoiceSignalPath, SilentVoiceAddsNothing)
{
    Rig rig;
    rig.buffer.clear();
    const auto out = rig.render (Rig::blockSize);
    EXPECT_EQ (peak (out.left), 0.0);
    EXPECT_EQ (peak (out.right), 0.0);
}

TEST (VoiceSignalPath, SilentOscillatorJoinsWhenItsLevelRises)
{
    // Raised during the note, a silent oscillator fades in over the 10 ms smoothing and
    // sounds at its pitch.
    Rig rig;
    rig.set ("osc1_level", 0.0f);
    rig.set ("osc2_wave", 0.0f);
    rig.set ("osc2_octave", 1.0f);
    rig.noteOn (57);
    const auto before = rig.renderSeconds (0.1);
    EXPECT_EQ (peak (before.left), 0.0);

    rig.set ("osc2_level", 1.0f);
    const auto after = rig.renderSeconds (0.2);
    const auto settled = slice (after.left, rig.rate(), 0.05, 0.2);
    EXPECT_NEAR (centsBetween (frequencyOf (settled, rig.rate()), 440.0), 0.0, 2.0);
    const auto reference = sineLevel ({ { "osc1_octave", 1.0f } }, 57);
    EXPECT_NEAR (rms (settled) / reference.left, 1.0, 0.01);
    EXPECT_LT (rms (slice (after.left, rig.rate(), 0.0, 0.003)), 0.5 * rms (settled)) << "it fades in";
}

TEST (VoiceSignalPath, MutedOscillatorComesBackAsIfItHadNeverStopped)
{
    // Oscillator 2 muted for a while during a held note, then raised again, must sound as it
    // would had it played all along: same phase against oscillator 1, same distortion
    // history, same noise.
    const struct
    {
        const char* what;
        float wave, distSend, unison, hardSync;
    } cases[] = {
        { "sine", 0.0f, 0.0f, 1.0f, 0.0f },
        { "saw, three unison copies", 2.0f, 0.0f, 3.0f, 0.0f },
        { "square through its distortion stage", 3.0f, 0.6f, 1.0f, 0.0f },
        { "noise", 4.0f, 0.0f, 1.0f, 0.0f },
        { "saw under hard sync, two copies", 2.0f, 0.0f, 2.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto play = [&c] (bool mute)
        {
            Rig rig;
            rig.set ("osc2_wave", c.wave);
            rig.set ("osc2_level", 0.6f);
            rig.set ("osc2_dist_send", c.distSend);
            rig.set ("osc2_detune", 13.0f);
            rig.set ("unison_voices", c.unison);
            rig.set ("unison_detune", 20.0f);
            rig.set ("hard_sync", c.hardSync);
            int seed = 1;
            for (auto& copy : rig.voices[0]->oscillators)
                for (auto& osc : copy)
                    osc.random.setSeed (seed++);
            rig.noteOn (60);
            rig.renderSeconds (0.2);
            if (mute)
                rig.set ("osc2_level", 0.0f);
            rig.renderSeconds (0.23);
            rig.set ("osc2_level", 0.6f);
            // Past the level's 10 ms return and the filter's memory of the gap.
            rig.renderSeconds (0.2);
            return rig.renderSeconds (0.1);
        };

        const auto muted = play (true);
        const auto played = play (false);
        ASSERT_GT (rms (played.left), 0.05);
        double worst = 0.0;
        for (size_t s = 0; s < played.size(); ++s)
            worst = std::max ({ worst, (double) std::abs (muted.left[s] - played.left[s]),
                                (double) std::abs (muted.right[s] - played.right[s]) });
        // The returning level's single-precision smoothing halts a few 1e-5 short of its
        // target, where its step falls below the value's rounding; a phase that stood still
        // is off by tenths.
        EXPECT_LT (worst, 1.0e-4);
    }
}
