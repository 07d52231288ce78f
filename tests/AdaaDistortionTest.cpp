#include "engine/dsp/AdaaDistortion.h"
#include "engine/dsp/AdaaDistortionBatch.h"
#include "engine/simd/SimdTargets.h"
#include "engine/simd/VoiceKernels.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int curves[] = { distortionTube, distortionClip, distortionOverdrive };

const char* curveName (int type)
{
    return type == distortionClip ? "Clip" : (type == distortionOverdrive ? "Overdrive" : "Tube");
}

std::vector<float> sineWave (double frequency, double sampleRate, float amplitude, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] =
            amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return out;
}
} // namespace

// A 4.1 kHz sine at a 96 kHz render rate, driven hard enough that the plain curve's partials
// reach far past Nyquist. The antiderivative form must fold back clearly less, in the band that
// survives the down-sampling and over the whole band.
TEST (AdaaDistortion, AliasesLessThanThePlainCurveAtHighDrive)
{
    constexpr double rate = 96000.0;
    constexpr double f0 = 4100.0;
    struct Case
    {
        float drive;
        double bandTop, marginDb;
    };
    const Case cases[] = {
        { 4.0f, 20000.0, 5.0 },
        { 12.0f, 20000.0, 12.0 },
        { 12.0f, rate / 2, 5.0 },
    };
    const auto input = sineWave (f0, rate, 0.8f, spectrum::fftSize);

    for (int type : curves)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << curveName (type) << " drive " << c.drive << " below " << c.bandTop);
            AdaaDistortion stage;
            std::vector<float> adaa, plain;
            for (float x : input)
            {
                adaa.push_back (stage.processSample (x, c.drive, type));
                plain.push_back ((float) distortionShape ((double) x * c.drive, type));
            }
            const auto a = spectrum::splitHarmonics (adaa, f0, rate, c.bandTop);
            const auto p = spectrum::splitHarmonics (plain, f0, rate, c.bandTop);
            EXPECT_LT (a.aliasToHarmonicDb(), p.aliasToHarmonicDb() - c.marginDb);
        }
}

// F' = f everywhere, and F has no step at the knees (Clip at |x| = 1, Overdrive at |1.8 x| = 0.55),
// so the difference quotient stays smooth when the signal crosses them.
TEST (AdaaDistortion, AntiderivativesAreContinuousAndDifferentiateToTheCurve)
{
    constexpr double h = 1e-6;
    for (int type : curves)
    {
        SCOPED_TRACE (curveName (type));
        for (double x = -6.0; x <= 6.0; x += 0.01)
        {
            const double slope =
                (distortionAntiderivative (x + h, type) - distortionAntiderivative (x - h, type)) / (2 * h);
            ASSERT_NEAR (slope, distortionShape (x, type), 1e-6) << "x = " << x;
        }

        const double knee = type == distortionClip ? 1.0 : (type == distortionOverdrive ? 0.55 / 1.8 : -1.1);
        for (double k : { knee, -knee })
        {
            const double below = distortionAntiderivative (k - 1e-12, type);
            const double above = distortionAntiderivative (k + 1e-12, type);
            EXPECT_NEAR (below, above, 1e-11) << "knee " << k;
        }
    }

    // At the overdrive knee both branches give 0.15125 / 1.8.
    EXPECT_NEAR (distortionAntiderivative (0.55 / 1.8, distortionOverdrive), 0.15125 / 1.8, 1e-15);
    EXPECT_NEAR (distortionAntiderivative (std::nextafter (0.55 / 1.8, 1.0), distortionOverdrive), 0.15125 / 1.8,
                 1e-14);
}

