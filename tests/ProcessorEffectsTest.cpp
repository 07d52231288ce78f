// The delay and the reverb on known signals: echo times, feedback, modes, pre-delay, EQ,
// mix and controller-91 depth, the skip rules, tails and parameter extremes.
#include "engine/ModMatrix.h"
#include "InitSoundProcessor.h"
#include "engine/Tables.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Feeds known signals to the processor's effects and compares what returns with values worked out
// in the tests. A case sets parameters by id, calls prepare to size the effects for a sample rate,
// then passes audio through them block by block and measures peaks, levels or exact bits.
// Parameters are read back after setting, because the stored value can differ slightly from the
// requested one. State such as ramps, delay lines and tails carries over between renders of one
// processor, so the order of renders is part of many cases, and table-driven tests build a new
// processor per case.
struct ProcessorEffectsTestAccess
{
    // Tells the processor its rate and block size before its effects are prepared, and leaves
    // prepareToPlay out. Tests that also play notes or send MIDI call prepareToPlay themselves.
    static void prepare (ZendravoxAudioProcessor& p, double rate, int block)
    {
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareEffects (rate, block);
    }
    static void render (ZendravoxAudioProcessor& p, juce::AudioBuffer<float>& b) { p.renderEffects (b); }
    // Returned by reference, so a test can read the tempo the processor holds or write one
    // directly. A written value lasts as long as nothing reports another tempo, which is why tests
    // that write it set no play head.
    static float& hostBpm (ZendravoxAudioProcessor& p) { return p.hostBpm; }
    static float& reverbDepth (ZendravoxAudioProcessor& p) { return p.reverbDepth; }
    static float& modWheel (ZendravoxAudioProcessor& p) { return p.sharedVoiceState.modWheel; }
    static float smoothedDelayMix (const ZendravoxAudioProcessor& p) { return p.smoothedDelayMix; }
    static float smoothedReverbMix (const ZendravoxAudioProcessor& p) { return p.smoothedReverbMix; }
    static void skipFlatEqBands (ZendravoxAudioProcessor& p, bool skip) { p.skipFlatEqBands = skip; }
};

namespace
{
using Access = ProcessorEffectsTestAccess;

// Position in the processor's list of modulation sources. It has to stay in step with that list,
// since it is written as a plain number into the source parameter of a slot.
constexpr int modWheelSource = 7;
// A destination outside 35 to 38, the four the effects tests use, so writing it into a slot
// unhooks the slot from delay time, delay feedback, delay mix and reverb mix.
constexpr int noDestination = 42;

// A host whose play head reports what a test sets.
struct TestPlayHead : juce::AudioPlayHead
{
    // Together with bpm this gives three different answers: no position at all when false, a
    // position without a tempo when true with bpm left empty, and a position with a tempo
    // otherwise.
    bool hasPosition = true;
    juce::Optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        // An empty optional is passed on as empty, so a host that knows its position but not its
        // tempo can be imitated without a special branch.
        info.setBpm (bpm);
        return info;
    }
};

// Two channels of equal length, which the helpers rely on when they take the size from the left
// one. New samples are zero, so Stereo (n) is also how the tests write n samples of silence.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n = 0) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    int size() const { return (int) left.size(); }
    const std::vector<float>& channel (int ch) const { return ch == 0 ? left : right; }
};

// Plain value in, the value the tree actually holds out (skewed ranges round a little).
float setParam (ZendravoxAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    // The parameter is set in its normalised 0 to 1 form, so the plain value is converted first.
    // Reading the raw value back afterwards gives callers the number the processor works with, and
    // expected results are computed from that one.
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
    return p.apvts.getRawParameterValue (id)->load();
}

using Settings = std::initializer_list<std::pair<const char*, float>>;

// Applies the pairs in the order given, so if an id is set twice, in one list or in successive
// calls, the later value stands.
void setParams (ZendravoxAudioProcessor& p, Settings settings)
{
    for (const auto& [id, plain] : settings)
        setParam (p, id, plain);
}

// Renders the signal in place through the effects, in blocks of the given size.
void renderBlocks (ZendravoxAudioProcessor& p, Stereo& s, int block = 512)
{
    // The last block is cut to what is left: 2400 samples in blocks of 512 make four full blocks
    // and one of 352. An empty signal renders no block at all, which the pre-delay test uses for
    // its cases without a lead-in.
    for (int start = 0; start < s.size(); start += block)
    {
        const int n = juce::jmin (block, s.size() - start);
        // The buffer refers to this memory instead of owning a copy, so the effects write their
        // output straight back into the vectors.
        float* channels[] = { s.left.data() + start, s.right.data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, n);
        ProcessorEffectsTestAccess::render (p, buffer);
    }
}

Stereo constant (int n, float value)
{
    Stereo s (n);
    std::fill (s.left.begin(), s.left.end(), value);
    std::fill (s.right.begin(), s.right.end(), value);
    return s;
}

// googletest builds a new fixture for each test, so p starts without parameters or tails from
// another test. Within one test p keeps its state from run to run, while the input handed to run
// is copied and stays as it was.
class Effects : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    InitSoundProcessor p;

    float set (const juce::String& id, float plain) { return setParam (p, id, plain); }

    // Slot 1 with source 7, destination 37 and amount 0.5 writes mod1_source, mod1_dest and
    // mod1_amount. The change takes effect with the next rendered block, not here.
    void route (int slot, int source, int dest, float amount)
    {
        const auto id = "mod" + juce::String (slot) + "_";
        set (id + "source", (float) source);
        set (id + "dest", (float) dest);
        set (id + "amount", amount);
    }

    void prepare (double sampleRate = rate, int block = 512) { Access::prepare (p, sampleRate, block); }

    // Renders a copy of the input through the effects in blocks of the given size.
    Stereo run (const Stereo& in, int block = 512)
    {
        Stereo out = in;
        renderBlocks (p, out, block);
        return out;
    }

    Stereo silence (int n) { return Stereo (n); }

    // A single sample of 1 at index 0, so the index at which something returns is its delay in
    // samples. With one side switched off it shows which channel a signal crosses into. n must be
    // at least 1.
    static Stereo impulse (int n, bool left = true, bool right = true)
    {
        Stereo s (n);
        if (left)
            s.left[0] = 1.0f;
        if (right)
            s.right[0] = 1.0f;
        return s;
    }

    // Values from -1 up to just under 1, drawn for left and right in turn, so the channels differ.
    // The same seed gives the same samples in every run, which lets two renders be compared bit
    // for bit.
    static Stereo noise (int n, int seed = 1)
    {
        juce::Random random (seed);
        Stereo s (n);
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            s.right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        }
        return s;
    }

    // Peaks at 0.5 and is the same on both sides. The rate passed here must be the one the
    // processor was prepared with, or the tone sits at another frequency than hz.
    static Stereo sine (int n, double hz, double sampleRate = rate)
    {
        Stereo s (n);
        for (int i = 0; i < n; ++i)
            s.left[(size_t) i] = s.right[(size_t) i] =
                (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
        return s;
    }

    // Compares absolute values with a strict greater-than, so the earliest of equal peaks wins. A
    // signal of zeros gives 0, the same as a peak on the first sample.
    static int indexOfPeak (const std::vector<float>& x)
    {
        int best = 0;
        for (int i = 1; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }

    // Gives -1 when nothing exceeds the threshold, so a caller has to rule that out before using
    // the result as an index or taking a difference.
    static int firstAbove (const std::vector<float>& x, float threshold)
    {
        for (int i = 0; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > threshold)
                return i;
        return -1;
    }

    // Covers from up to but not including to. Dividing by at least 1 makes an empty range come out
    // as 0 instead of a division by zero.
    static double rms (const std::vector<float>& x, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return std::sqrt (sum / juce::jmax (1, to - from));
    }

    static bool allFinite (const Stereo& s)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (float v : s.channel (ch))
                if (! std::isfinite (v))
                    return false;
        return true;
    }

    // Compares bits, not values: 0.0 and -0.0 count as different, while a NaN matches a NaN with
    // the same bits, which an ordinary float comparison would refuse. The sizes are compared
    // first, so memcmp does not read past the shorter signal.
    static bool identical (const Stereo& a, const Stereo& b)
    {
        return a.size() == b.size() &&
               std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)) == 0 &&
               std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)) == 0;
    }

    // Sets the two delay values and silences the reverb. Time, mode and sync keep what they had,
    // so a test that depends on them has to set them as well.
    void delayOnly (float mix = 1.0f, float feedback = 0.0f)
    {
        set ("fx_delay_mix", mix);
        set ("fx_delay_feedback", feedback);
        set ("fx_reverb_mix", 0.0f);
    }

    void reverbOnly (float mix = 1.0f)
    {
        set ("fx_delay_mix", 0.0f);
        set ("fx_reverb_mix", mix);
    }
};

