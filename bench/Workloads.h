#pragma once

// The fixed workloads the render benchmark times and the reference renders record: a sound
// built from the default parameters and the MIDI of every 512-sample block at 48 kHz.
#include "engine/Tables.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace workloads
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

inline void set (ZendravoxAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline int destination (const char* name)
{
    return modDestinationNames.indexOf (name);
}

// All three oscillators saw with 8 unison copies, sub on, every distortion send at 0.5,
// a resonant 24 dB low-pass with its envelope, both LFOs and all 12 matrix slots in use.
inline void maxStressSound (ZendravoxAudioProcessor& p)
{
    for (int n = 1; n <= 3; ++n)
    {
        const auto id = "osc" + juce::String (n) + "_";
        set (p, id + "wave", 2.0f);
        set (p, id + "level", 0.6f);
        set (p, id + "dist_send", 0.5f);
        set (p, id + "detune", (float) (n - 2) * 7.0f);
    }
    set (p, "unison_voices", 8.0f);
    set (p, "unison_detune", 25.0f);
    set (p, "sub_on", 1.0f);
    set (p, "sub_dist_send", 0.5f);
    set (p, "filter_type", 0.0f);
    set (p, "filter_slope_lp", 1.0f);
    set (p, "filter_cutoff", 2000.0f);
    set (p, "filter_resonance", 3.0f);
    set (p, "filter_env_amount", 0.6f);
    set (p, "lfo1_depth", 0.6f);
    set (p, "lfo1_rate", 3.0f);
    set (p, "lfo2_depth", 0.4f);
    set (p, "lfo2_wave", 1.0f);
    set (p, "lfo2_rate", 0.7f);

    const struct
    {
        int source;
        const char* dest;
        float amount;
    } slots[12] = {
        { 1, "Cutoff", 0.3f },
        { 2, "Pitch", 0.02f },
        { 3, "Level", 0.1f },
        { 4, "Resonance", 0.2f },
        { 5, "OSC1 Pan", 0.3f },
        { 6, "OSC2 Detune", 0.2f },
        { 7, "OSC3 Level", 0.2f },
        { 8, "Pan", 0.2f },
        { 9, "OSC1 Dist Send", 0.2f },
        { 10, "Unison Detune", 0.1f },
        { 1, "OSC1 Pulse Width", 0.3f },
        { 2, "Sub Level", 0.2f },
    };
    for (int s = 0; s < 12; ++s)
    {
        const auto id = "mod" + juce::String (s + 1) + "_";
        set (p, id + "source", (float) slots[s].source);
        set (p, id + "dest", (float) destination (slots[s].dest));
        set (p, id + "amount", slots[s].amount);
    }
    set (p, "hq", 1.0f);
}

// Two oscillators with 3 unison copies, rendered at 2x.
inline void typicalSound (ZendravoxAudioProcessor& p)
{
    set (p, "osc1_wave", 2.0f);
    set (p, "osc2_wave", 3.0f);
    set (p, "osc1_level", 0.7f);
    set (p, "osc2_level", 0.5f);
    set (p, "osc3_level", 0.0f);
    set (p, "unison_voices", 3.0f);
    set (p, "unison_detune", 15.0f);
    set (p, "filter_cutoff", 3000.0f);
    set (p, "hq", 0.0f);
}

struct Workload
{
    const char* name;
    const char* what;
    double target;
    std::function<void (ZendravoxAudioProcessor&)> sound;
    // MIDI of the block that starts at host sample `start`.
    std::function<void (juce::MidiBuffer&, int64_t start)> midi;
    double untimedSeconds; // rendered before the clock starts
    double timedSeconds;
};

inline bool inBlock (int64_t at, int64_t start)
{
    return at >= start && at < start + blockSize;
}

inline const int chord[8] = { 36, 43, 48, 55, 60, 64, 67, 72 };

inline void holdEightNotes (juce::MidiBuffer& m, int64_t start)
{
    if (start == 0)
        for (int n : chord)
            m.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
}

// A new key every 100 ms; the key from 8 presses ago is let go at the same moment.
inline void noteEvery100ms (juce::MidiBuffer& m, int64_t start)
{
    const int64_t step = (int64_t) (0.1 * sampleRate);
    for (int64_t k = start / step; k * step < start + blockSize; ++k)
    {
        const int64_t at = k * step;
        if (! inBlock (at, start))
            continue;
        const int pos = (int) (at - start);
        if (k >= 8)
            m.addEvent (juce::MidiMessage::noteOff (1, 48 + (int) ((k - 8) * 5 % 24)), pos);
        m.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (k * 5 % 24), (juce::uint8) 96), pos);
    }
}

