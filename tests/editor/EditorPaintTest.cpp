/*
 * Checks the painted editor by comparing its pixels with the artwork it was drawn from. A test
 * puts a sound into a processor, opens an editor, takes a snapshot into a `PaintedPanel`, and asks
 * whether the pixels are nearer to the picture the sound should select than to its alternative.
 * Knob angles are measured from the pixels that differ from the bare block, and value texts are
 * matched against the same text drawn with the same typeface. Expected pictures are worked out
 * from the processor's parameters. Later tests set animation levels through `EditorTestAccess`
 * before the snapshot.
 */
#include "EditorFixture.h"

#include "editor/PaintGeometry.h"
#include "tests/InitSoundProcessor.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{

using editortest::EditorWindow;

// ---------------------------------------------------------------------------------------------
// Reading the painted panel back against the artwork

// One painted editor: its snapshot, the scale it was painted at and the artwork it drew from.
struct PaintedPanel
{
    juce::Image image;
    // Editor pixels per canvas unit, 0.5 at width 2850. It must belong to the same editor size as
    // `image`, or each position worked out from it is off.
    float scale = 1.0f;
    // Shared ownership keeps the artwork alive after the editor that painted it has closed, as
    // happens in `paintEditor`.
    std::shared_ptr<quorv::Assets> assets;
    juce::String name;

    // A missing name records a failure and yields an empty element, so the caller can finish its
    // comparison instead of dereferencing null.
    const LayoutElement& element (const juce::String& elementName) const
    {
        const auto* e = assets->findElement (elementName);
        if (e == nullptr)
        {
            ADD_FAILURE() << "the artwork has no element " << elementName;
            static const LayoutElement none;
            return none;
        }
        return *e;
    }

    // An element's picture at the size the editor draws it, one pixel per editor pixel.
    const juce::Image& scaled (const juce::String& elementName) const
    {
        // The cache is keyed by name alone, so it holds for one scale; a panel of another size
        // needs its own `PaintedPanel`. At least one pixel is kept in each direction so that a
        // thin element does not vanish at a small scale. An element without an image stays invalid
        // and reads as transparent. References into the map stay valid while more pictures are
        // added.
        const auto& e = element (elementName);
        auto& picture = scaledCache[elementName];
        if (! picture.isValid() && e.image.isValid())
            picture = e.image.rescaled (juce::jmax (1, juce::roundToInt (e.w * scale)),
                                        juce::jmax (1, juce::roundToInt (e.h * scale)),
                                        juce::Graphics::highResamplingQuality);
        return picture;
    }

    // The smallest whole-pixel rectangle around the area, clipped to the snapshot so that loops
    // over it never read outside the image.
    juce::Rectangle<int> toPixels (juce::Rectangle<float> canvas) const
    {
        return (canvas * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    }

    // The element's pixel under an editor pixel when it is drawn shifted by (dx, dy) canvas
    // units; transparent outside it. The editor copies its pre-scaled pictures onto whole pixels.
    juce::Colour elementPixel (const juce::String& elementName, float dx, float dy, int x, int y) const
    {
        const auto& e = element (elementName);
        const auto& picture = scaled (elementName);
        // The position is rounded, not truncated, to match where the picture lands. An element at
        // x 101 with scale 0.5 starts at 50.5, which becomes pixel 51, so editor pixel 60 reads
        // column 9 of the picture.
        const int px = x - (int) std::round ((e.x + dx) * scale);
        const int py = y - (int) std::round ((e.y + dy) * scale);
        return picture.getBounds().contains (px, py) ? picture.getPixelAt (px, py) : juce::Colour();
    }

    // Opaque inside the picture, so the editor shows it unblended there (edges resample differently).
    bool isSolid (const juce::String& elementName, float dx, float dy, int x, int y) const
    {
        // The pixel and its four neighbours must all have an alpha of 250 or more. Pixels outside
        // the picture read as transparent, so its outermost ring is never solid.
        for (auto [ox, oy] : { std::pair{ 0, 0 }, { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } })
            if (elementPixel (elementName, dx, dy, x + ox, y + oy).getAlpha() < 250)
                return false;
        return true;
    }

    // Mutable because `scaled` fills it from const methods.
    mutable std::map<juce::String, juce::Image> scaledCache;
};

float colourDistance (juce::Colour a, juce::Colour b)
{
    // The mean of the three channel differences, with alpha ignored. For (10, 20, 30) against (40,
    // 20, 0) it is (30 + 0 + 30) / 3 = 20; black against white gives 255.
    return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                    std::abs (a.getBlue() - b.getBlue())) /
           3.0f;
}

// An element drawn shifted by (dx, dy) canvas units.
struct Placed
{
    // Empty means that nothing is drawn, which is how a `{}` argument stands for an absent lamp.
    juce::String name;
    float dx = 0.0f, dy = 0.0f;
    // Multiplies the picture's own alpha. The dimmed matrix boxes use 0.45 and the grid glow 0.75.
    float opacity = 1.0f;
};

// Mean colour distance (0 … 255) between the snapshot and an element, over the element's solid
// pixels inside `within` (canvas units; empty means the whole element).
float distanceFromElement (const PaintedPanel& panel, const Placed& placed, juce::Rectangle<float> within = {})
{
    const auto& e = panel.element (placed.name);
    auto area = juce::Rectangle<float> (e.x + placed.dx, e.y + placed.dy, e.w, e.h);
    if (! within.isEmpty())
        area = area.getIntersection (within);
    const auto pixels = panel.toPixels (area);

    double sum = 0;
    int count = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (panel.isSolid (placed.name, placed.dx, placed.dy, x, y))
            {
                sum += colourDistance (panel.image.getPixelAt (x, y),
                                       panel.elementPixel (placed.name, placed.dx, placed.dy, x, y));
                ++count;
            }
    // With so few pixels a mean says nothing. The failure is recorded and the largest distance
    // returned, so a caller's upper limit fails as well.
    if (count < 4)
    {
        ADD_FAILURE() << placed.name << " has no solid pixels to compare in " << panel.name;
        return 255.0f;
    }
    return (float) (sum / count);
}

// Elements drawn in order, the first at the bottom.
using Stack = std::vector<Placed>;

// The colour the panel would have at a pixel with `top` (unnamed: nothing) drawn over `under`.
juce::Colour composed (const PaintedPanel& panel, const Stack& under, const Placed& top, int x, int y)
{
    // Starts from transparent and lays each picture over the last with its opacity applied, so the
    // order of the stack matters. An unnamed `top` gives the stack alone.
    juce::Colour colour;
    for (const auto& layer : under)
        colour = colour.overlaidWith (
            panel.elementPixel (layer.name, layer.dx, layer.dy, x, y).withMultipliedAlpha (layer.opacity));
    if (top.name.isNotEmpty())
        colour =
            colour.overlaidWith (panel.elementPixel (top.name, top.dx, top.dy, x, y).withMultipliedAlpha (top.opacity));
    return colour;
}