// Sends one impulse through a fully wet delay without feedback, so the peak of each channel marks
// its delay time. The expected time is worked out independently from free seconds or from note
// length and tempo, including the limits at both ends.
TEST_F (Effects, DelayReturnsAnImpulseAfterTheSetTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        double sampleRate;
        int mode; // 0 Mono, 1 Stereo
        bool synced;
        double bpm; // reported by the play head
        int note;
        float seconds; // free time
        float ratio;
        float bpmOverride; // written straight into the processor when not 0
    };
    const Case cases[] = {
        { "free quarter second", 48000.0, 0, false, 120.0, 9, 0.25f, 0.75f, 0.0f },
        { "synced 1/4 at 120", 48000.0, 0, true, 120.0, 9, 0.0f, 0.75f, 0.0f },
        { "synced 1/4 at 120, stereo 0.75", 48000.0, 1, true, 120.0, 9, 0.0f, 0.75f, 0.0f },
        { "free, stereo 0.5", 44100.0, 1, false, 120.0, 9, 0.1f, 0.5f, 0.0f },
        { "synced 1/8 at 90", 44100.0, 0, true, 90.0, 6, 0.0f, 0.75f, 0.0f },
        { "64/4 at 60 held at the 32 s limit", 8000.0, 0, true, 60.0, 22, 0.0f, 0.75f, 0.0f },
        { "tempo 0 held at the limit", 8000.0, 1, true, 0.0, 9, 0.0f, 0.5f, 0.0f },
        { "NaN time falls to one sample", 48000.0, 0, true, 120.0, 9, 0.0f, 0.75f, nan },
        { "a time under one sample is held at one on both sides", 48000.0, 1, true, 1.0e6, 0, 0.0f, 0.25f, 0.0f },
        { "a negative host tempo falls to one sample", 48000.0, 0, true, -120.0, 9, 0.0f, 0.75f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        TestPlayHead head;
        head.bpm = c.bpm;
        // A case with its own tempo gets no play head, so no host tempo replaces the written one.
        // The NaN case takes this way too, since NaN does not compare equal to 0, and a play head
        // could not deliver it: a tempo that is not finite is ignored.
        if (c.bpmOverride == 0.0f)
            fresh.setPlayHead (&head);

        setParam (fresh, "fx_delay_mix", 1.0f);
        setParam (fresh, "fx_delay_feedback", 0.0f);
        setParam (fresh, "fx_delay_mode", (float) c.mode);
        setParam (fresh, "fx_delay_sync", c.synced ? 1.0f : 0.0f);
        setParam (fresh, "fx_delay_note", (float) c.note);
        // The stored time is used in the expected value because the range may round what was asked
        // for. In a synced case the time comes from the tempo, so the parameter is left alone and
        // the 0 is not used.
        const float seconds = c.synced ? 0.0f : setParam (fresh, "fx_delay_time", c.seconds);
        const float ratio = setParam (fresh, "fx_delay_stereo_ratio", c.ratio);
        Access::prepare (fresh, c.sampleRate, 512);

        // The longest delay, 32 seconds in whole samples: 256000 at 8000 Hz. Both limit cases use
        // this low rate, which keeps the signal they need to render short.
        const double limit = std::floor (32.0 * c.sampleRate);
        double expectedL = 1.0;
        if (c.bpmOverride == 0.0f)
        {
            // A quarter note at 120 BPM is 60 / 120 = 0.5 s, or 24000 samples at 48 kHz. At tempo
            // 0 the division gives infinity, which the next line cuts to the limit, and a negative
            // tempo gives a negative time, which is raised to 1.
            const double s = c.synced ? noteValueBeats[c.note] * 60.0 / c.bpm : seconds;
            expectedL = s * c.sampleRate < 1.0 ? 1.0 : juce::jmin (limit, s * c.sampleRate);
        }
        // The ratio shortens the right side after the left has been limited: 24000 samples at 0.75
        // give 18000. The one-sample floor applies again, so a left side of 1 at 0.25 stays at 1
        // on the right instead of falling to a quarter sample.
        const double expectedR = c.mode == 1 ? juce::jmax (1.0, expectedL * ratio) : expectedL;

        // Leaves 600 samples beyond the later echo, so the sample after the peak, read further
        // down, still lies inside the signal.
        const int length = (int) juce::jmax (expectedL, expectedR) + 600;
        Stereo in = impulse (length);
        Stereo out = in;
        for (int start = 0; start < length; start += 512)
        {
            const int n = juce::jmin (512, length - start);
            float* channels[] = { out.left.data() + start, out.right.data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            // Written before every block, so each block starts from the test's tempo whatever the
            // one before left there.
            if (c.bpmOverride != 0.0f)
                Access::hostBpm (fresh) = c.bpmOverride;
            Access::render (fresh, buffer);
        }

        ASSERT_TRUE (allFinite (out));
        EXPECT_EQ (indexOfPeak (out.left), (int) std::lround (expectedL));
        EXPECT_EQ (indexOfPeak (out.right), (int) std::lround (expectedR));
        // The echo's energy sits on the two samples around a fractional time.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& x = out.channel (ch);
            const int peak = indexOfPeak (x);
            // Linear reading between two samples splits an impulse into two parts that add up to
            // 1, for example 0.75 and 0.25. The larger may be the earlier or the later, so both
            // neighbours are added to the peak. The peak is at 1 or later, which keeps the lower
            // index valid.
            const float around =
                std::abs (x[(size_t) peak]) + std::abs (x[(size_t) peak - 1]) + std::abs (x[(size_t) peak + 1]);
            EXPECT_NEAR (around, 1.0f, 1.0e-3f) << "channel " << ch;
            EXPECT_FLOAT_EQ (x[0], 0.0f) << "a full mix passes no dry signal";
        }
        // The play head is declared after the processor and therefore destroyed first. Detaching
        // it here keeps the processor from holding a pointer to it while it is itself destroyed.
        fresh.setPlayHead (nullptr);
    }
}

// Covers each way a host can answer. Without a usable tempo the processor has to stay at 120, the
// value it starts with, while 0 is finite and is taken over as it is.
TEST_F (Effects, HostTempoIsTakenOnlyWhenFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        bool head, position, hasBpm;
        double bpm;
        float expected;
    };
    const Case cases[] = {
        { "reported tempo", true, true, true, 93.5, 93.5f },
        { "tempo 0 is allowed", true, true, true, 0.0, 0.0f },
        { "NaN keeps the last tempo", true, true, true, std::nan (""), 120.0f },
        { "infinity keeps the last tempo", true, true, true, inf, 120.0f },
        { "minus infinity keeps the last tempo", true, true, true, -inf, 120.0f },
        { "position without a tempo", true, true, false, 0.0, 120.0f },
        { "play head without a position", true, false, false, 0.0, 120.0f },
        { "no play head", false, false, false, 0.0, 120.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        TestPlayHead head;
        head.hasPosition = c.position;
        // Left unset when the case has none, so the position is reported with an empty tempo,
        // which is not the same as a tempo of 0.
        if (c.hasBpm)
            head.bpm = c.bpm;
        fresh.setPlayHead (c.head ? &head : nullptr);
        Access::prepare (fresh, rate, 512);

        // The synced delay runs on the tempo, so a bad one would show as NaN in the output.
        setParams (fresh, { { "fx_delay_sync", 1.0f }, { "fx_delay_mix", 1.0f } });

        Stereo out = noise (512);
        renderBlocks (fresh, out, 512);

        // Exact comparison works because 93.5, 120 and 0 can all be held by a float without
        // rounding.
        EXPECT_EQ (Access::hostBpm (fresh), c.expected);
        EXPECT_TRUE (allFinite (out));
        fresh.setPlayHead (nullptr);
    }
}

TEST_F (Effects, PingPongAlternatesSidesAndDecaysByTheFeedback)
{
    delayOnly (1.0f, 0.5f);
    set ("fx_delay_mode", 2.0f);
    set ("fx_delay_sync", 1.0f);
    set ("fx_delay_note", 3.0f); // 1/16 at 120 BPM: 0.125 s
    prepare();

    // 0.125 s at 48 kHz is 6000 samples, a whole number, so each echo falls on a single sample and
    // the gaps between them can be checked for exact zero.
    const int T = 6000;
    const auto out = run (impulse (5 * T + 100, true, false));
    const float fb = p.apvts.getRawParameterValue ("fx_delay_feedback")->load();

    // The mono sum enters the left line, each side's output feeds the other.
    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE (k);
        const bool onLeft = (k % 2) == 1;
        // An impulse of 1 on the left alone has a mono sum of 0.5. With a feedback of 0.5 the
        // echoes are 0.5 on the left, 0.25 on the right, then 0.125, 0.0625 and 0.03125, still
        // changing sides.
        const float expected = 0.5f * std::pow (fb, (float) (k - 1));
        EXPECT_NEAR ((onLeft ? out.left : out.right)[(size_t) (k * T)], expected, 1.0e-6f);
        EXPECT_EQ ((onLeft ? out.right : out.left)[(size_t) (k * T)], 0.0f);
    }

    // Nothing between the echoes.
    for (int i = 1; i < 5 * T; ++i)
    {
        if (i % T == 0)
            continue;
        ASSERT_EQ (out.left[(size_t) i] + out.right[(size_t) i], 0.0f) << i;
    }
}

