#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorv
{

// The UI typeface at a height, or the framework's default font when the archive has none
// (the font constructor would dereference a null typeface).
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

// Width of the text laid out on one line, white space included.
float measureTextWidth (const juce::Font& font, const juce::String& text);

// The value badge (knob mode, while `image` is valid) or value box (text mode) shown while a
// control moves. Takes no mouse input.
class ValuePopup : public juce::Component
{
public:
    ValuePopup();
    ~ValuePopup() override;

    void showForKnob (const juce::String& text, juce::Point<float> centre, float size, float angleDegrees,
                      const juce::Image& image, juce::Point<float> pivot, float imageRadius);
    void showForSlider (const juce::String& text, juce::Rectangle<int> sliderBounds, juce::Rectangle<int> parentBounds,
                        float scale, int placement, juce::Point<int> point);

    void paint (juce::Graphics&) override;

    juce::Typeface::Ptr typeface;
    juce::String text;
    juce::Image image;
    juce::Point<float> imagePivot;
    float imageRadius = 1.0f;
    float angleDegrees = 0.0f;
    float size = 1.0f;
    float fontHeight = 13.0f;
    bool isRound = false;
};

} // namespace quorv

// The editor's number formatters.
juce::String formatSigned (float value, int decimals);
juce::String formatSignedInt (int value);
juce::String formatSeconds (float seconds);
bool paramIdMatches (const juce::String& id, const juce::String& entry);