// The max-stress sound held 2 s and released; only the tails after the release are timed.
inline void releaseAfterTwoSeconds (juce::MidiBuffer& m, int64_t start)
{
    holdEightNotes (m, start);
    const int64_t release = (int64_t) (2.0 * sampleRate);
    if (inBlock (release, start))
        for (int n : chord)
            m.addEvent (juce::MidiMessage::noteOff (1, n), (int) (release - start));
}

// Every workload, in the benchmark's order.
inline const std::vector<Workload>& all()
{
    static const std::vector<Workload> list = {
        { "W1", "max stress: 8 notes, 3 saws x 8 unison, sub, dist, 24 dB, LFOs, 12 slots, 4x", 10.0, maxStressSound,
          holdEightNotes, 0.0, 10.0 },
        { "W2", "typical: a note every 100 ms, 8 sounding, 2 oscillators x 3 unison, 2x", 100.0, typicalSound,
          noteEvery100ms, 0.0, 10.0 },
        { "W3", "tails: W1 sound with delay and reverb at 0.3, 10 s after release", 150.0,
          [] (ZendravoxAudioProcessor& p)
          {
              maxStressSound (p);
              set (p, "fx_delay_mix", 0.3f);
              set (p, "fx_reverb_mix", 0.3f);
          },
          releaseAfterTwoSeconds, 2.0, 10.0 },
        { "W3f", "tails at full mix: W1 sound, delay 0.95 feedback, largest reverb, 10 s after release", 200.0,
          [] (ZendravoxAudioProcessor& p)
          {
              maxStressSound (p);
              set (p, "fx_delay_mix", 1.0f);
              set (p, "fx_delay_feedback", 0.95f);
              set (p, "fx_delay_mode", 2.0f);
              set (p, "fx_reverb_mix", 1.0f);
              set (p, "fx_reverb_size", 1.0f);
              set (p, "fx_reverb_predelay", 50.0f);
              set (p, "fx_reverb_eq_low", 6.0f);
          },
          releaseAfterTwoSeconds, 2.0, 10.0 },
        { "W3s", "after the tails: delay 0.5 feedback, largest reverb, full mixes, 60 s after release (compare F4)",
          200.0,
          [] (ZendravoxAudioProcessor& p)
          {
              maxStressSound (p);
              set (p, "fx_delay_mix", 1.0f);
              set (p, "fx_delay_feedback", 0.5f);
              set (p, "fx_reverb_mix", 1.0f);
              set (p, "fx_reverb_size", 1.0f);
          },
          releaseAfterTwoSeconds, 62.0, 10.0 },
        // Baselines: the processor's own frame with no note, at either render rate.
        { "F4", "baseline: no notes, frame and oversampler only, 4x", 330.0,
          [] (ZendravoxAudioProcessor& p) { set (p, "hq", 1.0f); }, [] (juce::MidiBuffer&, int64_t) {}, 0.0, 10.0 },
        { "F2", "baseline: no notes, frame and oversampler only, 2x", 0.0,
          [] (ZendravoxAudioProcessor& p) { set (p, "hq", 0.0f); }, [] (juce::MidiBuffer&, int64_t) {}, 0.0, 10.0 },
    };
    return list;
}

inline const Workload* find (const char* name)
{
    for (const auto& w : all())
        if (std::strcmp (w.name, name) == 0)
            return &w;
    return nullptr;
}

// A processor with the workload's sound, prepared for its rate and block size. The seed, when
// given, fixes the voices' random start phases so renders repeat.
inline void prepare (ZendravoxAudioProcessor& p, const Workload& w, const juce::int64* seed = nullptr)
{
    // Each workload is built from the default sound, not the start-up preset.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    w.sound (p);
    if (seed != nullptr)
        p.seedRandomness (*seed);
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}
} // namespace workloads