juce::Rectangle<float> placedArea (const PaintedPanel& panel, const Placed& placed)
{
    const auto& e = panel.element (placed.name);
    return { e.x + placed.dx, e.y + placed.dy, e.w, e.h };
}

// The painted panel shows `shown` rather than `instead`, judged at the pixels where the two
// would differ. With a stack under them, both are drawn over it and either may be unnamed
// (nothing drawn); without one, each is judged where it is solid on its own.
void expectShows (const PaintedPanel& panel, const Placed& shown, const Placed& instead,
                  juce::Rectangle<float> within = {}, const Stack& under = {}, float minDifference = 24.0f)
{
    // Without a stack, both pictures must cover a pixel for it to be judged, hence the
    // intersection. With a stack, one of the two may be nothing, so the area comes from `shown`
    // or, when that is unnamed, from `instead`.
    auto area = under.empty() ? placedArea (panel, shown).getIntersection (placedArea (panel, instead))
                              : placedArea (panel, shown.name.isEmpty() ? instead : shown);
    if (! within.isEmpty())
        area = area.getIntersection (within);
    const auto pixels = panel.toPixels (area);

    double toShown = 0, toInstead = 0;
    int count = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (under.empty() && ! (panel.isSolid (shown.name, shown.dx, shown.dy, x, y) &&
                                    panel.isSolid (instead.name, instead.dx, instead.dy, x, y)))
                continue;
            const auto pa = composed (panel, under, shown, x, y);
            const auto pb = composed (panel, under, instead, x, y);
            // Where the two outcomes look nearly alike, the painted pixel cannot tell them apart
            // and would only dilute the means. Faint differences, such as glows, need a lower
            // `minDifference` from the caller.
            if (colourDistance (pa, pb) < minDifference)
                continue;
            const auto painted = panel.image.getPixelAt (x, y);
            toShown += colourDistance (painted, pa);
            toInstead += colourDistance (painted, pb);
            ++count;
        }
    const auto label = [] (const Placed& p) { return p.name.isEmpty() ? juce::String ("nothing") : p.name; };
    // Guards against passing on no evidence. The assertion returns from this helper only, so the
    // calling test goes on with its next check.
    ASSERT_GE (count, 3) << panel.name << ": " << label (shown) << " and " << label (instead)
                         << " differ nowhere to be seen";
    toShown /= count;
    toInstead /= count;
    // The painted pixels must be more than twice as near to `shown`, with 2 to spare: a mean
    // distance of 5 to `shown` needs more than 12 to `instead`. A picture halfway between the two
    // therefore fails.
    EXPECT_LT (toShown * 2.0 + 2.0, toInstead)
        << panel.name << ": shows " << label (instead) << " (" << toInstead << ") rather than " << label (shown) << " ("
        << toShown << ") over " << count << " pixels";
}

// A lamp drawn over the panel's stack, lit or not.
void expectLamp (const PaintedPanel& panel, const Placed& lamp, bool lit, const Stack& under)
{
    // Both directions compare the lamp with nothing over the same stack, so an unlit lamp is
    // checked for absence and not simply skipped.
    if (lit)
        expectShows (panel, lamp, {}, {}, under);
    else
        expectShows (panel, {}, lamp, {}, under);
}

// Angle in degrees, clockwise from upright, of what is drawn over the block under a knob tick:
// the weighted centre of the pixels that differ from the bare block, seen from the tick's centre.
float measuredTickAngle (const PaintedPanel& panel, const Placed& tick, const Placed& block)
{
    const auto& e = panel.element (tick.name);
    const auto area = juce::Rectangle<float> (e.x + tick.dx, e.y + tick.dy, e.w, e.h);
    const auto centre = area.getCentre() * panel.scale;
    // Half the width in pixels, the unit for the ring below. A tick picture 200 units wide at
    // scale 0.5 gives 50, so pixels from 4 to 35 away from the centre count.
    const float half = e.w * 0.5f * panel.scale;
    const auto pixels = panel.toPixels (area);

    double sx = 0, sy = 0, weight = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            // Half a pixel is added because a pixel's centre, not its corner, is compared with the
            // knob's centre.
            const float ox = (float) x + 0.5f - centre.x, oy = (float) y + 0.5f - centre.y;
            const float r = std::hypot (ox, oy);
            // The tick artwork runs from near the knob's centre to 0.6 of its rectangle's half side.
            if (r < 0.08f * half || r > 0.7f * half)
                continue;
            const auto under = panel.elementPixel (block.name, block.dx, block.dy, x, y);
            // Where the block is not opaque, its own colour is not what the panel shows without
            // the tick, so the difference would mean nothing.
            if (under.getAlpha() < 250)
                continue;
            const float d = colourDistance (panel.image.getPixelAt (x, y), under);
            if (d > 30.0f)
            {
                // Pixels that differ more pull harder on the centre, so the tick's blended edges
                // count for less than its core.
                sx += ox * d;
                sy += oy * d;
                weight += d;
            }
        }
    if (weight <= 0)
    {
        ADD_FAILURE() << "nothing drawn over " << block.name << " at " << tick.name << " in " << panel.name;
        // Outside any angle `atan2` can give, so the caller's comparison fails too.
        return 1000.0f;
    }
    // Screen y grows downwards, so it is negated. Ink straight above the centre gives 0, to the
    // right 90 and to the left -90. The result lies between -180 and 180, which holds the sweeps
    // tested here without wrapping.
    return juce::radiansToDegrees ((float) std::atan2 (sx, -sy));
}

// Where the bright ink of a value text lies in a window around its anchor.
juce::Rectangle<int> inkBounds (const PaintedPanel& panel, const paintgeom::TextAnchor& anchor, float dx = 0,
                                float dy = 0)
{
    // Looks a little beyond the space the text may take, so that text which is off centre or too
    // wide is still found and can be measured. The result is in pixels, and empty when nothing is
    // bright enough.
    const auto centre = anchor.centre.point (dx, dy);
    const auto window =
        panel.toPixels (juce::Rectangle<float> (anchor.maxWidth + 24.0f, anchor.height * 1.5f).withCentre (centre));
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = window.getY(); y < window.getBottom(); ++y)
        for (int x = window.getX(); x < window.getRight(); ++x)
        {
            const auto c = panel.image.getPixelAt (x, y);
            if (c.getPerceivedBrightness() > 0.6f)
            {
                const juce::Rectangle<int> p (x, y, 1, 1);
                ink = any ? ink.getUnion (p) : p;
                any = true;
            }
        }
    return ink;
}

