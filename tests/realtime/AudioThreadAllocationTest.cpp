// The audio thread must not allocate: every allocation function of the program is
// replaced by one that counts, per thread, while a flag of that thread is up.
#include "ProcessorTestAccess.h"
#include "InitSoundProcessor.h"
#include "bench/Workloads.h"
#include "engine/simd/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

// Runs the processor through a scripted MIDI phrase, a long effects run and the benchmark
// workloads, and expects the allocation count of the rendering thread to stay at zero. The
// replaced C functions and the new operators end in glibc's own __libc_ allocators, after passing
// the counter. Each rendering test prepares its processor first, then lets a separate thread play
// the host: per block it resets the count, raises the flag around the one process call and adds
// the result to a total. That total and the checks on the samples are read after the join, when
// the main thread may look at them.
extern "C"
{
    // These glibc entry points bypass the public names. The replacements below must call them,
    // because calling malloc from inside the replaced malloc would recurse without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
// Both start from constants, so they are usable by allocations that happen before main. Being per
// thread, they need no lock, and what the test's main thread allocates meanwhile does not disturb
// the count.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

// Runs inside every replaced allocator, so it must not allocate or throw.
void noteAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}

void* allocateOrThrow (std::size_t size)
{
    // Counts here and then calls __libc_malloc directly; going through malloc would count the same
    // allocation twice.
    noteAllocation();
    // operator new must give a valid pointer even for size 0, while malloc may answer null for it,
    // which would end in bad_alloc here. So 0 is asked for as 1 byte.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    // An alignment smaller than a pointer is raised to pointer size: with 8-byte pointers, 4
    // becomes 8 and 64 stays 64.
    const auto a = (std::size_t) alignment;
    return __libc_memalign (a < sizeof (void*) ? sizeof (void*) : a, size == 0 ? 1 : size);
}
} // namespace

// JUCE's heap blocks go straight to malloc, so the C allocation functions count too.
extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }
    // Each call counts as one, even when the block is shrunk or could grow in place.
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : ENOMEM;
    }
}

// Replaced as well, so that an allocation through new counts exactly once.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
// The nothrow forms do not note anything themselves: they go through the replaced malloc, which
// counts once, and they hand its null on to the caller instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
// Every delete form can end in free, since plain and aligned blocks alike come from glibc's heap.
// The size and alignment arguments are not needed for that, and releasing memory does not change
// the count.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

