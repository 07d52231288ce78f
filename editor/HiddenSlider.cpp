#include "editor/HiddenSlider.h"

namespace quorv
{

int HiddenLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return (int) slider.getProperties().getWithDefault ("thumbPx", 0);
}

HiddenSlider::~HiddenSlider() = default;

void HiddenSlider::paint (juce::Graphics&) {}

// The base mapping is the attached parameter's range with its skew; only the direction flips.
double HiddenSlider::proportionOfLengthToValue (double proportion)
{
    const double q = juce::jlimit (0.0, 1.0, reversed ? 1.0 - proportion : proportion);
    return juce::Slider::proportionOfLengthToValue (q);
}

double HiddenSlider::valueToProportionOfLength (double value)
{
    const double q = juce::jlimit (0.0, 1.0, juce::Slider::valueToProportionOfLength (value));
    return reversed ? 1.0 - q : q;
}

} // namespace quorv