// The text as the typeface draws it, scaled into `size`, as a mask of its ink.
std::vector<bool> textMask (const juce::Typeface::Ptr& typeface, const juce::String& text, juce::Point<int> size)
{
    juce::Font font (typeface);
    font.setHeight (200.0f);
    // Drawn large, with 40 pixels of margin on the left and right and the baseline at 240 of 320,
    // so that the glyphs are not cut off and their shape survives the scaling down.
    juce::Image big (juce::Image::ARGB, font.getStringWidth (text) + 80, 320, true);
    {
        juce::Graphics g (big);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 40, 240);
    }
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = 0; y < big.getHeight(); ++y)
        for (int x = 0; x < big.getWidth(); ++x)
            if (big.getPixelAt (x, y).getAlpha() > 128)
            {
                ink = any ? ink.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }
    std::vector<bool> mask ((size_t) (size.x * size.y), false);
    // A text without ink has nothing to crop, so the mask stays all false.
    if (! any)
        return mask;
    // Cropping to the ink before scaling removes position and size from the comparison, leaving
    // only the shapes. Position and width are checked separately in `expectText`.
    const auto fitted = big.getClippedImage (ink).rescaled (size.x, size.y, juce::Graphics::highResamplingQuality);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            mask[(size_t) (y * size.x + x)] = fitted.getPixelAt (x, y).getAlpha() > 128;
    return mask;
}

// How well the ink at an anchor matches a text (intersection over union of the two masks).
float textMatch (const PaintedPanel& panel, const juce::Rectangle<int>& ink, const juce::String& text)
{
    // Also keeps an empty rectangle from being used as the size of the mask.
    if (ink.isEmpty())
        return 0.0f;
    const auto expected = textMask (panel.assets->typeface, text, { ink.getWidth(), ink.getHeight() });
    int both = 0, either = 0;
    for (int y = 0; y < ink.getHeight(); ++y)
        for (int x = 0; x < ink.getWidth(); ++x)
        {
            const bool painted =
                panel.image.getPixelAt (ink.getX() + x, ink.getY() + y).getPerceivedBrightness() > 0.6f;
            const bool wanted = expected[(size_t) (y * ink.getWidth() + x)];
            both += painted && wanted;
            either += painted || wanted;
        }
    // Pixels inked in both masks over pixels inked in either: 40 shared out of 60 gives 0.67, and
    // identical masks give 1.
    return either > 0 ? (float) both / (float) either : 0.0f;
}

// The value text's ink is centred on its anchor, and it reads `text` rather than `other` (unless
// `other` is empty).
void expectText (const PaintedPanel& panel, const paintgeom::TextAnchor& anchor, const juce::String& text,
                 const juce::String& other, float dx = 0, float dy = 0)
{
    const auto ink = inkBounds (panel, anchor, dx, dy);
    ASSERT_FALSE (ink.isEmpty()) << panel.name << ": no text at the anchor of \"" << text << "\"";
    const auto centre = anchor.centre.point (dx, dy) * panel.scale;
    // A fixed pixel and a half for rounding plus a twentieth of the text's height: a height of 100
    // units at scale 0.5 allows 4 pixels.
    const float tolerance = 1.5f + 0.05f * anchor.height * panel.scale;
    EXPECT_NEAR (ink.toFloat().getCentreX(), centre.x, tolerance) << panel.name << " \"" << text << "\"";
    EXPECT_NEAR (ink.toFloat().getCentreY(), centre.y, tolerance) << panel.name << " \"" << text << "\"";
    EXPECT_LE ((float) ink.getWidth(), anchor.maxWidth * panel.scale + 2.0f) << panel.name << " \"" << text << "\"";

    if (other.isEmpty())
        return;
    const float right = textMatch (panel, ink, text);
    const float wrong = textMatch (panel, ink, other);
    // Two conditions, because a fair match alone is not enough: digits look somewhat alike, so the
    // right text must also beat the misreading by a clear margin.
    EXPECT_GT (right, 0.5f) << panel.name << ": the ink does not read \"" << text << "\"";
    EXPECT_GT (right, wrong + 0.1f) << panel.name << ": \"" << text << "\" and \"" << other << "\" read alike";
}

// ---------------------------------------------------------------------------------------------
// Sounds

struct ParameterValue
{
    const char* id;
    // In the parameter's own units, such as a choice index or a time in seconds, not the 0 to 1
    // value a host sends.
    float plain;
};

// Sets the values in the order listed. An unknown id fails and returns, leaving the values after
// it unset.
void applySound (ZendravoxAudioProcessor& processor, const std::vector<ParameterValue>& values)
{
    for (const auto& v : values)
    {
        auto* parameter = processor.apvts.getParameter (v.id);
        ASSERT_NE (parameter, nullptr) << v.id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v.plain));
    }
}

// The panel of an open editor, read back after each snapshot.
PaintedPanel panelOf (EditorWindow& window)
{
    PaintedPanel panel;
    panel.scale = window.editor().getUiScale();
    panel.assets = EditorTestAccess::assets (window.editor());
    return panel;
}

// Paints the editor as it stands into the panel and keeps the snapshot as a test artefact.
void takeSnapshot (EditorWindow& window, PaintedPanel& panel, const juce::String& name)
{
    // Replaces only the image and the name. The scaled pictures stay cached, which lets a test
    // take several snapshots of one editor cheaply.
    panel.image = window.snapshot();
    panel.name = name;
    editortest::writePng (panel.image, "painted-" + name);
}

// Opens an editor at `width` on a processor already holding its sound, so that the editor starts
// from that sound as when a host opens it.
PaintedPanel paintEditor (ZendravoxAudioProcessor& processor, int width, const juce::String& name)
{
    // The window closes on return; the panel keeps the image and a share of the artwork, which is
    // all the checks read.
    EditorWindow window (processor, width);
    auto panel = panelOf (window);
    takeSnapshot (window, panel, name + "-" + juce::String (width));
    return panel;
}

// The result is dereferenced without a test, so the id must exist; the same holds for `plain`.
float normalised (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getParameter (id)->getValue();
}