// The limit applies to the sum of the setting and its modulation: 0.95 + 1 is held at 0.95, 0.3 +
// 0.4 gives 0.7, and 0.5 - 1 stops at 0, which leaves a single echo. Without the upper limit a sum
// of 1 or more would never die away.
TEST_F (Effects, FeedbackIsHeldAtNinetyFivePercent)
{
    struct Case
    {
        const char* name;
        float feedback;
        float modulation; // Mod Wheel at 1 routed to "Delay Feedback" with this amount
        float expectedRatio;
    };
    const Case cases[] = {
        { "0.95 alone", 0.95f, 0.0f, 0.95f },
        { "0.95 plus positive modulation", 0.95f, 1.0f, 0.95f },
        { "0.3 plus 0.4 of modulation", 0.3f, 0.4f, 0.7f },
        { "negative modulation stops at 0", 0.5f, -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        setParam (fresh, "fx_delay_mix", 1.0f);
        const float feedback = setParam (fresh, "fx_delay_feedback", c.feedback);
        setParam (fresh, "fx_delay_time", 0.01f);
        setParam (fresh, "mod1_source", (float) modWheelSource);
        // 36 is "Delay Feedback". The wheel is written as 1 below, so the slot's amount is added
        // to the feedback in full.
        setParam (fresh, "mod1_dest", 36.0f);
        const float amount = setParam (fresh, "mod1_amount", c.modulation);
        Access::modWheel (fresh) = 1.0f;
        Access::prepare (fresh, rate, 512);

        // One block to settle the modulation ramp, then an impulse.
        Stereo warm (512);
        renderBlocks (fresh, warm);

        const float seconds = fresh.apvts.getRawParameterValue ("fx_delay_time")->load();
        const int T = (int) std::lround (seconds * rate);
        // Makes sure the stored time is a whole number of samples, 480 for 0.01 s. With a fraction
        // each pass would spread the echo over more samples, and the values at multiples of T
        // would fall faster than the feedback.
        ASSERT_NEAR (seconds * rate, (float) T, 0.01f);

        Stereo out = impulse (20 * T + 10);
        renderBlocks (fresh, out);

        const float expectedRatio = juce::jlimit (0.0f, 0.95f, feedback + amount);
        // Ties the ratio computed from the stored parameters to the one in the table. The margin
        // allows for both parameters having been rounded when they were set.
        EXPECT_NEAR (expectedRatio, c.expectedRatio, 0.011f);
        float previous = out.left[(size_t) T];
        EXPECT_NEAR (previous, 1.0f, 1.0e-3f);
        for (int k = 2; k <= 20; ++k)
        {
            const float echo = out.left[(size_t) (k * T)];
            // Each echo is measured against the one before it, so the tolerance shrinks along with
            // the level. The small fixed part matters when the ratio is 0 and the previous echo is
            // already silent.
            EXPECT_NEAR (echo, previous * expectedRatio, 1.0e-3f * previous + 1.0e-7f) << "echo " << k;
            EXPECT_LE (std::abs (echo), std::abs (previous) * 0.95f + 1.0e-6f) << "echo " << k;
            previous = echo;
        }
    }
}

// Modulation multiplies the time by 1 plus its amount, and the factor stops at 0.1. From 24000
// samples, an amount of 1 gives 48000, -0.5 gives 12000, and both -0.9 and -1 end near 2400, so
// the time can't reach zero or turn negative.
TEST_F (Effects, DelayTimeModulationScalesTheTime)
{
    struct Case
    {
        float amount;
        float factor;
    };
    // 1 + m, at least a tenth.
    const Case cases[] = { { 0.0f, 1.0f }, { 1.0f, 2.0f }, { -0.5f, 0.5f }, { -0.9f, 0.1f }, { -1.0f, 0.1f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        InitSoundProcessor fresh;
        setParam (fresh, "fx_delay_mix", 1.0f);
        setParam (fresh, "fx_delay_feedback", 0.0f);
        setParam (fresh, "fx_delay_sync", 1.0f);
        setParam (fresh, "fx_delay_note", 9.0f); // 0.5 s at the default 120 BPM
        setParam (fresh, "mod1_source", (float) modWheelSource);
        // 35 is "Delay Time".
        setParam (fresh, "mod1_dest", 35.0f);
        const float amount = setParam (fresh, "mod1_amount", c.amount);
        Access::modWheel (fresh) = 1.0f;
        Access::prepare (fresh, rate, 512);

        // The modulation ramps up during this block. An impulse sent while it was still moving
        // would come back at a time between the old and the new one.
        Stereo warm (512);
        renderBlocks (fresh, warm);

        // Long enough for the slowest case, whose echo returns after 48000 samples.
        Stereo out = impulse (50000);
        renderBlocks (fresh, out);

        const double expected = juce::jmax (1.0 + amount, 0.1) * 24000.0;
        // The wide margin of 250 samples, about 1 % of 24000, is for the rounding of the amount.
        // The measured echo is then held to one sample of the time worked out from the stored
        // amount.
        EXPECT_NEAR (expected, c.factor * 24000.0, 250.0);
        EXPECT_NEAR (indexOfPeak (out.left), expected, 1.0);
    }
}

TEST_F (Effects, DelayMixModulationRampsAcrossTheBlock)
{
    delayOnly (0.0f);
    route (1, modWheelSource, 37, 1.0f);
    Access::modWheel (p) = 1.0f;
    prepare();

    // The line is longer than the block, so the wet signal is silent and the output is 1 - mix.
    Stereo dc = constant (256, 1.0f);
    const auto out = run (dc, 256);
    // The ramp takes its first step on the first sample: sample 0 already has a mix of 1/256, and
    // sample 255 reaches the full 1. A ramp starting one sample late would miss every value by
    // 1/256, far more than the tolerance.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (out.left[(size_t) i], 1.0f - (float) (i + 1) / 256.0f, 1.0e-6f) << i;
}

// Makes the LFO audible as the delay mix: with constant input and a silent line the output tells
// the mix, and a rising saw tells the phase. The phase has to advance by the length of each host
// block, at the free rate or at the one set by note length and tempo.
TEST_F (Effects, ProcessorLfoRunsPerHostSampleFreeOrSynced)
{
    struct Case
    {
        const char* name;
        bool synced;
        float rateHz;
        int note;
        float bpm;
        float lfoDelaySeconds; // acts on the voices' copies only
    };
    const Case cases[] = {
        { "free 1.5 Hz", false, 1.5f, 9, 120.0f, 0.0f },
        { "synced 1/4 at 120", true, 0.0f, 9, 120.0f, 0.0f },
        { "synced 1/2 at 90", true, 0.0f, 12, 90.0f, 0.0f },
        { "synced at tempo 0 uses 1 BPM", true, 0.0f, 0, 0.0f, 0.0f },
        { "delay and fade-in do not hold it back", false, 1.5f, 9, 120.0f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        setParam (fresh, "lfo1_wave", 2.0f); // saw up: the value tells the phase
        setParam (fresh, "lfo1_depth", 1.0f);
        setParam (fresh, "lfo1_sync", c.synced ? 1.0f : 0.0f);
        setParam (fresh, "lfo1_note", (float) c.note);
        setParam (fresh, "lfo1_delay", c.lfoDelaySeconds);
        setParam (fresh, "lfo1_fadein", c.lfoDelaySeconds);
        const float rateHz = c.synced ? 0.0f : setParam (fresh, "lfo1_rate", c.rateHz);
        // Mix 0.5 plus half the LFO keeps the mix inside [0, 1]; the 2 s line stays silent.
        setParam (fresh, "fx_delay_mix", 0.5f);
        setParam (fresh, "fx_delay_time", 2.0f);
        setParam (fresh, "mod1_source", 1.0f);
        setParam (fresh, "mod1_dest", 37.0f);
        setParam (fresh, "mod1_amount", 0.5f);
        Access::hostBpm (fresh) = c.bpm;
        Access::prepare (fresh, rate, 512);

        // Mirrors the floor of 1 BPM in the synced case, so a tempo of 0 gives a long but finite
        // period. At 1.5 Hz the period is 32000 samples, at a quarter note and 120 BPM it is
        // 24000.
        const double period = c.synced ? noteValueBeats[c.note] * 60.0 / juce::jmax (c.bpm, 1.0f) : 1.0 / rateHz;
        const double increment = 1.0 / (period * rate);

        // A block length that does not divide those periods, so each block ends at another phase.
        // The six blocks together make 42006 samples, more than one turn of the 1.5 Hz saw and
        // still less than the 96000 samples held by the 2 s line.
        const int n = 7001;
        for (int k = 1; k <= 6; ++k)
        {
            // The constant input is made anew for each block, but the processor keeps running, so
            // the phase counts from the first block on.
            Stereo dc = constant (n, 1.0f);
            renderBlocks (fresh, dc, n);

            // The block's value is the one of its last sample, whose phase is before its step.
            const double t = std::fmod ((double) (k * n - 1) * increment, 1.0);
            const float lfo = (float) (2.0 * t - 1.0);
            // The output is 1 - (0.5 + 0.5 * lfo), so the LFO is 1 - 2 * output. First block at
            // 1.5 Hz: the phase is 7000 / 32000 = 0.21875, the saw stands at -0.5625 and the
            // output at 0.78125.
            EXPECT_NEAR (1.0f - 2.0f * dc.left[(size_t) n - 1], lfo, 2.0e-4f) << "block " << k;
        }
    }
}

// Plays short note sequences and reads back, through the delay mix, the value a per-voice source
// has for the shared effects. It has to come from the most recently started voice that still
// sounds, even in its release, and be 0 when no voice sounds.
TEST_F (Effects, VoiceSourcesComeFromTheNewestSoundingVoice)
{
    struct Note
    {
        int note;
        int velocity; // 0 sends a note-off
    };
    struct Case
    {
        const char* name;
        int source;
        std::vector<Note> blocks; // one MIDI event per block
        float expected;
    };
    const Case cases[] = {
        { "idle voices give 0", ModSource::velocity, {}, 0.0f },
        { "velocity as received", ModSource::velocity, { { 60, 100 } }, 100.0f / 127.0f },
        { "the newest of two notes", ModSource::velocity, { { 60, 127 }, { 72, 64 } }, 64.0f / 127.0f },
        { "a released newer note speaks while it still sounds",
          ModSource::velocity,
          { { 60, 127 }, { 72, 64 }, { 72, 0 } },
          64.0f / 127.0f },
        { "key track", ModSource::keyTrack, { { 90, 100 } }, 0.5f },
        { "key track held at 1", ModSource::keyTrack, { { 127, 100 } }, 1.0f },
        { "gate while held", ModSource::gate, { { 64, 100 } }, 1.0f },
        { "gate closed in the release", ModSource::gate, { { 64, 100 }, { 64, 0 } }, 0.0f },
        { "amp envelope of an idle instrument", ModSource::envAmp, {}, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        // Delay Mix = the source; the 2 s line stays silent, so the output is 1 - mix.
        setParam (fresh, "fx_delay_mix", 0.0f);
        setParam (fresh, "fx_delay_time", 2.0f);
        // Two seconds of release outlast the few blocks of a case by far, so a released note is
        // still sounding when its source is read.
        setParam (fresh, "release", 2.0f);
        setParam (fresh, "mod1_source", (float) c.source);
        setParam (fresh, "mod1_dest", 37.0f);
        setParam (fresh, "mod1_amount", 1.0f);
        fresh.setRateAndBufferSizeDetails (rate, 512);
        // The full preparation is needed here because processBlock plays the voices, not just the
        // effects.
        fresh.prepareToPlay (rate, 512);

        juce::AudioBuffer<float> played (2, 512);
        for (const auto& n : c.blocks)
        {
            juce::MidiBuffer midi;
            midi.addEvent (n.velocity > 0 ? juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity)
                                          : juce::MidiMessage::noteOff (1, n.note),
                           0);
            // One event per block fixes the order in which the notes start. The audio in this
            // buffer is not looked at: what counts is the state the voices are left in.
            fresh.processBlock (played, midi);
        }
        juce::MidiBuffer none;
        fresh.processBlock (played, none); // the ramp now starts where it ends

        Stereo dc = constant (512, 1.0f);
        renderBlocks (fresh, dc, 512);

        // Checked on the first and the last sample, so the value has to stand still across the
        // block. If the modulation were still ramping, the two ends would differ.
        EXPECT_NEAR (1.0f - dc.left[0], c.expected, 1.0e-4f);
        EXPECT_NEAR (1.0f - dc.left[511], c.expected, 1.0e-4f);
    }
}

// With nothing to hear the dry signal must come through bit for bit. What the idle effects
// remember differs: the delay line goes on recording its input, the reverb does not.
TEST_F (Effects, WithBothMixesAtZeroAndNothingRoutedTheBufferPassesUntouched)
{
    set ("fx_delay_mix", 0.0f);
    set ("fx_reverb_mix", 0.0f);
    set ("fx_delay_time", 0.05f);
    prepare();

    const auto in = noise (4096);
    EXPECT_TRUE (identical (run (in), in));

    // The skipped delay line took the noise in as if it had been heard: its mix raised within
    // the echo time brings the echo.
    set ("fx_delay_mix", 1.0f);
    // 0.05 s is 2400 samples, so this silence is just long enough to read out the last stretch of
    // noise the line recorded.
    const auto echo = run (silence (2400));
    EXPECT_GT (rms (echo.left, 0, echo.size()), 1.0e-2);

    // The skipped reverb took nothing in: raised, it stays silent.
    InitSoundProcessor other;
    setParams (other, { { "fx_delay_mix", 0.0f }, { "fx_reverb_mix", 0.0f } });
    Access::prepare (other, rate, 512);
    Stereo played = in;
    renderBlocks (other, played);
    setParam (other, "fx_reverb_mix", 1.0f);
    Stereo tail (24000);
    renderBlocks (other, tail);
    // Compared with exact zero, because even a faint tail would mean the reverb had been fed while
    // its mix was 0.
    EXPECT_EQ (rms (tail.left, 0, tail.size()) + rms (tail.right, 0, tail.size()), 0.0);
}

// Both mixes are 0, so a running reverb can't be heard directly. It gives itself away later by the
// tail it collected. Of the routings listed, the wheel to destination 38 is the one that has to
// keep it running, although the amount is 0.
TEST_F (Effects, WhichSlotsKeepEachEffectRunning)
{
    struct Case
    {
        const char* name;
        int source, dest;
        bool reverbRuns;
    };
    const Case cases[] = {
        { "nothing routed", 0, noDestination, false },
        { "Mod Wheel to Delay Mix", modWheelSource, 37, false },
        { "LFO1 to Delay Mix", 1, 37, false },
        { "source None to Delay Mix", 0, 37, false },
        { "Mod Wheel to Delay Time", modWheelSource, 35, false },
        { "Mod Wheel to Delay Feedback", modWheelSource, 36, false },
        { "Mod Wheel to Reverb Mix", modWheelSource, 38, true },
        { "Mod Wheel below the processor's range", modWheelSource, 34, false },
        { "Mod Wheel above the processor's range", modWheelSource, 39, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        setParam (fresh, "fx_delay_mix", 0.0f);
        setParam (fresh, "fx_reverb_mix", 0.0f);
        setParam (fresh, "fx_delay_time", 0.05f);
        setParam (fresh, "fx_delay_feedback", 0.5f);
        // A routed slot with amount 0 adds nothing but still keeps its effect running.
        setParam (fresh, "mod1_source", (float) c.source);
        setParam (fresh, "mod1_dest", (float) c.dest);
        setParam (fresh, "mod1_amount", 0.0f);
        Access::prepare (fresh, rate, 512);

        // At zero mix a running effect still leaves the dry signal exactly as it was.
        const auto in = noise (4800);
        Stereo out = in;
        renderBlocks (fresh, out);
        EXPECT_TRUE (identical (out, in));

        // What the reverb took in shows once the slot is gone and its mix is raised. (The delay
        // line takes the input in whether it runs or not, so at zero mix the two sound alike.)
        setParam (fresh, "mod1_dest", (float) noDestination);
        setParam (fresh, "fx_reverb_mix", 1.0f);
        Stereo reverbTail (48000);
        renderBlocks (fresh, reverbTail);
        // Skips the first 4800 samples, a tenth of a second, by which time the mix with its 10 ms
        // smoothing has settled. Comparing two truth values checks both directions: a tail where
        // one is expected and none where it isn't.
        EXPECT_EQ (rms (reverbTail.left, 4800, reverbTail.size()) > 1.0e-4, c.reverbRuns);
    }
}

// The three renders after each other are the test. The first ramps the mix up to 0.5, the second
// ramps it back to 0 and so still changes the signal, and the third finds nothing left to do and
// must be bit-exact.
TEST_F (Effects, RemovedDelayMixModulationRunsOneMoreBlock)
{
    delayOnly (0.0f, 0.0f);
    set ("fx_delay_time", 0.001f); // 48 samples: the wet signal differs from the dry within a block
    route (1, modWheelSource, 37, 0.5f);
    Access::modWheel (p) = 1.0f;
    prepare();

    const auto in = noise (512);
    EXPECT_FALSE (identical (run (in), in)) << "routed";

    // This changes where the modulation is heading, not where it stands. Stopping the delay right
    // away would jump from half wet to dry at the block border.
    set ("mod1_dest", (float) noDestination);
    EXPECT_FALSE (identical (run (in), in)) << "one more block ramps the modulation back to 0";
    EXPECT_TRUE (identical (run (in), in)) << "then the delay stops";
}

// Renders the same impulse with and without pre-delay and expects the second tail to be the first
// one moved by that many samples: 50 ms at 48 kHz is 2400. A value of 0.011 ms at 44.1 kHz is
// about 0.49 samples and counts as none.
TEST_F (Effects, ReverbPreDelayShiftsTheTail)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float ms;
        int expectedShift;
        int blocksBefore; // blocks run at 0 ms before the pre-delay is set
    };
    const Case cases[] = {
        { "0 ms", 48000.0, 0.0f, 0, 0 },
        { "under half a sample feeds the reverb directly", 44100.0, 0.011f, 0, 0 },
        { "50 ms", 48000.0, 50.0f, 2400, 0 },
        { "200 ms at 44.1 kHz is exactly the line's limit", 44100.0, 200.0f, 8820, 0 },
        { "50 ms set after running without pre-delay", 48000.0, 50.0f, 2400, 37 },
    };

    auto renderReverb = [] (double sampleRate, float ms, int blocksBefore, float& msHeld)
    {
        InitSoundProcessor fresh;
        setParam (fresh, "fx_reverb_mix", 1.0f);
        setParam (fresh, "fx_reverb_predelay", 0.0f);
        Access::prepare (fresh, sampleRate, 512);

        // Silence, so the reverb is still empty afterwards and just the pre-delay line has been
        // through some use. 37 blocks are 18944 samples, more than the 9600 that 200 ms take at 48
        // kHz.
        Stereo before (blocksBefore * 512);
        renderBlocks (fresh, before);

        msHeld = setParam (fresh, "fx_reverb_predelay", ms);
        // Leaves room for the largest shift of 8820 samples, the onset of the reverb and the 2000
        // samples compared after it.
        Stereo s = impulse (16384);
        renderBlocks (fresh, s);
        return s;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        float held = 0.0f, ignored = 0.0f;
        const auto reference = renderReverb (c.sampleRate, 0.0f, 0, ignored);
        const auto delayed = renderReverb (c.sampleRate, c.ms, c.blocksBefore, held);

        // Worked out from the stored milliseconds and limited to 0.2 s in whole samples, which at
        // 44.1 kHz is 8820, the very shift the 200 ms case asks for.
        const float shift = juce::jmin ((float) c.sampleRate * held * 0.001f, (float) std::floor (0.2 * c.sampleRate));
        EXPECT_NEAR (shift, (float) c.expectedShift, 0.5f);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& ref = reference.channel (ch);
            const auto& del = delayed.channel (ch);
            const float threshold = 1.0e-3f * std::abs (ref[(size_t) indexOfPeak (ref)]);
            const int onsetRef = firstAbove (ref, threshold);
            // Above 0 means that the reverb was heard at all, since a missing onset is -1, and
            // that it did not start on the sample of the impulse itself.
            ASSERT_GT (onsetRef, 0);
            EXPECT_NEAR (firstAbove (del, threshold) - onsetRef, c.expectedShift, 1) << "channel " << ch;

            // Past the onset the tail is the reference moved by the pre-delay.
            const int s = (int) std::lround (shift);
            // Sample-by-sample comparison makes sense for whole shifts only. With a fraction the
            // line would blend neighbouring samples, or, below half a sample, be left out
            // altogether.
            if (std::abs (shift - (float) s) < 0.01f)
            {
                for (int i = onsetRef; i < onsetRef + 2000; ++i)
                    ASSERT_NEAR (del[(size_t) (i + s)], ref[(size_t) i], 1.0e-5f)
                        << "channel " << ch << " sample " << i;
            }
        }
    }
}

// Preparation must put the smoothed mix at its target. If it began at 0 and rose over 10 ms, the
// first sample would be almost all dry, near 0.998 of the impulse at 48 kHz. The same processor is
// prepared three times, so used state is covered too.
TEST_F (Effects, FirstBlockAfterPreparationIsFullyWet)
{
    reverbOnly (1.0f);
    set ("fx_reverb_predelay", 0.0f);

    // The reverb has no direct path, so a dry leak would show in the very first samples.
    for (double sampleRate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE (sampleRate);
        prepare (sampleRate);
        const auto out = run (impulse (512));
        EXPECT_LT (std::abs (out.left[0]), 1.0e-6f);
        EXPECT_LT (std::abs (out.right[0]), 1.0e-6f);
    }
}

// With its EQ at 0 dB the section has to match a plain juce::Reverb given the same size and
// damping, fully wet and at full width. The reference takes the noise in one call, the processor
// in blocks of 512.
TEST_F (Effects, FlatEqLeavesTheReverbAsItIs)
{
    reverbOnly (1.0f);
    const float size = set ("fx_reverb_size", 0.8f);
    const float damp = set ("fx_reverb_damp", 0.3f);
    prepare();

    juce::Reverb reference;
    juce::Reverb::Parameters params;
    params.roomSize = size;
    params.damping = damp;
    params.wetLevel = 1.0f;
    params.dryLevel = 0.0f;
    params.width = 1.0f;
    // The parameters go in before the sample rate on purpose: setting the rate makes the reverb's
    // smoothed values jump to their targets. The other way round the reference would glide into
    // its settings and differ at the start.
    reference.setParameters (params);
    reference.setSampleRate (rate);

    const auto in = noise (8192);
    const auto out = run (in);
    Stereo expected = in;
    reference.processStereo (expected.left.data(), expected.right.data(), expected.size());

    for (int i = 0; i < in.size(); ++i)
    {
        ASSERT_NEAR (out.left[(size_t) i], expected.left[(size_t) i], 1.0e-5f) << i;
        ASSERT_NEAR (out.right[(size_t) i], expected.right[(size_t) i], 1.0e-5f) << i;
    }
}

TEST_F (Effects, PassingOverFlatEqBandsChangesNoSample)
{
    // At 44.1 kHz all three bands come out flat at 0 dB, at 48 kHz the high one does not. The
    // input holds stretches that must go through the filters: silence, denormals, a sample
    // too large for the filters' products, a NaN; and the EQ moves off flat and back.
    struct Step
    {
        // A step is a stretch of input together with the EQ settings in force during it. The
        // settings default to 0 dB, so a step that names none brings the EQ back to flat.
        int samples;
        float fill; // 0: noise; otherwise that value in every sample
        float eqHighDb = 0.0f;
        float eqLowDb = 0.0f;
    };
    struct Case
    {
        const char* name;
        double sampleRate;
        std::vector<Step> steps;
    };
    // Seven times the smallest float above zero. It is far below the normal range, which begins
    // near 1.2e-38, as are the 1.0e-39 and 1.0e-40 used in the steps.
    const float denormal = std::numeric_limits<float>::denorm_min() * 7.0f;
    const Case cases[] = {
        { "flat throughout", 44100.0, { { 20000, 0.0f } } },
        { "high band not flat", 48000.0, { { 20000, 0.0f } } },
        { "silence and denormals between",
          44100.0,
          { { 3000, 0.0f }, { 700, -0.0f }, { 300, denormal }, { 5000, 0.0f }, { 2000, 1.0e-39f }, { 3000, 0.0f } } },
        { "a band off flat and back",
          44100.0,
          { { 4000, 0.0f }, { 3000, 0.0f, 0.0f, 6.0f }, { 6000, 0.0f }, { 100000, 1.0e-40f }, { 5000, 0.0f } } },
        { "high band boosted", 44100.0, { { 4000, 0.0f, 4.0f }, { 4000, 0.0f } } },
        { "an overflowing sample", 44100.0, { { 3000, 0.0f }, { 1, 3.0e38f }, { 5000, 0.0f } } },
        { "a NaN", 44100.0, { { 3000, 0.0f }, { 1, std::numeric_limits<float>::quiet_NaN() }, { 3000, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto renderWith = [&c] (bool skip)
        {
            InitSoundProcessor fresh;
            setParams (fresh, { { "fx_reverb_mix", 0.6f }, { "fx_delay_mix", 0.0f } });
            Access::prepare (fresh, c.sampleRate, 512);
            Access::skipFlatEqBands (fresh, skip);
            Stereo all;
            // Starts at 1 for each render and counts up per noise step, so the two renders being
            // compared hear the same noise while the steps within one differ.
            int seed = 1;
            for (const auto& step : c.steps)
            {
                setParams (fresh, { { "fx_reverb_eq_high", step.eqHighDb }, { "fx_reverb_eq_low", step.eqLowDb } });
                // 0.0 and -0.0 compare equal, so the sign bit tells them apart: 0.0 asks for
                // noise, and -0.0 is the way to write a stretch of silence.
                Stereo s = step.fill == 0.0f && ! std::signbit (step.fill) ? noise (step.samples, seed++)
                                                                           : constant (step.samples, step.fill);
                renderBlocks (fresh, s);
                all.left.insert (all.left.end(), s.left.begin(), s.left.end());
                all.right.insert (all.right.end(), s.right.begin(), s.right.end());
            }
            return all;
        };
        // The bitwise comparison is needed for the NaN case, where NaN would not equal itself, and
        // it also notices a zero that changed its sign.
        EXPECT_TRUE (identical (renderWith (true), renderWith (false)));
        // As the processor runs it: denormals flushed, and read as zeros.
        const juce::ScopedNoDenormals flushed;
        EXPECT_TRUE (identical (renderWith (true), renderWith (false))) << "denormals flushed";
    }
}

// Measures each band as the level of a steady sine with the band set against the level with it
// flat. The reverb's own response is in both measurements and cancels out, so no knowledge of it
// is needed.
TEST_F (Effects, EachEqBandChangesTheWetSignalAroundItsFrequency)
{
    struct Case
    {
        const char* band;
        float dB;
        double hz;
        double expectedDb;
        double tolerance;
        // The last cases lower the rate. At 8000 Hz the limit of 0.45 is 3600 Hz, so the high
        // shelf has its corner there, and a 6 dB boost shows 3 dB at that frequency.
        double sampleRate = rate;
    };
    // Far from a band its full gain or none; a shelf gives half its gain at its corner, the
    // peak its full gain at its centre and half at the edges of its 1.9-octave band (Q 0.707).
    // At low rates the bands stay below 0.45 of the rate.
    const Case cases[] = {
        { "fx_reverb_eq_low", 12.0f, 40.0, 12.0, 1.0 },
        { "fx_reverb_eq_low", -12.0f, 40.0, -12.0, 1.0 },
        { "fx_reverb_eq_low", 12.0f, 5000.0, 0.0, 0.5 },
        { "fx_reverb_eq_low", 12.0f, 200.0, 6.0, 0.1 },
        { "fx_reverb_eq_mid", 12.0f, 1000.0, 12.0, 0.1 },
        { "fx_reverb_eq_mid", -6.0f, 1000.0, -6.0, 0.1 },
        { "fx_reverb_eq_mid", 12.0f, 1000.0 / 1.932, 6.0, 0.15 },
        { "fx_reverb_eq_mid", 12.0f, 1000.0 * 1.932, 6.0, 0.15 },
        { "fx_reverb_eq_mid", 12.0f, 80.0, 0.0, 0.5 },
        { "fx_reverb_eq_high", 12.0f, 16000.0, 12.0, 1.0 },
        { "fx_reverb_eq_high", -12.0f, 16000.0, -12.0, 1.0 },
        { "fx_reverb_eq_high", 12.0f, 5000.0, 6.0, 0.1 },
        { "fx_reverb_eq_high", 12.0f, 200.0, 0.0, 0.5 },
        { "fx_reverb_eq_high", 6.0f, 0.45 * 8000.0, 3.0, 0.1, 8000.0 },
        { "fx_reverb_eq_high", -6.0f, 0.45 * 11025.0, -3.0, 0.1, 11025.0 },
        { "fx_reverb_eq_mid", 12.0f, 1000.0, 12.0, 0.1, 8000.0 },
    };

    // The reverb and the EQ are linear, so a sine comes out as a sine and the level ratio of
    // two runs that differ only in one band is that band's gain at the sine's frequency.
    auto level = [] (const char* band, float dB, double hz, double sampleRate)
    {
        InitSoundProcessor fresh;
        setParams (fresh, { { "fx_reverb_mix", 1.0f }, { "fx_reverb_size", 0.3f }, { band, dB } });
        Access::prepare (fresh, sampleRate, 512);
        const int second = (int) sampleRate;
        Stereo s = sine (second, hz, sampleRate);
        renderBlocks (fresh, s);
        // Uses the second half of a one-second tone, when the small room has built up to a steady
        // level. Adding the two sides does no harm to the ratio, because the band acts on both
        // alike.
        return rms (s.left, second / 2, second) + rms (s.right, second / 2, second);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.band) + " " + juce::String (c.dB) + " dB at " + juce::String (c.hz) + " Hz, " +
                      juce::String (c.sampleRate) + " Hz rate");
        const double flat = level (c.band, 0.0f, c.hz, c.sampleRate);
        // Makes sure there is a signal to divide by. A level near zero would turn the ratio into
        // noise.
        ASSERT_GT (flat, 1.0e-4);
        const double changed = level (c.band, c.dB, c.hz, c.sampleRate);
        // A level ratio of 2 is about 6 dB and one of 3.98 about 12 dB.
        EXPECT_NEAR (20.0 * std::log10 (changed / flat), c.expectedDb, c.tolerance);
    }
}

TEST_F (Effects, MixesFollowTheirTargetsWithTenMillisecondSmoothing)
{
    // A one-pole step of 10 ms: a mix raised from 0 to 1 stands at 1 - 1/e after 10 ms.
    struct Case
    {
        const char* mix;
        // A plain function pointer picks which smoothed value to read, so both mixes share one
        // test body.
        float (*smoothed) (const ZendravoxAudioProcessor&);
    };
    const Case cases[] = { { "fx_delay_mix", Access::smoothedDelayMix },
                           { "fx_reverb_mix", Access::smoothedReverbMix } };

    for (const auto& c : cases)
        for (double sampleRate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (c.mix) + " at " + juce::String (sampleRate));
            InitSoundProcessor fresh;
            Access::prepare (fresh, sampleRate, 512);
            Stereo quiet (512);
            // Runs a block at the starting mix first, so the change that follows happens during
            // playing, where it is smoothed, and not at preparation, where the mix starts at its
            // target.
            renderBlocks (fresh, quiet);
            setParam (fresh, c.mix, 1.0f);
            Stereo tenMilliseconds ((int) std::lround (0.01 * sampleRate));
            // A single block of exactly 10 ms, 441 samples at 44.1 kHz and 960 at 96 kHz. Both
            // have to end near 0.632, so the step per sample must be derived from the rate.
            renderBlocks (fresh, tenMilliseconds, tenMilliseconds.size());
            EXPECT_NEAR (c.smoothed (fresh), 1.0 - std::exp (-1.0), 0.002);
        }
}

// The output is a crossfade between the dry input and the fully wet sound with weight w. Mix and
// modulation are added, held between 0 and 1, and then multiplied by the depth.
TEST_F (Effects, ReverbBlendFollowsMixModulationAndDepth)
{
    struct Case
    {
        const char* name;
        float mix;
        float modulation; // Mod Wheel at 1 routed to "Reverb Mix" with this amount
        float depth;
        float expectedW;
    };
    const Case cases[] = {
        { "full mix", 1.0f, 0.0f, 1.0f, 1.0f },
        { "half mix", 0.5f, 0.0f, 1.0f, 0.5f },
        { "modulation above 1 is held at the depth", 1.0f, 1.0f, 64.0f / 127.0f, 64.0f / 127.0f },
        { "modulation adds to the mix", 0.25f, 0.5f, 1.0f, 0.75f },
        { "negative modulation holds at 0", 0.5f, -1.0f, 1.0f, 0.0f },
        { "depth scales the mix", 0.6f, 0.0f, 0.5f, 0.3f },
    };

    auto renderWith = [] (float mix, float modulation, float depth, const Stereo& in, float& mixHeld)
    {
        InitSoundProcessor fresh;
        mixHeld = setParam (fresh, "fx_reverb_mix", mix);
        setParam (fresh, "mod1_source", (float) modWheelSource);
        setParam (fresh, "mod1_dest", 38.0f);
        setParam (fresh, "mod1_amount", modulation);
        Access::modWheel (fresh) = 1.0f;
        // Written before the preparation, which therefore has to leave the depth as it is.
        Access::reverbDepth (fresh) = depth;
        Access::prepare (fresh, rate, 512);

        Stereo settle (512); // settles the ramp on silence, which leaves the reverb empty
        renderBlocks (fresh, settle);
        Stereo out = in;
        renderBlocks (fresh, out);
        return out;
    };

    const auto in = noise (4096);
    float ignored = 0.0f;
    const auto wet = renderWith (1.0f, 0.0f, 1.0f, in, ignored);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        float mixHeld = 0.0f;
        const auto out = renderWith (c.mix, c.modulation, c.depth, in, mixHeld);
        // The order matters: a mix of 1 plus a modulation of 1 is first held at 1 and then scaled
        // to 64/127, about 0.504. Scaling first would give 1.008 and end at 1, louder than the
        // controller allows.
        const float w = juce::jlimit (0.0f, 1.0f, mixHeld + c.modulation) * c.depth;
        EXPECT_NEAR (w, c.expectedW, 0.011f);
        for (int i = 0; i < in.size(); ++i)
            ASSERT_NEAR (out.left[(size_t) i], (1.0f - w) * in.left[(size_t) i] + w * wet.left[(size_t) i], 1.0e-5f)
                << i;
    }
}

