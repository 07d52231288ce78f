/*
 * Turns the placement tables into the editor's hidden sliders and click zones. Every table entry
 * passes through one lambda, which shifts it by its row or column offset and hands it to the
 * matching add method. Knobs and faders become a slider tied to a parameter plus a geometry
 * record; zones become a rectangle with a callback. updateSyncVisibility searches those records by
 * id, so it has an effect only after createControls has filled them.
 */
#include "editor/ControlLayout.h"
#include "editor/ZendravoxAudioProcessorEditor.h"

namespace
{
// A family table's id with its prefix ("osc2_", "lfo1_", "mod3_"); an empty id stays empty.
juce::String familyId (const juce::String& prefix, const char* id)
{
    // Without the test an empty id would turn into a bare prefix such as "osc2_". The pointer is
    // dereferenced, so it must not be null.
    return *id == 0 ? juce::String() : prefix + id;
}
} // namespace

void ZendravoxAudioProcessorEditor::createControls()
{
    using namespace controllayout;

    // The offsets move positions only. A fader's a and b are its end point and shift with the
    // start; for a knob or zone they are sizes and stay as they are.
    const auto place = [this] (const ControlPlace& c, const juce::String& id, float dx, float dy)
    {
        switch (c.kind)
        {
        case ControlKind::knob:
            addRotaryKnob (id, c.x + dx, c.y + dy, c.a);
            break;
        case ControlKind::fader:
            addLinearSlider (id, { c.x + dx, c.y + dy }, { c.a + dx, c.b + dy }, c.thumb)->reversed = c.reversed;
            break;
        case ControlKind::zone:
        {
            // The sync zone of LFO 2 has its centre at 4292.7 + 987 = 5279.7 and is 105 wide, so
            // its left edge is 5227.2.
            const float x = c.xIsCentre ? c.x + dx - c.a / 2.0f : c.x + dx;
            const juce::Rectangle<float> area (x, c.y + dy, c.a, c.b);
            addClickZone (area, makeZoneAction (c.action, id, c.value, area));
            break;
        }
        }
    };

    for (int n = 1; n <= 3; ++n)
    {
        // Oscillator 1 stays in place; the level knob of oscillator 3 lands at y = 910 + 2 x
        // 1146.73 = 3203.46.
        const float dy = (float) (n - 1) * oscillatorRowOffset;
        for (const auto& c : oscillatorControls)
            place (c, familyId ("osc" + juce::String (n) + "_", c.id), 0.0f, dy);
    }

    for (const auto& c : panelControls)
        place (c, c.id, 0.0f, 0.0f);

    // The row's centre line serves as the y offset: the source zone of row 1 runs from 2575 - 37.5
    // = 2537.5 to 2612.5.
    for (int k = 1; k <= 6; ++k)
        for (const auto& c : matrixRowControls)
            place (c, familyId ("mod" + juce::String (k) + "_", c.id), 0.0f, matrixRowY[k - 1]);

    for (const auto& c : voiceControlsBeforeModes)
        place (c, c.id, 0.0f, 0.0f);
    // The buttons are stored by centre, so half of 244 x 80 is taken off. MONO spans x 3705.8 to
    // 3949.8 and POLY starts at 3974.7, which leaves a gap between them. The value set is the
    // button's mode, not its position in the row.
    for (const auto& button : voiceModeButtons)
        place (zone ("voice_mode", button.centre.x - 122.0f, button.centre.y - 40.0f, 244.0f, 80.0f,
                     ZoneAction::setValue, button.mode),
               "voice_mode", 0.0f, 0.0f);
    for (const auto& c : voiceControlsAfterModes)
        place (c, c.id, 0.0f, 0.0f);

    // The rate and note faders of an LFO are both created on the same track; updateSyncVisibility
    // later shows one of them.
    for (int n = 1; n <= 2; ++n)
    {
        const float dx = (float) (n - 1) * lfoColumnOffset;
        for (const auto& c : lfoControls)
            place (c, familyId ("lfo" + juce::String (n) + "_", c.id), dx, 0.0f);
    }

    for (const auto& c : effectControls)
        place (c, c.id, 0.0f, 0.0f);
}

std::function<void()> ZendravoxAudioProcessorEditor::makeZoneAction (ZoneAction action, const juce::String& id,
                                                                     int value, juce::Rectangle<float> area)
{
    switch (action)
    {
    case ZoneAction::setValue:
        return makeSetValueAction (id, value);
    case ZoneAction::toggle:
        return makeToggleAction (id);
    case ZoneAction::slopeToggle:
        return makeSlopeToggleAction (value);
    case ZoneAction::pitchBendStep:
        return makePitchBendStepAction (value);
    case ZoneAction::choiceMenu:
        return makeChoiceMenuAction (id, area);
    case ZoneAction::delayNoteMenu:
        return makeDelayNoteMenuAction (area);
    case ZoneAction::presetStep:
        return makePresetStepAction (value);
    case ZoneAction::presetMenu:
        return makePresetMenuAction();
    case ZoneAction::credits:
        return makeCreditsAction();
    case ZoneAction::none:
        break;
    }
    // A callable that does nothing, because calling an empty std::function throws.
    return [] {};
}

