// One voice rendered through the framework synthesiser at a 192 kHz render rate (4x of
// 48 kHz), at full load and with the default sound as the baseline. realtime is the number
// of seconds of audio rendered per second of CPU time: above 1 the voice keeps up.
#include "BenchSupport.h"
#include "tests/VoiceTestRig.h"

#include <string>
#include <vector>

namespace
{
constexpr double voiceBenchRate = 192000.0;
constexpr int voiceBenchBlock = 512; // a 128-sample host block at 4x

void renderVoice (benchmark::State& state, const std::vector<std::pair<const char*, float>>& settings)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter tree's timer wants a message manager
    voicetest::Rig rig (voiceBenchRate, 1);
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    rig.noteOn (57);
    rig.render (voiceBenchBlock); // the note starts and its mixer settles on its targets
    rig.buffer.setSize (numRenderChannels, voiceBenchBlock);

    juce::MidiBuffer noMidi;
    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.synth.renderNextBlock (rig.buffer, noMidi, 0, voiceBenchBlock);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    if (! rig.voices[0]->isVoiceActive())
        state.SkipWithError ("the voice stopped sounding");

    reportTimePerSample (state, voiceBenchBlock);
    state.counters["realtime"] =
        benchmark::Counter (voiceBenchBlock / voiceBenchRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Every oscillator at 8 unison copies, every distortion send on (the sub's too), 24 dB
// low-pass, hard sync and oscillator 1 split over the FX pairs: the most a voice can cost.
void voiceFullLoad (benchmark::State& state)
{
    renderVoice (state, { { "osc1_wave", 2.0f },       { "osc2_wave", 5.0f },
                          { "osc3_wave", 3.0f },       { "osc2_level", 0.8f },
                          { "osc3_level", 0.6f },      { "osc1_dist_send", 0.5f },
                          { "osc2_dist_send", 0.7f },  { "osc3_dist_send", 1.0f },
                          { "unison_voices", 8.0f },   { "unison_detune", 25.0f },
                          { "hard_sync", 1.0f },       { "osc1_fx_pan", 0.4f },
                          { "sub_on", 1.0f },          { "sub_dist_send", 0.5f },
                          { "filter_slope_lp", 1.0f }, { "filter_env_amount", 0.3f },
                          { "drift_depth", 0.5f },     { "lfo1_depth", 1.0f },
                          { "mod1_source", 1.0f },     { "mod1_dest", 0.0f },
                          { "mod1_amount", 0.2f } });
}
BENCHMARK (voiceFullLoad);

// One voice of the render benchmark's max-stress sound: three saws x 8 unison, every send at
// 0.5 (the sub's too), a resonant 24 dB low-pass with its envelope, both LFOs, all 12 slots.
void voiceMaxStress (benchmark::State& state)
{
    std::vector<std::pair<const char*, float>> settings = {
        { "osc1_wave", 2.0f },         { "osc2_wave", 2.0f },        { "osc3_wave", 2.0f },
        { "osc1_level", 0.6f },        { "osc2_level", 0.6f },       { "osc3_level", 0.6f },
        { "osc1_dist_send", 0.5f },    { "osc2_dist_send", 0.5f },   { "osc3_dist_send", 0.5f },
        { "osc1_detune", -7.0f },      { "osc3_detune", 7.0f },      { "unison_voices", 8.0f },
        { "unison_detune", 25.0f },    { "sub_on", 1.0f },           { "sub_dist_send", 0.5f },
        { "filter_slope_lp", 1.0f },   { "filter_cutoff", 2000.0f }, { "filter_resonance", 3.0f },
        { "filter_env_amount", 0.6f }, { "lfo1_depth", 0.6f },       { "lfo1_rate", 3.0f },
        { "lfo2_depth", 0.4f },        { "lfo2_wave", 1.0f },        { "lfo2_rate", 0.7f }
    };

    // Source, destination index and amount of the 12 slots, as in the render benchmark.
    static constexpr float slots[numModSlots][3] = { { 1, 0, 0.3f },   { 2, 1, 0.02f }, { 3, 2, 0.1f },
                                                     { 4, 19, 0.2f },  { 5, 7, 0.3f },  { 6, 11, 0.2f },
                                                     { 7, 6, 0.2f },   { 8, 3, 0.2f },  { 9, 13, 0.2f },
                                                     { 10, 22, 0.1f }, { 1, 39, 0.3f }, { 2, 17, 0.2f } };
    static const auto ids = []
    {
        std::vector<std::string> names;
        for (int n = 1; n <= numModSlots; ++n)
            for (const char* p : { "_source", "_dest", "_amount" })
                names.push_back ("mod" + std::to_string (n) + p);
        return names;
    }();
    for (int n = 0; n < numModSlots; ++n)
        for (int p = 0; p < 3; ++p)
            settings.emplace_back (ids[(size_t) (n * 3 + p)].c_str(), slots[n][p]);
    renderVoice (state, settings);
}
BENCHMARK (voiceMaxStress);

// One voice of the render benchmark's typical sound: a saw and a square with 3 unison copies.
void voiceTypical (benchmark::State& state)
{
    renderVoice (state, { { "osc1_wave", 2.0f },
                          { "osc2_wave", 3.0f },
                          { "osc1_level", 0.7f },
                          { "osc2_level", 0.5f },
                          { "osc3_level", 0.0f },
                          { "unison_voices", 3.0f },
                          { "unison_detune", 15.0f },
                          { "filter_cutoff", 3000.0f } });
}
BENCHMARK (voiceTypical);

// Baseline: the default sound, one saw into a 12 dB low-pass.
void voiceDefaultSound (benchmark::State& state)
{
    renderVoice (state, {});
}
BENCHMARK (voiceDefaultSound);

// Baseline: an idle voice, what the synthesiser pays for each voice that is not sounding.
void voiceIdle (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter tree's timer wants a message manager
    voicetest::Rig rig (voiceBenchRate, 1);
    rig.buffer.setSize (numRenderChannels, voiceBenchBlock);
    juce::MidiBuffer noMidi;
    for (auto _ : state)
    {
        rig.synth.renderNextBlock (rig.buffer, noMidi, 0, voiceBenchBlock);
        benchmark::ClobberMemory();
    }
    reportTimePerSample (state, voiceBenchBlock);
}
BENCHMARK (voiceIdle);
} // namespace