TEST (AdaaDistortion, CurvesHaveTheirShapes)
{
    struct Case
    {
        const char* name;
        int type;
        double x, expected;
    };
    const Case cases[] = {
        { "tube passes through 0", distortionTube, 0.0, 0.0 },
        { "tube rises to 1 - bias", distortionTube, 50.0, 1.0 - std::tanh (1.1) },
        { "tube falls to -1 - bias", distortionTube, -50.0, -1.0 - std::tanh (1.1) },
        { "an unknown type shapes as tube", 7, 0.3, std::tanh (1.4) - std::tanh (1.1) },
        { "clip passes small signals", distortionClip, 0.4, 0.4 },
        { "clip limits at 1", distortionClip, 3.0, 1.0 },
        { "clip limits at -1", distortionClip, -3.0, -1.0 },
        { "overdrive is linear below the knee", distortionOverdrive, 0.3, 0.54 },
        { "overdrive approaches 1", distortionOverdrive, 40.0, 1.0 },
        { "overdrive is odd", distortionOverdrive, -0.5,
          -(0.55 + (1.0 - 0.55) * std::tanh ((0.9 - 0.55) / (1.0 - 0.55))) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (distortionShape (c.x, c.type), c.expected, 1e-12) << c.name;

    EXPECT_NEAR (distortionBias, 0.8005, 1e-4);
}

// The asymmetric tube curve shifts the signal's mean; the blocker must take it out again.
TEST (AdaaDistortion, DcBlockerRemovesTheTubeOffset)
{
    constexpr double rate = 96000.0;
    const auto input = sineWave (220.0, rate, 0.7f, 96000);
    AdaaDistortion stage;
    double shapedSum = 0.0, outSum = 0.0, outPeak = 0.0;
    const size_t settled = 48000; // 16 time constants of the 0.9997 pole
    for (size_t i = 0; i < input.size(); ++i)
    {
        const float out = stage.processSample (input[i], 6.0f, distortionTube);
        ASSERT_TRUE (std::isfinite (out));
        if (i >= settled)
        {
            shapedSum += stage.lastShaped;
            outSum += out;
            outPeak = std::max (outPeak, (double) std::abs (out));
        }
    }
    const double n = double (input.size() - settled);
    EXPECT_LT (shapedSum / n, -0.5); // the curve alone sits well below zero
    EXPECT_NEAR (outSum / n, 0.0, 0.005);
    EXPECT_GT (outPeak, 0.5); // still sounds
    EXPECT_LT (outPeak, 2.0);
}

// The clip and overdrive curves have no make-up gain: their output stays near full scale
// whatever the drive.
TEST (AdaaDistortion, ClipAndOverdrivePeakNearOneAtAnyDrive)
{
    const auto input = sineWave (110.0, 96000.0, 1.0f, 96000);
    for (int type : { distortionClip, distortionOverdrive })
        for (float drive : { 2.0f, 10.0f, 100.0f })
        {
            AdaaDistortion stage;
            double peak = 0.0;
            for (size_t i = 0; i < input.size(); ++i)
            {
                const float out = stage.processSample (input[i], drive, type);
                if (i > 48000)
                    peak = std::max (peak, (double) std::abs (stage.lastShaped));
                ASSERT_LT (std::abs (out), 2.1f);
            }
            EXPECT_NEAR (peak, 1.0, 0.02) << curveName (type) << " drive " << drive;
        }
}

TEST (AdaaDistortion, EdgeCases)
{
    // Clip, drive 1, constant 0.5 from a fresh record: (F(0.5) - F(0)) / 0.5 first, then f(0.5),
    // and the blocker lets the step decay by 0.9997 a sample.
    {
        AdaaDistortion stage;
        EXPECT_FLOAT_EQ (stage.processSample (0.5f, 1.0f, distortionClip), 0.25f);
        EXPECT_DOUBLE_EQ (stage.lastShaped, 0.25);
        EXPECT_FLOAT_EQ (stage.processSample (0.5f, 1.0f, distortionClip), (float) (0.25 + 0.9997 * 0.25));
        EXPECT_DOUBLE_EQ (stage.lastShaped, 0.5); // equal inputs: the curve itself at the midpoint
        double expected = 0.25 + 0.9997 * 0.25;
        for (int i = 0; i < 100; ++i)
        {
            expected *= 0.9997;
            ASSERT_FLOAT_EQ (stage.processSample (0.5f, 1.0f, distortionClip), (float) expected);
        }
    }

    // Input steps below 1e-5 take the curve at the midpoint, not the ill-conditioned quotient.
    {
        AdaaDistortion stage;
        stage.processSample (0.3f, 2.0f, distortionTube);
        stage.processSample (0.300001f, 2.0f, distortionTube);
        const double u = (double) 0.300001f * 2.0;
        EXPECT_DOUBLE_EQ (stage.lastShaped, distortionShape ((u + (double) 0.3f * 2.0) * 0.5, distortionTube));
    }

    // A type switch recomputes the stored antiderivative with the new curve first.
    {
        AdaaDistortion stage;
        stage.processSample (0.8f, 1.0f, distortionTube);
        stage.processSample (-0.4f, 1.0f, distortionOverdrive);
        EXPECT_EQ (stage.lastType, distortionOverdrive);
        const double u0 = (double) 0.8f, u1 = (double) -0.4f;
        const double expected =
            (distortionAntiderivative (u1, distortionOverdrive) - distortionAntiderivative (u0, distortionOverdrive)) /
            (u1 - u0);
        EXPECT_DOUBLE_EQ (stage.lastShaped, expected);
        EXPECT_DOUBLE_EQ (stage.lastAntiderivative, distortionAntiderivative (u1, distortionOverdrive));
    }

    // Drive 0 silences and clears the history; the next sample starts from an input of 0.
    {
        AdaaDistortion stage;
        stage.processSample (0.9f, 3.0f, distortionClip);
        EXPECT_EQ (stage.processSample (0.9f, 0.0f, distortionClip), 0.0f);
        EXPECT_EQ (stage.lastInput, 0.0);
        EXPECT_EQ (stage.lastShaped, 0.0);
        EXPECT_EQ (stage.dcOutput, 0.0);
        EXPECT_EQ (stage.lastType, -1);
        EXPECT_EQ (stage.processSample (0.9f, -1.0f, distortionClip), 0.0f);
        stage.processSample (0.2f, 1.0f, distortionClip);
        const double u = (double) 0.2f;
        EXPECT_DOUBLE_EQ (stage.lastShaped, (u * 0.5 * u) / u);
    }
}

// The batch form must sound like the stages run one by one: the same outputs to float precision
// through drive and curve changes, held inputs and a drive of 0, for any number of stages.
TEST (AdaaDistortion, BatchMatchesSingleStages)
{
    constexpr int stride = 3; // the copies of one oscillator in a [copy][oscillator] array
    for (int count : { 1, 3, 8, 11 })
    {
        SCOPED_TRACE (testing::Message() << count << " stages");
        std::vector<AdaaDistortion> batch ((size_t) (count * stride)), single ((size_t) count);
        std::vector<float> input ((size_t) count), batchOut ((size_t) count);
        juce::Random random (count);
        double worst = 0.0;

        for (int n = 0; n < 6000; ++n)
        {
            const int type = (n / 1000) % 4 == 3 ? 7 : (n / 1000) % 3; // every curve, and an unknown one
            const float drive = n % 1700 == 5 ? 0.0f : 1.0f + 11.0f * (float) ((n / 250) % 4) / 3.0f;
            for (int k = 0; k < count; ++k)
            {
                // Equal successive inputs take the midpoint branch: in every stage, or in every other one.
                const bool held = (n / 40) % 5 == 1 || ((n / 40) % 5 == 3 && k % 2 == 0);
                input[(size_t) k] = held ? 0.3f - 0.1f * (float) k : 2.0f * random.nextFloat() - 1.0f;
            }

            processDistortionBatch (batch.data(), stride, input.data(), drive, type, batchOut.data(), count);
            for (int k = 0; k < count; ++k)
            {
                const float expected = single[(size_t) k].processSample (input[(size_t) k], drive, type);
                ASSERT_TRUE (std::isfinite (batchOut[(size_t) k]));
                worst = std::max (worst, (double) std::abs (batchOut[(size_t) k] - expected) /
                                             std::max (1.0, (double) std::abs (expected)));
                ASSERT_EQ (batch[(size_t) (k * stride)].lastType, single[(size_t) k].lastType);
            }
        }
        EXPECT_LT (worst, 1e-6);

        // The stages between the strides are not touched.
        for (size_t i = 0; i < batch.size(); ++i)
            if (i % stride != 0)
            {
                EXPECT_EQ (batch[i].lastType, -1);
            }
    }
}

// Stages held in lanes for a block at a time must sound like the records run one by one, and
// hand the records back the state those would have, on every instruction set: sample by sample
// and a stretch at a time (whole blocks and uneven stretches), across block edges, curve
// changes, held inputs and a drive of 0.
TEST (AdaaDistortion, LanesMatchSingleStages)
{
    constexpr int stride = 3;
    constexpr int blockLength = 64;
    constexpr int lanesWide = AdaaDistortionLanes::maxLanes;
    for (const auto target : simd::availableTargets())
        for (int count : { 1, 3, 4, 8 })
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << count << " stages");
            std::vector<AdaaDistortion> records ((size_t) (count * stride)), single ((size_t) count);
            juce::Random random (count + 100);
            double worst = 0.0;

            for (int block = 0; block < 100; ++block)
            {
                const int type = (block / 10) % 4 == 3 ? 7 : (block / 10) % 3;
                float input[blockLength][lanesWide]{}, out[blockLength][lanesWide]{}, drive[blockLength];
                for (int n = 0; n < blockLength; ++n)
                {
                    drive[n] = block % 17 == 5 && n == 3 ? 0.0f : 1.0f + 11.0f * (float) (block % 4) / 3.0f;
                    for (int k = 0; k < count; ++k)
                    {
                        const bool held = (n / 8) % 5 == 1 || ((n / 8) % 5 == 3 && k % 2 == 0);
                        input[n][k] = held ? 0.3f - 0.1f * (float) k : 2.0f * random.nextFloat() - 1.0f;
                    }
                }

                AdaaDistortionLanes lanes;
                lanes.load (records.data(), stride, count);
                if (block % 2 == 0)
                    for (int n = 0; n < blockLength; ++n)
                        lanes.process (input[n], drive[n], type, out[n], count);
                else if (block % 4 == 1)
                    lanes.processSamples (&input[0][0], drive, type, &out[0][0], count, blockLength);
                else
                {
                    // Stretches whose vectors are no whole number of the pass's groups, so that a
                    // group's last sample and the vectors after it meet inside a stretch.
                    constexpr int split = 37;
                    lanes.processSamples (&input[0][0], drive, type, &out[0][0], count, split);
                    lanes.processSamples (&input[split][0], drive + split, type, &out[split][0], count,
                                          blockLength - split);
                }
                lanes.store (records.data(), stride, count);

                for (int n = 0; n < blockLength; ++n)
                    for (int k = 0; k < count; ++k)
                    {
                        const float expected = single[(size_t) k].processSample (input[n][k], drive[n], type);
                        ASSERT_TRUE (std::isfinite (out[n][k]));
                        worst = std::max (worst, (double) std::abs (out[n][k] - expected) /
                                                     std::max (1.0, (double) std::abs (expected)));
                    }
                for (int k = 0; k < count; ++k)
                {
                    const auto& record = records[(size_t) (k * stride)];
                    ASSERT_EQ (record.lastType, single[(size_t) k].lastType);
                    ASSERT_NEAR (record.dcOutput, single[(size_t) k].dcOutput, 1e-6);
                    ASSERT_NEAR (record.lastInput, single[(size_t) k].lastInput, 1e-12);
                }
            }
            EXPECT_LT (worst, 1e-6);
        }
}

