#pragma once

#include <cmath>

// Curve types, the whole-number values of the distortion type choice; any other value shapes as tube.
enum DistortionType
{
    distortionTube = 0,
    distortionClip = 1,
    distortionOverdrive = 2
};

// Offset that makes the tube curve pass through zero.
inline const double distortionBias = std::tanh (1.1);

namespace distortion_detail
{
// Overdrive knee: linear up to k, then a tanh shoulder of height r towards 1.
constexpr double overdriveKnee = 0.55;
constexpr double overdriveShoulder = 1.0 - overdriveKnee;
constexpr double overdriveShoulderSquared = overdriveShoulder * overdriveShoulder;
constexpr double overdriveKneeSquaredHalf = overdriveKnee * overdriveKnee / 2.0;
constexpr double overdrivePreGain = 1.8;
constexpr double ln2 = 0.693147180559945309417232121458176568;

// log(cosh(a)) for a >= 0, in a form that cannot overflow for large a.
inline double logCosh (double a) noexcept
{
    return a + std::log1p (std::exp (-2.0 * a)) - ln2;
}
} // namespace distortion_detail

inline double distortionShape (double x, int type) noexcept
{
    using namespace distortion_detail;

    if (type == distortionClip)
        return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);

    if (type == distortionOverdrive)
    {
        const double u = overdrivePreGain * x;
        const double magnitude = std::abs (u);
        if (magnitude <= overdriveKnee)
            return u;
        return std::copysign (
            overdriveKnee + overdriveShoulder * std::tanh ((magnitude - overdriveKnee) / overdriveShoulder), u);
    }

    return std::tanh (x + 1.1) - distortionBias;
}

namespace distortion_detail
{
// The tube and overdrive antiderivatives are built around one logCosh each. It is split out
// so that a batch of stages can evaluate the logCosh of all its samples together.
inline bool antiderivativeNeedsLogCosh (double x, int type) noexcept
{
    return type != distortionClip && (type != distortionOverdrive || std::abs (overdrivePreGain * x) > overdriveKnee);
}

inline double logCoshArgument (double x, int type) noexcept
{
    if (type == distortionOverdrive)
        return std::abs ((std::abs (overdrivePreGain * x) - overdriveKnee) / overdriveShoulder);
    return std::abs (x + 1.1);
}

// F(x) from logCosh (logCoshArgument (x, type)); the value is ignored where no logCosh is needed.
inline double antiderivativeWithLogCosh (double x, int type, double logCoshValue) noexcept
{
    if (type == distortionClip)
        return std::abs (x) <= 1.0 ? x * 0.5 * x : std::abs (x) - 0.5;

    if (type == distortionOverdrive)
    {
        const double u = overdrivePreGain * x;
        const double magnitude = std::abs (u);
        if (magnitude <= overdriveKnee)
            return (u * 0.5 * u) / overdrivePreGain;
        return (logCoshValue * overdriveShoulderSquared + magnitude * overdriveKnee - overdriveKneeSquaredHalf) /
               overdrivePreGain;
    }

    return logCoshValue - x * distortionBias;
}
} // namespace distortion_detail

// First antiderivative of distortionShape, continuous at every knee.
inline double distortionAntiderivative (double x, int type) noexcept
{
    using namespace distortion_detail;
    const double logCoshValue = antiderivativeNeedsLogCosh (x, type) ? logCosh (logCoshArgument (x, type)) : 0.0;
    return antiderivativeWithLogCosh (x, type, logCoshValue);
}

// Waveshaper with first-order antiderivative anti-aliasing, followed by a DC blocker.
// Each stage keeps the history of one signal; the owner never resets it except through a drive of 0.
struct AdaaDistortion
{
    // Below this input step the difference quotient loses its precision; the curve at the midpoint
    // is the limit it tends to.
    static constexpr double minimumStep = 1e-5;
    // Fixed DC blocker pole, independent of the render rate.
    static constexpr double dcPole = 0.9997;

    double lastInput = 0.0;
    double lastAntiderivative = 0.0;
    double lastShaped = 0.0;
    double dcOutput = 0.0;
    int lastType = -1;

    float processSample (float x, float drive, int type) noexcept
    {
        if (drive <= 0.0f)
        {
            lastInput = 0.0;
            lastShaped = 0.0;
            dcOutput = 0.0;
            lastType = -1;
            return 0.0f;
        }

        const double u = static_cast<double> (x) * static_cast<double> (drive);
        useCurve (type);
        return finishSample (u, distortionAntiderivative (u, type), type);
    }

    // Never mix two curves in one difference quotient.
    void useCurve (int type) noexcept
    {
        if (type != lastType)
        {
            lastAntiderivative = distortionAntiderivative (lastInput, type);
            lastType = type;
        }
    }

    // The anti-aliased value and the DC blocker, from the driven input u and fu = F(u).
    float finishSample (double u, double fu, int type) noexcept
    {
        const double d = u - lastInput;
        const double y =
            std::abs (d) > minimumStep ? (fu - lastAntiderivative) / d : distortionShape ((u + lastInput) * 0.5, type);

        const double out = (y - lastShaped) + dcPole * dcOutput;

        lastInput = u;
        lastAntiderivative = fu;
        lastShaped = y;
        dcOutput = out;
        return static_cast<float> (out);
    }
};