namespace
{
// One host block of the phrase: its length, its MIDI, and parameter moves that a host's
// automation would make just before it.
struct Block
{
    int numSamples = 512;
    juce::MidiBuffer midi;
    // Parameter id and value pairs, applied in order before the block is rendered and outside the
    // counted stretch. An empty list leaves the parameters as earlier blocks set them.
    std::vector<std::pair<juce::String, float>> moves;
    bool bypassed = false;
};

// Builds the whole script in advance on the calling thread, so the strings, vectors and MIDI
// buffers it allocates never fall into a counted stretch. The order matters: notes and parameter
// values carry over from block to block.
std::vector<Block> busyPhrase()
{
    std::vector<Block> blocks;
    auto add = [&blocks] (int numSamples, std::vector<std::pair<juce::String, float>> moves,
                          std::function<void (juce::MidiBuffer&)> fill)
    {
        Block b;
        b.numSamples = numSamples;
        b.moves = std::move (moves);
        fill (b.midi);
        blocks.push_back (std::move (b));
    };
    using M = juce::MidiMessage;

    // Poly chords with controllers, bend and pressure, then layering while held.
    add (512, { { "voice_mode", 0.0f }, { "stack_voices", 1.0f }, { "unison_voices", 4.0f } },
         [] (auto& m)
         {
             // No note-off follows for these four keys in the next blocks, so they are still down
             // when the bend, stacking and stealing blocks arrive.
             for (int n : { 48, 55, 60, 64 })
                 m.addEvent (M::noteOn (1, n, (juce::uint8) 100), 10);
             m.addEvent (M::controllerEvent (1, 1, 80), 20);
             m.addEvent (M::controllerEvent (1, 74, 90), 30);
             m.addEvent (M::channelPressureChange (1, 70), 40);
         });
    for (int i = 0; i < 6; ++i)
        add (512, {},
             [i] (auto& m)
             {
                 // Sixteen bends per block, 32 samples apart. The highest is 8192 + 5 * 500 + 480
                 // = 11172, within the 14-bit limit of 16383.
                 for (int p = 0; p < 512; p += 32)
                     m.addEvent (M::pitchWheel (1, 8192 + i * 500 + p), p);
                 m.addEvent (M::aftertouchChange (1, 60, 50 + i), 100);
             });
    add (512, { { "stack_voices", 4.0f } }, [] (auto&) {});
    // More keys than voices: the synthesiser steals.
    add (512, {},
         [] (auto& m)
         {
             for (int n = 0; n < 8; ++n)
                 m.addEvent (M::noteOn (2, 67 + n, (juce::uint8) 90), n * 50);
         });
    // A dense block: every key twice and all controllers a host might send.
    add (512, {},
         [] (auto& m)
         {
             for (int n = 0; n < 128; ++n)
             {
                 // The velocity runs from 1 to 127 and wraps to 1 for key 127; it must not reach
                 // 0, because a note-on with velocity 0 means note-off. The last key starts at 508
                 // and ends at 510, still inside the block.
                 m.addEvent (M::noteOn (1 + n % 16, n, (juce::uint8) (1 + n % 127)), n * 4);
                 m.addEvent (M::noteOff (1 + n % 16, n), n * 4 + 2);
             }
             // Stops at 119, because controllers from 120 up are channel mode messages, which
             // would silence notes or change the mode.
             for (int c = 0; c < 120; ++c)
                 m.addEvent (M::controllerEvent (3, c, 64), c);
         });
    // The render rate switches while notes sound, and back.
    add (512, { { "hq", 0.0f } }, [] (auto& m) { m.addEvent (M::noteOn (1, 72, (juce::uint8) 110), 0); });
    add (512, {}, [] (auto&) {});
    add (512, { { "hq", 1.0f } }, [] (auto&) {});
    add (512, { { "hq", 0.0f } }, [] (auto&) {});
    // Longer than the prepared block, then empty, then all notes off both ways.
    add (1500, {}, [] (auto& m) { m.addEvent (M::noteOn (1, 50, (juce::uint8) 80), 700); });
    // The note sits at position 0 of a block without samples, so the processor gets an event but
    // nothing to render.
    add (0, {}, [] (auto& m) { m.addEvent (M::noteOn (1, 52, (juce::uint8) 80), 0); });
    add (512, {},
         [] (auto& m)
         {
             // Controller 123 is all notes off, the same message that allNotesOff builds, and 120
             // is all sound off.
             m.addEvent (M::controllerEvent (1, 123, 0), 10);
             m.addEvent (M::controllerEvent (2, 120, 0), 20);
             m.addEvent (M::allNotesOff (1), 30);
         });

    // System-exclusive messages, which the synthesiser ignores: a 64 kB one and a middling
    // one, among notes. (The framework's MIDI buffer steps over its events by a 16-bit size,
    // so no buffer can be walked that holds one of 65530 bytes or more.)
    add (512, {},
         [] (auto& m)
         {
             // With its start and end bytes the large message takes 64002 bytes, below the limit
             // given above. The fill values are under 0x80, as system-exclusive data must be. The
             // MIDI buffer copies the events, so the vectors may go.
             const std::vector<juce::uint8> large (64000, 0x11), middling (1000, 0x22);
             m.addEvent (M::createSysExMessage (large.data(), (int) large.size()), 100);
             m.addEvent (M::noteOn (1, 62, (juce::uint8) 90), 150);
             m.addEvent (M::createSysExMessage (middling.data(), (int) middling.size()), 200);
             m.addEvent (M::noteOff (1, 62), 400);
         });

    // Bypassed, the MIDI still reaches the voices.
    for (int i = 0; i < 2; ++i)
    {
        add (512, {},
             [i] (auto& m)
             {
                 m.addEvent (M::noteOn (1, 70 + i, (juce::uint8) 90), 10);
                 m.addEvent (M::noteOff (1, 62), 20);
                 m.addEvent (M::controllerEvent (1, 7, 100), 30);
             });
        // add has no argument for this flag, so it is set on the block just appended.
        blocks.back().bypassed = true;
    }

    // The single-voice modes with overlapping keys over two channels.
    for (float mode : { 1.0f, 2.0f, 3.0f })
    {
        add (512, { { "voice_mode", mode }, { "glide_time", 0.05f } },
             [] (auto& m)
             {
                 m.addEvent (M::noteOn (1, 60, (juce::uint8) 100), 0);
                 m.addEvent (M::noteOn (2, 64, (juce::uint8) 100), 100);
                 m.addEvent (M::noteOn (1, 67, (juce::uint8) 100), 200);
                 // Key 64 was pressed on channel 2, so this release on channel 1 has no matching
                 // press. The key 60 release in the next block is crossed the same way.
                 m.addEvent (M::noteOff (1, 64), 300);
             });
        add (512, {},
             [] (auto& m)
             {
                 m.addEvent (M::controllerEvent (1, 120, 0), 0);
                 m.addEvent (M::noteOn (1, 69, (juce::uint8) 100), 50);
                 m.addEvent (M::noteOff (2, 60), 100);
                 m.addEvent (M::noteOff (1, 67), 200);
                 m.addEvent (M::noteOff (1, 69), 300);
             });
        add (512, {}, [] (auto&) {});
    }
    // Release tails to the end.
    for (int i = 0; i < 40; ++i)
        add (512, { { "voice_mode", 0.0f } }, [] (auto&) {});
    return blocks;
}
} // namespace

