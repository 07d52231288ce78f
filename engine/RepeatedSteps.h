#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Adding the same double again and again, many additions at once where that is exact.
//
// Between two powers of two every double is a multiple of one unit, so a value that stays below
// the next power adds the step rounded to that unit in every addition, the same amount each
// time: those additions are taken at once, in whole units. An addition that crosses a power of
// two goes alone, and so does a step that falls halfway between two units (the rounding of a
// tie depends on the value).
struct EvenSteps
{
    int count = 0;        // additions that can be taken at once; 0 where the next goes alone
    double rounded = 0.0; // what each of them adds; 0 once the value stands still for good
};

// For the next `limit` additions of step (above 0) to value (in [0, 1) where below is set, so
// that no addition reaches 1).
inline EvenSteps evenSteps (double value, double step, int limit, double below = INFINITY) noexcept
{
    // Zero, a value too small for its unit to exist, odd steps and the rest go one by one.
    if (! (value >= 0x1p-960 && value < below && value < 0x1p1000 && step > 0.0 && step < 0x1p1000))
        return {};
    // The power of two at or below the value: its exponent bits alone
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    bits &= 0x7ff0000000000000ull;
    double bottom;
    std::memcpy (&bottom, &bits, sizeof bottom);
    const double top = 2.0 * bottom, unit = bottom * 0x1p-52;
    const double rounded = (value + step) - value; // exact: both lie within the binade
    if (value + step >= top || std::abs (step - rounded) * 2.0 == unit)
        return {};
    if (rounded == 0.0)
        return { limit, 0.0 };
    const auto units = static_cast<int64_t> ((top - value) / unit);
    const auto perStep = static_cast<int64_t> (rounded / unit);
    // Additions whose result stays below the top
    return { static_cast<int> (std::min (static_cast<int64_t> (limit), (units - 1) / perStep)), rounded };
}

// value + step + step ... (count additions, in that order), exactly.
inline double addRepeatedly (double value, double step, int count) noexcept
{
    while (count > 0)
    {
        const auto even = evenSteps (value, step, count);
        if (even.count == 0)
        {
            value += step;
            --count;
            continue;
        }
        value += even.count * even.rounded;
        count -= even.count;
    }
    return value;
}
