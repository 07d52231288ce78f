#pragma once

#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Reaches the editor's private records (sliders, zones, caches) from the tests.
struct EditorTestAccess
{
    using Editor = ZendravoxAudioProcessorEditor;
    static auto& rotaryKnobs (Editor& e) { return e.rotaryKnobs; }
    static auto& linearSliders (Editor& e) { return e.linearSliders; }
    static auto& clickZones (Editor& e) { return e.clickZones; }
    static auto& sliders (Editor& e) { return e.sliders; }
    static auto& attachments (Editor& e) { return e.attachments; }
    static auto& assets (Editor& e) { return e.assets; }
    static auto& scaledImageCache (Editor& e) { return e.scaledImageCache; }
    static auto& glowImageCache (Editor& e) { return e.glowImageCache; }
    static auto& croppedImageCache (Editor& e) { return e.croppedImageCache; }
    static auto& presetNameLabel (Editor& e) { return e.presetNameLabel; }
    static auto& valuePopup (Editor& e) { return e.valuePopup; }
    static auto& creditsOverlay (Editor& e) { return e.creditsOverlay; }
    static float& renderedScale (Editor& e) { return e.renderedScale; }
    static float& drawOpacity (Editor& e) { return e.drawOpacity; }
    static auto& pulseWidthGlowLevel (Editor& e) { return e.pulseWidthGlowLevel; }
    static auto& lfoSwitchFlashLevel (Editor& e) { return e.lfoSwitchFlashLevel; }
    static auto& valueEntryParamId (Editor& e) { return e.valueEntryParamId; }

    // Timer, menus and mouse state. A test that steps time itself stops the editor's timer and
    // calls its callback with the clock set.
    static void stopTimer (Editor& e) { static_cast<juce::Timer&> (e).stopTimer(); }
    static void tick (Editor& e) { e.timerCallback(); }
    static auto& clock (Editor& e) { return e.millisecondClock; }
    static float& midiActivityLevel (Editor& e) { return e.midiActivityLevel; }
    static float* meterLevel (Editor& e) { return e.meterLevel; }
    static juce::RectangleList<int> meterRepaintRegion (Editor& e, const float (&lowest)[2], const float (&highest)[2])
    {
        return e.meterRepaintRegion (lowest, highest);
    }
    static float* oscLabelLevel (Editor& e) { return e.oscLabelLevel; }
    static float* oscFlashLevel (Editor& e) { return e.oscFlashLevel; }
    static float& masterFlashLevel (Editor& e) { return e.masterFlashLevel; }
    static float& gridFlashLevel (Editor& e) { return e.gridFlashLevel; }
    static float& voiceModeFlashLevel (Editor& e) { return e.voiceModeFlashLevel; }
    static float& filterFlashLevel (Editor& e) { return e.filterFlashLevel; }
    static float& lfoSwitchFlashLevel (Editor& e, int lfo, int sw) { return e.lfoSwitchFlashLevel[lfo][sw]; }
    static float* activityGlowLevel (Editor& e) { return e.activityGlowLevel; }
    static float& pendingScale (Editor& e) { return e.pendingScale; }
    static juce::uint32& pendingScaleTimeMs (Editor& e) { return e.pendingScaleTimeMs; }
    static bool& hqPanelVisible (Editor& e) { return e.hqPanelVisible; }
    static juce::TextEditor& valueEntryEditor (Editor& e) { return e.valueEntryEditor; }
    static float flashEnvelope (float t) { return Editor::flashEnvelope (t); }
    static float switchFlashEnvelope (float t) { return Editor::switchFlashEnvelope (t); }
    static float levelFlashEnvelope (float t) { return Editor::levelFlashEnvelope (t); }
    static juce::String hitTestPitchBendValue (Editor& e, juce::Point<float> p) { return e.hitTestPitchBendValue (p); }
    // The drawing primitives, for painting into an image of the editor's size.
    static void drawElement (Editor& e, juce::Graphics& g, const juce::String& name, float dx = 0, float dy = 0)
    {
        e.drawElement (g, name, dx, dy);
    }
    static void drawRotatedElement (Editor& e, juce::Graphics& g, const juce::String& name, float value, float sweep)
    {
        e.drawRotatedElement (g, name, value, 0.0f, 0.0f, sweep);
    }
    static void drawElementWithGlow (Editor& e, juce::Graphics& g, const juce::String& name, float level)
    {
        e.drawElementWithGlow (g, name, 0.0f, 0.0f, level);
    }
    static void drawValueText (Editor& e, juce::Graphics& g, const juce::String& text, juce::Point<float> centre,
                               float height, float maxWidth)
    {
        e.drawValueText (g, text, centre, height, juce::Colours::white, maxWidth);
    }
    static void rebuildScaledImageCache (Editor& e, float scale) { e.rebuildScaledImageCache (scale); }
    // The whole panel drawn element by element, without the static layer.
    static void paintElementByElement (Editor& e, juce::Graphics& g) { e.paintPanel (g); }
    static juce::String valueText (Editor& e, const juce::String& id) { return e.getValueText (id); }
    static juce::uint32& valuePopupHideTimeMs (Editor& e) { return e.valuePopupHideTimeMs; }
    static auto& saveDialog (Editor& e) { return e.saveDialog; }
    static auto& revealPresetFolder (Editor& e) { return e.revealPresetFolder; }
    static juce::PopupMenu presetMenu (Editor& e, const PresetList& list) { return e.buildPresetMenu (list); }
    static void choosePresetMenuItem (Editor& e, int result, const PresetList& list)
    {
        e.presetMenuItemChosen (result, list);
    }
};

