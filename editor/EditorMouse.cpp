/*
 * Handles the mouse on the editor canvas and the small text box for typing a pitch-bend number.
 * Pointer positions are divided by canvasScale() before hit testing, so the areas are written in
 * canvas units. Pressing on a number starts a possible drag: mouseDrag turns movement into steps,
 * and mouseUp opens the text box if the pointer hardly moved. While the box is visible,
 * valueEntryParamId names the parameter that endValueEntry writes. Other presses go to the HQ
 * panel or logo first, then to the click zones.
 */
#include "editor/ZendravoxAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr juce::Point<float> pitchBendUpCentre{ 350.5f, 3656.5f };
constexpr juce::Point<float> pitchBendDownCentre{ 350.5f, 4080.0f };
// The two centres lie 423.5 units apart, well over two radii, so a point can't hit both numbers.
constexpr float pitchBendHitRadius = 56.0f;
constexpr int pitchBendMin = 0;
constexpr int pitchBendMax = 24;
constexpr float dragThresholdPx = 3.0f;
constexpr float dragPixelsPerStep = 6.0f;
// The logo and the switch overlap and both lie inside the panel, so hqPanelVisible must decide
// which of the two is tested.
const juce::Rectangle<float> logoArea{ 1844.0f, 142.0f, 109.0f, 109.0f };
const juce::Rectangle<float> hqPanelArea{ 1799.0f, 93.0f, 198.0f, 209.0f };
const juce::Rectangle<float> hqSwitchArea{ 1858.0f, 182.0f, 81.0f, 81.0f };

juce::Point<float> pitchBendCentre (const juce::String& id)
{
    return id == "pitchbend_up" ? pitchBendUpCentre : pitchBendDownCentre;
}

juce::Rectangle<float> valueEntryArea (juce::Point<float> centre)
{
    return { centre.x - 42.0f, centre.y - 46.0f, 84.0f, 92.0f };
}
} // namespace

// The result doubles as the parameter ID that callers read and write; an empty string means no
// number was hit.
juce::String ZendravoxAudioProcessorEditor::hitTestPitchBendValue (juce::Point<float> canvasPoint) const
{
    const auto within = [canvasPoint] (juce::Point<float> centre)
    { return std::hypot (canvasPoint.x - centre.x, canvasPoint.y - centre.y) < pitchBendHitRadius; };

    if (within (pitchBendUpCentre))
        return "pitchbend_up";
    if (within (pitchBendDownCentre))
        return "pitchbend_down";
    return {};
}

void ZendravoxAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position / canvasScale();
    auto shape = juce::MouseCursor::NormalCursor;

    if (hitTestPitchBendValue (p).isNotEmpty())
        shape = juce::MouseCursor::UpDownResizeCursor;
    else if (std::any_of (clickZones.begin(), clickZones.end(),
                          [p] (const ClickZone& z) { return z.area.contains (p); }) ||
             (hqPanelVisible ? hqSwitchArea : logoArea).contains (p))
        shape = juce::MouseCursor::PointingHandCursor;

    setMouseCursor (shape);
}

void ZendravoxAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position / canvasScale();

    if (valueEntryEditor.isVisible())
    {
        // Commits before the drag start value is read below. A press on a number then carries on
        // as a new drag, while a press elsewhere just closes the box.
        endValueEntry (true);
        if (hitTestPitchBendValue (p).isEmpty())
            return;
    }

    if (const auto id = hitTestPitchBendValue (p); id.isNotEmpty())
    {
        pitchBendDragId = id;
        // Kept in component pixels, not canvas units, so a step takes the same pointer travel at
        // any window size.
        pitchBendDragStartY = e.position.y;
        pitchBendDragStartValue = getParameterInt (id);
        pitchBendDragMoved = false;
        return;
    }

    if (hqPanelVisible)
    {
        if (hqSwitchArea.contains (p))
        {
            setParameterValue ("hq", getParameterValue ("hq") > 0.5f ? 0.0f : 1.0f);
            return;
        }

        // A press inside the panel but off the switch just closes it; a press outside closes it
        // and still reaches the click zones below.
        hqPanelVisible = false;
        repaintCanvasArea (hqPanelArea, 4);
        if (hqPanelArea.contains (p))
            return;
    }
    else if (logoArea.contains (p))
    {
        hqPanelVisible = true;
        repaintCanvasArea (hqPanelArea, 4);
        return;
    }

    for (auto& zone : clickZones)
    {
        if (zone.area.contains (p))
        {
            // The first zone containing the point takes the press, even when it has no action.
            if (zone.action)
                zone.action();
            return;
        }
    }
}

void ZendravoxAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (pitchBendDragId.isEmpty())
        return;

    const auto d = pitchBendDragStartY - e.position.y;
    // Once set, this stays set until the next press, so dragging back to the start restores the
    // old value without opening the text box.
    if (std::abs (d) > dragThresholdPx)
        pitchBendDragMoved = true;

    if (pitchBendDragMoved)
    {
        // Counted from the start value, so rounding doesn't build up: from 2, moving 20 pixels up
        // gives 20 / 6, rounded to 3, hence 5.
        const auto v = juce::jlimit (pitchBendMin, pitchBendMax,
                                     pitchBendDragStartValue + juce::roundToInt (d / dragPixelsPerStep));
        if (v != getParameterInt (pitchBendDragId))
            setParameterValue (pitchBendDragId, (float) v);
    }
}

void ZendravoxAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    if (pitchBendDragId.isNotEmpty() && ! pitchBendDragMoved)
        beginValueEntry (pitchBendDragId, pitchBendCentre (pitchBendDragId));

    pitchBendDragId.clear();
}

void ZendravoxAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto id = hitTestPitchBendValue (e.position / canvasScale());
    if (id.isEmpty() || wheel.deltaY == 0.0f)
        return;

    // One step per wheel event, whatever the size of deltaY.
    const auto step = wheel.deltaY > 0.0f ? 1 : -1;
    setParameterValue (id, (float) juce::jlimit (pitchBendMin, pitchBendMax, getParameterInt (id) + step));
}

void ZendravoxAudioProcessorEditor::beginValueEntry (const juce::String& id, juce::Point<float> canvasCentre)
{
    valueEntryParamId = id;
    valueEntryCentre = canvasCentre;

    valueEntryEditor.setFont (valueEntryFont());

    valueEntryEditor.setJustification (juce::Justification::centred);
    valueEntryEditor.setInputRestrictions (2, "0123456789");
    for (auto colourId : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId })
        valueEntryEditor.setColour (colourId, juce::Colours::transparentBlack);
    // Text colour and font apply to text inserted later, so both are set before setText.
    valueEntryEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    valueEntryEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff1aa8d8));
    placeValueEntry();
    valueEntryEditor.setIndents (0, 0);
    valueEntryEditor.setBorder ({});
    valueEntryEditor.setText (juce::String (getParameterInt (id)), false);

    valueEntryEditor.onReturnKey = [this] { endValueEntry (true); };
    valueEntryEditor.onEscapeKey = [this] { endValueEntry (false); };
    valueEntryEditor.onFocusLost = [this] { endValueEntry (true); };

    if (valueEntryEditor.getParentComponent() == nullptr)
        addChildComponent (valueEntryEditor);

    valueEntryEditor.setVisible (true);
    valueEntryEditor.grabKeyboardFocus();
    repaint();
    // Selecting the whole number lets the first typed digit replace it.
    valueEntryEditor.selectAll();
}

juce::Font ZendravoxAudioProcessorEditor::valueEntryFont() const
{
    // Without a typeface in the archive the box keeps the framework's font rather than a null one.
    auto font = assets->typeface != nullptr ? juce::Font (assets->typeface) : juce::Font();
    return font.withHeight (108.0f * canvasScale());
}

void ZendravoxAudioProcessorEditor::placeValueEntry()
{
    // The box lies exactly over the drawn number, at every size.
    valueEntryEditor.setBounds (canvasToPixelArea (valueEntryArea (valueEntryCentre)));
    valueEntryEditor.applyFontToAllText (valueEntryFont());
}

void ZendravoxAudioProcessorEditor::endValueEntry (bool commit)
{
    // Hiding the box can itself cause a focus loss, which calls back with commit true. This check
    // stops that second call from storing text that Escape has just discarded.
    if (! valueEntryEditor.isVisible())
        return;

    const auto text = valueEntryEditor.getText().trim();
    // An empty box leaves the parameter as it was. Two digits allow up to 99, so 99 is stored as
    // 24.
    if (commit && text.isNotEmpty())
        setParameterValue (valueEntryParamId,
                           (float) juce::jlimit (pitchBendMin, pitchBendMax, (int) std::atol (text.toRawUTF8())));

    valueEntryEditor.setVisible (false);
    repaint();
}