float plain (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

int rounded (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    // Choices and whole numbers are stored as floats, so they are rounded before they are compared
    // or used as an index.
    return juce::roundToInt (plain (processor, id));
}

// A text of the same length that reads differently, to tell the painted text from.
juce::String misreading (const juce::String& text)
{
    // Digits move by 5 and anything else becomes W, or X if it was W, so each character changes.
    // "375 ms" becomes "820WWW" and "1/4" becomes "6W9".
    juce::String other;
    for (auto c : text)
        other << (juce::CharacterFunctions::isDigit (c) ? (juce::juce_wchar) ('0' + (c - '0' + 5) % 10)
                                                        : (juce::juce_wchar) (c == 'W' ? 'X' : 'W'));
    return other;
}

// Below these scales value texts are too few pixels high to find, or to read their glyphs back.
constexpr float findableTextScale = 0.2f;
// The three painted widths fall on either side of both limits: 760 gives a scale of 0.13 and skips
// texts, 1273 gives 0.22 and checks position only, and 2850 gives 0.5 and checks the reading too.
constexpr float readableTextScale = 0.4f;

void expectValueText (const PaintedPanel& panel, const paintgeom::TextAnchor& anchor, const juce::String& text,
                      float dx = 0, float dy = 0)
{
    // An empty second text tells `expectText` to stop after position and width.
    if (panel.scale >= findableTextScale)
        expectText (panel, anchor, text, panel.scale >= readableTextScale ? misreading (text) : juce::String(), dx, dy);
}

// What lies under oscillator i's lamps: the background, its frame and title, and (when asked)
// its block.
Stack oscStack (int i, bool withBlock)
{
    // `i` counts from 0, while parameter ids count from 1. Frame and title have one picture per
    // oscillator, but the block is a single picture moved down by `oscStep` for each.
    const juce::String word = paintgeom::oscWords[i];
    Stack stack{ { "SFONDO" }, { "cornice_OSC_" + word + "_ON" }, { "titolo_OSCILLATOR_" + word + "_ON" } };
    if (withBlock)
        stack.push_back ({ "OSC_ON_blocco", 0, (float) i * paintgeom::oscStep });
    return stack;
}

// Every lamp, switch and picture that the sound selects, against the one it would show otherwise.
void expectPanelFollowsSound (const PaintedPanel& panel, ZendravoxAudioProcessor& processor)
{
    using namespace paintgeom;
    // Expectations come from the processor's current values, so this works for any sound. It must
    // be called before those values change again, since the panel is a snapshot.
    for (int i = 0; i < 3; ++i)
    {
        const juce::String prefix = "osc" + juce::String (i + 1) + "_";
        const juce::String word = oscWords[i];
        const float dy = (float) i * oscStep;
        // Strictly above the limit: 0.0005 is off and 0.0006 is on, which two of the chosen sounds
        // check.
        const bool on = plain (processor, prefix + "level") > 0.0005f;
        const juce::String lit = "cornice_OSC_" + word + "_ON", unlit = "cornice_OSC_" + word;
        expectShows (panel, { on ? lit : unlit }, { on ? unlit : lit }, {}, Stack{ { "SFONDO" } });
        if (! on)
        {
            // The off block is laid out at oscillator 3 and moved up to this oscillator.
            expectShows (panel, { "OSC_OFF_blocco", 0, dy + oscOffBlockDy }, { "OSC_ON_blocco", 0, dy });
            // An oscillator that is off has no lit wave buttons to judge.
            continue;
        }

        const int wave = juce::jlimit (0, 5, rounded (processor, prefix + "wave"));
        const Stack under = oscStack (i, true);
        for (int w = 0; w < 6; ++w)
        {
            // The pulse picture covers the selected pulse button; it is judged below.
            if (w != pulseWave || wave != pulseWave)
                expectLamp (panel, { juce::String ("osc_onda_") + oscWaveNames[w] + "_SEL", 0, dy }, w == wave, under);
        }
        if (wave == pulseWave)
        {
            // Maps a width of 0.01 to 0.99 onto the 17 pictures 0 to 16. For 0.3 it is 0.29 / 0.98
            // * 16 = 4.73, so picture 5; for 0.5 it is picture 8.
            const int picture = juce::jlimit (
                0, 16, juce::roundToInt ((plain (processor, prefix + "pulse_width") - 0.01f) / 0.98f * 16));
            const auto name = [] (int n) { return "osc_pulse_pw_" + juce::String (n).paddedLeft ('0', 2); };
            auto underPicture = under;
            underPicture.push_back ({ "osc_onda_pulse_SEL", 0, dy });
            // Stepping 8 places round the 17 pictures always reaches a different one, far enough
            // away to look different: 5 is judged against 13.
            expectShows (panel, { name (picture), 0, dy }, { name ((picture + 8) % 17), 0, dy }, {}, underPicture);
        }
    }

    const int mode = rounded (processor, "voice_mode");
    for (const auto& button : voiceModeButtons)
    {
        const juce::String base = juce::String ("voice_") + button.name;
        // A mode without a button, such as 4, matches none of them, so all the buttons are then
        // expected dark.
        const bool lit = button.mode == mode;
        expectShows (panel, { base + (lit ? "_ON" : "_OFF") }, { base + (lit ? "_OFF" : "_ON") });
    }

    const bool highPass = rounded (processor, "filter_type") == 1;
    const Stack filterStack{ { "SFONDO" }, { "FILTER_UNISON_TUNE_blocco" } };
    expectLamp (panel, { "filtro_HP_ON" }, highPass, filterStack);
    expectLamp (panel, { "filtro_LP_ON" }, ! highPass, filterStack);
    for (const auto& [type, slopeId, lit] :
         { std::tuple{ "HP", "filter_slope_hp", highPass }, std::tuple{ "LP", "filter_slope_lp", ! highPass } })
    {
        // Each filter type keeps its own slope and shows it even when unselected, only unlit. High
        // pass at 24 with low pass at 12 expects `filtro_HP24_ON` and `filtro_LP12_OFF`.
        const juce::String base = juce::String ("filtro_") + type + (rounded (processor, slopeId) == 1 ? "24" : "12");
        expectShows (panel, { base + (lit ? "_ON" : "_OFF") }, { base + (lit ? "_OFF" : "_ON") });
    }

    // A slot without a source dims both of its boxes.
    const Stack matrixStack{ { "SFONDO" }, { "MASTER_ADSR_MATRIX_blocco" }, { "matrix_frecce" } };
    for (int r = 0; r < matrixRows; ++r)
    {
        const bool used = rounded (processor, "mod" + juce::String (r + 1) + "_source") > 0;
        // Source and destination box are the same picture shifted sideways. Both candidates are
        // that picture too and differ just in opacity, so the smaller minimum difference of 12 is
        // used.
        for (const float dx : { 0.0f, matrixDestDx })
            expectShows (panel, { "matrix_riquadro_ON", dx, matrixBoxDy[r], used ? 1.0f : 0.45f },
                         { "matrix_riquadro_ON", dx, matrixBoxDy[r], used ? 0.45f : 1.0f }, {}, matrixStack, 12.0f);
    }

    const bool hardSync = plain (processor, "hard_sync") > 0.5f;
    expectShows (panel, { hardSync ? "hard_sync_ON" : "hard_sync_OFF" },
                 { hardSync ? "hard_sync_OFF" : "hard_sync_ON" });
    // Only type 0 lights this button; the other types leave it off.
    const bool tube = rounded (processor, "fx_dist_type") == 0;
    expectShows (panel, { tube ? "tasto_tube_ON" : "tasto_tube_OFF" }, { tube ? "tasto_tube_OFF" : "tasto_tube_ON" });
    const bool sub = plain (processor, "sub_on") > 0.5f;
    expectShows (panel, { sub ? "SUB_OSC_ON_blocco" : "SUB_OSC_OFF_blocco" },
                 { sub ? "SUB_OSC_OFF_blocco" : "SUB_OSC_ON_blocco" }, { 1960, 3230, 330, 150 });

    const bool synced = plain (processor, "fx_delay_sync") > 0.5f;
    const Stack effectsStack{ { "SFONDO" }, { "LFO_FX_blocco" }, { "lfo_riga" }, { "lfo_scritte_centro" } };
    expectLamp (panel, { "delay_NOTE_ON" }, synced, effectsStack);
    expectLamp (panel, { "delay_TIME_ON" }, ! synced, effectsStack);
    const int delayMode = juce::jlimit (0, 2, rounded (processor, "fx_delay_mode"));
    for (int m = 0; m < 3; ++m)
        expectLamp (panel, { juce::String ("delay_") + delayModeNames[m] + "_ON" }, m == delayMode, effectsStack);

    for (int j = 0; j < 2; ++j)
    {
        const juce::String prefix = "lfo" + juce::String (j + 1) + "_";
        const float dx = (float) j * lfoStep;
        for (const char* lamp : { "sync", "retrig" })
        {
            const bool on = plain (processor, prefix + lamp) > 0.5f;
            const juce::String base = juce::String ("lfo_") + lamp;
            expectShows (panel, { base + (on ? "_ON" : "_OFF"), dx }, { base + (on ? "_OFF" : "_ON"), dx });
        }
        const int wave = juce::jlimit (0, 5, rounded (processor, prefix + "wave"));
        for (int w = 0; w < 6; ++w)
            expectLamp (panel, { juce::String ("lfo_onda_") + lfoWaveNames[w] + "_ON", dx }, w == wave, effectsStack);
    }

    // Takes the text from the parameter's own list of choices. The id must name a choice
    // parameter, as the cast is not tested.
    const auto choiceName = [&] (const char* id)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        return choice->choices[choice->getIndex()];
    };
    // The time is stored in seconds and shown in whole milliseconds, so 0.375 reads "375 ms". With
    // sync on, the note's name takes its place.
    expectValueText (panel, delayValueText,
                     synced ? choiceName ("fx_delay_note")
                            : juce::String (juce::roundToInt (plain (processor, "fx_delay_time") * 1000)) + " ms");
    expectValueText (panel, stackText, juce::String (rounded (processor, "stack_voices")));
    for (const auto& bend : pitchBendTexts)
        expectValueText (panel, bend.anchor, juce::String (rounded (processor, bend.paramId)));
    // Shown as a whole percentage: 0.3 reads "30".
    expectValueText (panel, oscKnobRows[2].anchor,
                     juce::String (juce::roundToInt (plain (processor, "osc1_pulse_width") * 100)));
}

