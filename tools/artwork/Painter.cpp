/*
 * Draws the panel's parts in JUCE by stacking translucent fills and strokes from back to front, so
 * the order of calls inside each function is what makes the look. Small parts build larger ones:
 * plates take a shadow and screws, fader slots and value windows end in the same recess, lamps
 * join a button face with lettering. Lettering is turned into an outline path first, so it can be
 * placed by its ink and then both filled and stroked. The typeface is the one piece of state kept
 * between calls, so it is set before any lettering is drawn.
 */
#include "tools/artwork/Painter.h"

#include <cmath>

namespace art
{
namespace
{
// Read afresh for each piece of lettering, so a new face affects later calls and leaves finished
// drawing alone. There is no lock, so set it and draw from one thread.
juce::Typeface::Ptr typeface;

// The baseline lies on y = 0 and the line starts near x = 0, so the letters reach into negative y.
// Tracking is extra spacing as a fraction of the font height, not in canvas units.
juce::Path textOutline (const juce::String& s, float height, float tracking)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, s, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

// Horizontal placing uses the bounds of the ink, not the advance widths. With ink from 2 to 42 and
// centre.x = 100, centre shifts by 78, left by 98 and right by 58. So for left and right,
// `centre.x` is the edge the ink touches.
juce::Path placedText (const juce::String& s, juce::Point<float> centre, float height, Align align, float tracking)
{
    auto p = textOutline (s, height, tracking);
    const auto b = p.getBounds();
    float x = centre.x - b.getCentreX();
    if (align == Align::left)
        x = centre.x - b.getX();
    else if (align == Align::right)
        x = centre.x - b.getRight();
    // Centre on the cap height so lines of different letters share one middle.
    const float capMiddle = -0.35f * height;
    // At height 100 capMiddle is -35, so the baseline lands 35 below the requested centre,
    // whatever letters the string holds.
    p.applyTransform (juce::AffineTransform::translation (x, centre.y - capMiddle));
    return p;
}
} // namespace

juce::Colour accentColour (panel::Accent accent)
{
    switch (accent)
    {
    case panel::Accent::blue:
        return colour::blue;
    case panel::Accent::green:
        return colour::green;
    case panel::Accent::white:
        return colour::lettering;
    case panel::Accent::amber:
        // Amber leaves the switch for the return below, which also gives every path through the
        // function a value.
        break;
    }
    return colour::amber;
}

void setTypeface (juce::Typeface::Ptr face)
{
    typeface = std::move (face);
}

void text (juce::Graphics& g, const juce::String& s, juce::Point<float> centre, float height, juce::Colour c,
           Align align, float tracking)
{
    g.setColour (c);
    g.fillPath (placedText (s, centre, height, align, tracking));
}

void glowText (juce::Graphics& g, const juce::String& s, juce::Point<float> centre, float height, juce::Colour c,
               float glow, Align align, float tracking)
{
    const auto p = placedText (s, centre, height, align, tracking);
    // Widest and faintest first, so the light builds up towards the letters. With glow 0.8 the
    // alphas run 0.048, 0.096, 0.144, 0.192 while the widths shrink from 0.2 to 0.05 of the
    // height. Half of each stroke lies outside the outline, so the halo reaches a tenth of the
    // height.
    for (int i = 4; i >= 1; --i)
    {
        g.setColour (c.withAlpha (glow * 0.06f * (float) (5 - i)));
        g.strokePath (p, juce::PathStrokeType (height * 0.05f * (float) i, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
    }
    g.setColour (c);
    g.fillPath (p);
}

void softShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float depth)
{
    for (int i = 6; i >= 1; --i)
    {
        const float grow = depth * (float) i / 6.0f;
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.fillRoundedRectangle (r.expanded (grow).translated (0.0f, grow * 0.6f), corner + grow);
    }
}

void plate (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    softShadow (g, r, corner, 24.0f);
    g.setGradientFill (
        juce::ColourGradient (colour::plateTop, 0.0f, r.getY(), colour::plateBottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    // Light catches the upper edge, the lower edge falls into shadow.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, r.getY(),
                                             juce::Colours::white.withAlpha (0.02f), 0.0f, r.getBottom(), false));
    g.drawRoundedRectangle (r.reduced (2.5f), corner - 2.0f, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawRoundedRectangle (r, corner, 3.0f);
    // Larger corners push the screws inwards up to a limit of 34: the default corner of 26 gives
    // 34, a corner of 12 gives 20.
    const float inset = std::min (34.0f, corner + 8.0f);
    for (auto p :
         { r.getTopLeft() + juce::Point<float> (inset, inset), r.getTopRight() + juce::Point<float> (-inset, inset),
           r.getBottomLeft() + juce::Point<float> (inset, -inset),
           r.getBottomRight() + juce::Point<float> (-inset, -inset) })
        screw (g, p, 9.0f);
}

void recessed (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // A pale lip that catches light. Grown by 1.5 and moved down by 2, it shows 3.5 below the hole
    // and 1.5 at the sides, while its top edge hides under the recess drawn next.
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f).expanded (1.5f), corner + 1.5f);
    g.setColour (colour::recess);
    g.fillRoundedRectangle (r, corner);
    // The shade under the upper rim ends at 35% of the height; below that the gradient stays
    // transparent and the plain recess shows.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), 0.0f, r.getY(),
                                             juce::Colours::transparentBlack, 0.0f, r.getY() + r.getHeight() * 0.35f,
                                             false));
    g.fillRoundedRectangle (r, corner);
}

