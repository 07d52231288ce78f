/*
 * Shows a parameter's value in a small popup while its control is moved, and turns values into
 * text. wireSliderCallbacks hooks a slider up to showValuePopup, which finds the anchor for the
 * parameter, gets the text from getValueText and hands both to showForKnob or showForSlider. Those
 * two set the bounds, the font height and the picture that paint later reads. Anchors are in
 * canvas units and are scaled on each show. Hiding is left to the editor's timer, which compares
 * the clock with valuePopupHideTimeMs.
 */
#include "editor/ValuePopup.h"
#include "editor/ZendravoxAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quorv
{

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

ValuePopup::ValuePopup()
{
    // Clicks pass through to the slider below; a popup that caught the mouse would end the hover
    // that wireSliderCallbacks tests for.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValuePopup::~ValuePopup() = default;

// centre and size are in pixels, size being the ring's radius. A valid newImage is what makes
// paint choose the knob badge; the angle and pivot are stored here and applied there.
void ValuePopup::showForKnob (const juce::String& newText, juce::Point<float> centre, float newSize,
                              float newAngleDegrees, const juce::Image& newImage, juce::Point<float> pivot,
                              float newImageRadius)
{
    text = newText;
    image = newImage;
    imagePivot = pivot;
    imageRadius = newImageRadius;
    angleDegrees = newAngleDegrees;
    size = newSize;
    isRound = false;

    // Leaves 1.6 times size on each side of the centre, so the picture has room beyond the ring: a
    // size of 50 gives a square of 160 around a ring of 100.
    const auto side = juce::roundToInt (3.2f * size);
    setBounds (juce::roundToInt (centre.x) - side / 2, juce::roundToInt (centre.y) - side / 2, side, side);

    fontHeight = 0.62f * size;
    const auto width = measureTextWidth (makeFont (typeface, fontHeight), text);
    // Text width grows in step with font height, so one division fits it: at size 50 the limit is
    // 77.5, and a text 100 wide at height 31 shrinks to about 24.
    if (width > 1.55f * size)
        fontHeight = fontHeight * 1.55f * size / width;

    setVisible (true);
    repaint();
}

// Clearing the image sends paint down its plain branch, where isRound chooses between circle and
// box.
void ValuePopup::showForSlider (const juce::String& newText, juce::Rectangle<int> sliderBounds,
                                juce::Rectangle<int> parentBounds, float scale, int placement, juce::Point<int> point)
{
    text = newText;
    image = {};
    fontHeight = juce::jmax (46.0f * scale, 11.0f);

    const auto width = measureTextWidth (makeFont (typeface, fontHeight), text);
    isRound = placement == 0;

    if (isRound)
    {
        // Short texts share a least diameter of 2.6 font heights; longer ones widen it. At height
        // 20 a width of 50 gives max (52, 66) = 66.
        const auto d = juce::roundToInt (juce::jmax (2.6f * fontHeight, 0.8f * fontHeight + width));
        setBounds (sliderBounds.getX() + sliderBounds.getWidth() / 2 - d / 2,
                   sliderBounds.getY() + sliderBounds.getHeight() / 2 - d / 2, d, d);
    }
    else
    {
        const auto bw = juce::roundToInt (1.4f * fontHeight + width);
        const auto bh = juce::roundToInt (1.5f * fontHeight);
        const auto px = point.x;
        const auto py = point.y;
        juce::Point<int> topLeft;

        // The codes say where the box lies against the point: 2 centred on it, 3 below, 4 above, 5
        // to the right, 6 to the left. Other codes, such as 1, ignore the point and use the
        // slider.
        switch (placement)
        {
        case 2:
            topLeft = { px - bw / 2, py - bh / 2 };
            break;
        case 3:
            topLeft = { px - bw / 2, py };
            break;
        case 4:
            topLeft = { px - bw / 2, py - 2 * (bh / 2) };
            break;
        case 5:
            topLeft = { px, py - bh / 2 };
            break;
        case 6:
            topLeft = { px - 2 * (bw / 2), py - bh / 2 };
            break;
        default:
            topLeft = { sliderBounds.getX() + sliderBounds.getWidth() / 2 - bw / 2, sliderBounds.getBottom() + 4 };
            // Flips above the slider when there is no room below: in a parent 600 high, a slider
            // from 560 to 580 puts a box of 30 at 584 to 614, so its top becomes 526.
            if (topLeft.y + bh > parentBounds.getBottom())
                topLeft.y = sliderBounds.getY() - bh - 4;
            break;
        }

        setBounds (juce::Rectangle<int> (topLeft.x, topLeft.y, bw, bh).constrainedWithin (parentBounds));
    }

    setVisible (true);
    repaint();
}

void ValuePopup::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto font = makeFont (typeface, fontHeight);

    if (image.isValid())
    {
        const auto cx = w * 0.5f;
        const auto cy = h * 0.5f;

        g.setOpacity (0.22f);
        // The order matters: the pivot goes to the origin first, so the turn and the scaling
        // happen about it, and only then does it move to the centre. A size of 45.5 with an image
        // radius of 91 draws at half scale. The factor turns degrees into radians.
        g.drawImageTransformed (image, juce::AffineTransform::translation (-imagePivot.x, -imagePivot.y)
                                           .rotated (angleDegrees * 0.017453292f)
                                           .scaled (size / imageRadius)
                                           .translated (cx, cy));
        g.setOpacity (1.0f);

        const auto t = 0.12f * size;
        // The stroke is centred on the ellipse, so the diameter is reduced by t to put the outer
        // edge at size: 50 gives a stroke of 6 and 94 + 6 = 100.
        const auto c = 2.0f * size - t;
        g.setColour (juce::Colour (0x47ffffffu));
        g.drawEllipse (cx - c / 2.0f, cy - c / 2.0f, c, c, t);

        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (cx - size, cy - size, 2.0f * size, 2.0f * size),
                    juce::Justification::centred, false);
        return;
    }

    // The shape is inset by half the stroke so that the outline is not clipped at the component's
    // edge, and the floors keep a tiny popup from getting a negative size.
    const auto t = juce::jmax (0.07f * h, 1.0f);
    const juce::Rectangle<float> r (t / 2.0f, t / 2.0f, juce::jmax (w - t, 0.0f), juce::jmax (h - t, 0.0f));
    const auto k = 0.22f * r.getHeight();

    g.setColour (juce::Colour (0x38ffffffu));
    if (isRound)
        g.fillEllipse (r);
    else
        g.fillRoundedRectangle (r, k);

    g.setColour (juce::Colour (0x47ffffffu));
    if (isRound)
        g.drawEllipse (r, t);
    else
        g.drawRoundedRectangle (r, k, t);

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, false);
}

} // namespace quorv

