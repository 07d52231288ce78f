/*
 * Builds the actions that clicks on the panel run, and the choice menu some of them open. The make
 * methods do nothing at once: each returns a closure holding the editor's pointer and copies of
 * its arguments, so values are read at the click and the closure must not outlive the editor. A
 * menu answers later, so showChoiceMenu passes a SafePointer on to choiceMenuItemChosen, which
 * writes the picked index.
 */
#include "editor/ZendravoxAudioProcessorEditor.h"

std::function<void()> ZendravoxAudioProcessorEditor::makeSetValueAction (const juce::String& paramId, int value)
{
    return [this, paramId, value] { setParameterValue (paramId, (float) value); };
}

std::function<void()> ZendravoxAudioProcessorEditor::makeToggleAction (const juce::String& paramId)
{
    return [this, paramId] { toggleParameter (paramId); };
}

std::function<void()> ZendravoxAudioProcessorEditor::makeSlopeToggleAction (int highPass)
{
    return [this, highPass]
    {
        // Any value but 0 picks the high-pass slope; a setting of 1 goes to 0, anything else to 1.
        const juce::String id = highPass != 0 ? "filter_slope_hp" : "filter_slope_lp";
        setParameterValue (id, getParameterInt (id) == 1 ? 0.0f : 1.0f);
    };
}

std::function<void()> ZendravoxAudioProcessorEditor::makePitchBendStepAction (int zoneIndex)
{
    return [this, zoneIndex]
    {
        // Zones 0 and 1 step the upward bend by +1 and -1, zones 2 and 3 the downward bend in the
        // same way.
        const juce::String id = zoneIndex < 2 ? "pitchbend_up" : "pitchbend_down";
        const auto step = zoneIndex % 2 == 0 ? 1 : -1;
        // Written even when the limit keeps the value, so the host sees the click as a gesture.
        setParameterValue (id, (float) juce::jlimit (0, 24, getParameterInt (id) + step));
    };
}

std::function<void()> ZendravoxAudioProcessorEditor::makeChoiceMenuAction (const juce::String& paramId,
                                                                           juce::Rectangle<float> area)
{
    return [this, paramId, area] { showChoiceMenu (paramId, area); };
}

std::function<void()> ZendravoxAudioProcessorEditor::makeDelayNoteMenuAction (juce::Rectangle<float> area)
{
    // The note value only matters while the delay follows the tempo.
    return [this, area]
    {
        if (getParameterValue ("fx_delay_sync") > 0.5f)
            showChoiceMenu ("fx_delay_note", area);
    };
}

std::function<void()> ZendravoxAudioProcessorEditor::makePresetStepAction (int delta)
{
    return [this, delta] { stepPreset (delta); };
}

std::function<void()> ZendravoxAudioProcessorEditor::makePresetMenuAction()
{
    return [this] { showPresetMenu(); };
}

std::function<void()> ZendravoxAudioProcessorEditor::makeCreditsAction()
{
    return [this] { creditsOverlay.fadeIn(); };
}

void ZendravoxAudioProcessorEditor::showChoiceMenu (const juce::String& paramId, juce::Rectangle<float> area)
{
    // An unknown id and a parameter of another type both end here as a null cast, and no menu
    // opens.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.apvts.getParameter (paramId));
    if (choice == nullptr)
        return;

    const auto current = juce::roundToInt (getParameterValue (paramId));
    const auto& names = choice->choices;

    // Item ids are index + 1: 0 is what a dismissed menu returns.
    juce::PopupMenu menu;
    const auto none = names.indexOf ("None");
    if (none >= 0)
    {
        // None moves to the top but keeps its id: A, None, B is listed as None (2), A (1), B (3).
        menu.addItem (none + 1, "None", true, none == current);
        menu.addSeparator();
    }
    for (int i = 0; i < names.size(); ++i)
        if (i != none)
            menu.addItem (i + 1, names[i], true, i == current);

    const auto target = canvasToPixelArea (area);

    // Counted so the destructor knows whether a menu on screen is this editor's.
    ++openMenuCount;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (target)),
                        [editor = juce::Component::SafePointer<ZendravoxAudioProcessorEditor> (this),
                         paramId] (int result) { choiceMenuItemChosen (editor, paramId, result); });
}

void ZendravoxAudioProcessorEditor::choiceMenuItemChosen (
    juce::Component::SafePointer<ZendravoxAudioProcessorEditor> editor, const juce::String& paramId, int result)
{
    if (editor == nullptr)
        return;

    // A dismissed menu is counted off as well, since it also calls back; only results above 0 are
    // written, 3 as index 2.
    --editor->openMenuCount;
    if (result > 0)
        editor->setParameterValue (paramId, (float) (result - 1));
}