void valueWindow (juce::Graphics& g, juce::Point<float> centre, float w, float h)
{
    recessed (g, juce::Rectangle<float> (w, h).withCentre (centre), h * 0.22f);
}

void screw (juce::Graphics& g, juce::Point<float> c, float r)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff4a4b4e), c.x, c.y - r, juce::Colour (0xff18191a), c.x, c.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawLine (c.x - r * 0.6f, c.y + r * 0.25f, c.x + r * 0.6f, c.y - r * 0.25f, r * 0.28f);
}

void halo (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour colour, float strength)
{
    juce::ColourGradient grad (colour.withAlpha (strength), c.x, c.y, colour.withAlpha (0.0f), c.x + radius, c.y, true);
    // The extra stop makes the light drop faster than a straight fade: at 35% of the radius it is
    // down to 45% of the strength, where a linear fade would still have 65%.
    grad.addColour (0.35, colour.withAlpha (strength * 0.45f));
    g.setGradientFill (grad);
    g.fillEllipse (juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (c));
}

// The unison knobs sit close to their panel's edge; their scale is drawn a little tighter.
static float scaleRadius (const panel::Knob& k)
{
    // The body's dots and the tick's marker both take their radius from here, so the marker stays
    // on the ring. A radius of 90 gives 99 for a tick name starting with "unison" and 104.4 for
    // others, so renaming a tick can move its scale.
    return k.r * (juce::String (k.tick).startsWith ("unison") ? 1.1f : 1.16f);
}

