#include "EditorFixture.h"

#include <atomic>
#include <thread>

namespace
{

using editortest::EditorWindow;

TEST (EditorLifetimeTest, EditorsOfTwoProcessorsShareOneAssetSetFreedWithTheLast)
{
    std::weak_ptr<quorv::Assets> shared;
    {
        ZendravoxAudioProcessor first, second;
        EditorWindow a (first, 1000);
        EditorWindow b (second, 1273);
        auto& assetsA = EditorTestAccess::assets (a.editor());
        auto& assetsB = EditorTestAccess::assets (b.editor());
        ASSERT_NE (assetsA, nullptr);
        EXPECT_EQ (assetsA.get(), assetsB.get());
        EXPECT_EQ (assetsA.use_count(), 2);
        shared = assetsA;
    }
    EXPECT_TRUE (shared.expired());
}

// A host opens and closes the editor again and again; each open must find the width the last
// one left, and nothing may be left behind (the leak detector reports at exit).
TEST (EditorLifetimeTest, FiftyOpensAndClosesKeepTheWidthAndLeaveNothing)
{
    ZendravoxAudioProcessor processor;
    const int desktopComponents = juce::Desktop::getInstance().getNumComponents();
    {
        EditorWindow window (processor, 1000);
        window.resizeTo (1300, ZendravoxAudioProcessorEditor::heightForWidth (1300));
    }
    std::weak_ptr<quorv::Assets> shared;
    for (int i = 0; i < 50; ++i)
    {
        EditorWindow window (processor);
        ASSERT_EQ (window.editor().getWidth(), 1300) << "open " << i;
        ASSERT_EQ (window.editor().getHeight(), 958) << "open " << i;
        shared = EditorTestAccess::assets (window.editor());
    }
    editortest::runMessageLoop (50);
    EXPECT_TRUE (shared.expired());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
    EXPECT_EQ (processor.editorWidth, 1300);
}

// Opening and using the editor while the host automates from its own thread and the audio
// thread renders: the editor reads only atomics there. The ThreadSanitizer build
// (tools/tsan.sh) runs this test to show it.
TEST (EditorLifetimeTest, OpensWhileTheHostAutomatesAndTheAudioThreadRenders)
{
    ZendravoxAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int n = 0;
            while (running.load())
            {
                midi.clear();
                if (n % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 12, 0.8f), 0);
                if (n % 40 == 20)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                processor.processBlock (buffer, midi);
                ++n;
                blocks.store (n);
            }
        });
    std::thread host (
        [&]
        {
            auto& parameters = processor.getParameters();
            for (int step = 0; running.load(); ++step)
            {
                // The ids the editor's sync swap and painting read.
                for (const auto* id : { "filter_cutoff", "fx_delay_sync", "lfo1_sync", "osc2_level", "level" })
                    if (auto* p = processor.apvts.getParameter (id))
                        p->setValueNotifyingHost ((float) (step % 10) / 9.0f);
                parameters[step % parameters.size()]->setValueNotifyingHost ((float) (step % 7) / 6.0f);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int i = 0; i < 4; ++i)
    {
        EditorWindow window (processor, 900 + 200 * i);
        editortest::runMessageLoop (150);
        const auto image = window.snapshot();
        EXPECT_EQ (image.getWidth(), 900 + 200 * i);
        const auto knob = window.toPixels ({ 4499.0f, 1225.0f });
        window.drag (knob, knob + juce::Point<float> (0.0f, -30.0f));
    }

    running.store (false);
    audio.join();
    host.join();
    EXPECT_GT (blocks.load(), 10);
}

} // namespace