// Depth 0 has to switch the whole section off, not just turn it down: the dry signal passes bit
// for bit, the smoothed mix stops gliding and the tail inside is thrown away.
TEST_F (Effects, ControllerDepthZeroSwitchesTheReverbOff)
{
    reverbOnly (1.0f);
    p.setRateAndBufferSizeDetails (rate, 512);
    p.prepareToPlay (rate, 512);
    run (noise (4096)); // a tail inside the reverb

    // Controller 91 reaches the section through the block's MIDI.
    auto sendDepth = [this] (int value)
    {
        // A short block carries the controller through the processor's own MIDI handling, so the
        // way from message to depth is tested as well.
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 91, value), 0);
        p.processBlock (block, midi);
    };

    sendDepth (64);
    // Controller values run from 0 to 127, so 64 stands for a little over a half.
    EXPECT_FLOAT_EQ (Access::reverbDepth (p), 64.0f / 127.0f);

    sendDepth (0);
    const auto in = noise (4096, 2);
    EXPECT_TRUE (identical (run (in), in)) << "off even at full mix";

    // The smoothed mix follows the parameter at once while the section is off.
    set ("fx_reverb_mix", 0.2f);
    run (in);
    // Exact equality after one block shows that the value was set and not smoothed: a 10 ms glide
    // from 1 towards 0.2 would only come close.
    EXPECT_EQ (Access::smoothedReverbMix (p), p.apvts.getRawParameterValue ("fx_reverb_mix")->load());

    // The tail ended with the section: nothing of it returns with the depth.
    set ("fx_reverb_mix", 1.0f);
    sendDepth (127);
    const auto resumed = run (silence (4096));
    // The noise left a tail in the reverb before it was switched off. Full depth, full mix and
    // silent input would let anything that survived be heard, so exact zero means it was cleared.
    EXPECT_EQ (rms (resumed.left, 0, 4096), 0.0);
}

