/*
 * Builds the editor and ties its size, control positions and parameter access to the processor.
 * Geometry is held in canvas units, and one scale, the editor's width over 5700, turns it into
 * pixels in resized(), which also stores the size in the processor. Parameter reads go through a
 * lookup cached by id and give plain values; writes are sent to the host as change gestures and
 * followed by a repaint. The constructor depends on its order: controls exist before the first
 * layout, and the starting levels are read from the parameters before the timer starts.
 */
#include "editor/ZendravoxAudioProcessorEditor.h"

// Defined on the editor's side, so the engine never includes an editor header.
juce::AudioProcessorEditor* ZendravoxAudioProcessor::createEditor()
{
    return new ZendravoxAudioProcessorEditor (*this);
}

ZendravoxAudioProcessorEditor::ZendravoxAudioProcessorEditor (ZendravoxAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner), assets (quorv::Assets::getShared())
{
    // Every resize below writes the size back into the processor, so the saved width is read first.
    const int savedWidth = audioProcessor.editorWidth;

    // resized() lays out the knobs and tracks recorded here, so this has to come before the
    // setSize below.
    createControls();

    presetNameLabel.setText (audioProcessor.presetName, juce::dontSendNotification);
    presetNameLabel.setJustificationType (juce::Justification::centred);
    presetNameLabel.setEditable (false);
    // Clicks on the name reach the preset-menu zone below it; only a rename's text box takes them.
    presetNameLabel.setInterceptsMouseClicks (false, true);
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff1b1b1f));
    presetNameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    presetNameLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    // A rename types over the name where it stands and in its own dark letters: the framework's
    // box would start left-aligned in light text, hard to read on the light bar.
    presetNameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff1b1b1f));
    // The label creates a new text box each time a rename opens, so these settings must be applied
    // at every opening; set once here they would have no box to act on.
    presetNameLabel.onEditorShow = [this]
    {
        if (auto* box = presetNameLabel.getCurrentTextEditor())
        {
            box->setJustification (juce::Justification::centred);
            box->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff1b1b1f));
            box->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff1b1b1f));
        }
    };
    presetNameLabel.onTextChange = [this] { onPresetNameEdited(); };
    addAndMakeVisible (presetNameLabel);

    valuePopup.typeface = assets->typeface;
    addChildComponent (valuePopup);

    creditsOverlay.panelElement = assets->findElement ("credits_pannello");
    // A callback instead of a stored number, so the overlay can ask for the scale that holds after
    // a resize.
    creditsOverlay.getScale = [this] { return getUiScale(); };
    addChildComponent (creditsOverlay);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (canvasWidth / canvasHeight);
    setResizeLimits (minEditorWidth, minEditorHeight, maxEditorWidth, maxEditorHeight);

    // A saved width below 1 counts as unset and gives the default. Only the width is restored, and
    // the height follows from it: a saved 3000 is limited to 2850 and gets a height of 2100.
    const int width =
        savedWidth >= 1 ? juce::jlimit (minEditorWidth, maxEditorWidth, savedWidth) : getDefaultEditorWidth();
    setSize (width, heightForWidth (width));

    updateSyncVisibility();
    // The first call records every current value, which gives later calls a baseline to differ
    // from.
    parameterChecksum = computeParameterChecksum();

    // Start every animation at its resting state, so nothing fades or flashes on opening.
    masterLevel = getParameterValue ("level") > 0.0005f ? 1.0f : 0.0f;
    delayRatioLevel = juce::roundToInt (getParameterValue ("fx_delay_mode")) == 1 ? 1.0f : 0.0f;
    for (int n = 0; n < 3; ++n)
    {
        // Parameter ids count from 1 and the arrays from 0, so n = 0 reads "osc1_level".
        const auto prefix = "osc" + juce::String (n + 1) + "_";
        oscLabelLevel[n] = getParameterValue (prefix + "level") > 0.0005f ? 1.0f : 0.0f;
        pulseWidthGlowLevel[n] = isPulseWaveActive (n);
        distSendGlowLevel[n] = isDistSendActive (n);
    }
    lastVoiceMode = juce::roundToInt (getParameterValue ("voice_mode"));
    // Packs three switches into one number, so a single comparison covers them all: type 1,
    // high-pass slope 0 and low-pass slope 1 give 1 + 0 + 4 = 5.
    lastFilterCode = juce::roundToInt (getParameterValue ("filter_type")) +
                     2 * juce::roundToInt (getParameterValue ("filter_slope_hp")) +
                     4 * juce::roundToInt (getParameterValue ("filter_slope_lp"));
    for (int n = 0; n < 2; ++n)
    {
        const auto prefix = "lfo" + juce::String (n + 1) + "_";
        lastLfoSwitches[n][0] = juce::roundToInt (getParameterValue (prefix + "wave"));
        lastLfoSwitches[n][1] = juce::roundToInt (getParameterValue (prefix + "sync"));
        lastLfoSwitches[n][2] = juce::roundToInt (getParameterValue (prefix + "retrig"));
    }
    for (int i = 0; i < 8; ++i)
    {
        activityState[i] = isActivityGlowActive (i);
        // Only a glow that is both marked sustained and active starts lit, at 0.6. An active one
        // that is not sustained starts dark, with its state already recorded as on.
        activitySustainLevel[i] = activityGlows[i].sustained && activityState[i] ? 1.0f : 0.0f;
        activityGlowLevel[i] = 0.6f * activitySustainLevel[i];
    }

    // 33 ms gives about 30 callbacks a second.
    startTimer (33);
}