// The difference quotient divides any error of the antiderivative by the input step, down to
// AdaaDistortion::minimumStep, so the vector antiderivatives of the logCosh curves must be
// exact enough there: against a long double reference, over the inputs a driven stage meets
// and beyond, for the narrowest step and wider ones, on every instruction set.
TEST (AdaaDistortion, VectorAntiderivativesKeepTheNarrowestQuotientExact)
{
    const auto exactAntiderivative = [] (long double x, int type)
    {
        const auto logCosh = [] (long double a) { return a + log1pl (expl (-2.0L * a)) - logl (2.0L); };
        if (type == distortionTube)
            return logCosh (fabsl (x + 1.1L)) - x * (long double) distortionBias;
        const long double u = 1.8L * x, magnitude = fabsl (u);
        if (magnitude <= 0.55L)
            return u * 0.5L * u / 1.8L;
        return (logCosh ((magnitude - 0.55L) / 0.45L) * 0.45L * 0.45L + magnitude * 0.55L - 0.55L * 0.55L / 2.0L) /
               1.8L;
    };

    constexpr int lanes = simd::voiceLanes;
    constexpr float spacing = 0.0173f;
    for (const auto target : simd::availableTargets())
        for (int type : { distortionTube, distortionOverdrive })
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << curveName (type));
            double worst = 0.0, worstAt = 0.0;
            for (float step : { 1.0001e-5f, 3.3e-5f, 1.0e-3f, 0.1f })
                for (float start = -64.0f; start < 64.0f; start += spacing * lanes)
                {
                    alignas (64) float input[2 * lanes];
                    for (int k = 0; k < lanes; ++k)
                    {
                        input[k] = start + spacing * (float) k;
                        input[lanes + k] = input[k] + step;
                    }
                    const float drive[2] = { 1.0f, 1.0f };
                    alignas (64) double u[2 * lanes], fu[2 * lanes];
                    simd::distortionAntiderivatives (input, drive, type, u, fu, lanes, 2);
                    for (int k = 0; k < lanes; ++k)
                    {
                        const double x0 = u[k], x1 = u[lanes + k];
                        if (! (x1 - x0 > AdaaDistortion::minimumStep))
                            continue;
                        const long double exact =
                            (exactAntiderivative (x1, type) - exactAntiderivative (x0, type)) / (x1 - x0);
                        // The rounding of F itself, to a double, grows with |x|.
                        const double error = (double) fabsl ((fu[lanes + k] - fu[k]) / (x1 - x0) - exact) /
                                             std::max (1.0, std::abs (x0) / 4.0);
                        if (error > worst)
                            worstAt = x0;
                        worst = std::max (worst, error);
                    }
                }
            // -120 dBFS is 1e-6; libm's own exp and log1p reach 2e-10 here.
            EXPECT_LT (worst, 1.0e-9) << "at " << worstAt;
        }
}

