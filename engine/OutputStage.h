#pragma once

#include <cmath>

// The per-sample laws between the voices and the host: the saturating sum of the three
// stereo pairs, the stereo widener and the final gain with its soft clip.
namespace outputstage
{
constexpr float widenFactor = 1.12f;
constexpr float clipThreshold = 0.891f;
// Single-precision difference, so the knee meets the threshold exactly.
constexpr float clipKnee = 1.0f - clipThreshold;
// In single precision threshold + knee is exactly 1.0, which the bend reaches once tanh
// rounds to 1 (inputs from about 3.6 on); the largest float below 1 keeps the promise.
constexpr float clipCeiling = 0.99999994f;

// Soft saturation of one summed voice sample; 10 becomes 2.5 and the curve stays odd.
inline float saturate (float sum) noexcept
{
    return sum / (0.3f * std::abs (sum) + 1.0f);
}

// Halves the level, then bends everything above the threshold so it approaches but never
// reaches 1.0, with slope 1 where the bend starts.
inline float gainAndSoftClip (float x) noexcept
{
    const float y = 0.5f * x;
    const float magnitude = std::abs (y);
    if (magnitude <= clipThreshold)
        return y;
    const float bent =
        std::fmin (clipThreshold + clipKnee * std::tanh ((magnitude - clipThreshold) / clipKnee), clipCeiling);
    return y < 0.0f ? -bent : bent;
}
} // namespace outputstage

// Widens a stereo pair in place by scaling the side signal; a mono signal passes unchanged.
inline void applyStereoWidth (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * outputstage::widenFactor;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}