ZendravoxAudioProcessorEditor::~ZendravoxAudioProcessorEditor()
{
    // A menu left open would stay on screen with nothing behind it; its late result is dropped
    // by the menu's safe pointer.
    if (openMenuCount > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    // Attachments go while their sliders live; no slider may outlive its look-and-feel reference.
    attachments.clear();
    for (auto& slider : sliders)
        slider->setLookAndFeel (nullptr);
}

int ZendravoxAudioProcessorEditor::heightForWidth (int width)
{
    return juce::roundToInt ((float) width * canvasHeight / canvasWidth);
}

// Takes the tightest of three limits: the area's width, the width whose matching height still
// fits, and 1900. A 1920 x 1040 area shrinks to 1888 x 1008, leaves 938 for the height, and so
// gives 938 * 5700 / 4200 = 1273. The final clamp can exceed a very small area, since the minimum
// width wins.
int ZendravoxAudioProcessorEditor::defaultEditorWidthForArea (juce::Rectangle<int> userArea)
{
    const auto area = userArea.reduced (16);
    const int usableHeight = area.getHeight() - 70;
    const int widthFromHeight = juce::roundToInt ((float) usableHeight * canvasWidth / canvasHeight);
    return juce::jlimit (minEditorWidth, maxEditorWidth, std::min ({ area.getWidth(), widthFromHeight, 1900 }));
}

int ZendravoxAudioProcessorEditor::getDefaultEditorWidth()
{
    // The primary display is null when the system reports none; the fixed width is used then.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return defaultEditorWidthForArea (display->userArea);
    return 1900;
}

float ZendravoxAudioProcessorEditor::getUiScale() const
{
    return canvasScale();
}

void ZendravoxAudioProcessorEditor::resized()
{
    audioProcessor.editorWidth = getWidth();
    audioProcessor.editorHeight = getHeight();
    // Each resize restarts this time stamp, so during a drag it marks the latest step.
    pendingScaleTimeMs = nowMs();

    const float s = canvasScale();
    const auto toPixels = [s] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int> (juce::roundToInt (r.getX() * s), juce::roundToInt (r.getY() * s),
                                     juce::roundToInt (r.getWidth() * s), juce::roundToInt (r.getHeight() * s));
    };

    for (const auto& knob : rotaryKnobs)
    {
        // The side is rounded once and used for both dimensions, so a knob's bounds stay exactly
        // square.
        const int side = juce::roundToInt (2.0f * knob.radius * s);
        knob.slider->setBounds (juce::roundToInt ((knob.centreX - knob.radius) * s),
                                juce::roundToInt ((knob.centreY - knob.radius) * s), side, side);
    }

    for (const auto& track : linearSliders)
    {
        // The inset at both ends of the travel follows the thumb artwork's half length.
        const float f =
            (track.thumbElement == "adsr_pomello" || track.thumbElement == "matrix_pomello") ? 45.0f : 32.0f;
        // Vertical tracks start at the bottom and horizontal ones at the left; swapped ends would
        // give a negative length. The area is longer than the travel by f at each end.
        const auto area = track.isVertical() ? juce::Rectangle<float> (track.start.x - 45.0f, track.end.y - f, 90.0f,
                                                                       track.start.y - track.end.y + 2.0f * f)
                                             : juce::Rectangle<float> (track.start.x - f, track.start.y - 40.0f,
                                                                       track.end.x - track.start.x + 2.0f * f, 80.0f);
        // Passes the end inset to the slider in pixels, so it must be set again at every size: at
        // a width of 1900 the scale is 1/3, and 32 becomes 11.
        track.slider->getProperties().set ("thumbPx", juce::roundToInt (f * s));
        track.slider->setBounds (toPixels (area));
    }

    presetNameLabel.setBounds (toPixels ({ 2290.0f, 195.0f, 1120.0f, 135.0f }));
    creditsOverlay.setBounds (getLocalBounds());

    if (assets->typeface != nullptr)
        presetNameLabel.setFont (juce::Font (assets->typeface).withHeight (95.0f * s));
    // The label's own box takes its font only when it opens; a rename in progress follows the size too.
    if (auto* box = presetNameLabel.getCurrentTextEditor())
        box->applyFontToAllText (presetNameLabel.getFont());

    // An open typing box follows its number to the new size.
    placeValueEntry();
}

