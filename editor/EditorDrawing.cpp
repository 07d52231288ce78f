#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::drawElement (juce::Graphics&, const juce::String&, float, float) {}

void ZendravoxAudioProcessorEditor::drawElementCentred (juce::Graphics&, const juce::String&, juce::Point<float>) {}

void ZendravoxAudioProcessorEditor::drawRotatedElement (juce::Graphics&, const juce::String&, float, float, float,
                                                        float)
{
}

void ZendravoxAudioProcessorEditor::drawElementWithGlow (juce::Graphics&, const juce::String&, float, float, float) {}

void ZendravoxAudioProcessorEditor::drawValueText (juce::Graphics&, const juce::String&, juce::Point<float>, float,
                                                   juce::Colour, float)
{
}

const juce::Image& ZendravoxAudioProcessorEditor::getScaledImage (const juce::String& name,
                                                                  const juce::Image& fallback) const
{
    const auto found = scaledImageCache.find (name);
    return found != scaledImageCache.end() ? found->second : fallback;
}

void ZendravoxAudioProcessorEditor::rebuildScaledImageCache (float physicalScale)
{
    renderedScale = physicalScale;
}