// The voice blends each copy with its stage inside the distortion pass; that must give the very
// floats of the stage's output blended afterwards, and leave the stages in the same state, on
// every instruction set, with the fallback for a drive of 0 included.
TEST (AdaaDistortion, BlendingInThePassEqualsBlendingAfterIt)
{
    constexpr int length = 64, lanesWide = AdaaDistortionLanes::maxLanes;
    for (const auto target : simd::availableTargets())
        for (int count : { 3, 8 })
            for (int type : curves)
            {
                const simd::ScopedForcedTarget forced (target);
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << count << " stages, " << curveName (type));
                std::vector<AdaaDistortion> records ((size_t) count);
                AdaaDistortionLanes after, within;
                after.load (records.data(), 1, count);
                within.load (records.data(), 1, count);
                juce::Random random (count * 10 + type);
                for (int block = 0; block < 4; ++block)
                {
                    alignas (32) float copies[length][lanesWide]{}, shaped[length][lanesWide]{},
                        blended[length][lanesWide]{};
                    float drive[length], wet[length];
                    for (int s = 0; s < length; ++s)
                    {
                        wet[s] = 0.05f + 0.9f * random.nextFloat();
                        drive[s] = block == 3 && s == 9 ? 0.0f : (wet[s] * 11.0f + 1.0f) * 1.7f;
                        for (int k = 0; k < count; ++k)
                            copies[s][k] = blended[s][k] = 2.0f * random.nextFloat() - 1.0f;
                    }
                    after.processSamples (&copies[0][0], drive, type, &shaped[0][0], count, length);
                    within.blendSamples (&blended[0][0], drive, wet, type, count, length);
                    for (int s = 0; s < length; ++s)
                        for (int k = 0; k < count; ++k)
                        {
                            const float expected = (1.0f - wet[s]) * copies[s][k] + wet[s] * shaped[s][k];
                            ASSERT_EQ (blended[s][k], expected) << "block " << block << ", sample " << s;
                        }
                }
                std::vector<AdaaDistortion> fromAfter ((size_t) count), fromWithin ((size_t) count);
                after.store (fromAfter.data(), 1, count);
                within.store (fromWithin.data(), 1, count);
                for (int k = 0; k < count; ++k)
                {
                    EXPECT_EQ (fromAfter[(size_t) k].dcOutput, fromWithin[(size_t) k].dcOutput);
                    EXPECT_EQ (fromAfter[(size_t) k].lastAntiderivative, fromWithin[(size_t) k].lastAntiderivative);
                }
            }
}

