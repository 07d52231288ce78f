#pragma once

#include "editor/Assets.h"
#include "editor/ControlLayout.h"
#include "editor/ControlRecords.h"
#include "editor/CreditsOverlay.h"
#include "editor/HiddenSlider.h"
#include "editor/PaintGeometry.h"
#include "editor/ValuePopup.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// The bitmap editor: artwork painted from parameter values, invisible sliders and click
// zones over it. All geometry is in units of the 5700 x 4200 design canvas.
class ZendravoxAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr float canvasWidth = 5700.0f;
    static constexpr float canvasHeight = 4200.0f;
    static constexpr int minEditorWidth = 760;
    static constexpr int minEditorHeight = 560;
    static constexpr int maxEditorWidth = 2850;
    static constexpr int maxEditorHeight = 2100;

    explicit ZendravoxAudioProcessorEditor (ZendravoxAudioProcessor& owner);
    ~ZendravoxAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Editor core (sizing, scale, parameter access).
    static int getDefaultEditorWidth();
    static int defaultEditorWidthForArea (juce::Rectangle<int> userArea);
    static int heightForWidth (int width);
    float getUiScale() const;
    float canvasScale() const { return (float) getWidth() / canvasWidth; }

    float getParameterValue (const juce::String& id) const;
    int getParameterInt (const juce::String& id) const;
    void setParameterValue (const juce::String& id, float plainValue);
    void toggleParameter (const juce::String& id);
    juce::uint64 computeParameterChecksum();

