// The voices stepped together through a block must give the samples they give rendered one by
// one: the same synthesiser twice on equal settings, MIDI and seeds, once with its own render of
// the voices and once with the framework's voice-after-voice loop, compared bit for bit on every
// instruction set the machine has.
#include "VoiceTestRig.h"
#include "engine/VoiceSynthesiser.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using voicetest::ParameterHost;

// The framework's loop: each voice's renderNextBlock in turn, every one a group of one.
class OneByOneSynthesiser : public VoiceSynthesiser
{
protected:
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
    }
    using VoiceSynthesiser::renderVoices;
};

struct Slot
{
    int source, destination;
    float amount;
};

struct Event
{
    int position;
    juce::MidiMessage message;
};

struct Case
{
    const char* name;
    int voiceCount;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Slot> slots;
    std::vector<Event> events;
    int numSamples;
    int blockSize; // the host's block; MIDI events split it further
};

juce::MidiMessage on (int note, float velocity, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, velocity);
}

juce::MidiMessage off (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

struct Side
{
    Side (std::unique_ptr<VoiceSynthesiser> synthesiser, const Case& c) : synth (std::move (synthesiser))
    {
        for (int index = 0; index < c.voiceCount; ++index)
            voices.push_back (dynamic_cast<ZendravoxVoice*> (
                synth->addVoice (new ZendravoxVoice (host.apvts, &bpm, &lastNoteFrequency, index, &shared))));
        synth->addSound (new ZendravoxSound());
        synth->setCurrentPlaybackSampleRate (88200.0);

        for (const auto& [id, value] : c.settings)
            set (id, value);
        for (size_t k = 0; k < c.slots.size(); ++k)
        {
            const auto prefix = "mod" + juce::String ((int) k + 1) + "_";
            set (prefix + "source", (float) c.slots[k].source);
            set (prefix + "dest", (float) c.slots[k].destination);
            set (prefix + "amount", c.slots[k].amount);
        }

        // Every random source seeded alike on both sides.
        juce::int64 seed = 1;
        for (auto* voice : voices)
        {
            voice->random.setSeed (seed++);
            for (auto& copy : voice->oscillators)
                for (auto& osc : copy)
                {
                    osc.phase = 0.0;
                    osc.random.setSeed (seed++);
                }
            voice->subOscillator.phase = 0.0;
            voice->subOscillator.random.setSeed (seed++);
            for (auto& lfo : voice->lfos)
                lfo.random.setSeed (seed++);
        }
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = host.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // The six render channels of the whole render, and the most voices that sounded at once.
    std::vector<float> render (const Case& c)
    {
        std::vector<float> out ((size_t) (numRenderChannels * c.numSamples));
        juce::AudioBuffer<float> buffer (numRenderChannels, c.blockSize);
        for (int done = 0; done < c.numSamples; done += c.blockSize)
        {
            const int n = std::min (c.blockSize, c.numSamples - done);
            juce::MidiBuffer midi;
            for (const auto& event : c.events)
                if (event.position >= done && event.position < done + n)
                    midi.addEvent (event.message, event.position - done);
            buffer.clear();
            synth->renderNextBlock (buffer, midi, 0, n);
            for (int ch = 0; ch < numRenderChannels; ++ch)
                std::memcpy (&out[(size_t) (ch * c.numSamples + done)], buffer.getReadPointer (ch),
                             sizeof (float) * (size_t) n);

            int sounding = 0;
            for (auto* voice : voices)
                sounding += voice->isVoiceActive() ? 1 : 0;
            mostSounding = std::max (mostSounding, sounding);
            if (done > 0 && sounding < lastSounding)
                voicesEnded = true;
            lastSounding = sounding;
        }
        return out;
    }

    ParameterHost host;
    float bpm = 120.0f;
    double lastNoteFrequency = 0.0;
    SharedVoiceState shared;
    std::unique_ptr<VoiceSynthesiser> synth;
    std::vector<ZendravoxVoice*> voices;
    int mostSounding = 0, lastSounding = 0;
    bool voicesEnded = false;
};

std::vector<Case> cases()
{
    std::vector<Case> table;

    // Notes starting inside stretches and blocks; distortion, the sub, a second oscillator.
    table.push_back ({ "six notes, 12 dB low-pass, distortion and sub",
                       numVoices,
                       { { "unison_voices", 3.0f },
                         { "unison_detune", 20.0f },
                         { "osc2_wave", 3.0f },
                         { "osc2_level", 0.5f },
                         { "osc1_dist_send", 0.6f },
                         { "sub_on", 1.0f },
                         { "sub_dist_send", 0.3f },
                         { "filter_cutoff", 1500.0f },
                         { "filter_env_amount", 0.5f },
                         { "filter_slope_lp", 0.0f },
                         { "release", 0.05f },
                         { "osc1_release", 0.05f } },
                       {},
                       { { 0, on (48, 0.8f) },
                         { 10, on (55, 0.6f) },
                         { 100, on (60, 0.9f) },
                         { 333, on (64, 0.5f) },
                         { 1000, on (67, 0.7f) },
                         { 2001, on (72, 1.0f) },
                         { 9000, off (55) },
                         { 9050, off (64) },
                         { 12345, off (48) },
                         { 12346, off (60) },
                         { 12347, off (67) },
                         { 12348, off (72) } },
                       24000,
                       512 });

    // Releases of a millisecond end each voice at its own sample of a stretch while the others go on.
    table.push_back (
        { "short releases end inside stretches, 24 dB, moving pulse widths and glide",
          numVoices,
          { { "release", 0.001f },
            { "osc1_release", 0.001f },
            { "osc1_wave", 5.0f },
            { "osc2_wave", 1.0f },
            { "osc2_level", 0.7f },
            { "filter_slope_lp", 1.0f },
            { "filter_cutoff", 3000.0f },
            { "glide_time", 0.05f },
            { "lfo1_depth", 1.0f },
            { "lfo1_rate", 7.0f } },
          { { ModSource::lfo1, ModDest::osc1PulseWidth, 0.8f }, { ModSource::lfo1, ModDest::cutoff, 0.4f } },
          { { 0, on (50, 0.9f) },
            { 0, on (57, 0.9f) },
            { 0, on (62, 0.9f) },
            { 0, on (69, 0.9f) },
            { 3000, off (50) },
            { 3037, off (57) },
            { 3101, off (62) },
            { 5000, on (74, 0.9f) },
            { 6013, off (69) },
            { 7777, off (74) } },
          10000,
          480 });

    // More notes than voices: the framework stops a sounding voice and restarts it at once.
    table.push_back ({ "ten notes on eight voices, 24 dB high-pass, side paths and hard sync",
                       numVoices,
                       { { "unison_voices", 2.0f },
                         { "filter_type", 1.0f },
                         { "filter_slope_hp", 1.0f },
                         { "filter_cutoff", 400.0f },
                         { "osc1_fx_pan", 0.6f },
                         { "hard_sync", 1.0f },
                         { "osc2_level", 0.4f },
                         { "osc2_semitone", 7.0f },
                         { "release", 0.01f },
                         { "osc1_release", 0.01f } },
                       {},
                       { { 0, on (40, 0.7f) },
                         { 64, on (43, 0.7f) },
                         { 128, on (47, 0.7f) },
                         { 200, on (50, 0.7f) },
                         { 260, on (53, 0.7f) },
                         { 300, on (57, 0.7f) },
                         { 400, on (60, 0.7f) },
                         { 500, on (64, 0.7f) },
                         { 4000, on (67, 0.8f) },
                         { 4003, on (71, 0.8f) },
                         { 5000, juce::MidiMessage::pitchWheel (1, 12000) },
                         { 5500, juce::MidiMessage::controllerEvent (1, 74, 90) },
                         { 9000, juce::MidiMessage::allNotesOff (1) } },
                       16000,
                       256 });

    // The velocity gives each voice its own unison count; sine and noise copies stay with the records.
    table.push_back ({ "unison counts per voice from the velocity, sine and noise",
                       numVoices,
                       { { "unison_voices", 1.0f },
                         { "unison_detune", 35.0f },
                         { "osc2_wave", 0.0f },
                         { "osc2_level", 0.6f },
                         { "osc3_wave", 4.0f },
                         { "osc3_level", 0.2f },
                         { "release", 0.02f },
                         { "osc1_release", 0.02f },
                         { "lfo2_depth", 0.5f },
                         { "lfo2_rate", 3.0f } },
                       { { ModSource::velocity, ModDest::unisonVoices, 1.0f },
                         { ModSource::keyTrack, ModDest::pan, 0.8f },
                         { ModSource::lfo2, ModDest::pitch, 0.1f } },
                       { { 0, on (45, 0.05f) },
                         { 17, on (52, 0.3f) },
                         { 170, on (59, 0.55f) },
                         { 700, on (66, 0.8f) },
                         { 1400, on (73, 1.0f) },
                         { 6000, off (45) },
                         { 6001, off (52) },
                         { 6100, off (59) },
                         { 6200, off (66) },
                         { 6300, off (73) } },
                       12000,
                       1024 });

    // Block-rate modulation keeps a few gains of every voice moving, too few in one voice for
    // lanes of its own but enough across the voices; short releases end voices inside
    // stretches, so the stretches differ in length.
    table.push_back ({ "gains moving in every voice, releases ending inside stretches",
                       numVoices,
                       { { "unison_voices", 2.0f },
                         { "osc2_level", 0.5f },
                         { "osc3_level", 0.3f },
                         { "osc1_dist_send", 0.2f },
                         { "sub_on", 1.0f },
                         { "lfo1_depth", 1.0f },
                         { "lfo1_rate", 9.0f },
                         { "lfo2_depth", 0.8f },
                         { "lfo2_wave", 1.0f },
                         { "lfo2_rate", 5.0f },
                         { "release", 0.002f },
                         { "osc1_release", 0.002f } },
                       { { ModSource::lfo2, ModDest::subLevel, 0.7f },
                         { ModSource::lfo1, ModDest::osc1Level + 1, 0.6f },
                         { ModSource::lfo2, ModDest::osc1DistSend, 0.5f },
                         { ModSource::modWheel, ModDest::osc1Pan + 2, 0.9f } },
                       { { 0, on (48, 0.8f) },
                         { 5, on (52, 0.6f) },
                         { 70, on (55, 0.9f) },
                         { 200, on (59, 0.5f) },
                         { 333, on (62, 0.7f) },
                         { 2000, juce::MidiMessage::controllerEvent (1, 1, 100) },
                         { 4000, juce::MidiMessage::controllerEvent (1, 1, 10) },
                         { 6001, off (52) },
                         { 6100, off (59) },
                         { 7000, off (48) },
                         { 7003, off (55) },
                         { 7777, off (62) } },
                       9000,
                       500 });

    // A chord struck at once: its voices' envelopes, cutoffs and pitch LFOs move alike until the
    // notes let go one by one, the velocity gives half of them another resonance and filter
    // attack (equal cutoffs with two dampings, one amplitude envelope with two filter envelopes),
    // the sample-and-hold LFO, at 0 in every voice until its first wrap, then draws each voice's
    // own value inside a stretch, and a late note restarts its own pitch LFO.
    table.push_back ({ "chord struck at once, two resonances, let go one by one",
                       numVoices,
                       { { "unison_voices", 2.0f },
                         { "filter_cutoff", 900.0f },
                         { "filter_env_amount", 0.7f },
                         { "filter_slope_lp", 1.0f },
                         { "filter_attack", 0.02f },
                         { "filter_release", 0.05f },
                         { "lfo1_wave", 5.0f },
                         { "lfo1_depth", 0.8f },
                         { "lfo1_rate", 20.0f },
                         { "lfo2_depth", 0.5f },
                         { "lfo2_rate", 4.0f },
                         { "lfo2_retrig", 1.0f },
                         { "release", 0.004f },
                         { "osc1_release", 0.004f } },
                       { { ModSource::lfo1, ModDest::cutoff, 0.5f },
                         { ModSource::velocity, ModDest::resonance, 0.6f },
                         { ModSource::lfo2, ModDest::pitch, 0.1f },
                         { ModSource::velocity, ModDest::filterAttack, 2.0f } },
                       { { 0, on (48, 0.8f) },
                         { 0, on (52, 0.8f) },
                         { 0, on (55, 0.4f) },
                         { 0, on (59, 0.4f) },
                         { 0, on (62, 0.8f) },
                         { 0, on (65, 0.4f) },
                         { 700, on (69, 0.4f) },
                         { 3000, off (52) },
                         { 3001, off (59) },
                         { 3023, off (48) },
                         { 5000, off (55) },
                         { 5001, off (62) },
                         { 5002, off (65) },
                         { 5003, off (69) } },
                       6000,
                       512 });

    // More voices than one group holds: the render takes them in groups, still in voice order.
    Case many{ "twenty voices",
               20,
               { { "unison_voices", 2.0f }, { "release", 0.01f }, { "osc1_release", 0.01f } },
               {},
               {},
               6000,
               333 };
    for (int k = 0; k < 20; ++k)
    {
        many.events.push_back ({ k * 50, on (36 + 2 * k, 0.8f) });
        many.events.push_back ({ 3000 + k * 29, off (36 + 2 * k) });
    }
    table.push_back (many);
    return table;
}

class VoiceGroupRender : public ::testing::TestWithParam<int64_t>
{
protected:
    simd::ScopedForcedTarget forced{ GetParam() };
};
} // namespace

TEST_P (VoiceGroupRender, StepsTheVoicesTogetherBitForBitAsOneByOne)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        Side together (std::make_unique<VoiceSynthesiser>(), c);
        Side oneByOne (std::make_unique<OneByOneSynthesiser>(), c);
        const auto a = together.render (c);
        const auto b = oneByOne.render (c);

        // The case plays what it is meant to: several voices at once, some of them ending (a voice
        // ends once its amplitude and oscillator-1 envelopes both have).
        EXPECT_GE (together.mostSounding, std::min (c.voiceCount, 4));
        EXPECT_TRUE (together.voicesEnded);

        float loudest = 0.0f;
        bool finite = true;
        for (float x : a)
        {
            loudest = std::max (loudest, std::abs (x));
            finite = finite && std::isfinite (x);
        }
        EXPECT_TRUE (finite);
        EXPECT_GT (loudest, 0.01f);

        ASSERT_EQ (a.size(), b.size());
        size_t differing = 0, first = a.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            {
                first = std::min (first, i);
                ++differing;
            }
        EXPECT_EQ (differing, 0u) << "first at channel " << first / (size_t) c.numSamples << ", sample "
                                  << first % (size_t) c.numSamples;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTarget, VoiceGroupRender, ::testing::ValuesIn (simd::availableTargets()),
                          [] (const ::testing::TestParamInfo<int64_t>& target)
                          { return std::string (simd::targetName (target.param)); });