TEST_F (Effects, RaisingAMixBringsBackNoEchoOfWhatEndedLongAgo)
{
    // A phrase through the effect, its mix at 0 for five seconds of silence, then raised: the
    // effect must sound as if it had run all along, which by then is silence.
    struct Case
    {
        const char* mix;
        Settings sound;
    };
    const Case cases[] = {
        { "fx_delay_mix", { { "fx_delay_feedback", 0.3f }, { "fx_delay_time", 0.4f } } },
        { "fx_delay_mix", { { "fx_delay_feedback", 0.3f }, { "fx_delay_sync", 1.0f }, { "fx_delay_mode", 2.0f } } },
        { "fx_reverb_mix", { { "fx_reverb_size", 1.0f }, { "fx_reverb_predelay", 150.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        InitSoundProcessor fresh;
        // Both mixes go to 0 first and just the tested one is raised after the case's own
        // settings, so the other effect can't add to what is measured.
        setParams (fresh, { { "fx_delay_mix", 0.0f }, { "fx_reverb_mix", 0.0f } });
        setParams (fresh, c.sound);
        setParam (fresh, c.mix, 1.0f);
        Access::prepare (fresh, rate, 512);

        Stereo phrase = noise (9600);
        renderBlocks (fresh, phrase);
        setParam (fresh, c.mix, 0.0f);
        // In five seconds a 0.4 s delay passes its loop 12 times, and 0.3 to the power of 12 is
        // about 5e-7, below the limit checked at the end. A line that stood still at zero mix
        // would keep the phrase and play it now.
        Stereo pause (5 * 48000);
        renderBlocks (fresh, pause);
        setParam (fresh, c.mix, 1.0f);
        Stereo after (2 * 48000);
        renderBlocks (fresh, after);

        float loudest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (float v : after.channel (ch))
                loudest = std::max (loudest, std::abs (v));
        EXPECT_LT (loudest, 1.0e-5f);
    }
}

TEST_F (Effects, BlockLengthDoesNotChangeTheSound)
{
    // With nothing modulated, splitting the signal into other blocks must not change a sample,
    // including blocks longer than the reverb's work buffer.
    auto renderWith = [] (int block, const Stereo& in)
    {
        InitSoundProcessor fresh;
        setParams (fresh, { { "fx_reverb_mix", 0.7f },
                            { "fx_delay_mix", 0.4f },
                            { "fx_delay_feedback", 0.6f },
                            { "fx_reverb_predelay", 12.5f },
                            { "fx_reverb_eq_mid", 5.0f },
                            { "fx_delay_mode", 2.0f } });
        Access::prepare (fresh, rate, 512);
        Stereo out = in;
        renderBlocks (fresh, out, block);
        return out;
    };

    const auto in = noise (6000);
    // The whole signal in one block is the reference, already far longer than the 512 samples
    // prepared for. The other sizes take single samples, a length that does not divide 512, and
    // 512 with its next larger neighbour.
    const auto reference = renderWith (6000, in);
    for (int block : { 1, 37, 512, 513, 1500 })
        EXPECT_TRUE (identical (renderWith (block, in), reference)) << block;
}

// Feeds both effects a second of loud noise, then waits for a tenth of a second of exact zeros. A
// filter or feedback loop that settles on a tiny value instead of zero would never get there.
TEST_F (Effects, TailsDecayToExactSilence)
{
    // The processor renders its effects with denormals flushed; so does this test.
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        const char* name;
        double sampleRate;
        float size, damp, eq;
    };
    const Case cases[] = {
        { "largest room, no damping, EQ boosted", 44100.0, 1.0f, 0.0f, 12.0f },
        { "large room at 96 kHz", 96000.0, 0.9f, 0.5f, 0.0f },
        { "small room, EQ cut", 48000.0, 0.1f, 1.0f, -12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InitSoundProcessor fresh;
        setParams (fresh, { { "fx_delay_mix", 1.0f },
                            { "fx_delay_feedback", 0.95f },
                            { "fx_delay_time", 0.01f },
                            { "fx_reverb_mix", 1.0f },
                            { "fx_reverb_size", c.size },
                            { "fx_reverb_damp", c.damp },
                            { "fx_reverb_eq_low", c.eq },
                            { "fx_reverb_eq_high", c.eq },
                            { "fx_reverb_predelay", 30.0f } });
        Access::prepare (fresh, c.sampleRate, 512);

        // A tenth of a second at the case's rate, for example 4410 samples, so the block counter
        // below also counts tenths of seconds.
        const int block = (int) c.sampleRate / 10;

        for (int b = 0; b < 10; ++b)
        {
            auto loud = noise (block, b);
            renderBlocks (fresh, loud, block);
        }

        // Stays -1 until a wholly silent block is found, which both ends the loop and tells
        // success from running out of time. 1200 blocks are two minutes.
        int silentAfter = -1; // tenths of a second
        for (int b = 0; b < 1200 && silentAfter < 0; ++b)
        {
            Stereo out (block);
            renderBlocks (fresh, out, block);
            bool silent = true;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (float v : out.channel (ch))
                {
                    ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
                    silent = silent && v == 0.0f;
                }
            }
            if (silent)
                silentAfter = b;
        }
        ASSERT_GE (silentAfter, 0) << "no exact silence within two minutes";
        // Guards against passing because nothing sounded. With a feedback of 0.95 every 10 ms the
        // delay alone needs about 1700 repeats, or 17 seconds, to fall from 1 below the smallest
        // normal float.
        EXPECT_GT (silentAfter, 10) << "a long tail outlasts a second";

        // And it stays silent.
        for (int b = 0; b < 20; ++b)
        {
            // Two more seconds in blocks of new silence, so a sound still held in a delay line
            // can't slip through a short gap.
            Stereo later (block);
            renderBlocks (fresh, later, block);
            ASSERT_EQ (rms (later.left, 0, block) + rms (later.right, 0, block), 0.0) << b;
        }
    }
}

// Seeds of the voices' start phases: the later three once left the EQ's filters hanging on
// just above the smallest normal float, so the tail never reached exact silence.
class RingOut : public Effects, public testing::WithParamInterface<juce::int64>
{
};

TEST_P (RingOut, APlayedNoteRingsOutToExactSilenceThroughTheWholeBlock)
{
    // No denormal guard here: the processor's block must flush them itself.
    p.seedRandomness (GetParam());
    // A long tail is set up on purpose: high feedback, the largest room without damping and a
    // boosted low band. The short release ends the voice soon, so what rings on comes from the
    // effects.
    const std::pair<const char*, float> settings[] = {
        { "fx_delay_mix", 1.0f },      { "fx_delay_feedback", 0.95f },  { "fx_delay_time", 0.01f },
        { "fx_reverb_mix", 1.0f },     { "fx_reverb_size", 1.0f },      { "fx_reverb_damp", 0.0f },
        { "fx_reverb_eq_low", 12.0f }, { "fx_reverb_predelay", 50.0f }, { "release", 0.05f },
    };
    for (const auto& [id, v] : settings)
        set (id, v);
    p.setRateAndBufferSizeDetails (rate, 512);
    p.prepareToPlay (rate, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    // The note ends within the block that starts it, at sample 400, so one call of processBlock is
    // enough for the whole performance.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 400);
    p.processBlock (buffer, midi);

    juce::MidiBuffer none;
    int silentBlocks = 0, blocks = 0;
    float played = 0.0f, ringing = 0.0f;
    // 48000 / 512 is 93.75 blocks a second, so 60 * 94 blocks are about a minute. The loop ends
    // early after 200 silent blocks in a row, a little over two seconds.
    for (; blocks < 60 * 94 && silentBlocks < 200; ++blocks)
    {
        p.processBlock (buffer, none);
        // Looks at the first ten blocks for proof that the note was heard. They last about 107 ms,
        // long enough to include the 50 ms of pre-delay.
        if (blocks < 10)
            played = juce::jmax (played, buffer.getMagnitude (0, 0, 512));
        if (blocks == 94)
            ringing = buffer.getMagnitude (0, 0, 512);
        bool silent = true;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float v = buffer.getSample (ch, i);
                ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL) << "block " << blocks;
                ASSERT_LT (std::abs (v), 1.0f);
                silent = silent && v == 0.0f;
            }
        }
        // One sounding block sets the count back to 0, so silence has to last without a break to
        // be accepted.
        silentBlocks = silent ? silentBlocks + 1 : 0;
    }
    EXPECT_GT (played, 0.01f);
    EXPECT_GT (ringing, 1.0e-3f) << "the tail is still sounding a second after the note";
    EXPECT_EQ (silentBlocks, 200) << "no lasting exact silence within a minute";
}

