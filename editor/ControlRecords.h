#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorv
{
class HiddenSlider;
}

// Canvas geometry of one knob: its slider covers the square of side 2 x radius around the centre.
struct RotaryKnob
{
    quorv::HiddenSlider* slider = nullptr;
    juce::String paramId;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
};

// One fader: `start` shows the lowest value (bottom of a vertical track, left end of a
// horizontal one), `end` the highest.
struct LinearSliderTrack
{
    quorv::HiddenSlider* slider = nullptr;
    juce::String paramId;
    juce::Point<float> start;
    juce::Point<float> end;
    juce::String thumbElement;

    bool isVertical() const { return std::abs (end.x - start.x) < 1.0f; }
};

// A rectangle on the canvas whose action runs when a click lands in it.
struct ClickZone
{
    juce::Rectangle<float> area;
    std::function<void()> action;
};

struct VoiceModeButton
{
    const char* name;
    int mode;
    juce::Point<float> centre;
};

// Shared by the voice-mode click zones and the painter of their buttons.
inline constexpr VoiceModeButton voiceModeButtons[3] = {
    { "MONO", 1, { 3827.8f, 262.9f } },
    { "POLY", 0, { 4096.7f, 262.9f } },
    { "LEGATO", 2, { 4365.6f, 262.9f } },
};