// The sub's stage runs a stretch at a time, its antiderivatives in a vector pass: it must sound
// like processSample in every sample, blended the same way, for stretches that are no multiple
// of a vector and longer than the pass, on every instruction set, a drive of 0 included.
TEST (AdaaDistortion, OneStageThroughAStretchMatchesItsSamples)
{
    for (const auto target : simd::availableTargets())
        for (int type : curves)
        {
            const simd::ScopedForcedTarget forced (target);
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << curveName (type));
            AdaaDistortion stretched, single;
            juce::Random random (type + 7);
            double worst = 0.0;
            for (int length : { 64, 37, 1, 100, 64 })
            {
                std::vector<float> input ((size_t) length), drive ((size_t) length), wet ((size_t) length),
                    output ((size_t) length);
                for (int s = 0; s < length; ++s)
                {
                    input[(size_t) s] = 2.0f * random.nextFloat() - 1.0f;
                    wet[(size_t) s] = 0.05f + 0.9f * random.nextFloat();
                    drive[(size_t) s] = length == 100 && s == 70 ? 0.0f : 3.4f * (wet[(size_t) s] * 11.0f + 1.0f);
                }
                output = input;
                blendDistortionSamples (stretched, output.data(), drive.data(), wet.data(), type, output.data(),
                                        length);
                for (int s = 0; s < length; ++s)
                {
                    const float t = wet[(size_t) s];
                    const float expected = t * single.processSample (input[(size_t) s], drive[(size_t) s], type) +
                                           (1.0f - t) * input[(size_t) s];
                    ASSERT_TRUE (std::isfinite (output[(size_t) s]));
                    worst = std::max (worst, (double) std::abs (output[(size_t) s] - expected));
                }
            }
            EXPECT_LT (worst, 1e-6);
            EXPECT_NEAR (stretched.dcOutput, single.dcOutput, 1e-6);
            EXPECT_EQ (stretched.lastType, single.lastType);
        }
}