void knobBody (juce::Graphics& g, const panel::Knob& k, float dy, bool lit)
{
    const juce::Point<float> c (k.cx, k.cy + dy);
    const float r = k.r;
    const bool coloured = k.accent == panel::Accent::blue || k.accent == panel::Accent::green;

    // Scale: a dot every tenth of the sweep, the ends and the middle larger.
    const float sr = scaleRadius (k);
    for (int i = 0; i <= 10; ++i)
    {
        // Angles count clockwise from straight up, hence sine for x and minus cosine for y.
        // `sweep` is half the travel: 135 runs from -135 to +135 in steps of 27 degrees, with i =
        // 5 at the top.
        const float angle = juce::degreesToRadians (-k.sweep + 2.0f * k.sweep * (float) i / 10.0f);
        const juce::Point<float> p (c.x + sr * std::sin (angle), c.y - sr * std::cos (angle));
        const bool major = i == 0 || i == 5 || i == 10;
        // This is a radius, with a floor that keeps dots visible on small knobs. At r = 73 a major
        // dot is 3.65, while a minor one would be 2.34 and is held at 2.4.
        const float dot = std::max (2.4f, r * (major ? 0.05f : 0.032f));
        auto dotColour = lit ? juce::Colour (0xffb9b9bb) : juce::Colour (0xff5d5e61);
        if (coloured && lit)
            dotColour = k.accent == panel::Accent::blue ? colour::blueRing : colour::greenRing;
        g.setColour (dotColour);
        g.fillEllipse (juce::Rectangle<float> (2 * dot, 2 * dot).withCentre (p));
    }

    // Shadow under the knob, the skirt, then the cap.
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.75f), c.x, c.y + r * 0.15f,
                                 juce::Colours::transparentBlack, c.x + r * 1.12f, c.y + r * 0.15f, true);
    g.setGradientFill (shadow);
    // The ellipse radius of 1.12r matches the end of the gradient, so the shadow has no hard rim.
    // Sitting 0.15r low, it shows below the skirt and is covered at the top.
    g.fillEllipse (juce::Rectangle<float> (2.24f * r, 2.24f * r).withCentre (c.translated (0.0f, r * 0.15f)));

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff58595c), c.x, c.y - r, juce::Colour (0xff161617), c.x, c.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.drawEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c), std::max (1.5f, r * 0.02f));

    // Knurled edge of the skirt.
    const int ridges = r > 150 ? 72 : 36;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        // 1 at the top and 0 at the bottom, so the ridges fade from alpha 0.10 to 0.03 as if lit
        // from above.
        const float shade = 0.5f + 0.5f * std::cos (a);
        g.setColour (juce::Colours::white.withAlpha (0.03f + 0.07f * shade));
        g.drawLine (c.x + r * 0.86f * std::sin (a), c.y - r * 0.86f * std::cos (a), c.x + r * 0.97f * std::sin (a),
                    c.y - r * 0.97f * std::cos (a), std::max (1.0f, r * 0.018f));
    }

    if (coloured)
    {
        g.setColour (lit ? (k.accent == panel::Accent::blue ? colour::blueRing : colour::greenRing)
                         : juce::Colour (0xff48494c));
        // The ring is centred on 0.81r and normally 0.06r wide, so it fills 0.78r to 0.84r,
        // between the cap edge at 0.76r and the ridges starting at 0.86r. Change one of these and
        // check the others.
        g.drawEllipse (juce::Rectangle<float> (1.62f * r, 1.62f * r).withCentre (c), std::max (2.0f, r * 0.06f));
    }

    const float cr = r * 0.76f;
    juce::ColourGradient cap (juce::Colour (0xff48494c), c.x, c.y - cr, juce::Colour (0xff1f2021), c.x, c.y + cr,
                              false);
    g.setGradientFill (cap);
    g.fillEllipse (juce::Rectangle<float> (2 * cr, 2 * cr).withCentre (c));
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.13f), c.x, c.y - cr * 0.6f,
                                juce::Colours::white.withAlpha (0.0f), c.x + cr * 0.9f, c.y - cr * 0.6f, true);
    g.setGradientFill (sheen);
    g.fillEllipse (juce::Rectangle<float> (2 * cr, 2 * cr).withCentre (c));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (juce::Rectangle<float> (2 * cr, 2 * cr).withCentre (c), std::max (1.2f, r * 0.015f));
}

