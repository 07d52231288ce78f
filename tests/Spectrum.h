#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Spectral measurements for the DSP block tests: how much of a periodic signal's power sits
// on its harmonic series and how much between, where folded-back partials land.
namespace spectrum
{
constexpr int fftOrder = 15;
constexpr int fftSize = 1 << fftOrder;

// Power per bin of a Blackman-Harris windowed transform of the first fftSize samples.
inline std::vector<double> powerSpectrum (const std::vector<float>& signal)
{
    std::vector<float> window (fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false);

    std::vector<float> data (2 * fftSize, 0.0f);
    for (int i = 0; i < fftSize; ++i)
        data[(size_t) i] = signal[(size_t) i] * window[(size_t) i];

    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> power ((size_t) fftSize / 2);
    for (size_t i = 0; i < power.size(); ++i)
        power[i] = (double) data[i] * (double) data[i];
    return power;
}

struct HarmonicSplit
{
    double harmonic = 0.0; // power on the partials k * f0 below Nyquist
    double aliased = 0.0;  // power everywhere else, DC excluded

    double aliasToHarmonicDb() const { return 10.0 * std::log10 (aliased / harmonic); }
};

// The window's main lobe is 4 bins wide on each side; a little more keeps its skirt out of the alias sum.
constexpr int lobeBins = 6;

// Only bins below bandTop count, so a test can look at the band that survives the down-sampling.
inline HarmonicSplit splitHarmonics (const std::vector<float>& signal, double fundamental, double sampleRate,
                                     double bandTop)
{
    const auto power = powerSpectrum (signal);
    const double binWidth = sampleRate / fftSize;
    std::vector<bool> onHarmonic (power.size(), false);

    for (double f = fundamental; f < sampleRate * 0.5; f += fundamental)
    {
        const int centre = (int) std::lround (f / binWidth);
        for (int b = centre - lobeBins; b <= centre + lobeBins; ++b)
            if (b >= 0 && b < (int) power.size())
                onHarmonic[(size_t) b] = true;
    }

    HarmonicSplit split;
    const auto lastBin = std::min (power.size(), (size_t) (bandTop / binWidth));
    for (size_t b = lobeBins + 1; b < lastBin; ++b)
        (onHarmonic[b] ? split.harmonic : split.aliased) += power[b];
    return split;
}
} // namespace spectrum
