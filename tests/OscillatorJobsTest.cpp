#include "engine/VoiceGroup.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int lanesPerRow = OscillatorLanes::maxLanes;
constexpr int stretch = 64;
constexpr int numStretches = 3;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// A canary no oscillator produces, written around each job's rows.
constexpr std::uint32_t canaryBits = 0x7fc0dead;

float canary()
{
    float x;
    std::memcpy (&x, &canaryBits, sizeof x);
    return x;
}

struct JobUnderTest
{
    int kind = PolyBlepOscillator::saw;
    int copies = 1;
    int numSamples = stretch;
    OscillatorLanes packed, alone; // the same lanes, run with the others and alone
    double ratio[lanesPerRow]{};
    double pitch[stretch]{};
    float width[stretch]{};
    // One row of canaries before and after the stretch's rows.
    std::vector<float> packedRows = std::vector<float> ((size_t) ((stretch + 2) * lanesPerRow), canary());
    std::vector<float> aloneRows = std::vector<float> ((size_t) ((stretch + 2) * lanesPerRow), canary());
};

// Each job at its own pitch, fast enough to wrap several times a stretch, with its own ratios,
// phases, pitch wobble and pulse widths.
void setUp (JobUnderTest& job, int index, juce::Random& random)
{
    PolyBlepOscillator records[lanesPerRow];
    for (int k = 0; k < job.copies; ++k)
    {
        auto& osc = records[k];
        osc.kind = job.kind;
        osc.sampleRate = 96000.0;
        osc.frequency = 2000.0 + 1500.0 * (index % 12) + 10.0 * k;
        osc.increment = osc.frequency / osc.sampleRate;
        osc.detuneFactor = std::exp2 ((k - 3) * 5.0 / 1200.0);
        osc.octaveFactor = index % 3 == 0 ? 2.0 : 1.0;
        osc.gain = index == 2 ? 0.75f : 1.0f; // a gain of 1 leaves out a product, others do not
        osc.phase = random.nextDouble();
        osc.lastIncrement = osc.increment;
    }
    job.packed.load (records, 1, job.copies);
    job.alone = job.packed;
    for (int k = 0; k < lanesPerRow; ++k)
        job.ratio[k] = 1.0 + 0.004 * (k - 3) + 0.001 * index;
}

void setPitchAndWidth (JobUnderTest& job, int index, int stretchIndex, juce::Random& random)
{
    for (int s = 0; s < stretch; ++s)
    {
        const int n = stretchIndex * stretch + s;
        job.pitch[s] = 1.0 + 0.3 * std::sin (0.05 * n + index);
        job.width[s] = 0.02f + 0.96f * random.nextFloat();
    }
}

OscillatorJob jobOf (OscillatorLanes& lanes, JobUnderTest& job, std::vector<float>& rows)
{
    return { &lanes, job.ratio, job.pitch, job.width, rows.data() + lanesPerRow, job.numSamples };
}

void expectSameLanes (const JobUnderTest& job)
{
    for (int k = 0; k < job.copies; ++k)
    {
        EXPECT_EQ (job.packed.phase[k], job.alone.phase[k]) << "copy " << k;
        EXPECT_EQ (job.packed.lastIncrement[k], job.alone.lastIncrement[k]) << "copy " << k;
        EXPECT_EQ (job.packed.wrapped[k], job.alone.wrapped[k]) << "copy " << k;
    }
}