namespace
{
struct KnobPopupAnchor
{
    // Centre and radius in canvas units; the angle turns the badge picture, in degrees.
    float x, y, size, angleDegrees;
};

struct TextPopupAnchor
{
    int placement;
    float x, y;
};

// Badges beside sixteen knobs; the knobs themselves lie elsewhere on the panel.
const std::map<juce::String, KnobPopupAnchor>& knobPopupAnchors()
{
    static const std::map<juce::String, KnobPopupAnchor> anchors{
        { "level", { 3294.0f, 557.0f, 90.5f, 0.0f } },
        { "osc1_level", { 203.0f, 512.0f, 90.0f, -79.9f } },
        { "osc2_level", { 203.0f, 1663.0f, 90.5f, -79.8f } },
        { "osc3_level", { 203.0f, 2815.0f, 90.5f, -80.0f } },
        { "unison_voices", { 4064.0f, 554.0f, 54.0f, 0.0f } },
        { "unison_detune", { 4064.0f, 875.0f, 54.5f, 0.0f } },
        { "unison_spread", { 4064.0f, 1216.0f, 54.5f, 0.0f } },
        { "filter_cutoff", { 4626.0f, 956.0f, 79.5f, -21.2f } },
        { "filter_resonance", { 5053.0f, 794.0f, 79.5f, 0.0f } },
        { "drift_rate", { 5411.0f, 2884.9f, 54.5f, 0.0f } },
        { "drift_depth", { 5411.0f, 3132.0f, 54.5f, 0.0f } },
        { "glide_time", { 5411.0f, 3372.9f, 54.5f, 0.0f } },
        { "fx_reverb_mix", { 4282.0f, 3230.0f, 54.5f, 0.0f } },
        { "sub_dist_send", { 3436.0f, 3283.0f, 54.5f, 0.0f } },
        { "sub_level", { 3107.0f, 3375.0f, 54.5f, 0.0f } },
        { "fx_delay_mix", { 4973.0f, 3599.0f, 54.5f, 82.4f } },
    };
    return anchors;
}

// Boxes beside faders and small controls, placed by their code against a point of the panel.
const std::map<juce::String, TextPopupAnchor>& textPopupAnchors()
{
    static const std::map<juce::String, TextPopupAnchor> anchors{
        { "filter_attack", { 3, 4520.0f, 1890.0f } },
        { "filter_decay", { 3, 4717.0f, 1890.0f } },
        { "filter_sustain", { 3, 4913.0f, 1890.0f } },
        { "filter_release", { 3, 5110.0f, 1890.0f } },
        { "attack", { 3, 2705.0f, 2338.0f } },
        { "decay", { 3, 2802.0f, 2338.0f } },
        { "sustain", { 3, 2899.0f, 2338.0f } },
        { "release", { 3, 2996.0f, 2338.0f } },
        { "lfo1_rate", { 6, 3780.0f, 2299.0f } },
        { "lfo2_rate", { 5, 5532.0f, 2299.0f } },
        { "lfo1_depth", { 6, 3780.0f, 2381.0f } },
        { "lfo2_depth", { 5, 5532.0f, 2381.0f } },
        { "lfo1_delay", { 6, 3780.0f, 2463.0f } },
        { "lfo2_delay", { 5, 5532.0f, 2463.0f } },
        { "lfo1_fadein", { 6, 3780.0f, 2545.0f } },
        { "lfo2_fadein", { 5, 5532.0f, 2545.0f } },
        { "mod1_amount", { 5, 3466.0f, 2575.0f } },
        { "mod2_amount", { 5, 3466.0f, 2679.5f } },
        { "mod3_amount", { 5, 3466.0f, 2783.5f } },
        { "mod4_amount", { 5, 3466.0f, 2888.0f } },
        { "mod5_amount", { 5, 3466.0f, 2992.5f } },
        { "mod6_amount", { 5, 3466.0f, 3097.0f } },
        { "filter_env_amount", { 5, 5262.0f, 997.0f } },
        { "filter_keyfollow", { 5, 5262.0f, 1145.0f } },
        { "fx_reverb_predelay", { 3, 3933.0f, 3110.0f } },
        { "fx_reverb_size", { 3, 4105.0f, 3110.0f } },
        { "fx_reverb_damp", { 3, 4277.0f, 3110.0f } },
        { "fx_reverb_eq_low", { 4, 3933.0f, 3737.0f } },
        { "fx_reverb_eq_mid", { 4, 4105.0f, 3737.0f } },
        { "fx_reverb_eq_high", { 4, 4277.0f, 3737.0f } },
    };
    return anchors;
}

// Controls whose value is already printed on the panel, so a popup would only cover it.
const juce::StringArray& noPopupParameterIds()
{
    // Compared through paramIdMatches, so pan covers osc1_pan to osc3_pan, while ids outside the
    // oscillators are written in full.
    static const juce::StringArray ids{ "semitone",      "octave",       "pulse_width",   "pan",
                                        "dist_send",     "detune",       "velocity_sens", "master_tune",
                                        "master_octave", "stack_voices", "fx_delay_time", "fx_delay_note",
                                        "lfo1_note",     "lfo2_note" };
    return ids;
}
} // namespace

