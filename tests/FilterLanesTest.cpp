#include "engine/FilterLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace voice_filter;

// The paths filtered side by side must give what each path's own filter gives, sample by sample
// and in the states handed back: both slopes and types, with and without the FX side paths,
// under a cutoff that moves in every sample and across block edges.
TEST (FilterLanes, MatchesEachPathFilteredAlone)
{
    for (const bool highPass : { false, true })
        for (const bool slope24 : { false, true })
            for (const int numPaths : { 4, FilterLanes::maxPaths })
            {
                SCOPED_TRACE (testing::Message() << (highPass ? "HP " : "LP ") << (slope24 ? "24 dB, " : "12 dB, ")
                                                 << numPaths << " paths");
                SvfState lanesStates[numFilterPaths]{}, singleStates[numFilterPaths]{};
                juce::Random random (numPaths * 4 + (highPass ? 2 : 0) + (slope24 ? 1 : 0));
                FilterCoefficients f;
                f.highPass = highPass;
                f.slope24 = slope24;
                f.k = 1.0f / 3.5f;
                float worst = 0.0f, loudest = 0.0f;

                for (int block = 0; block < 20; ++block)
                {
                    FilterLanes lanes;
                    lanes.load (lanesStates, numPaths);
                    for (int n = 0; n < 64; ++n)
                    {
                        const float cutoff = 200.0f + 15000.0f * random.nextFloat();
                        f.g = (float) std::tan (3.14159265 * cutoff / 96000.0);
                        f.h1 = 1.0f / (1.0f + f.k * f.g + f.g * f.g);
                        f.h2 = 1.0f / (1.0f + sqrt2 * f.g + f.g * f.g);

                        float path[numFilterPaths]{}, expected[numFilterPaths]{};
                        for (int k = 0; k < numPaths; ++k)
                            path[FilterLanes::paths[k]] = 2.0f * random.nextFloat() - 1.0f;
                        for (int k = 0; k < numPaths; ++k)
                        {
                            const int p = FilterLanes::paths[k];
                            expected[p] = f.process (path[p], singleStates[p]);
                        }
                        lanes.process (path, f);
                        for (int k = 0; k < numPaths; ++k)
                        {
                            const int p = FilterLanes::paths[k];
                            ASSERT_TRUE (std::isfinite (path[p]));
                            worst = std::max (worst, std::abs (path[p] - expected[p]));
                            loudest = std::max (loudest, std::abs (expected[p]));
                        }
                    }
                    lanes.store (lanesStates);
                    for (int k = 0; k < numPaths; ++k)
                    {
                        const int p = FilterLanes::paths[k];
                        ASSERT_FLOAT_EQ (lanesStates[p].s1, singleStates[p].s1);
                        ASSERT_FLOAT_EQ (lanesStates[p].s4, singleStates[p].s4);
                    }
                }
                EXPECT_GT (loudest, 0.1f); // the filter passed a signal
                EXPECT_LE (worst, 1e-6f * loudest);
            }
}