// Every copy's samples bit for bit, and nothing written outside the job's rows.
void expectSameOutput (const JobUnderTest& job)
{
    for (int s = 0; s < job.numSamples; ++s)
        for (int k = 0; k < job.copies; ++k)
        {
            const auto at = (size_t) ((s + 1) * lanesPerRow + k);
            ASSERT_EQ (bitsOf (job.packedRows[at]), bitsOf (job.aloneRows[at])) << "sample " << s << ", copy " << k;
            ASSERT_NE (bitsOf (job.packedRows[at]), canaryBits) << "sample " << s << ", copy " << k;
        }
    const int rowsWritten = job.numSamples + 1;
    for (int k = 0; k < lanesPerRow; ++k)
    {
        EXPECT_EQ (bitsOf (job.packedRows[(size_t) k]), canaryBits) << "before the rows, lane " << k;
        for (int s = rowsWritten; s < stretch + 2; ++s)
            EXPECT_EQ (bitsOf (job.packedRows[(size_t) (s * lanesPerRow + k)]), canaryBits)
                << "past the rows, lane " << k;
    }
}

struct Layout
{
    const char* name;
    int copiesOf (int copies, int job) const { return uniform ? copies : 1 + (copies + 3 * job) % lanesPerRow; }
    bool uniform;
};
} // namespace

// Jobs handed over together, as the voices stepped together do, against each job through its
// own lanes alone: every shape, 1 to 8 copies a job, 1 to 8 jobs (and 12, more lanes than one
// packed run holds, and 70, more jobs than one group), all jobs alike or of mixed sizes, over whole
// stretches and stretches of an odd length. Every call also carries a job of the length of the
// others but another shape, and one shorter job of the same shape.
TEST (OscillatorJobs, TogetherMatchEachJobAlone)
{
    const int kinds[] = { PolyBlepOscillator::triangle, PolyBlepOscillator::saw, PolyBlepOscillator::square,
                          PolyBlepOscillator::pulse };
    const Layout layouts[] = { { "alike", true }, { "mixed", false } };
    for (const auto target : simd::availableTargets())
    {
        const simd::ScopedForcedTarget forced (target);
        for (const int kind : kinds)
            for (const auto& layout : layouts)
                for (int copies = 1; copies <= lanesPerRow; ++copies)
                    for (const int numJobs : { 1, 2, 3, 4, 5, 6, 7, 8, 12, 70 })
                        for (const int length : { stretch, 37 })
                        {
                            SCOPED_TRACE (testing::Message() << simd::targetName (target) << ", kind " << kind << ", "
                                                             << layout.name << ", " << copies << " copies, " << numJobs
                                                             << " jobs, " << length << " samples");
                            juce::Random random (kind * 1000 + copies * 20 + numJobs);
                            const int numAll = numJobs + 2;
                            std::vector<JobUnderTest> jobs ((size_t) numAll);
                            for (int j = 0; j < numAll; ++j)
                            {
                                auto& job = jobs[(size_t) j];
                                job.copies = layout.copiesOf (copies, j);
                                if (j == numJobs) // another shape
                                    job.kind = kind == PolyBlepOscillator::saw ? PolyBlepOscillator::pulse
                                                                               : PolyBlepOscillator::saw;
                                else
                                    job.kind = kind;
                                job.numSamples = j == numJobs + 1 ? length / 2 + 5 : length;
                                setUp (job, j, random);
                            }

                            for (int n = 0; n < numStretches; ++n)
                            {
                                std::vector<OscillatorJob> together;
                                for (int j = 0; j < numAll; ++j)
                                {
                                    auto& job = jobs[(size_t) j];
                                    setPitchAndWidth (job, j, n, random);
                                    together.push_back (jobOf (job.packed, job, job.packedRows));
                                    const auto alone = jobOf (job.alone, job, job.aloneRows);
                                    job.alone.processSamples (alone.ratio, alone.pitch, alone.pulseWidth, alone.output,
                                                              alone.numSamples);
                                }
                                renderOscillatorJobs (together.data(), numAll);

                                for (int j = 0; j < numAll; ++j)
                                {
                                    SCOPED_TRACE (testing::Message() << "stretch " << n << ", job " << j);
                                    expectSameOutput (jobs[(size_t) j]);
                                    expectSameLanes (jobs[(size_t) j]);
                                }
                                if (HasFatalFailure() || HasNonfatalFailure())
                                    return;
                            }
                        }
    }
}