// Each seed becomes a test of its own with a new processor, so a failure names the seed that
// caused it.
INSTANTIATE_TEST_SUITE_P (Seeds, RingOut, testing::Values (1, 244, 286, 1057));

// Sixty random combinations of settings, leaning towards the ends of the ranges, are driven with
// noise and heavy modulation. The output must be finite and also stay below 100, which catches a
// loop that grows without yet overflowing.
TEST_F (Effects, NoParameterSettingProducesNaN)
{
    const char* ids[] = { "fx_delay_mix",
                          "fx_delay_feedback",
                          "fx_delay_time",
                          "fx_delay_sync",
                          "fx_delay_note",
                          "fx_delay_mode",
                          "fx_delay_stereo_ratio",
                          "fx_reverb_mix",
                          "fx_reverb_size",
                          "fx_reverb_damp",
                          "fx_reverb_predelay",
                          "fx_reverb_eq_low",
                          "fx_reverb_eq_mid",
                          "fx_reverb_eq_high",
                          "lfo1_wave",
                          "lfo1_depth",
                          "lfo1_sync",
                          "lfo1_note",
                          "lfo1_rate" };
    // A fixed seed makes every run try the same settings, so the trial number in a failure message
    // is enough to reproduce it.
    juce::Random random (7);

    for (int trial = 0; trial < 60; ++trial)
    {
        SCOPED_TRACE (trial);
        InitSoundProcessor fresh;
        // Extremes of every range, and values in between.
        for (auto* id : ids)
        {
            // One time in three the lower end, one in three the upper end, otherwise anything
            // between. The values are normalised, so this works for every range without knowing
            // it.
            const int pick = random.nextInt (3);
            fresh.apvts.getParameter (id)->setValueNotifyingHost (pick == 0   ? 0.0f
                                                                  : pick == 1 ? 1.0f
                                                                              : random.nextFloat());
        }
        // All four processor destinations driven hard both ways.
        for (int d = 0; d < 4; ++d)
        {
            // Slots 1 to 4 go to destinations 35 to 38 in order, from delay time to reverb mix.
            // Each is driven by the wheel at full or by LFO 1, which a trial may set to any wave,
            // depth and rate.
            const auto id = "mod" + juce::String (d + 1) + "_";
            setParam (fresh, id + "source", random.nextBool() ? (float) modWheelSource : 1.0f);
            setParam (fresh, id + "dest", 35.0f + (float) d);
            setParam (fresh, id + "amount", random.nextBool() ? -1.0f : 1.0f);
        }
        Access::modWheel (fresh) = 1.0f;
        // No play head is set, so this tempo stays for the whole trial. 0 is the hard one for
        // synced times, as it calls for an endless note.
        Access::hostBpm (fresh) = random.nextBool() ? 0.0f : 300.0f;
        Access::prepare (fresh, random.nextBool() ? 44100.0 : 96000.0, 512);

        Stereo loud = noise (9000, trial);
        int start = 0;
        // The lengths add up to the 9000 samples of noise. They include an empty block, a single
        // sample, both neighbours of the prepared 512 and one nearly ten times as long.
        for (int n : { 0, 1, 511, 513, 1024, 2000, 4951 })
        {
            float* channels[] = { loud.left.data() + start, loud.right.data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            Access::render (fresh, buffer);
            start += n;
        }
        ASSERT_TRUE (allFinite (loud));
        for (int ch = 0; ch < 2; ++ch)
            for (float v : loud.channel (ch))
                ASSERT_LT (std::abs (v), 100.0f);
    }
}
} // namespace

