#include "engine/VoiceGroup.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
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

// The job with the ratios and the pitch of `voice` (the job itself where it stands alone).
OscillatorJob jobOf (OscillatorLanes& lanes, JobUnderTest& job, std::vector<float>& rows, const JobUnderTest& voice)
{
    return { &lanes, voice.ratio, voice.pitch, job.width, rows.data() + lanesPerRow, job.numSamples };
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
    int perVoice; // jobs in a row that read the ratios and the pitch of the first, as a voice's oscillators do
};
} // namespace

// Jobs handed over together, as the voices stepped together do, against each job through its
// own lanes alone: every shape, 1 to 8 copies a job, 1 to 8 jobs (and 12, more lanes than one
// packed run holds, and 70, more jobs than one group), all jobs alike, of mixed sizes or in
// voices of three that share ratios and pitch, over whole stretches and stretches of an odd
// length. Every call also carries a job of the length of the others but another shape, and one
// shorter job of the same shape.
TEST (OscillatorJobs, TogetherMatchEachJobAlone)
{
    const int kinds[] = { PolyBlepOscillator::triangle, PolyBlepOscillator::saw, PolyBlepOscillator::square,
                          PolyBlepOscillator::pulse };
    const Layout layouts[] = { { "alike", true, 1 }, { "mixed", false, 1 }, { "voices of three", true, 3 } };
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
                                    setPitchAndWidth (jobs[(size_t) j], j, n, random);
                                for (int j = 0; j < numAll; ++j)
                                {
                                    auto& job = jobs[(size_t) j];
                                    const auto& voice = jobs[(size_t) (j - j % layout.perVoice)];
                                    together.push_back (jobOf (job.packed, job, job.packedRows, voice));
                                    const auto alone = jobOf (job.alone, job, job.aloneRows, voice);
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

namespace
{
// One stretch condition for the copies of every job: copy k starts k steps behind `phase`, so
// that the copies reach the critical place on successive samples.
struct StepCase
{
    const char* name;
    int kind;
    double phase;
    double increment;
    double (*pitch) (int s);
};

double heldPitch (int)
{
    return 1.0;
}
double risingPitch (int s)
{
    return 1.0 + s / 10.0;
}
double pitchWithNaN (int s)
{
    return s == 20 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
}
double pitchThroughZero (int s)
{
    return 1.0 - s / 20.0;
}
} // namespace

// The lanes skip the step corrections and the wrap test over samples where no copy can come
// near a step; a phase that lands exactly on a step, starts exactly a step past one, creeps up
// to one by tiny steps, or a pitch that rises, turns NaN or goes below 0 within the stretch,
// must still give the records' samples bit for bit, through every layout the jobs take
// (alone, packed) on every target.
TEST (OscillatorJobs, StretchesNearStepsMatchRecords)
{
    constexpr double sixtyFourth = 1.0 / 64.0;
    const StepCase cases[] = {
        { "saw lands exactly on the end of its cycle", PolyBlepOscillator::saw, 0.5, sixtyFourth, heldPitch },
        { "saw starts exactly a step past the wrap", PolyBlepOscillator::saw, sixtyFourth, sixtyFourth, heldPitch },
        { "square lands exactly on half a cycle", PolyBlepOscillator::square, 0.25, sixtyFourth, heldPitch },
        { "square starts exactly a step past half a cycle", PolyBlepOscillator::square, 0.5 + sixtyFourth, sixtyFourth,
          heldPitch },
        { "triangle lands exactly on the end of its cycle", PolyBlepOscillator::triangle, 0.5, sixtyFourth, heldPitch },
        { "saw creeps to the end by tiny steps", PolyBlepOscillator::saw, 1.0 - 3e-12, 1e-12, heldPitch },
        { "square creeps to half a cycle by tiny steps", PolyBlepOscillator::square, 0.5 - 3e-12, 1e-12, heldPitch },
        { "saw under a rising pitch", PolyBlepOscillator::saw, 0.3, 0.01, risingPitch },
        { "square under a rising pitch", PolyBlepOscillator::square, 0.3, 0.01, risingPitch },
        { "saw with a NaN pitch", PolyBlepOscillator::saw, 0.3, 0.01, pitchWithNaN },
        { "square with a pitch through 0", PolyBlepOscillator::square, 0.3, 0.01, pitchThroughZero },
        { "saw with steps of a third of a cycle", PolyBlepOscillator::saw, 0.3, 0.34, heldPitch },
    };
    constexpr int numJobs = 4; // of 1 or 3 copies packed into shared vectors, of 8 alone
    for (const auto target : simd::availableTargets())
    {
        const simd::ScopedForcedTarget forced (target);
        for (const auto& c : cases)
            for (const int copies : { 1, 3, 8 })
            {
                SCOPED_TRACE (testing::Message()
                              << simd::targetName (target) << ", " << c.name << ", " << copies << " copies");
                std::vector<PolyBlepOscillator> records ((size_t) (numJobs * copies));
                std::vector<OscillatorLanes> lanes ((size_t) numJobs);
                for (int j = 0; j < numJobs; ++j)
                {
                    for (int k = 0; k < copies; ++k)
                    {
                        auto& osc = records[(size_t) (j * copies + k)];
                        osc.kind = c.kind;
                        osc.increment = c.increment;
                        osc.gain = j == 1 ? 0.75f : 1.0f;
                        osc.phase = c.phase - (k + j) * c.increment;
                        osc.phase -= std::floor (osc.phase);
                    }
                    lanes[(size_t) j].load (&records[(size_t) (j * copies)], 1, copies);
                }
                double ratio[lanesPerRow];
                std::fill (std::begin (ratio), std::end (ratio), 1.0);
                std::vector<float> rows ((size_t) (numJobs * stretch * lanesPerRow));
                double pitch[stretch];
                float width[stretch];
                for (int n = 0; n < numStretches; ++n)
                {
                    for (int s = 0; s < stretch; ++s)
                    {
                        pitch[s] = c.pitch (n * stretch + s);
                        width[s] = 0.5f;
                    }
                    std::vector<OscillatorJob> jobs;
                    for (int j = 0; j < numJobs; ++j)
                        jobs.push_back ({ &lanes[(size_t) j], ratio, pitch, width,
                                          rows.data() + j * stretch * lanesPerRow, stretch });
                    // The first stretch through one job's own lanes, the others together.
                    if (n == 0)
                        for (const auto& job : jobs)
                            job.lanes->processSamples (job.ratio, job.pitch, job.pulseWidth, job.output, stretch);
                    else
                        renderOscillatorJobs (jobs.data(), numJobs);

                    for (int j = 0; j < numJobs; ++j)
                    {
                        for (int s = 0; s < stretch; ++s)
                            for (int k = 0; k < copies; ++k)
                            {
                                const float expected = records[(size_t) (j * copies + k)].nextSample (pitch[s]);
                                ASSERT_EQ (bitsOf (rows[(size_t) ((j * stretch + s) * lanesPerRow + k)]),
                                           bitsOf (expected))
                                    << "stretch " << n << ", job " << j << ", sample " << s << ", copy " << k;
                            }
                        PolyBlepOscillator stored[lanesPerRow];
                        lanes[(size_t) j].store (stored, 1);
                        for (int k = 0; k < copies; ++k)
                        {
                            const auto& record = records[(size_t) (j * copies + k)];
                            ASSERT_EQ (stored[k].phase, record.phase) << "stretch " << n << ", job " << j;
                            ASSERT_EQ (stored[k].lastIncrement, record.lastIncrement)
                                << "stretch " << n << ", job " << j;
                            ASSERT_EQ (stored[k].wrapped, record.wrapped) << "stretch " << n << ", job " << j;
                        }
                    }
                }
            }
    }
}