constexpr int paintedWidths[] = { 760, 1273, 2850 };

// One row of the parameterised test. The name becomes part of the snapshot's file name and of the
// test's name, so it should be unique.
struct ChosenSound
{
    const char* name;
    // Applied on top of `InitSoundProcessor`; parameters not listed keep the values they have
    // there.
    std::vector<ParameterValue> values;
    // What this sound shows beyond what every sound is checked for.
    std::function<void (const PaintedPanel&, ZendravoxAudioProcessor&)> check;
};

const std::vector<ChosenSound>& chosenSounds()
{
    // A local static is built on the first call. The test registration below asks for the size
    // while the program's own statics are still being set up, when a global list might not exist
    // yet.
    static const std::vector<ChosenSound> sounds{
        { "every-parameter-at-default",
          {},
          [] (const PaintedPanel& panel, ZendravoxAudioProcessor&)
          {
              expectValueText (panel, paintgeom::oscKnobRows[3].anchor, "C");
              expectValueText (panel, paintgeom::delayValueText, "375 ms");
          } },
        { "osc2-off-at-0.0005", { { "osc2_level", 0.0005f }, { "osc3_level", 1.0f } }, {} },
        { "osc2-on-at-0.0006", { { "osc2_level", 0.0006f } }, {} },
        { "osc1-pulse-width-0.3",
          { { "osc1_wave", 5.0f }, { "osc1_pulse_width", 0.3f } },
          [] (const PaintedPanel& panel, ZendravoxAudioProcessor&)
          {
              auto under = oscStack (0, true);
              under.push_back ({ "osc_onda_pulse_SEL" });
              // 0.3 must give picture 5. It is judged against 8, the picture for a width of 0.5,
              // so a picture that ignored the parameter would be caught.
              expectShows (panel, { "osc_pulse_pw_05" }, { "osc_pulse_pw_08" }, {}, under);
              expectValueText (panel, paintgeom::oscKnobRows[2].anchor, "30");
          } },
        { "hp-24db", { { "filter_type", 1.0f }, { "filter_slope_hp", 1.0f }, { "filter_slope_lp", 0.0f } }, {} },
        { "mono", { { "voice_mode", 1.0f } }, {} },
        { "stack-has-no-button", { { "voice_mode", 4.0f }, { "stack_voices", 3.0f } }, {} },
        { "delay-synced-to-a-quarter",
          { { "fx_delay_sync", 1.0f }, { "fx_delay_note", 9.0f } },
          [] (const PaintedPanel& panel, ZendravoxAudioProcessor& processor)
          {
              expectValueText (panel, paintgeom::delayValueText, "1/4");
              // The time knob follows the note value while synced.
              if (panel.scale >= findableTextScale)
              {
                  // The angle runs from -135 to 135 degrees as the normalised note goes from 0 to
                  // 1. It is the note's value and not the delay time's that is expected to turn
                  // the knob.
                  EXPECT_NEAR (measuredTickAngle (panel, { "delay_time_tacca" }, { "LFO_FX_blocco" }),
                               270.0f * normalised (processor, "fx_delay_note") - 135.0f, 4.0f);
              }
          } },
        { "switches-flipped",
          { { "hard_sync", 1.0f },
            { "fx_dist_type", 2.0f },
            { "sub_on", 1.0f },
            { "lfo2_sync", 1.0f },
            { "lfo1_retrig", 1.0f },
            { "lfo2_wave", 4.0f },
            { "fx_delay_mode", 2.0f },
            { "pitchbend_down", 12.0f } },
          {} },
    };
    return sounds;
}

