// Times the editor's 33 ms timer tick in a real window at 1900 x 1400 (run it under Xvfb or
// on a desktop) and measures the editor's share of one core, idle and while a chord plays.
//
//   idle tick:   a tick that finds nothing changed, beside the parameter scan it must make
//   chord tick:  a tick that moves the meter and the MIDI light from a rendered chord, with
//                the repaint it causes painted at once
//   CPU share:   the message thread's CPU time over wall time for a few seconds of the real
//                timer, with no sound and with a chord rendered in real time on an audio thread
//
// `quorvane_editor_timer_bench idle-ticks N` (or `chord-ticks N`) only runs N ticks of that
// kind, for instruction counts.
#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Reaches the editor's private timer for the measurements.
struct EditorTimerBenchAccess
{
    static void tick (ZendravoxAudioProcessorEditor& e) { e.timerCallback(); }
    static void stopTimer (ZendravoxAudioProcessorEditor& e) { static_cast<juce::Timer&> (e).stopTimer(); }
    static juce::uint64 scan (ZendravoxAudioProcessorEditor& e) { return e.computeParameterChecksum(); }
    static float meter (ZendravoxAudioProcessorEditor& e) { return e.meterLevel[0]; }
};

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runMessageLoop (double seconds)
{
    const auto end = wallSeconds() + seconds;
    while (wallSeconds() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

juce::MidiBuffer chordOn()
{
    juce::MidiBuffer midi;
    for (int note : { 48, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

struct Window
{
    explicit Window (ZendravoxAudioProcessor& processor)
    {
        processor.editorWidth = 1900;
        editor.reset (dynamic_cast<ZendravoxAudioProcessorEditor*> (processor.createEditor()));
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        counter.setInterceptsMouseClicks (false, false);
        counter.setBounds (editor->getLocalBounds());
        editor->addAndMakeVisible (counter);
        runMessageLoop (0.3);
    }
    ~Window()
    {
        editor->removeChildComponent (&counter);
        editor->removeFromDesktop();
    }

    // Paints what is waiting to be painted now. The window takes a new frame only after the
    // server has shown the last one, so this waits for that, sleeping, which costs no CPU time.
    void paintPending()
    {
        const auto before = counter.paints;
        for (int i = 0; i < 2000 && counter.paints == before; ++i)
        {
            editor->getPeer()->performAnyPendingRepaintsNow();
            if (counter.paints == before && ! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    }

    // A transparent child over the whole editor: it is painted whenever any part is.
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    std::unique_ptr<ZendravoxAudioProcessorEditor> editor;
    PaintCounter counter;
};

template <typename Fn> double microsecondsPer (int count, Fn&& fn)
{
    const auto start = threadCpuSeconds();
    for (int i = 0; i < count; ++i)
        fn (i);
    return (threadCpuSeconds() - start) * 1.0e6 / count;
}

// Peaks of 33 ms of a held chord per tick, rendered beforehand so the timing holds only the
// editor's own work.
std::vector<std::pair<float, float>> chordPeaks (int ticks)
{
    ZendravoxAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto midi = chordOn();
    std::vector<std::pair<float, float>> peaks;
    const int blocksPerTick = (int) (0.033 * sampleRate / blockSize + 0.5);
    for (int t = 0; t < ticks; ++t)
    {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
        peaks.emplace_back (processor.outputPeak[0].exchange (0.0f), processor.outputPeak[1].exchange (0.0f));
    }
    return peaks;
}

// Ticks of a held chord, struck again every 40 ticks so the light keeps moving as playing does,
// each with the repaint it causes; returns how many ticks moved the meter.
int chordTicks (ZendravoxAudioProcessor& processor, Window& window, const std::vector<std::pair<float, float>>& peaks)
{
    auto& editor = *window.editor;
    int meterMoves = 0;
    for (size_t t = 0; t < peaks.size(); ++t)
    {
        processor.noteOnSeen = t % 40 == 0;
        processor.outputPeak[0] = peaks[t].first;
        processor.outputPeak[1] = peaks[t].second;
        const auto before = EditorTimerBenchAccess::meter (editor);
        EditorTimerBenchAccess::tick (editor);
        meterMoves += EditorTimerBenchAccess::meter (editor) != before ? 1 : 0;
        window.paintPending();
    }
    return meterMoves;
}

void settle (Window& window)
{
    EditorTimerBenchAccess::stopTimer (*window.editor);
    for (int i = 0; i < 200; ++i) // every opening animation settles
        EditorTimerBenchAccess::tick (*window.editor);
    window.paintPending();
}

void tickTimes()
{
    ZendravoxAudioProcessor processor;
    Window window (processor);
    auto& editor = *window.editor;
    settle (window);

    constexpr int idleTicks = 20000;
    const auto scanUs = microsecondsPer (idleTicks, [&] (int) { EditorTimerBenchAccess::scan (editor); });
    const auto idleUs = microsecondsPer (idleTicks, [&] (int) { EditorTimerBenchAccess::tick (editor); });
    window.paintPending();

    constexpr int numChordTicks = 400;
    const auto peaks = chordPeaks (numChordTicks);
    int meterMoves = 0;
    const auto chordUs =
        microsecondsPer (1, [&] (int) { meterMoves = chordTicks (processor, window, peaks); }) / numChordTicks;
    const auto fullPaintUs = microsecondsPer (50,
                                              [&] (int)
                                              {
                                                  editor.repaint();
                                                  window.paintPending();
                                              });

    std::printf ("editor at %d x %d\n", editor.getWidth(), editor.getHeight());
    std::printf ("idle tick:                      %8.2f us (parameter scan alone %.2f us)\n", idleUs, scanUs);
    std::printf (
        "chord tick with its repaint:    %8.2f us (a whole-panel repaint %.0f us; the meter moved on %d of %d ticks)\n",
        chordUs, fullPaintUs, meterMoves, numChordTicks);
}

double messageThreadShare (ZendravoxAudioProcessor& processor, bool playChord, double seconds)
{
    Window window (processor);
    std::atomic<bool> running{ playChord };
    std::thread audio;
    if (playChord)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        audio = std::thread (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                auto midi = chordOn();
                const auto blockSeconds = blockSize / sampleRate;
                auto due = wallSeconds();
                while (running)
                {
                    processor.processBlock (buffer, midi);
                    midi.clear();
                    due += blockSeconds;
                    std::this_thread::sleep_for (std::chrono::duration<double> (std::max (0.0, due - wallSeconds())));
                }
            });
    }

    runMessageLoop (1.0); // past the opening animations

    // Waits for each message as a host's loop does, so the figure holds the editor's work and
    // not a polling loop's.
    const auto cpu = threadCpuSeconds();
    const auto wall = wallSeconds();
    while (wallSeconds() < wall + seconds)
        juce::dispatchNextMessageOnSystemQueue (false);
    const auto share = (threadCpuSeconds() - cpu) / (wallSeconds() - wall);

    running = false;
    if (audio.joinable())
        audio.join();
    return share;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    if (argc == 3)
    {
        const auto n = juce::String (argv[2]).getIntValue();
        ZendravoxAudioProcessor processor;
        const auto peaks = chordPeaks (juce::String (argv[1]) == "chord-ticks" ? n : 0);
        Window window (processor);
        settle (window);
        if (juce::String (argv[1]) == "chord-ticks")
            chordTicks (processor, window, peaks);
        else
            for (int i = 0; i < n; ++i)
                EditorTimerBenchAccess::tick (*window.editor);
        return 0;
    }

    tickTimes();

    ZendravoxAudioProcessor idleProcessor;
    const auto idle = messageThreadShare (idleProcessor, false, 5.0);
    ZendravoxAudioProcessor playingProcessor;
    const auto playing = messageThreadShare (playingProcessor, true, 5.0);
    std::printf ("editor's CPU share, idle:        %6.2f %% of one core\n", idle * 100.0);
    std::printf ("editor's CPU share, chord plays: %6.2f %% of one core\n", playing * 100.0);
    return 0;
}
