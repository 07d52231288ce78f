#pragma once

// A framework synthesiser with Quorvane voices over a parameter tree of its own, rendering
// at a chosen render rate into the six-channel buffer, plus the measurements the voice
// tests take of the sound.

#include "engine/ParameterLayout.h"
#include "engine/ZendravoxVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace voicetest
{
// The least an AudioProcessor must be to hold the parameter tree.
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost() : apvts (*this, nullptr, "Parameters", createParameterLayout()) {}

    const juce::String getName() const override { return "voice test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

// Rendered audio: the three stereo pairs summed as the processor sums them, and each of
// the six render channels as the voices wrote them.
struct Stereo
{
    std::vector<float> left, right;
    std::vector<float> channels[numRenderChannels];
    size_t size() const { return left.size(); }
};

class Rig
{
public:
    explicit Rig (double renderRate = 88200.0, int voiceCount = numVoices)
    {
        for (int index = 0; index < voiceCount; ++index)
            voices.push_back (dynamic_cast<ZendravoxVoice*> (
                synth.addVoice (new ZendravoxVoice (host.apvts, &bpm, &lastNoteFrequency, index, &shared))));
        synth.addSound (new ZendravoxSound());
        synth.setCurrentPlaybackSampleRate (renderRate);
        buffer.setSize (numRenderChannels, blockSize);

        // A quiet, reproducible start: no drift, phases at 0, and the same unison phases in
        // every rig, so that two rigs given equivalent settings render the same samples.
        set ("drift_depth", 0.0f);
        zeroPhases();
        for (auto* voice : voices)
            voice->random.setSeed (voice->voiceIndex + 1);
    }

    double rate() const { return synth.getSampleRate(); }

    // Sets a parameter to a plain value, the way a host or a preset would.
    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = host.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const { return host.apvts.getRawParameterValue (id)->load(); }

    void slot (int number, int source, int destination, float amount)
    {
        const auto prefix = "mod" + juce::String (number) + "_";
        set (prefix + "source", (float) source);
        set (prefix + "dest", (float) destination);
        set (prefix + "amount", amount);
    }

    void zeroPhases()
    {
        for (auto* voice : voices)
        {
            for (auto& copy : voice->oscillators)
                for (auto& osc : copy)
                    osc.phase = 0.0;
            voice->subOscillator.phase = 0.0;
        }
    }

    void noteOn (int note, float velocity = 1.0f, int channel = 1)
    {
        pending.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), 0);
    }
    void noteOff (int note, int channel = 1) { pending.addEvent (juce::MidiMessage::noteOff (channel, note), 0); }
    void controller (int number, int value, int channel = 1)
    {
        pending.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 0);
    }
    void pitchWheel (int value, int channel = 1)
    {
        pending.addEvent (juce::MidiMessage::pitchWheel (channel, value), 0);
    }

    // Renders numSamples at the render rate in blocks of blockSize; MIDI queued before the
    // call arrives at its first sample.
    Stereo render (int numSamples)
    {
        Stereo out;
        out.left.reserve ((size_t) numSamples);
        out.right.reserve ((size_t) numSamples);
        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (blockSize, numSamples - done);
            buffer.clear();
            synth.renderNextBlock (buffer, pending, 0, n);
            pending.clear();
            for (int s = 0; s < n; ++s)
            {
                out.left.push_back (buffer.getSample (0, s) + buffer.getSample (2, s) + buffer.getSample (4, s));
                out.right.push_back (buffer.getSample (1, s) + buffer.getSample (3, s) + buffer.getSample (5, s));
                for (int c = 0; c < numRenderChannels; ++c)
                    out.channels[c].push_back (buffer.getSample (c, s));
            }
            done += n;
        }
        return out;
    }

    Stereo renderSeconds (double seconds) { return render ((int) std::lround (seconds * rate())); }

    int activeVoices() const
    {
        int count = 0;
        for (auto* voice : voices)
            count += voice->isVoiceActive() ? 1 : 0;
        return count;
    }

    static constexpr int blockSize = 256;

    ParameterHost host;
    float bpm = 120.0f;
    double lastNoteFrequency = 0.0;
    SharedVoiceState shared;
    juce::Synthesiser synth;
    std::vector<ZendravoxVoice*> voices;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer pending;
};

// ---- measurements

inline std::vector<float> slice (const std::vector<float>& x, double rate, double fromSeconds, double toSeconds)
{
    const auto from = (size_t) juce::jlimit (0.0, (double) x.size(), fromSeconds * rate);
    const auto to = (size_t) juce::jlimit ((double) from, (double) x.size(), toSeconds * rate);
    return { x.begin() + (std::ptrdiff_t) from, x.begin() + (std::ptrdiff_t) to };
}

inline double rms (const std::vector<float>& x)
{
    if (x.empty())
        return 0.0;
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

inline double peak (const std::vector<float>& x)
{
    double p = 0.0;
    for (float v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// Fundamental from the rising zero crossings, interpolated between samples. Meant for a
// sine or a tone filtered close to one.
inline double frequencyOf (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

inline double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

inline double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}
} // namespace voicetest