// The parameter is a pair: an index into `chosenSounds` and a window width.
class PaintedSound : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (PaintedSound, ShowsItsLampsPicturesAndTextsAtEverySize)
{
    const auto& sound = chosenSounds()[(size_t) std::get<0> (GetParam())];
    InitSoundProcessor processor;
    // The sound is in place before the editor opens, so the first paint already has to show it.
    applySound (processor, sound.values);
    const auto panel = paintEditor (processor, std::get<1> (GetParam()), sound.name);
    expectPanelFollowsSound (panel, processor);
    if (sound.check)
        sound.check (panel, processor);
}

INSTANTIATE_TEST_SUITE_P (
    EditorPaint, PaintedSound,
    testing::Combine (testing::Range (0, (int) chosenSounds().size()), testing::ValuesIn (paintedWidths)),
    [] (const auto& testInfo)
    {
        // GoogleTest accepts only letters, digits and underscores in these names, so dashes and
        // dots are replaced: "osc2-off-at-0.0005" at 760 becomes "osc2_off_at_0_0005_760".
        auto name =
            juce::String (chosenSounds()[(size_t) std::get<0> (testInfo.param)].name).replaceCharacters ("-.", "__");
        return (name + "_" + juce::String (std::get<1> (testInfo.param))).toStdString();
    });

TEST (EditorPaint, TheStartUpSoundShowsWhatItsParametersSelect)
{
    ZendravoxAudioProcessor processor;
    // One processor serves all three widths, with a new editor opened on it for each.
    for (const int width : paintedWidths)
        expectPanelFollowsSound (paintEditor (processor, width, "start-up-sound"), processor);
}

// ---------------------------------------------------------------------------------------------
// Knob ticks

struct TickCase
{
    const char* tick;
    const char* paramId;
    const char* block;
    // Degrees to either side of upright, so the whole travel is twice this.
    float sweep;
    // Canvas units by which tick and block are both moved down, for a knob of a lower oscillator.
    float dy;
    float lowest; // the lowest normalised value the tick is drawn at
};