private:
    friend struct EditorTestAccess;
    friend struct EditorTimerBenchAccess;

    void timerCallback() override;

    // Drawing primitives and image caches (EditorDrawing.cpp).
    void drawElement (juce::Graphics& g, const juce::String& name, float dx, float dy);
    void drawElementCentred (juce::Graphics& g, const juce::String& name, juce::Point<float> centre);
    void drawRotatedElement (juce::Graphics& g, const juce::String& name, float value, float dx, float dy,
                             float sweepDegrees);
    void drawElementWithGlow (juce::Graphics& g, const juce::String& name, float dx, float dy, float level);
    void drawValueText (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float fontHeight,
                        juce::Colour colour, float maxWidth);
    // The picture at the scale the cache holds, resampled on first use; the element's own
    // picture while no scale is set.
    const juce::Image& getScaledImage (const juce::String& name, const LayoutElement& e);
    static juce::Image scaledPicture (const LayoutElement& e, float physicalScale);
    void drawElementAt (juce::Graphics& g, const juce::String& name, const LayoutElement& e,
                        juce::Point<float> canvasTopLeft, bool layerable);
    struct CroppedImage
    {
        juce::Image source, image;
        juce::Point<int> offset;
        bool empty = false;
        // The same visible part cut into pieces that are cheaper to copy, each with its place in
        // the picture: an opaque core without alpha and the rim around it, or bands that leave
        // out clear stretches; empty when neither saves much.
        std::vector<std::pair<juce::Image, juce::Point<int>>> blitPieces;
    };
    const CroppedImage& getCroppedImage (const juce::String& name, const juce::Image& image);
    // Every picture resampled to the scale at once, or (reset) each when first drawn.
    void rebuildScaledImageCache (float physicalScale);
    void resetScaledImageCache (float physicalScale);
    // Resamples the pictures not yet cached at the rendered scale, up to about this many pixels.
    void warmScaledImageCache (int pixelsPerCall);

    // The static layer (EditorDrawing.cpp): the pictures that no parameter or animation moves,
    // composed once into one opaque picture that a repaint copies before drawing what moves
    // over it. A pass of paintPanel draws everything, nothing, only the layer's
    // elements, or only the others.
    enum class PaintPass
    {
        plain,
        survey,
        layer,
        live
    };
    struct LayerItem
    {
        const LayoutElement* element;
        juce::Point<int> at;
        int variant;
        // Device pixels it touches; not part of what the item is.
        juce::Rectangle<int> bounds;
        bool operator== (const LayerItem& other) const
        {
            return element == other.element && at == other.at && variant == other.variant;
        }
    };
    void paintPanel (juce::Graphics& g);
    void paintOverStaticLayer (juce::Graphics& g, float pixelFactor);
    void composeStaticLayer (juce::Rectangle<int> devicePixels, float pixelFactor);
    // Whether the current pass draws an element landing on these device pixels; `layerable`
    // elements are drawn into the static layer, from `pixels` placed at the bounds' corner.
    bool passDraws (juce::Graphics& g, bool layerable, juce::Rectangle<int> deviceBounds,
                    const LayoutElement* element = nullptr, juce::Point<int> at = {},
                    const juce::Image* pixels = nullptr);

    // Controls and hidden sliders (EditorControls.cpp).
    void createControls();
    quorv::HiddenSlider* addRotaryKnob (const juce::String& paramId, float centreX, float centreY, float radius);
    quorv::HiddenSlider* addLinearSlider (const juce::String& paramId, juce::Point<float> start, juce::Point<float> end,
                                          const juce::String& thumbElement);
    void addClickZone (juce::Rectangle<float> area, std::function<void()> action);
    void updateSyncVisibility();
    quorv::HiddenSlider* createHiddenSlider (const juce::String& paramId, juce::Slider::SliderStyle style);
    std::function<void()> makeZoneAction (ZoneAction action, const juce::String& paramId, int value,
                                          juce::Rectangle<float> area);

    // Click-zone actions and choice menus (EditorZoneActions.cpp). createControls records
    // every zone with an action made by one of these.
    std::function<void()> makeSetValueAction (const juce::String& paramId, int value);
    std::function<void()> makeToggleAction (const juce::String& paramId);
    std::function<void()> makeSlopeToggleAction (int highPass);
    std::function<void()> makePitchBendStepAction (int zoneIndex);
    std::function<void()> makeChoiceMenuAction (const juce::String& paramId, juce::Rectangle<float> area);
    std::function<void()> makeDelayNoteMenuAction (juce::Rectangle<float> area);
    std::function<void()> makePresetStepAction (int delta);
    std::function<void()> makePresetMenuAction();
    std::function<void()> makeCreditsAction();
    void showChoiceMenu (const juce::String& paramId, juce::Rectangle<float> area);
    // The menu's completion callback: holds the editor only through a safe pointer, so a result
    // that arrives after the editor closed is dropped.
    static void choiceMenuItemChosen (juce::Component::SafePointer<ZendravoxAudioProcessorEditor> editor,
                                      const juce::String& paramId, int result);

    // Section painting (EditorPaintMain.cpp, EditorPaintSections.cpp).
    void paintOscillators (juce::Graphics& g);
    void paintOscOnBlock (juce::Graphics& g, int oscIndex);
    void paintMasterSection (juce::Graphics& g);
    void paintSubOscillator (juce::Graphics& g);
    void paintFilterSection (juce::Graphics& g);
    void paintLfoAndEffects (juce::Graphics& g);
    void paintLevelMeter (juce::Graphics& g);
    // The pixels that differ between meters drawn at any levels between these, by channel.
    juce::RectangleList<int> meterRepaintRegion (const float (&lowest)[2], const float (&highest)[2]) const;
    float getNormalisedValue (const juce::String& id) const;
    float oscGlowLevel (paintgeom::OscRowGlow glow, int oscIndex) const;
    juce::String getChoiceName (const juce::String& id) const;

    // Timer and animations (EditorTimer.cpp).
    static float flashEnvelope (float t);
    static float switchFlashEnvelope (float t);
    static float levelFlashEnvelope (float t);
    float isPulseWaveActive (int n) const;
    float isDistSendActive (int n) const;
    bool isActivityGlowActive (int i) const;
    juce::uint32 nowMs() const { return millisecondClock(); }
    float flashAge (juce::uint32 startMs) const;
    juce::Rectangle<int> canvasToPixelArea (juce::Rectangle<float> canvasArea) const;
    void repaintCanvasArea (juce::Rectangle<float> canvasArea, int marginPx);
    void repaintElement (const juce::String& name, int marginPx, float dy = 0.0f);
    void repaintGridGlow();
    void fadeOscillatorTick (float& level, float target, const char* element, juce::Rectangle<float> fixedArea,
                             float dy);

    // Mouse input and typed values (EditorMouse.cpp).
    juce::String hitTestPitchBendValue (juce::Point<float> canvasPoint) const;
    void beginValueEntry (const juce::String& id, juce::Point<float> canvasCentre);
    void endValueEntry (bool commit);
    juce::Font valueEntryFont() const;
    void placeValueEntry();

    // Value popup (ValuePopup.cpp).
    void showValuePopup (quorv::HiddenSlider& slider, const juce::String& paramId);
    juce::String getValueText (const juce::String& paramId) const;
    void wireSliderCallbacks (quorv::HiddenSlider& slider, const juce::String& paramId);

    // Preset bar (EditorPresetBar.cpp).
    void showPresetMenu();
    void presetMenuItemChosen (int result, const PresetList& list);
    void showSavePresetDialog();
    void savePresetDialogFinished (int result);
    void stepPreset (int delta);
    void setPresetName (const juce::String& name);
    void onPresetNameEdited();
    juce::PopupMenu buildPresetMenu (const PresetList& list) const;
    void loadPresetEntry (const PresetEntry& entry);
    static void revealFolderToUser (const juce::File& folder);

    juce::String pitchBendDragId;
    float pitchBendDragStartY = 0.0f;
    int pitchBendDragStartValue = 0;
    bool pitchBendDragMoved = false;
    float drawOpacity = 1.0f;
    ZendravoxAudioProcessor& audioProcessor;
    std::shared_ptr<quorv::Assets> assets;
    NameMap<juce::Image> scaledImageCache;
    float renderedScale = 0.0f;
    float pendingScale = 0.0f;
    juce::uint32 pendingScaleTimeMs = 0;
    quorv::HiddenLookAndFeel hiddenLookAndFeel;
    std::vector<std::unique_ptr<quorv::HiddenSlider>> sliders;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;
    std::vector<RotaryKnob> rotaryKnobs;
    std::vector<LinearSliderTrack> linearSliders;
    std::vector<ClickZone> clickZones;
    juce::Label presetNameLabel;
    quorv::ValuePopup valuePopup;
    juce::TextEditor valueEntryEditor;
    juce::String valueEntryParamId;
    quorv::CreditsOverlay creditsOverlay;
    juce::uint32 valuePopupHideTimeMs = 0;
    std::unique_ptr<juce::AlertWindow> saveDialog;
    // Shows the preset folder in the file browser; tests put an opener of their own here.
    std::function<void (const juce::File&)> revealPresetFolder = revealFolderToUser;
    float midiActivityLevel = 0.0f;
    bool hqPanelVisible = false;
    float oscLabelLevel[3] = {};
    float oscFlashLevel[3] = {};
    juce::uint32 oscFlashStartMs[3] = {};
    NameMap<juce::Image> glowImageCache;
    // The visible part of each picture as last drawn, by element name.
    NameMap<CroppedImage> croppedImageCache;
    // How far the timer has gone through the elements resampling those not drawn yet.
    size_t warmedElements = 0;
    // Glyph outlines of value texts at the origin, by text and font height.
    std::map<std::pair<juce::String, float>, juce::Path> textPathCache;
    PaintPass paintPass = PaintPass::plain;
    // Whether the pass records where each element lands (surveyItems, surveyMoving, surveyCovered).
    bool surveying = false;
    // Tells apart draws of one element under different clips (the oscillator block's lit regions).
    int layerVariant = 0;
    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    std::vector<LayerItem> staticLayerItems, surveyItems;
    std::vector<juce::Rectangle<int>> surveyMoving;
    // Where something that moves lies under a layer element drawn after it: painted whole there.
    juce::RectangleList<int> surveyCovered;
    float delayRatioLevel = 0.0f;
    float pulseWidthGlowLevel[3] = {};
    float distSendGlowLevel[3] = {};
    float masterLevel = 0.0f;
    float masterFlashLevel = 0.0f;
    juce::uint32 masterFlashStartMs = 0;
    juce::uint32 gridFlashStartMs = 0;
    float gridFlashLevel = 0.0f;
    float activityGlowLevel[8] = {};
    juce::uint32 activityGlowStartMs[8] = {};
    bool activityState[8] = {};
    float activitySustainLevel[8] = {};
    int lastVoiceMode = 0;
    juce::uint32 voiceModeFlashStartMs = 0;
    float voiceModeFlashLevel = 0.0f;
    int lastFilterCode = 0;
    juce::uint32 filterFlashStartMs = 0;
    float filterFlashLevel = 0.0f;
    int lastLfoSwitches[2][3] = {};
    juce::uint32 lfoSwitchFlashStartMs[2][3] = {};
    float lfoSwitchFlashLevel[2][3] = {};
    float meterLevel[2] = {};
    // The lowest and highest level each channel held since its meter was last repainted: a
    // repaint in between may have drawn any of them.
    float meterLowest[2] = {}, meterHighest[2] = {};
    juce::uint64 parameterChecksum = 0;
    // The checksum is a change counter rather than a sum: it moves exactly when some
    // normalised value differs from the one seen last, so no change is lost in rounding.
    std::vector<float> lastParameterValues;
    juce::uint64 parameterChangeCount = 0;
    // Parameters by id as first asked for (null when there is none); they live as long as the processor.
    struct ParameterLookup
    {
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* raw;
    };
    const ParameterLookup& lookUpParameter (const juce::String& id) const;
    mutable NameMap<ParameterLookup> parameterLookups;

    // Timer, menus and typed values. The clock is replaceable so tests can step time exactly.
    std::function<juce::uint32()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
    int openMenuCount = 0;
    juce::Point<float> valueEntryCentre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZendravoxAudioProcessorEditor)
};