const ZendravoxAudioProcessorEditor::ParameterLookup&
ZendravoxAudioProcessorEditor::lookUpParameter (const juce::String& id) const
{
    // Ids without a parameter are cached too, as null pointers, so a parameter has to be
    // registered before its id is first asked for.
    if (const auto found = parameterLookups.find (id); found != parameterLookups.end())
        return found->second;
    return parameterLookups
        .emplace (id, ParameterLookup{ audioProcessor.apvts.getParameter (id),
                                       audioProcessor.apvts.getRawParameterValue (id) })
        .first->second;
}

float ZendravoxAudioProcessorEditor::getParameterValue (const juce::String& id) const
{
    // The raw value is in the parameter's own units, not 0 to 1. An unknown id reads as 0.
    if (const auto* raw = lookUpParameter (id).raw)
        return raw->load();
    return 0.0f;
}

int ZendravoxAudioProcessorEditor::getParameterInt (const juce::String& id) const
{
    return juce::roundToInt (getParameterValue (id));
}

void ZendravoxAudioProcessorEditor::setParameterValue (const juce::String& id, float plainValue)
{
    if (auto* parameter = audioProcessor.apvts.getParameter (id))
    {
        // The begin and end calls let the host treat the change as one complete edit. The host
        // takes normalised values, hence the conversion.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
    updateSyncVisibility();
    repaint();
}

// Meant for parameters whose plain values are 0 and 1; anything above 0.5 counts as on.
void ZendravoxAudioProcessorEditor::toggleParameter (const juce::String& id)
{
    setParameterValue (id, getParameterValue (id) > 0.5f ? 0.0f : 1.0f);
}

juce::uint64 ZendravoxAudioProcessorEditor::computeParameterChecksum()
{
    const auto& parameters = audioProcessor.getParameters();
    // New slots get -1, which no normalised value equals, so the first call counts all parameters
    // as changed and returns 1. Later calls leave the size as it is.
    lastParameterValues.resize ((size_t) parameters.size(), -1.0f);

    bool changed = false;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float value = parameters.getUnchecked (i)->getValue();
        if (value != lastParameterValues[(size_t) i])
        {
            lastParameterValues[(size_t) i] = value;
            changed = true;
        }
    }
    // Several changes found in one call raise the counter by one. It never goes back, so a caller
    // holding an older count still sees the difference after other calls.
    if (changed)
        ++parameterChangeCount;
    return parameterChangeCount;
}