TEST (AudioThread, RendersABusyPhraseWithoutAllocating)
{
    InitSoundProcessor processor;
    // prepareToPlay does not store the rate and block size in the base class, so they are set
    // separately before it.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto phrase = busyPhrase();
    // As long as the longest block of the phrase, so the later setSize calls can reuse this
    // memory.
    juce::AudioBuffer<float> buffer (2, 1500);

    long allocations = 0;
    float peak = 0.0f;
    bool finite = true;
    std::thread audioThread (
        [&]
        {
            for (auto& block : phrase)
            {
                // Applied before the flag goes up, so only allocations made inside the process
                // call count.
                for (const auto& [id, value] : block.moves)
                    setPlain (processor, id, value);

                // The last argument keeps the existing memory when the new size fits. Old samples
                // are not cleared.
                buffer.setSize (2, block.numSamples, false, false, true);
                allocationCount = 0;
                countingAllocations = true;
                if (block.bypassed)
                    processor.processBlockBypassed (buffer, block.midi);
                else
                    processor.processBlock (buffer, block.midi);
                countingAllocations = false;
                allocations += allocationCount;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block.numSamples; ++i)
                    {
                        // Once false, this stays false. It is needed beside the peak, because
                        // std::max (peak, NaN) returns the old peak and would hide a NaN.
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                        peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                    }
            }
        });
    audioThread.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 1.0f);
}

// The counter itself works: the same thread sees an allocation it makes.
TEST (AudioThread, CounterSeesAnAllocation)
{
    allocationCount = 0;
    countingAllocations = true;
    auto* p = new std::vector<int> (100);
    juce::HeapBlock<float> block (64);
    countingAllocations = false;
    delete p;
    // One for the vector object, one for its storage of 100 ints, both through operator new, and
    // one for the HeapBlock through malloc. A count of 5 would mean that new is counted twice.
    EXPECT_EQ (allocationCount, 3);
}

