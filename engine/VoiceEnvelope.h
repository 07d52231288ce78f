#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The framework's ADSR with a release that keeps its time.
//
// juce::ADSR::setParameters recomputes the release rate from the sustain level on every call,
// also in the middle of a release: set once per render block, a release with sustain 0 ends
// after one sample (a click) and every release that did not start at the sustain level takes
// the wrong time. This envelope applies new settings only when they changed and never while a
// release runs, so a release always falls from the level where it began over its set time. A
// render-rate change during a release keeps the time that remains.
class VoiceEnvelope : private juce::ADSR
{
public:
    using Parameters = juce::ADSR::Parameters;
    using juce::ADSR::isActive;

    void setSampleRate (double newRate) noexcept
    {
        if (newRate <= 0.0)
            return;

        if (releasing && releaseStartLevel > 0.0f && value > 0.0f)
        {
            // Restart the release at the new rate over the time that is left. The stand-in
            // sustain of 1 keeps the framework from ending the release while it recomputes.
            const auto remaining = juce::jmax (releaseSeconds * value / releaseStartLevel, 1.0e-6f);
            juce::ADSR::setSampleRate (newRate);
            auto standIn = wanted;
            standIn.sustain = 1.0f;
            standIn.release = remaining;
            juce::ADSR::setParameters (standIn);
            juce::ADSR::noteOff();
        }
        else
        {
            juce::ADSR::setSampleRate (newRate);
        }
        needsApply = true;
    }

    void setParameters (const Parameters& newParameters) noexcept
    {
        wanted = newParameters;
        if (! releasing)
            applyWanted();
    }

    const Parameters& getParameters() const noexcept { return wanted; }

    void noteOn() noexcept
    {
        // Start first: applying settings during a release with sustain 0 would drop the
        // level to 0 before the attack could begin from it.
        juce::ADSR::noteOn();
        releasing = false;
        applyWanted();
    }

    void noteOff() noexcept
    {
        // A second note-off (all-notes-off reaches releasing voices too) must not stretch
        // the release that already runs.
        if (releasing || ! isActive())
            return;

        applyWanted();
        releaseStartLevel = value;
        releaseSeconds = wanted.release;
        juce::ADSR::noteOff();
        releasing = isActive();
    }

    void reset() noexcept
    {
        juce::ADSR::reset();
        releasing = false;
        value = 0.0f;
    }

    float getNextSample() noexcept
    {
        value = juce::ADSR::getNextSample();
        if (releasing && ! isActive())
            releasing = false;
        return value;
    }

private:
    void applyWanted() noexcept
    {
        const auto& applied = juce::ADSR::getParameters();
        if (needsApply || applied.attack != wanted.attack || applied.decay != wanted.decay ||
            applied.sustain != wanted.sustain || applied.release != wanted.release)
        {
            juce::ADSR::setParameters (wanted);
            needsApply = false;
        }
    }

    Parameters wanted;
    float value = 0.0f; // last output
    float releaseStartLevel = 0.0f;
    float releaseSeconds = 0.0f;
    bool releasing = false;
    bool needsApply = false; // rates stale after a rate change
};

// Steps the amplitude and oscillator-1 envelopes for up to numSamples samples, stopping after
// the sample where both have ended (ended is then set), and the filter envelope over the same
// samples; returns the samples stepped. Stepped as local copies, which the compiler keeps in
// registers (the arrays could alias the envelopes).
inline int stepEnvelopes (VoiceEnvelope& ampEnvelope, VoiceEnvelope& osc1Envelope, VoiceEnvelope& filterEnvelope,
                          float* __restrict ampLevel, float* __restrict osc1Level, float* __restrict filterLevel,
                          int numSamples, bool& ended) noexcept
{
    auto amp = ampEnvelope, osc1 = osc1Envelope, filterEnv = filterEnvelope;
    int length = numSamples;
    for (int s = 0; s < length; ++s)
    {
        ampLevel[s] = amp.getNextSample();
        osc1Level[s] = osc1.getNextSample();
        if (! amp.isActive() && ! osc1.isActive())
        {
            length = s + 1;
            ended = true;
            break;
        }
    }
    for (int s = 0; s < length; ++s)
        filterLevel[s] = filterEnv.getNextSample();
    ampEnvelope = amp;
    osc1Envelope = osc1;
    filterEnvelope = filterEnv;
    return length;
}