namespace editortest
{

// Runs the message loop (timers, repaints, async callbacks) for about `ms` milliseconds.
void runMessageLoop (int ms);

// Runs the message loop until `done` holds, or for at most `timeoutMs`; returns `done()`.
// A loaded machine may take far longer than usual to deliver an event, so tests wait for
// what they need instead of sleeping for a guess.
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 10000);

// Whether the display server shows the native window `window` (an X window id).
bool windowIsViewable (unsigned long window);

// Makes the framework read every event the display has sent the native window `window`.
void nudgeWindow (unsigned long window);

// The directory under the build folder where snapshots are written.
juce::File artefactDirectory();

// Writes `image` as <artefactDirectory>/<name>.png and returns the file.
juce::File writePng (const juce::Image& image, const juce::String& name);

// An editor on the desktop like a host's window, driven through its peer as a real mouse
// and keyboard do. Positions are in editor pixels.
class EditorWindow
{
public:
    // Opens an editor for `processor`; `width` > 0 stores it as the saved width first.
    explicit EditorWindow (ZendravoxAudioProcessor& processor, int width = 0);
    ~EditorWindow();

    ZendravoxAudioProcessorEditor& editor() { return *editorComponent; }
    juce::ComponentPeer& peer();

    // Gives the window the keyboard focus, as a user's click on it does, and waits until the
    // display has moved it there: a menu opened before then closes at once.
    void focus();

    void moveTo (juce::Point<float> position, juce::ModifierKeys mods = {});
    void press (juce::Point<float> position, juce::ModifierKeys mods = {});
    void dragTo (juce::Point<float> position, juce::ModifierKeys mods = {}, int steps = 8);
    void release (juce::Point<float> position, juce::ModifierKeys mods = {});
    void click (juce::Point<float> position, juce::ModifierKeys mods = {});
    void doubleClick (juce::Point<float> position);
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 8);
    void wheel (juce::Point<float> position, float deltaY);
    void keyPress (const juce::KeyPress& key);

    // Resizes the window as the host or the corner resizer would.
    void resizeTo (int width, int height);

    // The editor as painted now, at one image pixel per editor pixel.
    juce::Image snapshot();

    // Canvas point to editor pixels at the current size.
    juce::Point<float> toPixels (juce::Point<float> canvasPoint);

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods);

    std::unique_ptr<ZendravoxAudioProcessorEditor> editorComponent;
    juce::int64 eventTime = 0;
    juce::Point<float> lastPosition;
};

// Mean colour of a region of an image.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area);

// The top-level window of an open popup menu, or null.
juce::Component* findOpenMenu();

} // namespace editortest
