#include "editor/ValuePopup.h"
#include "editor/ZendravoxAudioProcessorEditor.h"

namespace quorv
{

ValuePopup::ValuePopup()
{
    setInterceptsMouseClicks (false, false);
}

ValuePopup::~ValuePopup() = default;

void ValuePopup::showForKnob (const juce::String&, juce::Point<float>, float, float, const juce::Image&,
                              juce::Point<float>, float)
{
}

void ValuePopup::showForSlider (const juce::String&, juce::Rectangle<int>, juce::Rectangle<int>, float, int,
                                juce::Point<int>)
{
}

void ValuePopup::paint (juce::Graphics&) {}

} // namespace quorv

juce::String formatSigned (float value, int decimals)
{
    return juce::String (value, decimals);
}

juce::String formatSignedInt (int value)
{
    return juce::String (value);
}

juce::String formatSeconds (float seconds)
{
    return juce::String (seconds, 2);
}

bool paramIdMatches (const juce::String& id, const juce::String& entry)
{
    return id == entry;
}

void ZendravoxAudioProcessorEditor::showValuePopup (quorv::HiddenSlider&, const juce::String&) {}

juce::String ZendravoxAudioProcessorEditor::getValueText (const juce::String&) const
{
    return {};
}

void ZendravoxAudioProcessorEditor::wireSliderCallbacks (quorv::HiddenSlider&, const juce::String&) {}
