// Costs of the editor on one thread with the framework's software renderer, in milliseconds,
// each beside a baseline measured in the same run:
//   - the first editor of the process, including the load of the shared asset set, against
//     the asset load alone measured afterwards in the same process;
//   - construction to the first painted frame with the asset set already loaded, against
//     the same construction without the paint;
//   - one full repaint, against filling the same area with the background picture alone.
// Wall-clock medians; the first open is a single sample, as it can happen once per process.
//
//   quorvane_editor_bench                       the table above
//   quorvane_editor_bench repaint <width> <n>   n full repaints after the first frame, for
//                                               counting instructions under callgrind with
//                                               --toggle-collect='*repaintFrames*'

#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

double milliseconds (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double median (int runs, const std::function<double()>& sample)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back (sample());
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (ZendravoxAudioProcessor& processor, int width)
{
    processor.editorWidth = width;
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
}

void paintOnce (juce::Component& editor)
{
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
}

// Kept out of line so that callgrind can count it alone.
__attribute__ ((noinline)) void repaintFrames (juce::Component& editor, int frames)
{
    for (int i = 0; i < frames; ++i)
        paintOnce (editor);
}

void row (const char* what, double ms, const char* baseline, double baselineMs)
{
    std::printf ("%-44s %8.1f ms   %-34s %8.1f ms   ratio %5.2f\n", what, ms, baseline, baselineMs, ms / baselineMs);
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    ZendravoxAudioProcessor processor;

    if (argc == 4 && juce::String (argv[1]) == "repaint")
    {
        auto editor = openEditor (processor, juce::String (argv[2]).getIntValue());
        paintOnce (*editor);
        repaintFrames (*editor, juce::String (argv[3]).getIntValue());
        return 0;
    }

    const double firstOpen = milliseconds (
        [&]
        {
            auto editor = openEditor (processor, 1273);
            paintOnce (*editor);
        });
    const double assetLoad = median (5, [] { return milliseconds ([] { quorv::Assets assets; }); });
    row ("first editor of the process, 1273 wide", firstOpen, "asset set load alone", assetLoad);

    const auto shared = quorv::Assets::getShared();
    for (const int width : { 1273, 1900 })
    {
        const double toFrame = median (9,
                                       [&]
                                       {
                                           return milliseconds (
                                               [&]
                                               {
                                                   auto editor = openEditor (processor, width);
                                                   paintOnce (*editor);
                                               });
                                       });
        const double constructOnly = median (9, [&] { return milliseconds ([&] { openEditor (processor, width); }); });
        char what[64];
        std::snprintf (what, sizeof (what), "construction to first frame, %d wide", width);
        row (what, toFrame, "construction alone", constructOnly);
    }

    for (const int width : { 1900, 2850 })
    {
        auto editor = openEditor (processor, width);
        paintOnce (*editor);
        const double repaint = median (15, [&] { return milliseconds ([&] { paintOnce (*editor); }); });

        const auto* background = shared->findElement ("SFONDO");
        const auto scaled = background->image.rescaled (editor->getWidth(), editor->getHeight());
        const double plain =
            median (15,
                    [&]
                    {
                        return milliseconds (
                            [&]
                            {
                                juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
                                juce::Graphics g (frame);
                                g.drawImageAt (scaled, 0, 0);
                            });
                    });
        char what[64];
        std::snprintf (what, sizeof (what), "full repaint, %d x %d", editor->getWidth(), editor->getHeight());
        row (what, repaint, "background picture alone", plain);
    }
    return 0;
}