TEST_F (Effects, FeedbackDelayFollowsItsRecurrenceAtTimesAroundTheWorkChunk)
{
    // The line read d samples back, linearly between floor (d) and the sample before it, with
    // each side's line fed its input plus the feedback of its own (or, ping-pong, the other)
    // side's echo. Times just under, at and over the effects' 512-sample work chunk and host
    // blocks that split it check that no echo reads a sample of its own chunk too early.
    const auto echoes = [] (const Stereo& in, float d, float fb, bool pingPong)
    {
        // A time of 511.25 gives 511 and 0.25: three quarters of the sample 511 back and one
        // quarter of the one 512 back.
        const int whole = (int) std::floor (d);
        const float frac = d - (float) whole;
        const int n = in.size();
        std::vector<float> into[2] = { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        // Before the start of the signal the line is empty, so a negative index reads as 0.
        const auto at = [&] (int c, int t) { return t >= 0 ? into[c][(size_t) t] : 0.0f; };
        Stereo out (n);
        for (int t = 0; t < n; ++t)
        {
            const auto i = (size_t) t;
            float wet[2];
            for (int c = 0; c < 2; ++c)
                wet[c] = at (c, t - whole) + frac * (at (c, t - whole - 1) - at (c, t - whole));
            into[0][i] = pingPong ? (in.left[i] + in.right[i]) * 0.5f + fb * wet[1] : in.left[i] + fb * wet[0];
            into[1][i] = pingPong ? fb * wet[0] : in.right[i] + fb * wet[1];
            out.left[i] = wet[0];
            out.right[i] = wet[1];
        }
        return out;
    };

    // Noise, then silence in which only the echoes sound.
    auto in = noise (7000, 3);
    for (auto* x : { &in.left, &in.right })
        std::fill (x->begin() + 4000, x->end(), 0.0f);

    // Rounding in the time parameter could push a value across the 512-sample border. These flags,
    // set from the stored time, make the test fail if one of the two sides is no longer covered.
    bool chunkOrLonger = false, shorter = false;
    // The times lie closely around 512, with one clearly longer. A host block of 700 is split into
    // 512 and 188, so chunks of unequal length meet the same echoes.
    for (float samples : { 490.5f, 511.25f, 512.0f, 512.75f, 1500.5f })
        for (int mode : { 0, 2 })
            for (int block : { 512, 700 })
            {
                SCOPED_TRACE (testing::Message() << samples << " samples, mode " << mode << ", block " << block);
                InitSoundProcessor fresh;
                setParams (fresh,
                           { { "fx_delay_mix", 1.0f }, { "fx_reverb_mix", 0.0f }, { "fx_delay_mode", (float) mode } });
                const float fb = setParam (fresh, "fx_delay_feedback", 0.6f);
                const float seconds = setParam (fresh, "fx_delay_time", samples / (float) rate);
                Access::prepare (fresh, rate, 512);

                // Computed from the stored seconds in single precision, so the model and the
                // processor start from the same fractional time.
                const float d = seconds * (float) rate;
                (d >= 512.0f ? chunkOrLonger : shorter) = true;
                const auto expected = echoes (in, d, fb, mode == 2);
                Stereo out = in;
                renderBlocks (fresh, out, block);

                float worst = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < in.size(); ++i)
                        worst = juce::jmax (
                            worst, std::abs (out.channel (ch)[(size_t) i] - expected.channel (ch)[(size_t) i]));
                EXPECT_LT (worst, 1.0e-5f);
                // The input is silent from sample 4000 on, so a level here can come only from the
                // echoes. Without this check two silent signals would also agree.
                EXPECT_GT (rms (out.left, 4000, 7000) + rms (out.right, 4000, 7000), 0.01) << "the echoes ring on";
            }
    EXPECT_TRUE (chunkOrLonger && shorter) << "the stored times fall on both sides of the chunk";
}
