// Every factory preset, played with a phrase suited to its category, must sound, stay below
// full scale, hold no NaN, and differ audibly from every other preset of its category.
#include "../tools/src/PresetAudition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Loudness and brightness over 20 ms frames: mid and side level and the mid signal's
// zero-crossing rate. Two presets that render alike have nearly the same print.
std::vector<float> fingerprint (const juce::AudioBuffer<float>& audio)
{
    constexpr int frame = 960;
    std::vector<float> print;
    const auto* left = audio.getReadPointer (0);
    const auto* right = audio.getReadPointer (1);
    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
    {
        double mid = 0.0, side = 0.0;
        int crossings = 0;
        float previous = 0.0f;
        for (int i = start; i < start + frame; ++i)
        {
            const float m = 0.5f * (left[i] + right[i]), s = 0.5f * (left[i] - right[i]);
            mid += m * m;
            side += s * s;
            crossings += (m > 0.0f) != (previous > 0.0f);
            previous = m;
        }
        print.push_back ((float) std::sqrt (mid / frame));
        print.push_back ((float) std::sqrt (side / frame));
        print.push_back (0.02f * (float) crossings / frame); // weighted to the scale of the levels
    }
    return print;
}

float relativeDistance (const std::vector<float>& a, const std::vector<float>& b)
{
    double diff = 0.0, normA = 0.0, normB = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        diff += (a[i] - b[i]) * (a[i] - b[i]);
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    return (float) (std::sqrt (diff) / std::max (std::sqrt (std::max (normA, normB)), 1.0e-9));
}
} // namespace

TEST (FactoryPresets, EachSoundsBelowFullScaleWithoutNaNAndDiffersFromTheOthers)
{
    ZendravoxAudioProcessor processor;
    const auto factory = processor.presetManager.factoryPresets;
    ASSERT_EQ (factory.size(), 107);

    std::map<juce::String, std::vector<std::pair<juce::String, std::vector<float>>>> prints;
    for (const auto& entry : factory)
    {
        SCOPED_TRACE (entry.name);
        ASSERT_EQ (processor.presetManager.loadPreset (entry), entry.name);
        const auto audio = audition::renderPhrase (processor, audition::phraseFor (entry.category));

        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));
        ASSERT_TRUE (finite);

        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        const float rms =
            std::max (audio.getRMSLevel (0, 0, audio.getNumSamples()), audio.getRMSLevel (1, 0, audio.getNumSamples()));
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (peak, 0.05f) << "rms " << rms;
        EXPECT_GT (rms, 0.005f) << "peak " << peak; // about -46 dBFS: well above silence

        prints[entry.category].push_back ({ entry.name, fingerprint (audio) });
    }

    for (const auto& [category, list] : prints)
    {
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                EXPECT_GT (relativeDistance (list[i].second, list[j].second), 0.02f)
                    << list[i].first << " and " << list[j].first << " render alike";
    }
}
