/*
 * Checks what the processor reports and does straight after construction: its identity, accepted
 * bus layouts, handling of bad program indices, editor defaults and silent output. Each test
 * builds its own instance, so no state carries over from one to the next. Only the render test
 * prepares the processor before calling processBlock; the others query or set it unprepared.
 */
#include "engine/ZendravoxAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout layoutWith (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    Layout layout;
    // A disabled input adds no bus, so the layout has an empty input list rather than one bus with
    // zero channels.
    if (! in.isDisabled())
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (Processor, AnswersItsIdentity)
{
    ZendravoxAudioProcessor p;
    EXPECT_EQ (p.getName(), "Quorvane");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 15.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());

    ASSERT_EQ (p.getBusCount (true), 0);
    // Asserted rather than expected, because getBus returns null for a missing bus and the lines
    // below dereference it.
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
}

TEST (Processor, SupportsStereoOutputWhateverTheInput)
{
    ZendravoxAudioProcessor p;
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    // The output alone decides: mono to stereo passes, while stereo to mono fails.
    const Case cases[] = {
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layoutWith (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, ProgramIndicesOutsideTheFactoryListChangeNothing)
{
    ZendravoxAudioProcessor p;
    const int count = p.presetManager.factoryPresets.size();
    const auto nameBefore = p.presetName;
    const int programBefore = p.getCurrentProgram();

    // Valid indices run from 0 to count - 1, so -1 and count sit just outside each end.
    for (int index : { -1, count, count + 5 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), programBefore);
        EXPECT_EQ (p.presetName, nameBefore);
        EXPECT_EQ (p.getProgramName (index), "Init");
    }
}

TEST (Processor, EditorStateStartsUnset)
{
    ZendravoxAudioProcessor p;
    EXPECT_EQ (p.editorWidth, 0);
    EXPECT_EQ (p.editorHeight, 840);
    EXPECT_FALSE (p.noteOnSeen.load());
    EXPECT_EQ (p.outputPeak[0].load(), 0.0f);
    EXPECT_EQ (p.outputPeak[1].load(), 0.0f);
}

TEST (Processor, RendersSilenceWithoutNotes)
{
    ZendravoxAudioProcessor p;
    p.setPlayConfigDetails (0, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Refilled before each block because processBlock overwrites the buffer in place; output
        // that kept or added to the 0.25 would show up in the magnitude.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 256);
        p.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }
}