TEST (EditorPaint, KnobTicksTurnThroughTheirOwnSweepWithTheNormalisedValue)
{
    // Each knob's own block lies under its tick, so what differs from the block is the tick.
    const TickCase ticks[] = {
        { "osc_semi_tacca_ON", "osc1_semitone", "OSC_ON_blocco", 143.8f, 0, 0 },
        { "osc_detune_tacca_ON", "osc1_detune", "OSC_ON_blocco", 135.0f, 0, 0 },
        // At level 0 the oscillator is off and has no level tick.
        { "osc_volume_tacca_ON", "osc1_level", "OSC_ON_blocco", 144.8f, 0, 0.01f },
        { "osc_oct_tacca_ON", "osc2_octave", "OSC_ON_blocco", 143.8f, paintgeom::oscStep, 0 },
        { "master_tacca_ON", "level", "MASTER_ADSR_MATRIX_blocco", 135.0f, 0, 0.01f },
        { "filter_cutoff_tacca", "filter_cutoff", "FILTER_UNISON_TUNE_blocco", 135.0f, 0, 0 },
        { "master_tune_tacca", "master_tune", "velocity_blocco", 135.0f, 0, 0 },
        { "reverb_mix_tacca", "fx_reverb_mix", "LFO_FX_blocco", 135.0f, 0, 0 },
        { "rate_tacca", "drift_rate", "LFO_FX_blocco", 126.0f, 0, 0 },
        { "glide_time_tacca", "glide_time", "LFO_FX_blocco", 125.7f, 0, 0 },
        { "stack_voice_tacca", "stack_voices", "LFO_FX_blocco", 125.6f, 0, 0 },
        { "sub_mix_tacca_ON", "sub_level", "SUB_OSC_ON_blocco", 130.0f, 0, 0 },
    };
    // Both ends of every sweep, and one value between.
    for (const float position : { 0.0f, 1.0f, 0.3f })
    {
        InitSoundProcessor processor;
        // Turns on oscillator 2 and the sub oscillator, because the ticks listed for them are
        // measured against the ON blocks.
        applySound (processor, { { "osc2_level", 0.8f }, { "sub_on", 1.0f } });
        for (const auto& t : ticks)
            processor.apvts.getParameter (t.paramId)->setValueNotifyingHost (juce::jmax (position, t.lowest));

        for (const int width : { 1273, 2850 })
        {
            const auto panel = paintEditor (processor, width, "ticks-at-" + juce::String (position));
            for (const auto& t : ticks)
            {
                // Runs from -sweep at 0 to +sweep at 1: a sweep of 135 at 0.3 gives 81 - 135 = -54
                // degrees. The value is read back from the parameter because one with steps may
                // settle beside the position it was given.
                const float expected = 2.0f * t.sweep * normalised (processor, t.paramId) - t.sweep;
                EXPECT_NEAR (measuredTickAngle (panel, { t.tick, 0, t.dy }, { t.block, 0, t.dy }), expected, 4.0f)
                    << t.tick << " at " << position << ", " << panel.name;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Animated parts

TEST (EditorPaint, PulseWidthRegionMixesTheLitBlockOverItsNeutralCopyByTheGlowLevel)
{
    InitSoundProcessor processor;
    applySound (processor, { { "osc1_wave", 5.0f }, { "osc1_pulse_width", 0.5f } });
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    auto panel = panelOf (window);

    const auto& region = paintgeom::oscGlowRegions[0].area;
    // The block is left out of the stack, since how strongly it is drawn is what is being
    // measured.
    const Stack under = oscStack (0, false);
    // Leave out what is drawn over the block here: the upright tick and the value text.
    const auto& tick = panel.element ("osc_pw_tacca_ON");
    // At a width of 0.5 the tick stands upright, so a narrow strip over the upper half of its
    // picture covers it.
    const auto tickLine = juce::Rectangle<float> (tick.x + tick.w * 0.35f, tick.y, tick.w * 0.3f, tick.h * 0.55f);
    const auto& text = paintgeom::oscKnobRows[2].anchor;
    const auto textArea =
        juce::Rectangle<float> (text.maxWidth + 16, text.height + 16).withCentre (text.centre.point());

    for (const float level : { 0.0f, 0.3f, 1.0f })
    {
        EditorTestAccess::pulseWidthGlowLevel (editor)[0] = level;
        takeSnapshot (window, panel, "pulse-width-glow-" + juce::String (level));

        // Distance of the painted pixels from the lit block at each opacity over the neutral one.
        std::map<float, double> distance;
        int count = 0;
        const auto pixels = panel.toPixels (region.rect());
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            {
                // Converts the pixel's centre back to canvas units, in which the excluded areas
                // are given.
                const auto canvas = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) / panel.scale;
                if (tickLine.contains (canvas) || textArea.contains (canvas))
                    continue;
                const auto neutral = composed (panel, under, { "OSC_ON_blocco_neutro" }, x, y);
                const auto block = panel.elementPixel ("OSC_ON_blocco", 0, 0, x, y);
                // The neutral copy differs from the block only in its blue accents.
                if (colourDistance (neutral, neutral.overlaidWith (block)) < 12.0f)
                    continue;
                ++count;
                // Sums over the same pixels can be compared as they stand, without dividing by the
                // count.
                for (const float mix : { 0.0f, 0.3f, 1.0f })
                    distance[mix] += colourDistance (panel.image.getPixelAt (x, y),
                                                     neutral.overlaidWith (block.withMultipliedAlpha (mix)));
            }
        ASSERT_GT (count, 20) << "the region holds no coloured artwork to fade";
        for (const float mix : { 0.0f, 0.3f, 1.0f })
        {
            if (mix != level)
            {
                // At a glow of 0.3 the pixels must be nearer to the 0.3 mix than to the bare
                // neutral copy or the fully lit block.
                EXPECT_LT (distance[level], distance[mix]) << "glow " << level << " looks like a mix of " << mix;
            }
        }
    }
}

TEST (EditorPaint, LevelMeterBarsRiseFromTheBottomByDecibelsAndTurnRedNearFullScale)
{
    struct MeterCase
    {
        float level;
        // Equals 1 + 20 * log10(level) / 60. A level of 0.5 is -6.02 dB and fills 0.8997 of the
        // bar; 0.0009 is about -60.9 dB, below the scale, so nothing is drawn.
        float fraction; // of the bar's height, from −60 dB to 0 dB
        bool red;
    };
    // 0.9 is -0.92 dB and red, while 0.891 is just under -1 dB and still white, so the two pin the
    // colour change between them.
    const MeterCase cases[] = {
        { 1.0f, 1.0f, true },
        { 0.9f, 1.0f + 20.0f * std::log10 (0.9f) / 60.0f, true },
        { 0.891f, 1.0f + 20.0f * std::log10 (0.891f) / 60.0f, false },
        { 0.5f, 0.8997f, false },
        { 0.0009f, 0.0f, false },
        { 0.0f, 0.0f, false },
    };

    InitSoundProcessor processor;
    EditorWindow window (processor, 2850);
    auto& editor = window.editor();
    auto panel = panelOf (window);

    for (const auto& c : cases)
    {
        // Both bars at once: the left one at the level, the right one silent.
        EditorTestAccess::meterLevel (editor)[0] = c.level;
        EditorTestAccess::meterLevel (editor)[1] = 0.0f;
        takeSnapshot (window, panel, "meter-" + juce::String (c.level));

        const auto& bar = paintgeom::meterBars[0];
        // A single column down the middle of the bar is enough to find its top and bottom.
        const int x = juce::roundToInt ((bar.x + bar.w * 0.5f) * panel.scale);
        const auto isBar = [&] (juce::Colour colour)
        {
            return c.red ? colour.getRed() > 200 && colour.getGreen() < 120 && colour.getBlue() < 120
                         : colour.getPerceivedBrightness() > 0.85f;
        };
        int top = -1, bottom = -1;
        // Starts 20 units above the bar and ends 20 below it, so a bar that overruns its frame
        // moves `top` or `bottom` and fails.
        for (int y = juce::roundToInt ((bar.y - 20) * panel.scale);
             y < juce::roundToInt ((bar.y + bar.h + 20) * panel.scale); ++y)
            if (isBar (panel.image.getPixelAt (x, y)))
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }

        if (c.fraction <= 0.0f)
        {
            EXPECT_LT (top, 0) << "a bar is drawn for level " << c.level;
            EXPECT_LT (distanceFromElement (panel, { "LR_meter_blocco" }, bar.rect()), 8.0f);
            continue;
        }
        ASSERT_GE (top, 0) << "no " << (c.red ? "red" : "white") << " bar for level " << c.level;
        // The bar grows upwards from its lower edge: a fraction of 0.8997 leaves about a tenth of
        // the height empty at the top.
        const float expectedTop = (bar.y + bar.h - c.fraction * bar.h) * panel.scale;
        EXPECT_NEAR ((float) top, expectedTop, 2.5f) << "level " << c.level;
        EXPECT_NEAR ((float) bottom, (bar.y + bar.h) * panel.scale, 2.5f) << "level " << c.level;

        // The silent right bar draws nothing.
        EXPECT_LT (distanceFromElement (panel, { "LR_meter_blocco" }, paintgeom::meterBars[1].rect()), 8.0f);
    }
}

TEST (EditorPaint, FlashesLightTheBrightCopyOfTheLitSwitchOnly)
{
    InitSoundProcessor processor;
    applySound (processor, { { "voice_mode", 1.0f },
                             { "filter_type", 1.0f },
                             { "filter_slope_hp", 1.0f },
                             { "lfo2_wave", 4.0f },
                             { "lfo2_sync", 0.0f } });
    EditorWindow window (processor, 2850);
    auto& editor = window.editor();
    auto panel = panelOf (window);

    // Written straight into the editor in place of a real switch change, so the snapshot shows the
    // flashes at full strength.
    EditorTestAccess::voiceModeFlashLevel (editor) = 1.0f;
    EditorTestAccess::filterFlashLevel (editor) = 1.0f;
    for (int k = 0; k < 3; ++k)
        EditorTestAccess::lfoSwitchFlashLevel (editor, 1, k) = 1.0f;
    takeSnapshot (window, panel, "flashes-at-full");

    // Each bright copy keeps only the glow of its lamp, drawn over the lit lamp.
    const float dx = paintgeom::lfoStep;
    const Stack filter{ { "SFONDO" }, { "FILTER_UNISON_TUNE_blocco" }, { "velocity_blocco" } };
    const Stack effects{ { "SFONDO" }, { "LFO_FX_blocco" }, { "lfo_riga" }, { "lfo_scritte_centro" } };
    // Takes the stack by value, so the shared stacks stay unchanged from one check to the next.
    const auto over = [] (Stack stack, const Placed& lamp)
    {
        stack.push_back (lamp);
        return stack;
    };
    // The glow is faint against a lamp that is already lit, hence the lower minimum difference of
    // 8.
    expectShows (panel, { "voice_MONO_BRIGHT" }, {}, {}, over (filter, { "voice_MONO_ON" }), 8.0f);
    expectShows (panel, { "filtro_HP24_BRIGHT" }, {}, {}, over (filter, { "filtro_HP24_ON" }), 8.0f);
    expectShows (panel, { "lfo_onda_sqr_BRIGHT", dx }, {}, {}, over (effects, { "lfo_onda_sqr_ON", dx }), 8.0f);
    // A switch that is off has nothing to flash, and LFO 1 has no flash of its own.
    expectShows (panel, {}, { "lfo_sync_BRIGHT", dx }, {}, over (effects, { "lfo_sync_OFF", dx }), 8.0f);
    expectShows (panel, {}, { "lfo_onda_sine_BRIGHT" }, {}, over (effects, { "lfo_onda_sine_ON" }), 8.0f);
}

TEST (EditorPaint, TypingAPitchBendRangeHidesOnlyThatValue)
{
    InitSoundProcessor processor;
    EditorWindow window (processor, 2850);
    auto& editor = window.editor();
    auto panel = panelOf (window);

    // The entry box itself is not on the panel here, so only the painted values show.
    EditorTestAccess::valueEntryParamId (editor) = "pitchbend_up";
    EditorTestAccess::valueEntryEditor (editor).setVisible (true);
    takeSnapshot (window, panel, "typing-pitch-bend-up");

    // The value is hidden when the box is visible and its id names this number. The second number
    // has to stay, so the box's visibility alone must not hide both.
    EXPECT_TRUE (inkBounds (panel, paintgeom::pitchBendTexts[0].anchor).isEmpty());
    expectValueText (panel, paintgeom::pitchBendTexts[1].anchor, "2");

    // The id still names the first number; making the box invisible must be enough to bring the
    // value back.
    EditorTestAccess::valueEntryEditor (editor).setVisible (false);
    panel.image = window.snapshot();
    expectValueText (panel, paintgeom::pitchBendTexts[0].anchor, "2");
}

TEST (EditorPaint, OnlyTheFirstPaintBuildsTheScaledPicturesAPaintAfterAResizeRecordsTheNewScale)
{
    InitSoundProcessor processor;
    EditorWindow window (processor, 1273);
    auto& editor = window.editor();
    const float firstScale = 1273.0f / 5700.0f;
    window.snapshot();
    // The first paint builds the pictures at once, so the rendered and the pending scale agree at
    // 1273 / 5700, about 0.223.
    EXPECT_FLOAT_EQ (EditorTestAccess::renderedScale (editor), firstScale);
    EXPECT_FLOAT_EQ (EditorTestAccess::pendingScale (editor), firstScale);

    // Dragging the corner must not rescale every picture on every frame.
    editor.setSize (2850, 2100);
    const auto stretched = window.snapshot();
    // The paint after the resize only notes 0.5 as pending. The cached background is still 1273
    // pixels wide while the window is 2850.
    EXPECT_FLOAT_EQ (EditorTestAccess::renderedScale (editor), firstScale);
    EXPECT_FLOAT_EQ (EditorTestAccess::pendingScale (editor), 0.5f);
    EXPECT_EQ (EditorTestAccess::scaledImageCache (editor).at ("SFONDO").getWidth(),
               juce::roundToInt (5700 * firstScale));
    // The old pictures are stretched to the new size meanwhile: the whole window is painted.
    EXPECT_GT (
        editortest::meanColour (stretched, stretched.getBounds().removeFromBottom (200)).getPerceivedBrightness(),
        0.02f);
}

TEST (EditorPaint, TheReversedNoteFaderShowsItsFirstNoteAtTheFarEndOfTheTrack)
{
    const Stack under{ { "SFONDO" }, { "LFO_FX_blocco" }, { "lfo_riga" }, { "lfo_scritte_centro" } };
    // Normalised note value, and where along the track (0 = start, 1 = end) its thumb sits.
    for (const auto& [note, along] : { std::pair{ 0.0f, 1.0f }, { 1.0f, 0.0f } })
    {
        InitSoundProcessor processor;
        applySound (processor, { { "lfo1_sync", 1.0f } });
        // Set as a normalised value, so the two ends are reached without knowing how many notes
        // there are.
        processor.apvts.getParameter ("lfo1_note")->setValueNotifyingHost (note);
        EditorWindow window (processor, 2850);
        auto panel = panelOf (window);
        takeSnapshot (window, panel, "lfo1-note-fader-at-" + juce::String (note));

        const auto& tracks = EditorTestAccess::linearSliders (window.editor());
        const auto track =
            std::find_if (tracks.begin(), tracks.end(), [] (auto& t) { return t.paramId == "lfo1_note"; });
        ASSERT_NE (track, tracks.end());
        const auto& thumb = panel.element (track->thumbElement);
        // Gives the thumb's picture at a fraction of the way along the track. The shift is the
        // wanted centre minus the centre the picture has in the artwork, because `Placed` counts
        // from the artwork's own position.
        const auto placed = [&] (float fraction)
        {
            const auto centre = track->start + (track->end - track->start) * fraction;
            return Placed{ track->thumbElement, centre.x - thumb.x - thumb.w / 2, centre.y - thumb.y - thumb.h / 2 };
        };
        expectShows (panel, placed (along), {}, {}, under);
        // Also checks the opposite end for absence, so a thumb drawn at both ends would fail.
        expectShows (panel, {}, placed (1.0f - along), {}, under);
    }
}

TEST (EditorPaint, GridsRestUnlitWithTheMasterOffAndGlowWithMidiOnlyWhileItIsOn)
{
    for (const bool masterOn : { false, true })
    {
        InitSoundProcessor processor;
        applySound (processor, { { "level", masterOn ? 0.7f : 0.0f } });
        EditorWindow window (processor, 2850);
        auto& editor = window.editor();
        auto panel = panelOf (window);
        // Stopped before the level is set, so that no timer tick can change it ahead of the
        // snapshot.
        EditorTestAccess::stopTimer (editor);
        EditorTestAccess::midiActivityLevel (editor) = 1.0f;
        takeSnapshot (window, panel, juce::String ("grids-with-midi-master-") + (masterOn ? "on" : "off"));

        for (const juce::String side : { "sinistra", "destra" })
        {
            // At full MIDI activity the glow is expected at an opacity of 0.75, not fully opaque.
            const Placed unlit{ "griglia_" + side + "_SPENTA" }, glow{ "griglia_" + side + "_FORMA", 0, 0, 0.75f };
            if (masterOn)
            {
                // With the master on, the unlit grid must be gone and the glow lies directly on
                // the background. With it off, the unlit grid shows and the same MIDI level must
                // add nothing over it.
                expectShows (panel, {}, unlit, {}, { { "SFONDO" } });
                expectShows (panel, glow, {}, {}, { { "SFONDO" } }, 8.0f);
            }
            else
            {
                expectShows (panel, unlit, {}, {}, { { "SFONDO" } });
                expectShows (panel, {}, glow, {}, { { "SFONDO" }, unlit }, 8.0f);
            }
        }
    }
}

} // namespace
