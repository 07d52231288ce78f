#include "engine/Downsampler.h"

Downsampler::Downsampler (int factorToUse, int maxBlockToUse) : factor (factorToUse), maxBlock (maxBlockToUse)
{
    jassert (factor == 2 || factor == 4);
    const int numStages = factor == 4 ? 2 : 1;

    // The framework's maximum-quality choices per 2x stage (transition width and stop band);
    // the sections per stage are its split of the design's coefficients.
    for (int n = 0; n < numStages; ++n)
    {
        const float transitionWidth = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const float stopBand = -75.0f + 10.0f * (float) n;
        auto design =
            juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopBand);
        juce::Array<float> alphas;
        for (int i = 0; i < design.directPath.size(); ++i)
            alphas.add (design.directPath.getObjectPointer (i)->coefficients[0]);
        for (int i = 1; i < design.delayedPath.size(); ++i)
            alphas.add (design.delayedPath.getObjectPointer (i)->coefficients[0]);

        simd::HalfbandStage stage;
        stage.delayedSections = alphas.size() / 2;
        stage.sections = alphas.size() - stage.delayedSections;
        jassert (stage.sections <= simd::HalfbandStage::maxSections);
        for (int s = 0; s < stage.sections; ++s)
        {
            stage.alpha[s][0] = stage.alpha[s][1] = alphas[s];
            if (s < stage.delayedSections)
                stage.alpha[s][2] = stage.alpha[s][3] = alphas[stage.sections + s];
        }
        stages.push_back (stage);
    }

    // The phase delay of the design is the framework's to compute; its oversampler without
    // latency compensation tells it, and the fractional delay follows its own rule.
    const float uncompensated =
        juce::dsp::Oversampling<float> (2, (size_t) numStages,
                                        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
            .getLatencyInSamples();
    float fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    latency = uncompensated + fractionalDelay;
    delays = fractionalDelay > 0.0f;

    // The framework's Thiran delay line splits the delay so its fraction lies from 0.618 to
    // 1.618; for a delay in that range the whole part is always 0, so one allpass does it.
    int delayInt = (int) std::floor (fractionalDelay);
    float delayFrac = fractionalDelay - (float) delayInt;
    if (delayFrac < 0.618f && delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }
    jassert (! delays || delayInt == 0);
    delay.alpha = (1 - delayFrac) / (1 + delayFrac);

    frames.resize ((size_t) (2 * factor * maxBlock));
    halfRate.resize ((size_t) (4 * maxBlock));
    hostFrames.resize ((size_t) (2 * maxBlock));
    reset();
}

void Downsampler::reset()
{
    for (auto& stage : stages)
        stage.reset();
    delay.reset();
}

void Downsampler::process (float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples <= maxBlock);
    const float* in = frames.data();
    if (factor == 4)
    {
        simd::decimateInterleaved (stages[1], in, halfRate.data(), 2 * numSamples);
        in = halfRate.data();
    }
    simd::decimateInterleaved (stages[0], in, hostFrames.data(), numSamples);
    if (delays)
        simd::delayInterleaved (delay, hostFrames.data(), numSamples);
    simd::deinterleave (hostFrames.data(), left, right, numSamples);
}