namespace
{
long double exactShape (long double x, int type)
{
    if (type == distortionClip)
        return x < -1.0L ? -1.0L : (x > 1.0L ? 1.0L : x);
    if (type == distortionOverdrive)
    {
        const long double u = 1.8L * x, magnitude = fabsl (u);
        if (magnitude <= 0.55L)
            return u;
        return copysignl (0.55L + 0.45L * tanhl ((magnitude - 0.55L) / 0.45L), u);
    }
    return tanhl (x + 1.1L) - tanhl (1.1L);
}

long double exactAntiderivative (long double x, int type)
{
    const auto logCosh = [] (long double a) { return a + log1pl (expl (-2.0L * a)) - logl (2.0L); };
    if (type == distortionClip)
        return fabsl (x) <= 1.0L ? x * 0.5L * x : fabsl (x) - 0.5L;
    if (type == distortionOverdrive)
    {
        const long double u = 1.8L * x, magnitude = fabsl (u);
        if (magnitude <= 0.55L)
            return u * 0.5L * u / 1.8L;
        return (logCosh ((magnitude - 0.55L) / 0.45L) * 0.45L * 0.45L + magnitude * 0.55L - 0.55L * 0.55L / 2.0L) /
               1.8L;
    }
    return logCosh (fabsl (x + 1.1L)) - x * tanhl (1.1L);
}

// The value a stage should hold after moving from x0 to x1: the mean of the curve over the
// step, or the curve at the midpoint where the step is too narrow for the quotient.
long double exactQuotient (double x0, double x1, int type)
{
    if (! (std::abs (x1 - x0) > AdaaDistortion::minimumStep))
        return exactShape (((long double) x0 + x1) * 0.5L, type);
    return (exactAntiderivative (x1, type) - exactAntiderivative (x0, type)) / ((long double) x1 - x0);
}
} // namespace

// What the stages hand on, the quotient of each step, against long double over every input a
// driven stage meets (drives up to 120, both signs, across the knees) and steps from below
// the narrowest quotient to whole jumps, for the copies' lanes and the sub's stretch, on
// every instruction set. Adding noise of 1e-12 to every antiderivative moves W1 by less
// than 12 dB above the -141 dBFS that float rounding alone gives; an error of 1e-9 in a
// quotient (a thousandth of the -120 dBFS bound) at the narrowest step is 5e-15 in F.
TEST (AdaaDistortion, QuotientsMatchTheLongDoubleCurvesOverTheirWholeRange)
{
    constexpr int lanes = AdaaDistortionLanes::maxLanes;
    constexpr float spacing = 0.0291f;
    const float steps[] = { 0.0f, 4.0e-6f, 1.0001e-5f, 3.3e-5f, 1.0e-3f, 0.05f, 1.0f, -7.5f };
    for (const auto target : simd::availableTargets())
        for (int type : curves)
        {
            const simd::ScopedForcedTarget forced (target);
            double worstLanes = 0.0, worstStretch = 0.0, worstAt = 0.0, worstStep = 0.0;
            for (float step : steps)
                for (float start = -128.0f; start < 128.0f; start += spacing * lanes)
                {
                    alignas (32) float input[2][lanes], out[2][lanes];
                    for (int k = 0; k < lanes; ++k)
                    {
                        input[0][k] = start + spacing * (float) k;
                        input[1][k] = input[0][k] + step;
                    }
                    const float drive[2] = { 1.0f, 1.0f }, wet[2] = { 1.0f, 1.0f };
                    AdaaDistortion records[lanes];
                    AdaaDistortionLanes stages;
                    stages.load (records, 1, lanes);
                    stages.processSamples (&input[0][0], drive, type, &out[0][0], lanes, 2);
                    stages.store (records, 1, lanes);
                    for (int k = 0; k < lanes; ++k)
                    {
                        const double x0 = input[0][k], x1 = input[1][k];
                        const double scale = std::max (1.0, std::abs (x0) / 4.0);
                        const long double exact = exactQuotient (x0, x1, type);
                        const double error = (double) fabsl (records[k].lastShaped - exact) / scale;
                        if (error > worstLanes)
                        {
                            worstAt = x0;
                            worstStep = x1 - x0;
                        }
                        worstLanes = std::max (worstLanes, error);

                        AdaaDistortion sub;
                        float stretch[2] = { input[0][k], input[1][k] };
                        blendDistortionSamples (sub, stretch, drive, wet, type, stretch, 2);
                        worstStretch = std::max (worstStretch, (double) fabsl (sub.lastShaped - exact) / scale);
                    }
                }
            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << curveName (type));
            EXPECT_LT (worstLanes, 1.0e-9) << "at " << worstAt << ", step " << worstStep;
            EXPECT_LT (worstStretch, 1.0e-9);
            if (std::getenv ("QUORVANE_PRINT_QUOTIENT_ERRORS") != nullptr)
                std::printf ("%s %s: lanes %.3g (at %g, step %g), stretch %.3g\n", simd::targetName (target),
                             curveName (type), worstLanes, worstAt, worstStep, worstStretch);
        }
}

