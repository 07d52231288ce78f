/*
 * Turns reverb settings into smoothed gains, lays out the delay memory of the comb and all-pass
 * filters, and runs stereo audio through them in place. Settings become ramp targets, which the
 * processing loop reads out sample by sample into rows for the vector kernel. The network struct
 * holds pointers into vectors owned here, so the filters must be sized before audio is processed.
 */
#include "engine/LaneReverb.h"

namespace
{
bool isFrozen (float freezeMode) noexcept
{
    return freezeMode >= 0.5f;
}
} // namespace

LaneReverb::LaneReverb()
{
    // Targets come first, because sizing for the rate snaps each ramp to its target; in the other
    // order the first samples would ramp up from zero.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

// The framework's scaling of the settings, so both reverbs take the same parameters.
void LaneReverb::setParameters (const Parameters& newParams)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;
    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    // Width 1 gives gains of wet and 0; width 0 gives half of wet to both.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));
    // Unlike the other values, this one switches at once, without a ramp.
    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    const bool frozen = isFrozen (parameters.freezeMode);
    damping.setTargetValue (frozen ? 0.0f : parameters.damping * dampScaleFactor);
    // A room size of 0 to 1 gives 0.7 to 0.98, below the 1 used when frozen; 0.5 gives 0.84.
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * roomScaleFactor + roomOffset);
}

void LaneReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    // Tunings at 44.1 kHz; the right channel's filters are a little longer, for width.
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;
    constexpr int perChannel = simd::ReverbNetwork::combsPerChannel;

    int total = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < perChannel; ++i)
        {
            const int lane = c * perChannel + i;
            // Combs lie end to end in one buffer: at 44.1 kHz lane 0 starts at 0 and lane 1 at
            // 1116.
            network.combOffset[lane] = total;
            network.combLength[lane] = (intSampleRate * (combTunings[i] + c * stereoSpread)) / 44100;
            total += network.combLength[lane];
        }
    combSamples.assign ((size_t) total, 0.0f);
    // Taken again after each assign, which may move the storage.
    network.combSamples = combSamples.data();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < simd::ReverbNetwork::allPassesPerChannel; ++i)
        {
            network.allPassLength[c][i] = (intSampleRate * (allPassTunings[i] + c * stereoSpread)) / 44100;
            allPassSamples[c][i].assign ((size_t) network.allPassLength[c][i], 0.0f);
            network.allPassSamples[c][i] = allPassSamples[c][i].data();
        }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
    // Also zeroes the indices, since an old position could lie beyond a shortened filter.
    reset();
}

void LaneReverb::reset()
{
    std::fill (combSamples.begin(), combSamples.end(), 0.0f);
    std::fill (std::begin (network.combIndex), std::end (network.combIndex), 0);
    std::fill (std::begin (network.combLast), std::end (network.combLast), 0.0f);
    for (auto& channel : allPassSamples)
        for (auto& samples : channel)
            std::fill (samples.begin(), samples.end(), 0.0f);
    for (auto& channel : network.allPassIndex)
        std::fill (std::begin (channel), std::end (channel), 0);
}

void LaneReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += rampLength)
    {
        // 600 samples run as 256, 256 and 88.
        const int n = juce::jmin (rampLength, numSamples - start);
        juce::SmoothedValue<float>* smoothers[5] = { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 };
        for (int r = 0; r < 5; ++r)
            for (int i = 0; i < n; ++i)
                ramps[r][i] = smoothers[r]->getNextValue();
        simd::processReverb (network, gain, { ramps[0], ramps[1], ramps[2], ramps[3], ramps[4] }, left + start,
                             right + start, n);
    }
}