// Builds the slider shared by knobs and faders. The editor keeps ownership through `sliders`, and
// the returned pointer stays valid when that vector grows, since only the unique_ptr moves.
quorv::HiddenSlider* ZendravoxAudioProcessorEditor::createHiddenSlider (const juce::String& paramId,
                                                                        juce::Slider::SliderStyle style)
{
    auto slider = std::make_unique<quorv::HiddenSlider>();
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider does not own its look-and-feel, so hiddenLookAndFeel must outlive it or be
    // detached first.
    slider->setLookAndFeel (&hiddenLookAndFeel);
    wireSliderCallbacks (*slider, paramId);
    addAndMakeVisible (*slider);

    auto* parameter = audioProcessor.apvts.getParameter (paramId);
    // An unknown id still adds a null entry, so attachments and sliders gain one element each per
    // call and their indices match.
    attachments.push_back (parameter != nullptr ? std::make_unique<juce::SliderParameterAttachment> (
                                                      *parameter, *slider, audioProcessor.apvts.undoManager)
                                                : nullptr);
    if (parameter != nullptr)
    {
        // Double-click or Alt-click returns the control to the parameter's default.
        const float normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        // The default is stored normalised, while the slider works in real units. With a linear
        // range of 0 to 10 in steps of 1, a default of 0.26 converts to 2.6 and snaps to 3. This
        // follows the attachment, whose constructor sets a return value of its own.
        const auto& range = parameter->getNormalisableRange();
        slider->setDoubleClickReturnValue (true, range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault)),
                                           juce::ModifierKeys::altModifier);
    }

    // Taken before the move, which leaves `slider` null.
    auto* raw = slider.get();
    sliders.push_back (std::move (slider));
    return raw;
}

quorv::HiddenSlider* ZendravoxAudioProcessorEditor::addRotaryKnob (const juce::String& paramId, float centreX,
                                                                   float centreY, float radius)
{
    auto* slider = createHiddenSlider (paramId, juce::Slider::RotaryHorizontalVerticalDrag);
    rotaryKnobs.push_back ({ slider, paramId, centreX, centreY, radius });
    return slider;
}

quorv::HiddenSlider* ZendravoxAudioProcessorEditor::addLinearSlider (const juce::String& paramId,
                                                                     juce::Point<float> start, juce::Point<float> end,
                                                                     const juce::String& thumbElement)
{
    // The same test as LinearSliderTrack::isVertical, and the two must agree or the drag direction
    // would not match the track. An envelope fader has x = 2705 at both ends and is vertical; an
    // LFO fader runs from 3883 to 4453 and is horizontal.
    const bool vertical = std::abs (end.x - start.x) < 1.0f;
    auto* slider =
        createHiddenSlider (paramId, vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    // A click on the track leaves the value; a drag moves it from where it was.
    slider->setSliderSnapsToMousePosition (false);
    linearSliders.push_back ({ slider, paramId, start, end, thumbElement });
    return slider;
}

void ZendravoxAudioProcessorEditor::addClickZone (juce::Rectangle<float> area, std::function<void()> action)
{
    clickZones.push_back ({ area, std::move (action) });
}

// Shows the free-running or the note control of each pair sharing a place, so the hidden one takes
// no drags. Only sliders change here; click zones are left alone.
void ZendravoxAudioProcessorEditor::updateSyncVisibility()
{
    const bool delaySynced = getParameterValue ("fx_delay_sync") > 0.5f;
    for (const auto& knob : rotaryKnobs)
    {
        if (knob.paramId == "fx_delay_time")
            knob.slider->setVisible (! delaySynced);
        else if (knob.paramId == "fx_delay_note")
            knob.slider->setVisible (delaySynced);
    }

    // Each LFO follows its own sync switch, and tracks whose id matches neither name keep their
    // visibility.
    for (const auto& track : linearSliders)
        for (int n = 1; n <= 2; ++n)
        {
            const auto prefix = "lfo" + juce::String (n) + "_";
            const bool synced = getParameterValue (prefix + "sync") > 0.5f;
            if (track.paramId == prefix + "rate")
                track.slider->setVisible (! synced);
            else if (track.paramId == prefix + "note")
                track.slider->setVisible (synced);
        }
}