// The voice runs the sub's DC blocker inside its copies' distortion pass: the sub must come out
// with the very floats and state it has when run alone, and the copies with those they have
// without it, on every instruction set, whether the blocker runs inside the pass or, where the
// two stretches differ in length or a drive falls to 0, after it.
TEST (AdaaDistortion, ABlockerInsideTheCopiesPassSoundsAsAlone)
{
    constexpr int length = PendingDcBlocker::maxSamples, lanesWide = AdaaDistortionLanes::maxLanes;
    struct Case
    {
        const char* name;
        int count, subLength;
        int copiesDriveOffAt, subDriveOffAt; // -1: none
    };
    const Case cases[] = {
        { "inside, all lanes", 8, length, -1, -1 }, { "inside, lanes past the copies", 3, length, -1, -1 },
        { "a shorter sub stretch", 8, 40, -1, -1 }, { "copies' drive at 0", 8, length, 17, -1 },
        { "sub's drive at 0", 5, length, -1, 30 },
    };
    for (const auto target : simd::availableTargets())
        for (const auto& c : cases)
            for (int type : curves)
            {
                const simd::ScopedForcedTarget forced (target);
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << c.name << ", " << curveName (type));
                AdaaDistortion records[lanesWide], subTogether, subAlone;
                AdaaDistortionLanes together, alone;
                together.load (records, 1, c.count);
                alone.load (records, 1, c.count);
                juce::Random random (c.count * 31 + type);
                for (int block = 0; block < 3; ++block)
                {
                    alignas (32) float copiesTogether[length][lanesWide]{}, copiesAlone[length][lanesWide]{};
                    float drive[length], wet[length], subDrive[length], subWet[length], sub[length],
                        subTogetherOut[length], subAloneOut[length];
                    for (int s = 0; s < length; ++s)
                    {
                        wet[s] = 0.05f + 0.9f * random.nextFloat();
                        subWet[s] = 0.05f + 0.9f * random.nextFloat();
                        drive[s] = s == c.copiesDriveOffAt ? 0.0f : (wet[s] * 11.0f + 1.0f) * 1.3f;
                        subDrive[s] = s == c.subDriveOffAt ? 0.0f : (subWet[s] * 11.0f + 1.0f) * 2.1f;
                        // The sub holds still now and then, so that its midpoint branch runs too.
                        sub[s] = (s / 8) % 3 == 1 && s > 0 ? sub[s - 1] : 2.0f * random.nextFloat() - 1.0f;
                        for (int k = 0; k < c.count; ++k)
                            copiesTogether[s][k] = copiesAlone[s][k] = 2.0f * random.nextFloat() - 1.0f;
                    }

                    PendingDcBlocker blocker;
                    blocker.begin (subTogether, sub, subDrive, subWet, type, subTogetherOut, c.subLength);
                    together.blendSamples (&copiesTogether[0][0], drive, wet, type, c.count, length, &blocker);
                    alone.blendSamples (&copiesAlone[0][0], drive, wet, type, c.count, length);
                    blendDistortionSamples (subAlone, sub, subDrive, subWet, type, subAloneOut, c.subLength);

                    for (int s = 0; s < length; ++s)
                        for (int k = 0; k < c.count; ++k)
                            ASSERT_EQ (copiesTogether[s][k], copiesAlone[s][k])
                                << "block " << block << ", sample " << s;
                    for (int s = 0; s < c.subLength; ++s)
                    {
                        ASSERT_TRUE (std::isfinite (subAloneOut[s]));
                        ASSERT_EQ (subTogetherOut[s], subAloneOut[s]) << "block " << block << ", sample " << s;
                    }
                    // Finishing again changes nothing.
                    blocker.finish();
                    ASSERT_EQ (subTogetherOut[c.subLength - 1], subAloneOut[c.subLength - 1]);
                }
                EXPECT_EQ (subTogether.lastInput, subAlone.lastInput);
                EXPECT_EQ (subTogether.lastAntiderivative, subAlone.lastAntiderivative);
                EXPECT_EQ (subTogether.lastShaped, subAlone.lastShaped);
                EXPECT_EQ (subTogether.dcOutput, subAlone.dcOutput);
                EXPECT_EQ (subTogether.lastType, subAlone.lastType);
                AdaaDistortion fromTogether[lanesWide], fromAlone[lanesWide];
                together.store (fromTogether, 1, c.count);
                alone.store (fromAlone, 1, c.count);
                for (int k = 0; k < c.count; ++k)
                {
                    EXPECT_EQ (fromTogether[k].dcOutput, fromAlone[k].dcOutput);
                    EXPECT_EQ (fromTogether[k].lastShaped, fromAlone[k].lastShaped);
                }
            }
}

