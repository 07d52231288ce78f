#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// A stereo delay line that need not run while nothing reads it. Input that no one reads is
// copied into a plain ring; when reading resumes, the last of it (at most the line's length)
// is pushed first, so the line then holds exactly what running it all along would have left.
// A read sees only the line's last `length` samples, and the read position moves with the
// writes, so the positions themselves never show in the output.
class PreDelayLine
{
public:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    void prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples)
    {
        line.prepare (spec);
        line.setMaximumDelayInSamples (maximumDelayInSamples);
        length = line.getMaximumDelayInSamples() + 1;
        unread.setSize (2, length);
        unread.clear();
        reset();
    }

    void reset()
    {
        line.reset();
        unreadCount = 0;
    }

    int getMaximumDelayInSamples() const noexcept { return line.getMaximumDelayInSamples(); }

    void setDelay (float samples) { line.setDelay (samples); }

    // numSamples of each channel's input that no one reads.
    void skip (const float* left, const float* right, int numSamples) noexcept
    {
        const float* input[2] = { left, right };
        // Of a stretch longer than the ring only its end can ever be read.
        const int kept = std::min (numSamples, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* from = input[ch] + (numSamples - kept);
            float* ring = unread.getWritePointer (ch);
            const int first = std::min (kept, length - ringEnd);
            std::copy_n (from, first, ring + ringEnd);
            std::copy_n (from + first, kept - first, ring);
        }
        ringEnd = (ringEnd + kept) % length;
        unreadCount = std::min (unreadCount + numSamples, length);
    }

    // Pushes the input skipped since the line last ran, oldest first; the reads of those
    // steps are thrown away, as they were when the line ran with no one listening.
    void catchUp()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* ring = unread.getReadPointer (ch);
            for (int k = unreadCount; k > 0; --k)
            {
                line.pushSample (ch, ring[(ringEnd - k + length) % length]);
                line.popSample (ch);
            }
        }
        unreadCount = 0;
    }

    // One step of one channel: the input goes in, the delayed signal comes out.
    float process (int channel, float input)
    {
        jassert (unreadCount == 0);
        line.pushSample (channel, input);
        return line.popSample (channel);
    }

    bool hasUnread() const noexcept { return unreadCount > 0; }

private:
    Line line;
    juce::AudioBuffer<float> unread;
    int length = 1;
    int ringEnd = 0; // where the next unread sample goes
    int unreadCount = 0;
};
