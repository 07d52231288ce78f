// A musician's first minute with the program: the standalone window, the next-preset arrow ten
// times, a note after each step.
#include "EditorFixture.h"

// The framework's own standalone window, as the program opens it; it needs the device classes first.
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cmath>

namespace
{
// Clicks at a point of the editor through the standalone window's own peer.
void clickInWindow (juce::Component& window, juce::Component& editor, juce::Point<float> editorPoint, juce::int64& time)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto p = window.getLocalPoint (&editor, editorPoint);
    const auto send = [&] (juce::ModifierKeys mods)
    {
        time = std::max (time + 500, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    };
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
}

struct NoteLevels
{
    float peak = 0.0f;
    float rms = 0.0f;
    bool finite = true;
};

// One held middle C, as a key pressed and let go, through the processor's whole block path.
NoteLevels playNote (juce::AudioProcessor& processor)
{
    constexpr int blockSize = 512;
    constexpr int blocks = 90; // about a second at 48 kHz
    juce::AudioBuffer<float> block (2, blockSize);
    NoteLevels levels;
    double sumOfSquares = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (b == blocks * 2 / 3)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        block.clear();
        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = block.getSample (ch, i);
                levels.finite = levels.finite && std::isfinite (x);
                levels.peak = std::max (levels.peak, std::abs (x));
                sumOfSquares += (double) x * x;
            }
    }
    levels.rms = (float) std::sqrt (sumOfSquares / (2.0 * blocks * blockSize));

    // Let the tails die away before the next preset.
    for (int b = 0; b < 300; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.processBlock (block, midi);
    }
    return levels;
}

int countChangedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> ignore)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! ignore.contains (x, y) && pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                ++changed;
    return changed;
}
} // namespace

TEST (EditorWalk, TenPresetsFromTheArrowEachChangeThePanelAndSound)
{
    juce::Desktop::setMousePosition ({ 1915, 1075 });
    juce::StandaloneFilterWindow window ("Quorvane", juce::Colours::black, nullptr, false);
    // No device plays here: the test feeds the processor itself, as the device would.
    window.pluginHolder->stopPlaying();
    window.setVisible (true);
    editortest::runMessageLoop (300);

    auto* processor = dynamic_cast<ZendravoxAudioProcessor*> (window.getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    auto* editor = dynamic_cast<ZendravoxAudioProcessorEditor*> (processor->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->isShowing());
    processor->setPlayConfigDetails (0, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    const auto grouped = processor->presetManager.getPresetsByCategory();
    const auto nextArrow = juce::Point<float> (3290.0f + 45.0f, 263.0f + 29.0f) * editor->canvasScale();
    const auto presetBar = (juce::Rectangle<float> (2290.0f, 195.0f, 1120.0f, 135.0f) * editor->canvasScale())
                               .getSmallestIntegerContainer();

    juce::int64 time = 0;
    auto previous = editor->createComponentSnapshot (editor->getLocalBounds());
    juce::StringArray seen{ processor->presetName };

    for (int step = 1; step <= 10; ++step)
    {
        clickInWindow (window, *editor, nextArrow, time);
        // The name is shown on the editor's next timer tick, however late the machine runs it.
        editortest::runMessageLoopUntil (
            [&] { return EditorTestAccess::presetNameLabel (*editor).getText() == processor->presetName; });
        SCOPED_TRACE (juce::String (step) + ": " + processor->presetName);

        // The arrow walks the grouped list one entry at a time.
        int index = -1;
        for (int i = 0; i < grouped.size(); ++i)
            if (grouped[i].name == seen[seen.size() - 1])
                index = i;
        ASSERT_GE (index, 0);
        EXPECT_EQ (processor->presetName, grouped[(index + 1) % grouped.size()].name);
        EXPECT_FALSE (seen.contains (processor->presetName));
        seen.add (processor->presetName);

        const auto now = editor->createComponentSnapshot (editor->getLocalBounds());
        if (step == 1 || step == 10)
            editortest::writePng (now, "walk-standalone-preset-" + juce::String (step) + "-" + processor->presetName);
        EXPECT_GT (countChangedPixels (previous, now, presetBar), 2000) << "the panel looks as before";
        previous = now;

        const auto levels = playNote (*processor);
        EXPECT_TRUE (levels.finite);
        EXPECT_LT (levels.peak, 1.0f);
        EXPECT_GT (levels.peak, 0.02f) << "rms " << levels.rms;
        EXPECT_GT (levels.rms, 0.002f) << "peak " << levels.peak;
    }

    processor->releaseResources();
}