juce::String formatSigned (float value, int decimals)
{
    return (value > 0.0f ? "+" : "") + juce::String (value, decimals);
}

juce::String formatSignedInt (int value)
{
    return (value > 0 ? "+" : "") + juce::String (value);
}

juce::String formatSeconds (float seconds)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
    return juce::String (seconds, 2) + " s";
}

bool paramIdMatches (const juce::String& id, const juce::String& entry)
{
    // osc2_detune matches detune, but unison_detune does not, because the id has to start with
    // osc; the underscore keeps a longer word with the same ending from matching.
    return id == entry || (id.startsWith ("osc") && id.endsWith ("_" + entry));
}

// The tests go from the parameter's type to its id and the first match wins, so a new id has to be
// placed ahead of the percent fallback. An unknown id gives an empty text.
juce::String ZendravoxAudioProcessorEditor::getValueText (const juce::String& paramId) const
{
    auto* parameter = audioProcessor.apvts.getParameter (paramId);
    if (parameter == nullptr)
        return {};

    // The parameter's own value: while its listeners run, the tree's raw copy may not have
    // caught up yet (an attachment can be told first), and the popup would show the old value.
    const auto v = parameter->convertFrom0to1 (parameter->getValue());

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return choice->getCurrentValueAsText();

    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
    {
        if (paramId.contains ("octave") || paramId.contains ("semitone"))
            return formatSignedInt (juce::roundToInt (v));
        return juce::String (juce::roundToInt (v));
    }

    if (paramId == "filter_cutoff")
        return v >= 1000.0f ? juce::String (v / 1000.0f, 2) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";

    if (paramId.endsWith ("attack") || paramId.endsWith ("decay") || paramId.endsWith ("release") ||
        paramId == "glide_time" || paramId == "fx_delay_time" || paramId.endsWith ("_delay") ||
        paramId.endsWith ("_fadein"))
        return formatSeconds (v);

    if (paramId.startsWith ("lfo") && paramId.endsWith ("_rate"))
        return juce::String (v, 2) + " Hz";

    // Rounding comes before the sign, so 0.3 counts as 0 and shows no plus.
    if ((paramId.startsWith ("osc") && paramId.endsWith ("detune")) || paramId == "master_tune")
        return formatSigned ((float) juce::roundToInt (v), 0) + " ct";

    if (paramId == "unison_detune")
        return juce::String (juce::roundToInt (v)) + " ct";

    if (paramId.endsWith ("pan"))
    {
        // Below 0.005 the percentage would round to 0, so the side is dropped for C; -0.5 reads
        // L50.
        if (std::abs (v) < 0.005f)
            return "C";
        return (v < 0.0f ? "L" : "R") + juce::String (juce::roundToInt (std::abs (v) * 100.0f));
    }

    if (paramId.startsWith ("fx_reverb_eq"))
        return formatSigned (v, 1) + " dB";

    if (paramId == "fx_reverb_predelay")
        return juce::String (juce::roundToInt (v)) + " ms";

    if (paramId == "filter_resonance" || paramId == "fx_delay_stereo_ratio")
        return juce::String (v, 2);

    if (paramId == "filter_env_amount" || paramId.endsWith ("_amount"))
        return formatSigned ((float) juce::roundToInt (v * 100.0f), 0) + " %";

    return juce::String (juce::roundToInt (v * 100.0f)) + " %";
}

