// Paints the real editor off screen, as a host window would show it for a fresh instance, and
// writes the picture as PNG.
//
//   quorvane_panel_preview <out.png> [width [x y w h]]
//
// The width is the editor's (760 to 2850, default 1900); with a rectangle, in pixels of the
// editor, only that part is written, to look closely.

#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: quorvane_panel_preview <out.png> [width [x y w h]]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const int width = argc > 2 ? juce::String (argv[2]).getIntValue() : 1900;

    juce::Image image;
    {
        ZendravoxAudioProcessor processor;
        processor.editorWidth = width;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto area = editor->getLocalBounds();
        if (argc > 6)
            area =
                area.getIntersection ({ juce::String (argv[3]).getIntValue(), juce::String (argv[4]).getIntValue(),
                                        juce::String (argv[5]).getIntValue(), juce::String (argv[6]).getIntValue() });
        if (area.isEmpty())
        {
            std::cerr << "the rectangle lies outside the " << editor->getWidth() << " x " << editor->getHeight()
                      << " editor\n";
            return 2;
        }
        image = editor->createComponentSnapshot (area, true, 1.0f);
    }

    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}