// Both effects running, every processor destination routed, the EQ rebuilt each block and
// the delay synced to a host tempo: still no allocation.
TEST (AudioThread, RunsBothEffectsWithoutAllocating)
{
    // Called during rendering, so it must not allocate either: it fills a value with the tempo
    // alone. It is declared before the processor and so outlives it.
    struct Tempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (133.0);
            return info;
        }
    } tempo;

    InitSoundProcessor processor;
    processor.setPlayHead (&tempo);
    const std::pair<const char*, float> settings[] = {
        { "fx_delay_mix", 0.5f },   { "fx_delay_feedback", 0.8f },   { "fx_delay_sync", 1.0f },
        { "fx_delay_note", 7.0f },  { "fx_delay_mode", 2.0f },       { "fx_reverb_mix", 0.7f },
        { "fx_reverb_size", 0.9f }, { "fx_reverb_predelay", 25.0f }, { "fx_reverb_eq_low", 6.0f },
        { "lfo1_depth", 1.0f },     { "lfo1_rate", 3.0f },           { "lfo2_depth", 1.0f },
        { "lfo2_sync", 1.0f },      { "mod1_source", 1.0f },         { "mod1_dest", 35.0f },
        { "mod1_amount", 0.3f },    { "mod2_source", 7.0f },         { "mod2_dest", 36.0f },
        { "mod2_amount", 0.2f },    { "mod3_source", 5.0f },         { "mod3_dest", 37.0f },
        { "mod3_amount", 0.4f },    { "mod4_source", 3.0f },         { "mod4_dest", 38.0f },
        { "mod4_amount", -0.5f },   { "mod5_source", 2.0f },         { "mod5_dest", 38.0f },
        { "mod5_amount", 0.5f },
    };
    // Set before prepareToPlay, so preparation already sees the full routing.
    for (const auto& [id, value] : settings)
        setPlain (processor, id, value);
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    long allocations = 0;
    bool finite = true;
    float tailPeak = 0.0f;
    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 2000);
            for (int b = 0; b < 120; ++b)
            {
                // Host automation between blocks: EQ gains, delay mode and stereo ratio.
                setPlain (processor, "fx_reverb_eq_mid", (float) (b % 25) - 12.0f);
                // The mid gain climbs from -12 to 12 and the high gain from -3 to 3. Their periods
                // of 25 and 7 blocks differ, so the pair changes with every block.
                setPlain (processor, "fx_reverb_eq_high", (float) (b % 7) - 3.0f);
                // Changes every ten blocks, through 0, 1 and 2.
                setPlain (processor, "fx_delay_mode", (float) ((b / 10) % 3));
                setPlain (processor, "fx_delay_stereo_ratio", 0.25f + 0.005f * (float) b);

                juce::MidiBuffer midi;
                // Starts a note every eighth block up to b = 72: keys 48, 50 and so on to 66.
                if (b % 8 == 0 && b < 80)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b / 4, (juce::uint8) 100), 5);
                // Releases the key begun four blocks earlier: b = 12 gives 48 + 8 / 4 = 50. The
                // last sounding key, 66, is released at b = 76; later releases name keys that were
                // never started.
                if (b % 8 == 4)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b - 4) / 4), 7);
                if (b == 40)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 91, 64), 0);
                // Every fifth block is 1500 samples, nearly three times the prepared 512. Both
                // lengths fit the buffer of 2000.
                const int n = (b % 5 == 0) ? 1500 : 512;

                buffer.setSize (2, n, false, false, true);
                allocationCount = 0;
                countingAllocations = true;
                processor.processBlock (buffer, midi);
                countingAllocations = false;
                allocations += allocationCount;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                        // By block 100 more than a third of a second has passed since the last
                        // release, so what is measured here is the tail.
                        if (b >= 100)
                            tailPeak = std::max (tailPeak, std::abs (buffer.getSample (ch, i)));
                    }
            }
        });
    audioThread.join();
    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (finite);
    EXPECT_GT (tailPeak, 0.0f) << "the effects were heard after the last note";
}

// The benchmark workloads (max stress at 4x, a busy typical sound, the release into delay and
// reverb) on each instruction set the vector kernels can be forced to.
class AudioThreadOnEveryTarget : public ::testing::TestWithParam<int64_t>
{
};

TEST_P (AudioThreadOnEveryTarget, RendersTheBenchmarkWorkloadsWithoutAllocating)
{
    // Declared outside the loop, so each processor is constructed, prepared and rendered while the
    // forced target is in place.
    const simd::ScopedForcedTarget forced (GetParam());
    for (const auto* name : { "W1", "W2", "W3" })
    {
        const auto& w = *workloads::find (name);
        // A new processor for each workload, so no voices or tails carry over from the one before.
        ZendravoxAudioProcessor processor;
        workloads::prepare (processor, w);
        // W3 releases at 2 s; its first half-second of tails is enough here.
        const int blocks = (int) ((w.untimedSeconds + 0.5) * workloads::sampleRate) / workloads::blockSize;

        long allocations = 0;
        float peak = 0.0f;
        std::thread audioThread (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, workloads::blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (4096);
                // The block count was cut to whole blocks: 2.5 s at 48000 Hz in blocks of 512, for
                // instance, would give 120000 / 512 = 234.
                for (int b = 0; b < blocks; ++b)
                {
                    midi.clear();
                    // The workload gets the block's absolute start in samples; the cast comes
                    // before the multiplication, so it is done in 64 bits. Filling the MIDI buffer
                    // is not counted.
                    w.midi (midi, (int64_t) b * workloads::blockSize);
                    allocationCount = 0;
                    countingAllocations = true;
                    processor.processBlock (buffer, midi);
                    countingAllocations = false;
                    allocations += allocationCount;
                    peak = std::max (peak, buffer.getMagnitude (0, workloads::blockSize));
                }
            });
        audioThread.join();

        EXPECT_EQ (allocations, 0) << name;
        // The lower bound proves that something sounded, since a silent render could reach zero
        // allocations without exercising the voices.
        EXPECT_GT (peak, 0.05f) << name;
        EXPECT_LT (peak, 1.0f) << name;
    }
}

// Makes one test per available target and names it after the target. GoogleTest needs these names
// to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (EveryTarget, AudioThreadOnEveryTarget, ::testing::ValuesIn (simd::availableTargets()),
                          [] (const ::testing::TestParamInfo<int64_t>& target)
                          { return std::string (simd::targetName (target.param)); });