// A stretch of any length through the quotient kernel in one call gives what it gives in short
// calls, the history carried in the arrays: with and without the wet blend and the side chain.
TEST (AdaaDistortion, QuotientKernelTakesLongStretchesAsShortOnes)
{
    constexpr int lanesWide = simd::voiceLanes, length = 150, part = 20;
    std::vector<double> u (length * lanesWide), fu (length * lanesWide), sideShaped (length);
    std::vector<float> wet (length), sideWet (length), sideDry (length);
    for (int s = 0; s < length; ++s)
    {
        for (int k = 0; k < lanesWide; ++k)
        {
            // Lane 2 holds still for a while, so that the midpoint curve is taken too.
            const double x = k == 2 && s > 40 && s < 90 ? 0.25 : 4.0 * std::sin (0.07 * s + k);
            u[(size_t) (s * lanesWide + k)] = x;
            fu[(size_t) (s * lanesWide + k)] = distortionAntiderivative (x, distortionTube);
        }
        wet[(size_t) s] = 0.5f + 0.5f * (float) std::sin (0.03 * s);
        sideWet[(size_t) s] = 1.0f - wet[(size_t) s];
        sideDry[(size_t) s] = (float) std::cos (0.05 * s);
        sideShaped[(size_t) s] = std::tanh (3.0 * std::sin (0.11 * s));
    }
    struct Run
    {
        double history[4][lanesWide]{};
        double sideLast = 0.0, sideDc = 0.0;
        std::vector<float> output = std::vector<float> (length * lanesWide, 0.3f),
                           sideOut = std::vector<float> (length);
    };
    for (const auto target : simd::availableTargets())
        for (const int count : { 3, 8 })
            for (const bool blended : { false, true })
                for (const bool sided : { false, true })
                {
                    const simd::ScopedForcedTarget forced (target);
                    SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", " << count << " stages"
                                                     << (blended ? ", blended" : "") << (sided ? ", side chain" : ""));
                    Run whole, parts;
                    const auto run = [&] (Run& r, int start, int numSamples)
                    {
                        const simd::DcBlockerChain chain{ sideShaped.data() + start,
                                                          &r.sideLast,
                                                          &r.sideDc,
                                                          sideWet.data() + start,
                                                          sideDry.data() + start,
                                                          r.sideOut.data() + start };
                        simd::distortionQuotients (
                            r.history[0], r.history[1], r.history[2], r.history[3], u.data() + start * lanesWide,
                            fu.data() + start * lanesWide, distortionTube, blended ? wet.data() + start : nullptr,
                            r.output.data() + start * lanesWide, count, numSamples, sided ? &chain : nullptr);
                    };
                    run (whole, 0, length);
                    for (int start = 0; start < length; start += part)
                        run (parts, start, std::min (part, length - start));

                    for (int s = 0; s < length; ++s)
                    {
                        for (int k = 0; k < lanesWide; ++k)
                        {
                            const float y = whole.output[(size_t) (s * lanesWide + k)];
                            ASSERT_TRUE (std::isfinite (y));
                            ASSERT_EQ (y, parts.output[(size_t) (s * lanesWide + k)])
                                << "sample " << s << ", lane " << k;
                        }
                        ASSERT_EQ (whole.sideOut[(size_t) s], parts.sideOut[(size_t) s]) << "sample " << s;
                    }
                    for (int i = 0; i < 4; ++i)
                        for (int k = 0; k < count; ++k)
                            EXPECT_EQ (whole.history[i][k], parts.history[i][k]);
                    EXPECT_EQ (whole.sideLast, parts.sideLast);
                    EXPECT_EQ (whole.sideDc, parts.sideDc);
                    if (sided)
                    {
                        EXPECT_EQ (whole.sideLast, sideShaped.back());
                    }
                }
}