// `coloured` matters for blue and green knobs, which turn neutral grey without it; amber and white
// come out the same either way. `lit` overrides both, as an unlit tick is always dark grey. Draw
// it over knobBody, and turn it about the knob's centre so that the marker follows the scale.
void knobTick (juce::Graphics& g, const panel::Knob& k, float dy, bool lit, bool coloured)
{
    const juce::Point<float> c (k.cx, k.cy + dy);
    const float r = k.r;
    auto light = coloured ? accentColour (k.accent) : colour::amber;
    if (k.accent == panel::Accent::white && ! coloured)
        light = colour::lettering;
    if (! coloured && (k.accent == panel::Accent::blue || k.accent == panel::Accent::green))
        light = juce::Colour (0xffd8d8d8);
    const auto pointer = lit ? light : juce::Colour (0xff77787b);

    const float width = std::max (3.0f, r * 0.085f);
    const juce::Line<float> line (c.x, c.y - r * 0.3f, c.x, c.y - r * 0.9f);
    juce::Path p;
    p.startNewSubPath (line.getStart());
    p.lineTo (line.getEnd());
    if (lit)
    {
        for (int i = 3; i >= 1; --i)
        {
            g.setColour (pointer.withAlpha (0.09f));
            g.strokePath (p, juce::PathStrokeType (width * (1.0f + 0.9f * (float) i), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        }
    }
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // A dark edge half as wide again as the pointer separates it from the cap and from its own
    // glow, so it goes between the two.
    g.strokePath (p, juce::PathStrokeType (width * 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (pointer);
    g.strokePath (p, stroke);
    if (lit)
    {
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.strokePath (
            p, juce::PathStrokeType (width * 0.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The marker on the scale ring shows the value from afar.
    const float sr = scaleRadius (k);
    const float dot = std::max (3.5f, r * 0.06f);
    // Upright, the marker falls on the middle dot of the scale and covers it, being 0.06r against
    // 0.05r.
    const juce::Point<float> m (c.x, c.y - sr);
    if (lit)
        halo (g, m, dot * 3.2f, pointer, 0.55f);
    g.setColour (pointer);
    g.fillEllipse (juce::Rectangle<float> (2 * dot, 2 * dot).withCentre (m));
}

void buttonFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit, juce::Colour light, float corner)
{
    softShadow (g, r, corner, 8.0f);
    g.setGradientFill (juce::ColourGradient (lit ? juce::Colour (0xff35322e) : juce::Colour (0xff303133), 0.0f,
                                             r.getY(), lit ? juce::Colour (0xff201e1b) : juce::Colour (0xff1b1c1d),
                                             0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // Stops short by `corner` at both ends, so the highlight stays on the straight part of the top
    // edge.
    g.drawLine (r.getX() + corner, r.getY() + 2.0f, r.getRight() - corner, r.getY() + 2.0f, 2.0f);
    if (lit)
    {
        for (int i = 3; i >= 1; --i)
        {
            g.setColour (light.withAlpha (0.12f));
            // The outermost outline is 7.5 out and 3 wide, so the glow reaches 9 beyond the
            // button.
            g.drawRoundedRectangle (r.expanded ((float) i * 2.5f), corner + (float) i * 2.5f, 3.0f);
        }
        g.setColour (light);
        // Pulled in by half the stroke width, so the lit frame ends exactly on the button's edge.
        g.drawRoundedRectangle (r.reduced (1.5f), corner, 3.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        g.drawRoundedRectangle (r, corner, 2.5f);
    }
}

void led (juce::Graphics& g, juce::Point<float> c, float r, bool lit, juce::Colour light)
{
    if (lit)
        halo (g, c, r * 3.0f, light, 0.5f);
    g.setColour (juce::Colours::black);
    g.fillEllipse (juce::Rectangle<float> (2.4f * r, 2.4f * r).withCentre (c));
    if (lit)
    {
        // The white spot sits 0.3r above the middle, and the light's own colour is reached at
        // about 1.04r, near the rim.
        juce::ColourGradient core (juce::Colours::white, c.x, c.y - r * 0.3f, light, c.x + r, c.y, true);
        g.setGradientFill (core);
    }
    else
    {
        // Keeps the hue of the light, so a dark led still hints at its colour.
        g.setColour (light.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.4f));
    }
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
}

// Takes both the oscillator and the LFO names, such as "triangle" and "tri". An unknown name gives
// an empty path, so nothing is drawn. Sine and triangle show one cycle, saws and squares two.
juce::Path wavePath (const juce::String& wave, juce::Rectangle<float> b, float pulseWidth)
{
    juce::Path p;
    const float x0 = b.getX(), x1 = b.getRight(), top = b.getY(), bottom = b.getBottom();
    const float mid = b.getCentreY(), w = b.getWidth();
    if (wave == "sine")
    {
        for (int i = 0; i <= 64; ++i)
        {
            const float t = (float) i / 64.0f;
            const float y = mid - std::sin (t * juce::MathConstants<float>::twoPi) * b.getHeight() * 0.5f;
            if (i == 0)
                p.startNewSubPath (x0 + t * w, y);
            else
                p.lineTo (x0 + t * w, y);
        }
    }
    else if (wave == "triangle" || wave == "tri")
    {
        p.startNewSubPath (x0, mid);
        p.lineTo (x0 + w * 0.25f, top);
        p.lineTo (x0 + w * 0.75f, bottom);
        p.lineTo (x1, mid);
    }
    else if (wave == "saw" || wave == "saw_up")
    {
        p.startNewSubPath (x0, bottom);
        p.lineTo (x0 + w * 0.5f, top);
        p.lineTo (x0 + w * 0.5f, bottom);
        p.lineTo (x1, top);
        p.lineTo (x1, bottom);
    }
    else if (wave == "saw_dw")
    {
        p.startNewSubPath (x0, top);
        p.lineTo (x0 + w * 0.5f, bottom);
        p.lineTo (x0 + w * 0.5f, top);
        p.lineTo (x1, bottom);
        p.lineTo (x1, top);
    }
    else if (wave == "square" || wave == "sqr" || wave == "pulse")
    {
        // `pulseWidth` counts for "pulse" alone and is a fraction of one cycle, from 0 to 1. In a
        // box 200 wide a cycle is 100, so 0.25 is high from 0 to 25 and from 100 to 125.
        const float duty = wave == "pulse" ? pulseWidth : 0.5f;
        const float period = w * 0.5f;
        p.startNewSubPath (x0, bottom);
        for (int cycle = 0; cycle < 2; ++cycle)
        {
            const float s = x0 + period * (float) cycle;
            p.lineTo (s, top);
            p.lineTo (s + period * duty, top);
            p.lineTo (s + period * duty, bottom);
            p.lineTo (s + period, bottom);
        }
    }
    else if (wave == "sh")
    {
        // Fractions measured from the top, so 0.05 is the highest step. Fixed values keep the icon
        // the same in each run.
        const float levels[] = { 0.2f, 0.85f, 0.45f, 0.05f, 0.65f, 0.3f };
        p.startNewSubPath (x0, top + levels[0] * b.getHeight());
        for (int i = 0; i < 6; ++i)
        {
            const float y = top + levels[i] * b.getHeight();
            p.lineTo (x0 + w * (float) i / 6.0f, y);
            p.lineTo (x0 + w * (float) (i + 1) / 6.0f, y);
        }
    }
    else if (wave == "noise")
    {
        // The fixed seed gives the same jagged line on every call, so lit and dark icons match.
        juce::Random random (7);
        p.startNewSubPath (x0, mid);
        for (int i = 1; i <= 28; ++i)
            p.lineTo (x0 + w * (float) i / 28.0f, mid + (random.nextFloat() - 0.5f) * b.getHeight());
    }
    return p;
}

void waveIcon (juce::Graphics& g, const juce::String& wave, juce::Rectangle<float> box, juce::Colour c, float width,
               bool lit, float pulseWidth)
{
    const auto p = wavePath (wave, box, pulseWidth);
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    if (lit)
    {
        for (int i = 3; i >= 1; --i)
        {
            // The widest glow stroke is 4.3 times `width`, so a lit icon spills about 2.15 widths
            // past its box.
            g.setColour (c.withAlpha (0.12f));
            g.strokePath (p, juce::PathStrokeType (width * (1.0f + 1.1f * (float) i), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        }
    }
    g.setColour (c);
    g.strokePath (p, stroke);
}

void lamp (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool lit, juce::Colour light,
           float textHeight)
{
    // The corner follows the height up to 14: a lamp 50 high gets 11, one of 64 or more gets 14.
    buttonFace (g, r, lit, light, std::min (14.0f, r.getHeight() * 0.22f));
    if (lit)
        glowText (g, label, r.getCentre(), textHeight, light.interpolatedWith (juce::Colours::white, 0.35f), 0.8f);
    else
        text (g, label, r.getCentre(), textHeight, colour::letteringDim);
}

void faderSlot (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width, int ticks)
{
    // A slot runs along one axis: anything not vertical is drawn level at a.y, though its ticks
    // still follow the line from a to b.
    const bool vertical = std::abs (a.x - b.x) < 1.0f;
    // Half a width is added at each end, so the round caps are centred on a and b. From y 2184 to
    // 1534 with width 20, the slot covers 1524 to 2194.
    const auto slot = vertical ? juce::Rectangle<float> (a.x - width / 2, std::min (a.y, b.y) - width / 2, width,
                                                         std::abs (a.y - b.y) + width)
                               : juce::Rectangle<float> (std::min (a.x, b.x) - width / 2, a.y - width / 2,
                                                         std::abs (a.x - b.x) + width, width);
    for (int i = 0; i < ticks; ++i)
    {
        // Pass 0 ticks for none, otherwise at least 2, since the spacing divides by ticks - 1.
        const float t = (float) i / (float) (ticks - 1);
        const auto p = a + (b - a) * t;
        // An odd count puts the long middle tick at the true centre: 11 ticks mark 0, 5 and 10.
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        g.setColour (major ? juce::Colour (0xff8a8b8e) : juce::Colour (0xff505154));
        const float len = major ? 30.0f : 18.0f;
        if (vertical)
        {
            g.drawLine (p.x - width / 2 - 10 - len, p.y, p.x - width / 2 - 10, p.y, 3.0f);
            g.drawLine (p.x + width / 2 + 10, p.y, p.x + width / 2 + 10 + len, p.y, 3.0f);
        }
        else
        {
            g.drawLine (p.x, p.y - width / 2 - 8 - len * 0.6f, p.x, p.y - width / 2 - 8, 3.0f);
        }
    }
    recessed (g, slot, width / 2);
    g.setColour (juce::Colour (0xff3a3b3d));
    if (vertical)
        g.drawLine (a.x, std::min (a.y, b.y), a.x, std::max (a.y, b.y), 2.0f);
    else
        g.drawLine (std::min (a.x, b.x), a.y, std::max (a.x, b.x), a.y, 2.0f);
}

} // namespace art
