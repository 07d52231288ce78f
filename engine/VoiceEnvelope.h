#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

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

    // The next numSamples values, leaving the envelope as that many getNextSample calls would.
    // A stretch whose level holds after its first step (a sustain, an idle envelope) leaves the
    // framework's state as it is: its levels are all the first, and no step is taken for them.
    // An idle one keeps its level too. Where an attack or a release passes exactly through the
    // sustain level, the framework's buffer pass takes the rest, stepping it sample by sample
    // through the buffer, slower than plain calls: it does not store the held level, which a
    // release then starts from, so it takes the samples after the first only where the first
    // came out at that level (stored by the step).
    // Stepped as a local copy, which the compiler keeps in registers: through this object every
    // stored level could move the envelope, and each sample would wait for the last.
    //
    // Where nobody reads the levels (setLevelsRead), a held stretch writes only its first and
    // last: the pass steps the samples between over a buffer without channels. Every other
    // stretch writes them all, so that the sample in which a release ends can be found.
    void renderSamples (float* levels, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        juce::ADSR framework = *this;
        if (startStretch (framework, levels, numSamples))
            for (int s = 1; s < numSamples; ++s)
                levels[s] = framework.getNextSample();
        finishStretch (framework, levels, numSamples);
    }

    // Two envelopes' stretches of the same length, as renderSamples steps each; where both go
    // sample by sample, side by side, so that the two chains of steps overlap.
    static void renderSamples (VoiceEnvelope& first, float* firstLevels, VoiceEnvelope& second, float* secondLevels,
                               int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        juce::ADSR a = first, b = second;
        const bool aStepped = first.startStretch (a, firstLevels, numSamples);
        const bool bStepped = second.startStretch (b, secondLevels, numSamples);
        if (aStepped && bStepped)
            for (int s = 1; s < numSamples; ++s)
            {
                firstLevels[s] = a.getNextSample();
                secondLevels[s] = b.getNextSample();
            }
        else if (aStepped)
            for (int s = 1; s < numSamples; ++s)
                firstLevels[s] = a.getNextSample();
        else if (bStepped)
            for (int s = 1; s < numSamples; ++s)
                secondLevels[s] = b.getNextSample();
        first.finishStretch (a, firstLevels, numSamples);
        second.finishStretch (b, secondLevels, numSamples);
    }

    // Whether a stretch's levels between its first and last are read; the state comes out the
    // same either way.
    void setLevelsRead (bool read) noexcept { levelsRead = read; }

private:
    // The first sample, and the others where a pass takes them; true where they are still to be
    // stepped one call at a time.
    forcedinline bool startStretch (juce::ADSR& framework, float* levels, int numSamples) const noexcept
    {
        levels[0] = framework.getNextSample();
        const int inPass = numSamples - 1;
        if (inPass > 1 && keepsItsLevel (framework, levels[0]))
        {
            // Stepping it on would leave it as it is; every level is the first.
            if (levelsRead || ! framework.isActive() || levels[0] != framework.getParameters().sustain)
                std::fill_n (levels + 1, inPass, levels[0]);
            else
                levels[inPass] = levels[0];
            return false;
        }
        const bool held = framework.isActive() && levels[0] == framework.getParameters().sustain;
        if (inPass > 1 && ! levelsRead && held && stepUnread (framework, levels, numSamples))
            return false;
        if (inPass > 1 && held && heldLevelPassesExactly())
        {
            juce::FloatVectorOperations::fill (levels + 1, 1.0f, inPass);
            float* const channels[] = { levels + 1 };
            juce::AudioBuffer<float> stretch (channels, 1, inPass);
            framework.applyEnvelopeToBuffer (stretch, 0, inPass);
            return false;
        }
        return true;
    }

    forcedinline void finishStretch (const juce::ADSR& framework, const float* levels, int numSamples) noexcept
    {
        static_cast<juce::ADSR&> (*this) = framework;
        value = levels[numSamples - 1];
        if (releasing && ! isActive())
            releasing = false;
    }

    // The samples after the first of a held stretch, storing only the last; false, with the
    // envelope as it came, where it ended in them (a release whose first step kept its level),
    // since then every level is needed to tell where.
    static forcedinline bool stepUnread (juce::ADSR& framework, float* levels, int numSamples) noexcept
    {
        const juce::ADSR from = framework;
        float* const channels[] = { levels };
        juce::AudioBuffer<float> none (channels, 0, numSamples - 2);
        framework.applyEnvelopeToBuffer (none, 0, numSamples - 2);
        levels[numSamples - 1] = framework.getNextSample();
        if (framework.isActive())
            return true;
        framework = from;
        return false;
    }

    // Whether the next level has the same bits as this one, and so every level after it, the
    // envelope's state unchanged by any step: no stage of the framework's ends at the level it was
    // at after a step (an attack leaves at 1 from below, a decay at the sustain from above, a
    // release at 0 from above), so a step that keeps the level keeps the stage. That is a sustain,
    // an idle envelope, or a stage whose rate no longer moves the level. Asked after the stretch's
    // first step, so that no note-on or new setting comes between.
    // Unread levels are left out only where held, as above; an ended envelope's are all written,
    // for endOfEnvelope.
    static forcedinline bool keepsItsLevel (const juce::ADSR& framework, float level) noexcept
    {
        juce::ADSR next = framework;
        const float following = next.getNextSample();
        uint32_t a, b;
        std::memcpy (&a, &level, sizeof (a));
        std::memcpy (&b, &following, sizeof (b));
        return a == b;
    }

    // The buffer pass multiplies ones by the held level and clears for a level of 0: not the
    // level itself where it is subnormal (flushed to 0 with denormals off) or -0. Told by its
    // bits, since with denormals off a subnormal also compares equal to 0.
    bool heldLevelPassesExactly() const noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &juce::ADSR::getParameters().sustain, sizeof (bits));
        const auto exponent = bits & 0x7f800000u;
        return bits == 0 || (exponent != 0 && exponent != 0x7f800000u);
    }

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
    bool levelsRead = true;
};

// For an envelope idle after a stretch, the sample in which it ended: the first of the zeros
// that close its levels. Within a stretch only a release ends, and a release stays above 0
// until the step that ends it; one idle from the start ended in the first sample.
inline int endOfEnvelope (const float* levels, int numSamples) noexcept
{
    int s = numSamples;
    while (s > 0 && levels[s - 1] == 0.0f)
        --s;
    return std::min (s, numSamples - 1);
}

// Steps the amplitude and oscillator-1 envelopes for up to numSamples samples, stopping after
// the sample where both have ended (ended is then set), and the filter envelope over the same
// samples; returns the samples stepped. Both run the whole stretch: an ended envelope stays
// idle at 0, so stepping it on changes nothing, and the levels past the end are not read.
// renderSamples steps each envelope as a local copy already, so they are not copied here again.
inline int stepEnvelopes (VoiceEnvelope& ampEnvelope, VoiceEnvelope& osc1Envelope, VoiceEnvelope& filterEnvelope,
                          float* __restrict ampLevel, float* __restrict osc1Level, float* __restrict filterLevel,
                          int numSamples, bool& ended) noexcept
{
    VoiceEnvelope::renderSamples (ampEnvelope, ampLevel, osc1Envelope, osc1Level, numSamples);
    int length = numSamples;
    if (numSamples > 0 && ! ampEnvelope.isActive() && ! osc1Envelope.isActive())
    {
        length = std::max (endOfEnvelope (ampLevel, numSamples), endOfEnvelope (osc1Level, numSamples)) + 1;
        ended = true;
    }
    filterEnvelope.renderSamples (filterLevel, length);
    return length;
}
