#include "engine/RepeatedSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// A sum of the same step taken many additions at once must be bit for bit the sum added one
// addition at a time: across powers of two, with steps that round to a tie, steps too small to
// move the sum, and values the shortcut leaves alone.
TEST (RepeatedSteps, AddingManyAtOnceEqualsAddingOneByOne)
{
    const double unitAtOne = 0x1p-52;
    const struct
    {
        const char* what;
        double value, step;
        int count;
    } cases[] = {
        { "a pitch sum from 0 over a block", 0.0, 1.0000577, 1024 },
        { "a pitch below 1 from 0", 0.0, 0.7937005259840998, 4096 },
        { "a sum well inside a power of two", 5.0, 0.3, 4096 },
        { "a sum that crosses many powers of two", 1.0e-6, 3.7, 100000 },
        { "a step halfway between two units, odd start", 1.0 + unitAtOne, 1.5 * unitAtOne, 64 },
        { "a step halfway between two units, even start", 1.0, 2.5 * unitAtOne, 64 },
        { "a step just off halfway", 1.0 + unitAtOne, 1.5 * unitAtOne * (1.0 + 0x1p-40), 64 },
        { "a step below half a unit: the sum stands still", 1.0e300, 1.0, 10 },
        { "a value too small for the shortcut", 0x1p-1000, 0x1p-1001, 70 },
        { "a negative step", 3.0, -0.25, 40 },
        { "a negative value", -3.0, 0.25, 40 },
        { "no additions", 2.0, 0.5, 0 },
        { "one addition", 2.0, 0.5, 1 },
        { "a NaN step", 1.0, std::numeric_limits<double>::quiet_NaN(), 5 },
        { "an infinite step", 1.0, std::numeric_limits<double>::infinity(), 5 },
        { "near the largest doubles", 0x1p1020, 0x1p990, 300 },
    };
    for (const auto& c : cases)
    {
        double oneByOne = c.value;
        for (int k = 0; k < c.count; ++k)
            oneByOne += c.step;
        const double atOnce = addRepeatedly (c.value, c.step, c.count);
        EXPECT_EQ (std::memcmp (&atOnce, &oneByOne, sizeof (double)), 0)
            << c.what << ": " << atOnce << " instead of " << oneByOne;
    }
}

// The steps taken at once stay below the next power of two and below the limit given.
TEST (RepeatedSteps, EvenStepsStayInsideTheirPowerOfTwoAndTheLimit)
{
    for (const double value : { 0.3, 0.5, 0.999, 0.123456789 })
        for (const double step : { 1.0e-3, 1.0e-7, 0.0125 })
        {
            const auto even = evenSteps (value, step, 1000, 1.0);
            if (even.count == 0)
                continue;
            EXPECT_LE (even.count, 1000);
            const double reached = value + even.count * even.rounded;
            EXPECT_LT (reached, 1.0) << value << " + " << even.count << " x " << step;
            EXPECT_EQ (std::floor (std::log2 (reached)), std::floor (std::log2 (value)));
        }
}