void ZendravoxAudioProcessorEditor::showValuePopup (quorv::HiddenSlider& slider, const juce::String& paramId)
{
    const auto s = canvasScale();
    const auto& knobAnchors = knobPopupAnchors();
    const auto& textAnchors = textPopupAnchors();

    if (const auto knob = knobAnchors.find (paramId); knob != knobAnchors.end())
    {
        // Without the badge picture the search goes on below, and the knob gets a circle or a box
        // instead.
        if (const auto* badge = assets->findElement ("popup_modello"))
        {
            const auto& a = knob->second;
            // The pivot and the radius of 91 are measured in the badge picture; at s = 0.5 a size
            // of 54.5 becomes 27.25 pixels, so paint scales the picture by about 0.3.
            valuePopup.showForKnob (getValueText (paramId), { s * a.x, s * a.y }, s * a.size, a.angleDegrees,
                                    badge->image, { 152.0f, 145.0f }, 91.0f);
            valuePopup.toFront (false);
            return;
        }
    }

    // Placement 1, below the slider, holds unless the id has a text anchor or the slider is a
    // rotary knob; an anchor wins over the knob's circle.
    int placement = 1;
    juce::Point<int> point;

    if (const auto text = textAnchors.find (paramId); text != textAnchors.end())
    {
        placement = text->second.placement;
        point = { juce::roundToInt (s * text->second.x), juce::roundToInt (s * text->second.y) };
    }
    else if (std::any_of (rotaryKnobs.begin(), rotaryKnobs.end(),
                          [&slider] (const RotaryKnob& knob) { return knob.slider == &slider; }))
    {
        placement = 0;
    }

    // Rounded, not enclosed: 5700 x s lands a hair above the editor's width in float, and the
    // enclosing rectangle would let a box hang one pixel over the edge.
    const juce::Rectangle<int> parentBounds (0, 0, juce::roundToInt (canvasWidth * s),
                                             juce::roundToInt (canvasHeight * s));
    valuePopup.showForSlider (getValueText (paramId), slider.getBounds(), parentBounds, s, placement, point);
    valuePopup.toFront (false);
}

void ZendravoxAudioProcessorEditor::wireSliderCallbacks (quorv::HiddenSlider& slider, const juce::String& paramId)
{
    const auto& silent = noPopupParameterIds();
    // These controls get no drag callbacks, so a change only redraws the panel, where the value is
    // printed.
    if (std::any_of (silent.begin(), silent.end(),
                     [&paramId] (const juce::String& entry) { return paramIdMatches (paramId, entry); }))
    {
        slider.onValueChange = [this] { repaint(); };
        return;
    }

    // A change under a resting mouse (wheel, or the host while hovering) shows the value briefly;
    // a change from elsewhere only repaints.
    slider.onValueChange = [this, &slider, paramId]
    {
        repaint();
        const auto buttonDown = slider.isMouseButtonDown();
        if (buttonDown || slider.isMouseOver (false))
        {
            showValuePopup (slider, paramId);
            // With the button down the hide time is left to onDragStart and onDragEnd. Otherwise
            // each change moves it on, so a turning wheel keeps the popup up until 900 ms after
            // the last step.
            if (! buttonDown)
                valuePopupHideTimeMs = nowMs() + 900;
        }
    };
    slider.onDragStart = [this, &slider, paramId]
    {
        showValuePopup (slider, paramId);
        // Cancels a hide time left by an earlier wheel step or drag, which the timer would
        // otherwise act on during this drag.
        valuePopupHideTimeMs = 0;
    };
    slider.onDragEnd = [this] { valuePopupHideTimeMs = nowMs() + 700; };
}
