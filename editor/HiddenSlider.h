#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorv
{

// Look-and-feel of the invisible sliders: only the travel inset of a fader matters, and it
// follows the thumb artwork at the current editor size (the "thumbPx" property).
class HiddenLookAndFeel : public juce::LookAndFeel_V4
{
public:
    int getSliderThumbRadius (juce::Slider& slider) override;
};

// A slider that takes the mouse over the artwork and paints nothing itself.
class HiddenSlider : public juce::Slider
{
public:
    ~HiddenSlider() override;

    void paint (juce::Graphics&) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    // Mirrors the position-to-value mapping, so a fader of note values grows the same way
    // as the rate fader it replaces.
    bool reversed = false;
};

} // namespace quorv
