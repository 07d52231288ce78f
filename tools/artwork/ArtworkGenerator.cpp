// Draws the panel artwork and packs the UI archive: every element is a row of one table
// (section, name, rectangle, pixels per unit, drawing), and both the PNGs and the layout file
// are written from that table.
//
//   quorvane_artwork <typeface.ttf> <ui_bundle.zip> [folder for loose PNGs]

#include "tools/artwork/Painter.h"
#include "tools/artwork/PanelGeometry.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include <functional>
#include <iostream>
#include <vector>

using namespace art;
using juce::Point;
using Rect = juce::Rectangle<float>;

namespace
{

// One row of the table. The pixel size comes from place times density when density is above zero,
// otherwise from fixedSize, and renderPng makes that choice. The draw callback works in canvas
// coordinates wherever the element lies, because renderPng moves place to the image origin first.
// What it paints outside place is cut off by the image edge.
struct Element
{
    juce::String section;
    juce::String name;
    // File name inside the archive and in the loose PNG folder. The add helpers form it as name
    // plus ".png", but the background row sets its own, so code that needs the file must read this
    // field and not rebuild it from name.
    juce::String file;
    Rect place;
    float density; // image pixels per canvas unit; 0 with fixedSize
    juce::Point<int> fixedSize;
    // Run by renderPng after buildTable has returned. A callback must therefore hold copies of its
    // captures, or references to panel data that outlives the table.
    std::function<void (juce::Graphics&)> draw;
    // Set for rows made by addTick. It makes layoutJson write a rotation centre in the middle of
    // the picture, which is right only because tickRect centres the picture on the knob's axis.
    bool knobTick = false;
};

// Half a pixel per unit is one image pixel per screen pixel at the largest editor size, and keeps
// the decoded set (and the time to decode it when an editor opens) small.
float densityFor (Rect)
{
    // As an example, the 820 by 170 rectangle of an oscillator title becomes a picture of 410 by
    // 85 pixels. Rows pushed into the table directly, such as the background and the popup, give
    // their own density and do not pass through here.
    return 0.5f;
}

// Forms part of the element names, and so of the file names and layout keys, for example
// "titolo_OSCILLATOR_" + "two". The index counts from zero while the printed oscillator number is
// the index plus one.
const char* oscWords[3] = { "one", "two", "three" };

// Vertical shift from oscillator 1 to oscillator i, counted from zero. Index 0 gives no shift, so
// the oscillator coordinates in this file can be written for the first one and moved down.
float oscDy (int i)
{
    return (float) i * panel::oscStep;
}

// Finds a knob by its tick name with an exact, case-sensitive comparison. The returned reference
// points into the list behind panel::knobs(), and the tick rows keep such a reference in their
// callbacks, so that list has to stay alive and in place until the pictures are rendered.
const panel::Knob& knob (const char* tick)
{
    for (const auto& k : panel::knobs())
        if (juce::String (k.tick) == tick)
            return k;
    // An unknown name stops a debug build here. With assertions off the first knob stands in, so a
    // misspelt tick name shows up as a tick drawn at the wrong knob and not as an error.
    jassertfalse;
    return panel::knobs().front();
}

// The square has the knob's centre as its own centre. That lets a tick picture be turned about its
// middle and stay on the knob; an off-centre rectangle would make it wobble.
Rect tickRect (const panel::Knob& k, float dy)
{
    return Rect (k.tickSide, k.tickSide).withCentre ({ k.cx, k.cy + dy });
}

// Turns a centre and full sizes, not half sizes, into a rectangle. Around (2395, y) a 293 by 75
// zone runs from x 2248.5 to 2541.5.
Rect zoneAround (Point<float> c, float w, float h)
{
    return Rect (w, h).withCentre (c);
}

// ---------------------------------------------------------------------------------------------
// Oscillators (drawn at oscillator 1 unless an offset is given)

const Rect oscFrame{ 100, 296, 1688, 1134 };
// Picture area of the titles. Its centre is (880 + 410, 430 + 85) = (1290, 515), the same point
// drawOscTitle writes around, so moving one without the other pushes the text towards an edge of
// its picture.
const Rect oscTitle{ 880, 430, 820, 170 };
const Rect oscBlock{ 87, 274, 1696, 1401 };
// Has to enclose the full set of centres in oscLabels with room for the letters, from DETUNE at y
// 433 down to LEVEL at y 1218. A label moved outside it would be cut off in the lit lettering
// picture.
const Rect oscLettering{ 110, 360, 1660, 930 };
// Oscillator 3 leaves its lower left corner to the pitch-bend panel.
const Rect pitchBendPlate{ 100, 3592, 470, 566 };

// A printed word and the point it is centred on, in oscillator 1 coordinates. The text pointer
// refers to a string literal, so copying the struct is cheap and nothing has to be freed.
struct OscLabel
{
    const char* text;
    Point<float> centre;
};
// Shared by the dark block, which moves the labels down to oscillator 3, and by drawOscLettering,
// which uses them as they stand. One edit here keeps both states aligned.
const OscLabel oscLabels[] = { { "LEVEL", { 426, 1218 } }, { "DETUNE", { 540, 433 } },   { "SEMI", { 920, 1142 } },
                               { "OCT", { 1105, 1142 } },  { "PW", { 1291, 1142 } },     { "PAN", { 1477, 1142 } },
                               { "DIST", { 1663, 1142 } }, { "WAVEFORM", { 1292, 665 } } };
// The comparison goes through juce::String so that characters are compared; comparing the two
// pointers directly would depend on how the literals are stored.
float labelHeight (const OscLabel& l)
{
    return juce::String (l.text) == "WAVEFORM" ? 40.0f : 46.0f;
}

// The first five windows form the row near y 1388, each about 93 units left of the label column
// above it: SEMI is centred at 920 and its window at 827. The sixth sits beside DETUNE on the
// upper line and is drawn narrower, so drawOscBlock depends on its index being 5.
const Point<float> oscValueCentres[] = { { 827, 1388 },  { 1012, 1388 }, { 1198, 1390 },
                                         { 1384, 1388 }, { 1569, 1389 }, { 783, 433 } };

// Returns the outline for oscillator i, already moved into place. Fill, shadow and glow in
// drawOscFrame use this one path, so the notch of the third frame appears in each of them without
// further cases.
juce::Path oscFrameShape (int i)
{
    juce::Path p;
    const auto frame = oscFrame.translated (0, oscDy (i));
    if (i < 2)
    {
        p.addRoundedRectangle (frame, 30.0f);
        return p;
    }
    // An L: the full width above the pitch-bend panel, only right of it below.
    const float notchRight = pitchBendPlate.getRight() + 18, notchTop = pitchBendPlate.getY() - 18;
    // The six corners go clockwise from the top left. The notch corner lies at x 100 + 470 + 18 =
    // 588 and y 3592 - 18 = 3574, which leaves a gap of 18 units around the pitch-bend plate. The
    // order matters: swapping two points would make the outline cross itself.
    juce::Path corners;
    corners.startNewSubPath (frame.getX(), frame.getY());
    corners.lineTo (frame.getRight(), frame.getY());
    corners.lineTo (frame.getRight(), frame.getBottom());
    corners.lineTo (notchRight, frame.getBottom());
    corners.lineTo (notchRight, notchTop);
    corners.lineTo (frame.getX(), notchTop);
    corners.closeSubPath();
    // Rounding comes last because it works on finished corners. It bends the inner corner of the
    // notch with the same radius as the outer ones, which matches the radius of the plain frames
    // above.
    return corners.createPathWithRoundedCorners (30.0f);
}

// Paints from back to front: shadow, plate, edge, then number and screws. The on state changes the
// edge and the colour of the number but not the geometry, so the two pictures of one oscillator
// can replace each other without a jump.
void drawOscFrame (juce::Graphics& g, int i, bool on)
{
    const auto shape = oscFrameShape (i);
    const auto bounds = shape.getBounds();
    // A soft shadow made of six faint copies, the farthest 18 units down and the nearest 3. Where
    // all six overlap they add up to about 39 percent black (1 - 0.92^6), and the lower edge fades
    // in steps.
    for (int s = 6; s >= 1; --s)
    {
        g.setColour (juce::Colours::black.withAlpha (0.08f));
        g.fillPath (shape, juce::AffineTransform::translation (0, (float) s * 3.0f));
    }
    // The gradient runs over the bounds of this frame and not over the canvas, so each of the
    // three frames goes through the full range from top to bottom colour.
    g.setGradientFill (
        juce::ColourGradient (colour::plateTop, 0, bounds.getY(), colour::plateBottom, 0, bounds.getBottom(), false));
    g.fillPath (shape);
    if (on)
    {
        // Strokes of 19, 14 and 9 units lie over one another, so the light is strongest near the
        // line. The widest reaches 9.5 units outside the outline, which fits the 12 units by which
        // the frame rows expand their picture.
        for (int s = 3; s >= 1; --s)
        {
            g.setColour (colour::amber.withAlpha (0.07f));
            g.strokePath (shape, juce::PathStrokeType (4.0f + 5.0f * (float) s));
        }
        g.setColour (colour::amber.withAlpha (0.85f));
        g.strokePath (shape, juce::PathStrokeType (3.0f));
    }
    else
    {
        g.setColour (juce::Colour (0xff3c3d40));
        g.strokePath (shape, juce::PathStrokeType (3.0f));
    }
    // Header strip with the oscillator's number.
    const float dy = oscDy (i);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (Rect (130, 318 + dy, 130, 70), 12.0f);
    text (g, juce::String (i + 1), { 195, 353 + dy }, 60, on ? colour::amber : colour::letteringDim);
    for (auto p : { Point<float> (140, 410), Point<float> (1748, 336) })
        screw (g, p.translated (0, dy), 9.0f);
}

// Draws one title in either state at the same size and letter spacing, so the lit picture covers
// the dark one exactly. The rule below spans x 930 to 1650, which is symmetric about the text
// centre at 1290.
void drawOscTitle (juce::Graphics& g, int i, bool on)
{
    const float dy = oscDy (i);
    const auto c = Point<float> (1290, 515 + dy);
    const juce::String title = "OSCILLATOR " + juce::String (i + 1);
    if (on)
        glowText (g, title, c, 104, colour::amber, 1.0f, Align::centre, 0.14f);
    else
        text (g, title, c, 104, colour::letteringFaint, Align::centre, 0.14f);
    g.setColour ((on ? colour::amber : colour::letteringFaint).withAlpha (0.6f));
    g.fillRect (Rect (930, 585 + dy, 720, 3));
}

// Draws one wave button moved down by dy. Here wave indexes the zones, the icon names and the
// local captions alike, so the three lists must keep one order: sine, triangle, saw, square,
// noise, pulse. When lit is set, dim has no effect on the colours.
void drawWaveButton (juce::Graphics& g, int wave, float dy, bool lit, bool dim, bool icon = true)
{
    const auto zone = panel::oscWaveZones[wave].translated (0, dy);
    const auto face = zone.reduced (9.0f, 9.0f);
    buttonFace (g, face, lit, colour::amber, 14.0f);
    const juce::String names[6] = { "SINE", "TRIANGLE", "SAW", "SQUARE", "NOISE", "PULSE" };
    // The pulse width frames in buildTable work out this same box from the same zone, with insets
    // of 9, 44 and 22 and a height of 46. Changing a number here without changing it there shifts
    // the moving pulse against its button.
    const auto iconBox = Rect (face.getX() + 44, face.getY() + 22, face.getWidth() - 88, 46);
    const auto ink = lit ? colour::amber : (dim ? colour::letteringFaint : juce::Colour (0xffa9aaad));
    // Left out for the selected picture of the pulse button, whose curve comes from the separate
    // PULSE_PW frames. Drawing it here too would leave a fixed pulse visible under the changing
    // one.
    if (icon)
        waveIcon (g, panel::oscWaveNames[wave], iconBox, ink, 5.0f, lit);
    const auto labelCentre = Point<float> (face.getCentreX(), face.getBottom() - 24);
    if (lit)
        glowText (g, names[wave], labelCentre, 34, colour::amber.interpolatedWith (juce::Colours::white, 0.4f), 0.7f);
    else
        text (g, names[wave], labelCentre, 34, dim ? colour::letteringFaint : colour::letteringDim);
    led (g, { face.getX() + 22, face.getY() + 20 }, 6.0f, lit, colour::amber);
}

// Draws the base of an oscillator: six unlit buttons, the knob bodies and the value windows. Ticks
// and the lit button are not part of it, since they have rows of their own. The caller's picture
// rectangle must use the same offset as the one chosen here.
void drawOscBlock (juce::Graphics& g, bool on)
{
    // Drawn at oscillator 1 for the lit block and at oscillator 3 for the dark one.
    const float dy = on ? 0.0f : 2 * panel::oscStep;
    for (int w = 0; w < 6; ++w)
        drawWaveButton (g, w, dy, false, ! on);
    for (const auto& k : panel::knobs())
        if (k.block == panel::Block::oscillator)
            knobBody (g, k, dy, on);
    for (int v = 0; v < 6; ++v)
        valueWindow (g, oscValueCentres[v].translated (0, dy), v == 5 ? 96 : 110, 56);
    // The dark block carries its labels in the picture. The lit block leaves them out because
    // drawOscLettering supplies them as a separate element.
    if (! on)
        for (const auto& l : oscLabels)
            text (g, l.text, l.centre.translated (0, dy), labelHeight (l), colour::letteringDim);
}

void drawOscLettering (juce::Graphics& g)
{
    for (const auto& l : oscLabels)
        text (g, l.text, l.centre, labelHeight (l), colour::lettering);
}

// ---------------------------------------------------------------------------------------------
// Background

void drawGrid (juce::Graphics& g, Rect r, juce::Colour dots, bool lit)
{
    g.setColour (juce::Colour (0xff111112));
    g.fillRect (r);
    const int cols = 9, rows = 8;
    // The rectangle is split into 9 by 8 equal cells with a dot in the middle of each. For a grid
    // of 900 by 800 units a cell is 100 wide, the first dot sits 50 units in from both edges and
    // its radius is 27. Using the smaller cell side keeps dots round and apart when cells are not
    // square.
    const float px = r.getWidth() / (float) cols, py = r.getHeight() / (float) rows;
    for (int row = 0; row < rows; ++row)
    {
        for (int col = 0; col < cols; ++col)
        {
            const Point<float> c (r.getX() + px * ((float) col + 0.5f), r.getY() + py * ((float) row + 0.5f));
            const float dr = std::min (px, py) * 0.27f;
            if (lit)
            {
                // Brightest in the middle, like light behind a grille.
                const float d = c.getDistanceFrom (r.getCentre()) / (r.getWidth() * 0.6f);
                // Distance is measured in units of 0.6 of the width. Up to 0.09 of the width from
                // the centre the strength is capped at 1; from 0.48 of the width outwards it stays
                // at 0.35, so the corner dots still glow. At 0.3 of the width it is 1.15 - 0.5 =
                // 0.65.
                const float strength = juce::jlimit (0.35f, 1.0f, 1.15f - d);
                halo (g, c, dr * 2.6f, dots.withMultipliedBrightness (0.8f), 0.7f * strength);
                g.setColour (dots.interpolatedWith (juce::Colour (0xffffd2a0), 0.3f * strength));
            }
            else
            {
                g.setColour (dots);
            }
            g.fillEllipse (Rect (2 * dr, 2 * dr).withCentre (c));
        }
    }
}

// The frame reaches 14 units beyond the grid, which is also the size of the windows cut in
// drawMasterBlock. Its fill covers the grid area as well, so the grid has to be drawn after it.
void drawGridBezel (juce::Graphics& g, Rect r)
{
    softShadow (g, r.expanded (14), 18, 14);
    g.setColour (juce::Colour (0xff232426));
    g.fillRoundedRectangle (r.expanded (14), 18);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (r.expanded (3), 6, 4);
}

// The drawing is scaled from the width alone, while the height matters just for the centre. For
// the 720 unit logo on the credits panel the radius is 331.2. The slanted line ends at 0.72 of the
// radius on each axis, about 1.02 radii from the centre, so its tip touches the rim of the disc.
void drawLogo (juce::Graphics& g, Rect r)
{
    const auto c = r.getCentre();
    const float rad = r.getWidth() * 0.46f;
    halo (g, c, rad * 1.3f, colour::amber, 0.25f);
    g.setColour (juce::Colour (0xff141415));
    g.fillEllipse (Rect (2 * rad, 2 * rad).withCentre (c));
    g.setColour (colour::amber);
    g.drawEllipse (Rect (1.5f * rad, 1.5f * rad).withCentre (c), rad * 0.13f);
    g.drawLine (c.x + rad * 0.25f, c.y + rad * 0.25f, c.x + rad * 0.72f, c.y + rad * 0.72f, rad * 0.14f);
}

// Paints the whole canvas as one picture, back to front. The brushing lies under the vignette so
// that it darkens with the metal towards the corners, while the name plate, display and plates
// come later and keep their full brightness.
void drawBackground (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (colour::backgroundTop, 0, 0, colour::backgroundBottom, 0, panel::canvasHeight, false));
    g.fillAll();
    // Fine horizontal brushing.
    for (float y = 0; y < panel::canvasHeight; y += 6.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (((int) (y / 6.0f) % 3 == 0) ? 0.012f : 0.006f));
        g.fillRect (0.0f, y, panel::canvasWidth, 2.0f);
    }
    // The last flag makes the gradient radial. Its second point is the canvas corner, so the
    // radius is half the diagonal and the full 45 percent black is reached just at the four
    // corners.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, panel::canvasWidth / 2, panel::canvasHeight / 2,
                                   juce::Colours::black.withAlpha (0.45f), 0, 0, true);
    g.setGradientFill (vignette);
    g.fillAll();

    // Name plate.
    glowText (g, "QUORVANE", { 470, 196 }, 118, colour::amber, 0.9f, Align::left, 0.22f);
    text (g, "POLYPHONIC SYNTHESISER", { 1060, 204 }, 44, colour::letteringDim, Align::left, 0.2f);
    drawLogo (g, panel::logoRect);

    // Preset display: a back-lit window, the preset name is printed dark on it.
    const auto bar = panel::presetBar;
    softShadow (g, bar.expanded (12), 20, 14);
    g.setColour (juce::Colour (0xff0e0e0f));
    g.fillRoundedRectangle (bar.expanded (12), 22);
    g.setGradientFill (
        juce::ColourGradient (colour::lcdTop, 0, bar.getY(), colour::lcdBottom, 0, bar.getBottom(), false));
    g.fillRoundedRectangle (bar, 14);
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    // Thin dark lines every 8 units, kept 8 units inside the window at both ends so they do not
    // cross its rounded corners.
    for (float y = bar.getY() + 6; y < bar.getBottom(); y += 8)
        g.fillRect (bar.getX() + 8, y, bar.getWidth() - 16, 2.0f);
    // The reflection fades to nothing at half the height of the window, which leaves the lower
    // half in the plain display colours.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.25f), 0, bar.getY(),
                                             juce::Colours::transparentWhite, 0, bar.getCentreY(), false));
    g.fillRoundedRectangle (bar.reduced (4), 12);
    g.setColour (juce::Colour (0xff1b1b1f).withAlpha (0.35f));
    // Separates the name from the two preset arrows, whose pictures begin at x 3305. It is printed
    // on the background, so moving the arrows means moving this line as well.
    g.drawLine (3282, bar.getY() + 18, 3282, bar.getBottom() - 18, 3);
    text (g, "PRESET", { bar.getX() - 40, bar.getCentreY() }, 38, colour::letteringDim, Align::right, 0.18f);

    // Voice-mode strip.
    const Rect voiceStrip{ 3690, 112, 862, 228 };
    plate (g, voiceStrip, 22);
    text (g, "VOICE MODE", { 4096.7f, 168 }, 48, colour::lettering, Align::centre, 0.18f);
    // The wells are 252 by 88 units and the voice button pictures 244 by 80, so a rim of 4 units
    // of the well stays visible around each button.
    for (const auto& b : panel::voiceButtons)
        recessed (g, zoneAround (b.centre, 252, 88), 16);

    // The grids at rest, as their base pictures show them.
    for (auto r : { panel::gridLeft, panel::gridRight })
    {
        // The bezel goes first because its fill would cover the dots. These frames belong to the
        // background: the master plate has openings there and draws just an outline around them.
        drawGridBezel (g, r);
        drawGrid (g, r, colour::gridWarm, false);
    }

    // Distortion plate under the buttons.
    plate (g, { 620, 3762, 1150, 390 }, 26);
    text (g, "TYPE", { 860, 4007 }, 38, colour::letteringDim, Align::centre, 0.18f);
    text (g, "OSC SENDS", { 1710, 3900 }, 30, colour::letteringDim, Align::right, 0.16f);
}

// Draws the whole quality panel for either state. The plate and the heading are the same in both,
// so the two pictures are interchangeable and differ in the switch, its lamp and the caption
// below.
void drawHq (juce::Graphics& g, bool on)
{
    const auto r = panel::hqPanel;
    softShadow (g, r, 20, 16);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff323336), 0, r.getY(), juce::Colour (0xff1c1d1f), 0,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 20);
    g.setColour (colour::amber.withAlpha (0.8f));
    g.drawRoundedRectangle (r.reduced (2), 18, 3);
    text (g, "HQ", { r.getCentreX(), 136 }, 54, colour::lettering, Align::centre, 0.2f);
    const auto sw = panel::hqSwitch;
    buttonFace (g, sw, on, colour::amber, 40.0f);
    led (g, sw.getCentre(), 16, on, colour::amber);
    text (g, on ? "4x" : "2x", { r.getCentreX(), 284 }, 30, on ? colour::amber : colour::letteringDim);
}

// ---------------------------------------------------------------------------------------------
// Master, envelope and matrix

const Rect masterPlate{ 1990, 360, 1690, 2830 };

// Contains the fixed parts of the middle plate. The fader thumbs, the master tick, the MASTER
// lettering, the matrix arrows and the highlighted matrix box are rows of their own that go over
// it. The clip set at the start stays in force to the end, so a later addition cannot paint into
// the grids either.
void drawMasterBlock (juce::Graphics& g)
{
    // The grids show through two windows of this plate, and the grid light is painted before it:
    // not even the plate's shadow may fall on them.
    for (auto r : { panel::gridLeft, panel::gridRight })
        g.excludeClipRegion (r.toNearestInt());
    juce::Path plateShape;
    plateShape.addRoundedRectangle (masterPlate, 30);
    for (auto r : { panel::gridLeft, panel::gridRight })
        plateShape.addRoundedRectangle (r.expanded (14), 18);
    // False selects the even-odd rule: a point inside both the plate and a window is enclosed
    // twice and counts as outside. With the non-zero rule the windows would be filled, because the
    // rectangles run in the same direction. Shadow, fill and edge all depend on these holes.
    plateShape.setUsingNonZeroWinding (false);
    for (int s = 6; s >= 1; --s)
    {
        g.setColour (juce::Colours::black.withAlpha (0.08f));
        g.fillPath (plateShape, juce::AffineTransform::translation (0, (float) s * 3.0f));
    }
    g.setGradientFill (juce::ColourGradient (colour::plateTop, 0, masterPlate.getY(), colour::plateBottom, 0,
                                             masterPlate.getBottom(), false));
    g.fillPath (plateShape);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.strokePath (plateShape, juce::PathStrokeType (3.0f));
    // The screws sit 34 units in from each corner of masterPlate, for example 1990 + 34 = 2024 and
    // 3680 - 34 = 3646. They are written out as numbers and do not follow if the plate changes
    // size.
    for (auto p :
         { Point<float> (2024, 394), Point<float> (3646, 394), Point<float> (2024, 3156), Point<float> (3646, 3156) })
        screw (g, p, 9.0f);
    for (auto r : { panel::gridLeft, panel::gridRight })
    {
        // Drawn on the edge of the openings, 14 units outside the clipped grid area, so the clip
        // does not cut into the line.
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (r.expanded (14), 18, 4);
    }

    // Cooling slots beside the master knob, as on the hardware this panel follows.
    for (int i = 0; i < 6; ++i)
        recessed (g, Rect (2060.0f + 40.0f * (float) i, 560, 20, 620), 10);
    text (g, "OUTPUT", { 2160, 1250 }, 36, colour::letteringDim, Align::centre, 0.2f);

    // Master knob with its numbered scale.
    const auto& master = knob ("master_tacca");
    for (int i = 0; i <= 10; ++i)
    {
        // Zero points straight up and angles grow clockwise, so sine gives x and minus cosine
        // gives y on a canvas whose y grows downwards. Number 0 lands at -135 degrees, 5 at 0
        // degrees directly above the knob and 10 at +135. The scale thus leaves a gap of 90
        // degrees at the bottom.
        const float a = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
        const float rr = master.r * 1.27f;
        text (g, juce::String (i), { master.cx + rr * std::sin (a), master.cy - rr * std::cos (a) }, 46,
              colour::letteringDim);
    }
    knobBody (g, master, 0, true);
    // Envelope faders.
    const char* adsr[] = { "A", "D", "S", "R" };
    // Each slot runs from y 2184 up to y 1534, a travel of 650 units. The thumb picture
    // adsr_pomello is laid out at the lower end of the first slot, so a change of 2184 has to be
    // made in both places.
    for (int i = 0; i < 4; ++i)
    {
        faderSlot (g, { panel::adsrX[i], 2184 }, { panel::adsrX[i], 1534 }, 22, 11);
        text (g, adsr[i], { panel::adsrX[i], 2274 }, 46, colour::lettering);
    }
    text (g, "AMP ENVELOPE", { 2850, 1466 }, 36, colour::letteringDim, Align::centre, 0.2f);
    text (g, "MIDI", { 2266, 2262 }, 32, colour::letteringDim, Align::centre, 0.2f);
    text (g, "MIDI", { 3434, 2262 }, 32, colour::letteringDim, Align::centre, 0.2f);

    // Modulation matrix.
    text (g, "MODULATION MATRIX", { 2850, 2390 }, 54, colour::lettering, Align::centre, 0.2f);
    text (g, "SOURCE", { 2395, 2470 }, 36, colour::letteringDim, Align::centre, 0.2f);
    text (g, "AMOUNT", { 2850, 2470 }, 36, colour::letteringDim, Align::centre, 0.2f);
    text (g, "DESTINATION", { 3303, 2470 }, 36, colour::letteringDim, Align::centre, 0.2f);
    for (int row = 0; row < 6; ++row)
    {
        // The slot, both wells and the row number share the centre line from panel::matrixRowY.
        // drawMatrixArrows and drawMatrixBox read the same array, so a row moves as a whole across
        // the three pictures.
        const float y = panel::matrixRowY[row];
        faderSlot (g, { 2610, y }, { 3089, y }, 18, 9);
        for (float x : { 2395.0f, 3303.0f })
            recessed (g, zoneAround ({ x, y }, 293, 75), 12);
        text (g, juce::String (row + 1), { 2215, y }, 34, colour::letteringDim);
    }
}

// A picture apart from the plate. Its table rectangle starts at (2625, 1309) and measures 443 by
// 120, which puts its centre at (2846.5, 1369), the point used here.
void drawMasterLettering (juce::Graphics& g)
{
    glowText (g, "MASTER", { 2846.5f, 1369 }, 96, juce::Colour (0xfffff6ea), 0.6f, Align::centre, 0.2f);
}

// Paints the arrows for all six rows in a single picture: one between the source well and the
// slot, one between the slot and the destination well. Each points right, with its tip 8 units
// beyond the given x.
void drawMatrixArrows (juce::Graphics& g)
{
    for (int row = 0; row < 6; ++row)
    {
        const float y = panel::matrixRowY[row];
        for (float x : { 2553.0f, 3145.0f })
        {
            juce::Path arrow;
            arrow.addTriangle (x - 6, y - 12, x - 6, y + 12, x + 8, y);
            g.setColour (colour::amber.withAlpha (0.85f));
            g.fillPath (arrow);
        }
    }
}

// The lit frame for a well, drawn at the source well of the first row. It measures 287 by 70, and
// the outer glow adds 5.5 units on each side, giving 298 by 81. That just fits the 299 by 82
// rectangle of its table row.
void drawMatrixBox (juce::Graphics& g)
{
    const auto r = zoneAround ({ 2395, panel::matrixRowY[0] }, 287, 70);
    g.setColour (juce::Colour (0xff17181a));
    g.fillRoundedRectangle (r, 12);
    g.setColour (colour::amber.withAlpha (0.75f));
    g.drawRoundedRectangle (r.reduced (1.5f), 11, 3);
    g.setColour (colour::amber.withAlpha (0.12f));
    g.drawRoundedRectangle (r.expanded (3), 14, 5);
}

// Draws a fader thumb, with vertical meaning the direction of travel; the grip lines lie across
// it. Callers pass the picture area reduced by 4 units, which keeps some room around the thumb for
// its shadow.
void drawThumb (juce::Graphics& g, Rect r, bool vertical)
{
    softShadow (g, r, 8, 10);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8c8d90), 0, r.getY(), juce::Colour (0xff3c3d40), 0,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 8);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (r, 8, 2.5f);
    g.setColour (juce::Colour (0xff1a1b1c));
    const auto c = r.getCentre();
    for (int i = -1; i <= 1; ++i)
    {
        if (vertical)
            g.fillRect (Rect (r.getWidth() * 0.7f, 3).withCentre (c.translated (0, (float) i * 10)));
        else
            g.fillRect (Rect (3, r.getHeight() * 0.7f).withCentre (c.translated ((float) i * 10, 0)));
    }
    // Drawn after the three grip lines. It is longer and thicker than the middle one and hides it,
    // so what remains visible is an amber mark between two dark lines.
    g.setColour (colour::amber);
    if (vertical)
        g.fillRect (Rect (r.getWidth() * 0.8f, 4).withCentre (c));
    else
        g.fillRect (Rect (4, r.getHeight() * 0.8f).withCentre (c));
}

void drawPitchBend (juce::Graphics& g)
{
    plate (g, pitchBendPlate, 26);
    text (g, "BEND", { 335, 3625 }, 34, colour::letteringDim, Align::centre, 0.2f);
    for (auto c : { panel::pitchBendUp, panel::pitchBendDown })
        valueWindow (g, c, 118, 92);
    text (g, "UP", { 200, 3656.5f }, 36, colour::lettering, Align::centre, 0.15f);
    text (g, "DOWN", { 200, 4080 }, 36, colour::lettering, Align::centre, 0.15f);
    // Step arrows: up and down for each range.
    const float ys[4] = { 3763.3f, 3812.8f, 3924.4f, 3973.9f };
    // Even entries point up and odd ones down, so the order of ys has to stay up, down, up, down.
    // The two centres of a pair are 49.5 units apart and the zones 46 high, so they do not
    // overlap. The first face covers y 3743.3 to 3783.3 after the reduction.
    for (int i = 0; i < 4; ++i)
    {
        const auto zone = Rect (185.9f, ys[i] - 23, 130, 46).reduced (4, 3);
        buttonFace (g, zone, false, colour::amber, 8);
        juce::Path tri;
        const auto c = zone.getCentre();
        if (i % 2 == 0)
            tri.addTriangle (c.x - 16, c.y + 9, c.x + 16, c.y + 9, c.x, c.y - 10);
        else
            tri.addTriangle (c.x - 16, c.y - 9, c.x + 16, c.y - 9, c.x, c.y + 10);
        g.setColour (colour::lettering);
        g.fillPath (tri);
    }
    text (g, "ST", { 440, 3788 }, 30, colour::letteringDim);
    text (g, "ST", { 440, 3949 }, 30, colour::letteringDim);
}

// ---------------------------------------------------------------------------------------------
// Sub oscillator

const Rect subPlate{ 1990, 3230, 1690, 920 };

// Draws the complete sub oscillator plate in either state. The on flag changes the title, the
// label colours, the knobs, the icons and the power switch. The fixed, filter and wave buttons are
// drawn unlit in both pictures, because their lit parts are separate rows laid over them.
void drawSubBlock (juce::Graphics& g, bool on)
{
    plate (g, subPlate, 30);
    const auto ink = on ? colour::lettering : colour::letteringDim;
    if (on)
        glowText (g, "SUB OSC", { 2040, 3300 }, 60, colour::amber, 0.8f, Align::left, 0.16f);
    else
        text (g, "SUB OSC", { 2040, 3300 }, 60, colour::letteringFaint, Align::left, 0.16f);
    text (g, "-1 OCTAVE", { 2040, 3362 }, 32, colour::letteringDim, Align::left, 0.16f);
    knobBody (g, knob ("sub_mix_tacca"), 0, on);
    knobBody (g, knob ("sub_dist_tacca"), 0, on);
    text (g, "MIX", { 2849, 3292 }, 46, ink);
    text (g, "DIST", { 3200, 3403 }, 36, ink, Align::right);
    for (auto zone : { panel::subFixZone, panel::subFilterZone })
    {
        buttonFace (g, zone.reduced (6), false, colour::amber, 54.0f);
        g.setColour (juce::Colour (0xff3b3c3f));
        // Same ellipse as in drawSubRing, reduced by 18 with a line of 6. If the two differed, the
        // edge of this one would show beside the lit or dark ring placed on top.
        g.drawEllipse (zone.reduced (18), 6);
    }
    text (g, "FIXED", { 2424, 3632 }, 36, ink);
    text (g, "TO FILTER", { 2424, 3841 }, 36, ink);
    const char* waves[3] = { "sine", "triangle", "square" };
    const char* waveText[3] = { "SIN", "TRI", "SQR" };
    for (int i = 0; i < 3; ++i)
    {
        // The 115 unit square is reduced to a face of 99, and the sub_onda rows repeat these
        // numbers for the lit face. The caption is centred 99.5 units right of the button's
        // centre, outside that 115 unit picture, so lighting a button leaves its caption as it is.
        const auto zone = zoneAround (panel::subWaveCentres[i], 115, 115).reduced (8);
        buttonFace (g, zone, false, colour::amber, 14);
        waveIcon (g, waves[i], zone.reduced (24, 34), on ? juce::Colour (0xffa9aaad) : colour::letteringFaint, 5,
                  false);
        text (g, waveText[i], { zone.getRight() + 50, zone.getCentreY() }, 32, ink);
    }
    // Power switch under the mix knob.
    const auto sw = panel::subOnZone.reduced (6);
    buttonFace (g, sw, on, colour::amber, 16);
    led (g, { sw.getX() + 34, sw.getCentreY() }, 9, on, colour::amber);
    if (on)
        glowText (g, "ON", { sw.getCentreX() + 18, sw.getCentreY() }, 40, colour::amber, 0.8f);
    else
        text (g, "OFF", { sw.getCentreX() + 18, sw.getCentreY() }, 40, colour::letteringDim);
}

// The ring around a sub oscillator switch. When lit, strokes of 24, 18 and 12 units are laid down
// first as the glow, and the sharp line goes over them.
void drawSubRing (juce::Graphics& g, Rect zone, bool lit)
{
    const auto ring = zone.reduced (18);
    if (lit)
    {
        for (int i = 3; i >= 1; --i)
        {
            g.setColour (colour::amber.withAlpha (0.14f));
            g.drawEllipse (ring, 6.0f + 6.0f * (float) i);
        }
    }
    g.setColour (lit ? colour::amber : juce::Colour (0xff4a4b4e));
    g.drawEllipse (ring, 6);
}

// The dot in the middle of a sub oscillator switch. Its table rows are 60 units square, which
// leaves 30 units on each side of the centre for the lit halo of 26.
void drawSubMark (juce::Graphics& g, Rect zone, bool lit)
{
    const auto c = zone.getCentre();
    if (lit)
        halo (g, c, 26, colour::amber, 0.6f);
    g.setColour (lit ? juce::Colour (0xffffe1b0) : juce::Colour (0xff2a2b2d));
    g.fillEllipse (Rect (22, 22).withCentre (c));
}

// ---------------------------------------------------------------------------------------------
// Filter, unison, tuning

const Rect filterPlate{ 3830, 480, 1660, 1390 };
// Drawn as a separate picture from the filter block. Its table row expands the plate by 30 units
// so that the shadow around it is not cut off at once.
const Rect velocityPlate{ 4590, 92, 970, 376 };

// Draws the filter and unison plate in its resting state. Knob bodies come from panel::knobs(),
// but the words are placed by fixed coordinates, so moving a knob in the geometry leaves its label
// behind unless the number here is changed too.
void drawFilterBlock (juce::Graphics& g)
{
    plate (g, filterPlate, 30);
    // A dark line with a faint light one directly beside it reads as an engraved groove. The
    // dividers in the effects block and the rules under the unison labels are built the same way.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (Rect (4060, 520, 3, 1310));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (Rect (4063, 520, 2, 1310));

    text (g, "UNISON", { 3950, 532 }, 50, colour::amber, Align::centre, 0.16f);
    for (const auto& k : panel::knobs())
        if (k.block == panel::Block::filter)
            knobBody (g, k, 0, true);
    text (g, "VOICES", { 3927, 843 }, 48, colour::lettering, Align::centre, 0.1f);
    text (g, "DETUNE", { 3927, 1175 }, 48, colour::lettering, Align::centre, 0.1f);
    text (g, "SPREAD", { 3927, 1507 }, 48, colour::lettering, Align::centre, 0.1f);
    // Rules under each label tie it to the knob above.
    for (float y : { 885.0f, 1217.0f, 1549.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (Rect (3862, y, 130, 3));
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (Rect (3862, y + 3, 130, 2));
    }

    text (g, "FILTER", { 4150, 560 }, 76, colour::amber, Align::left, 0.2f);
    // A low-pass response, printed on the panel as a reminder of what the section does.
    {
        const Rect box{ 4160, 640, 420, 190 };
        recessed (g, box, 14);
        juce::Path curve;
        // The curve starts level at 70 units below the top of the box, rises into a small hump
        // before the corner, then falls to 175. Since y grows downwards, smaller values are higher
        // on the panel. The coordinates are relative to the box, so it can be moved as a unit.
        curve.startNewSubPath (box.getX() + 20, box.getY() + 70);
        curve.lineTo (box.getX() + 230, box.getY() + 70);
        curve.quadraticTo (box.getX() + 290, box.getY() + 70, box.getX() + 300, box.getY() + 40);
        curve.quadraticTo (box.getX() + 315, box.getY() + 10, box.getX() + 330, box.getY() + 80);
        curve.quadraticTo (box.getX() + 350, box.getY() + 160, box.getX() + 400, box.getY() + 175);
        g.setColour (juce::Colour (0xff3a3b3e));
        // Three grid lines at 105, 210 and 315 units divide the width of 420 into quarters. They
        // are painted before the curve so that it runs over them.
        for (int i = 1; i < 4; ++i)
            g.fillRect (Rect (box.getX() + 105.0f * (float) i, box.getY() + 12, 2, box.getHeight() - 24));
        // A wide faint stroke under a narrow strong one along the same path gives the line its
        // glow. The order matters, since the wide stroke painted last would veil the sharp line.
        g.setColour (colour::amber.withAlpha (0.18f));
        g.strokePath (curve, juce::PathStrokeType (12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour::amber.withAlpha (0.8f));
        g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    text (g, "RESONANCE", { 4863, 800 }, 46, colour::lettering, Align::centre, 0.1f);
    text (g, "CUTOFF", { 4499, 982 }, 50, colour::lettering, Align::centre, 0.1f);
    text (g, "ENV AMT", { 5262, 997 }, 38, colour::lettering, Align::left, 0.08f);
    text (g, "KEY TRK", { 5262, 1145 }, 38, colour::lettering, Align::left, 0.08f);
    text (g, "TYPE", { 5200, 1262 }, 28, colour::letteringDim, Align::centre, 0.16f);
    text (g, "dB", { 5297, 1262 }, 28, colour::letteringDim, Align::centre, 0.16f);
    lamp (g, panel::filterHpZone.reduced (6, 5), "HP", false, colour::blue, 36);
    lamp (g, panel::filterLpZone.reduced (6, 5), "LP", false, colour::blue, 36);

    text (g, "FILTER ENVELOPE", { 4815, 1500 }, 36, colour::letteringDim, Align::centre, 0.2f);
    const char* adsr[] = { "A", "D", "S", "R" };
    const float ax[] = { 4520, 4717, 4913, 5110 };
    for (int i = 0; i < 4; ++i)
        text (g, adsr[i], { ax[i], 1566 }, 44, colour::lettering);

    text (g, "HARD", { 3927, 1749 }, 38, colour::lettering, Align::centre, 0.12f);
    text (g, "SYNC", { 3927, 1791 }, 38, colour::lettering, Align::centre, 0.12f);
}

void drawVelocityBlock (juce::Graphics& g)
{
    plate (g, velocityPlate, 24);
    const char* names[] = { "VELOCITY", "TUNE", "OCTAVE" };
    // Entry i of names, ticks and valueX describes one knob, so the three arrays must be extended
    // or reordered together. The tick name finds the knob and thereby the x position of its label,
    // while the value window has an x of its own.
    const char* ticks[] = { "master_velocity_tacca", "master_tune_tacca", "master_octave_tacca" };
    const float valueX[] = { 4667, 4965, 5264 };
    for (int i = 0; i < 3; ++i)
    {
        const auto& k = knob (ticks[i]);
        knobBody (g, k, 0, true);
        valueWindow (g, { valueX[i], 413 }, 96, 56);
        text (g, names[i], { k.cx + 44, 413 }, 38, colour::lettering, Align::centre, 0.1f);
    }
}

// Draws a voice button for both of its rows. The lamp is 26 units from the left edge of the face,
// and the text centre moves 14 units to the right to make room for it.
void drawVoiceButton (juce::Graphics& g, const panel::VoiceButton& b, bool lit)
{
    const auto r = zoneAround (b.centre, 244, 80).reduced (5);
    buttonFace (g, r, lit, colour::blue, 14);
    led (g, { r.getX() + 26, r.getCentreY() }, 8, lit, colour::blue);
    const auto c = r.getCentre().translated (14, 0);
    if (lit)
        glowText (g, b.name, c, 40, colour::blueSoft, 0.9f, Align::centre, 0.12f);
    else
        text (g, b.name, c, 40, colour::letteringDim, Align::centre, 0.12f);
}

void drawSlope (juce::Graphics& g, Rect r, const char* dB, bool lit)
{
    lamp (g, r.reduced (4), dB, lit, colour::blue, 30);
}

void drawHardSync (juce::Graphics& g, bool on)
{
    const auto r = panel::hardSyncZone.reduced (8);
    buttonFace (g, r, on, colour::amber, 24);
    led (g, r.getCentre(), 18, on, colour::amber);
}

// ---------------------------------------------------------------------------------------------
// LFOs and effects

const Rect effectsPlate{ 3800, 2002, 1800, 2090 };

// Captions in the order of panel::lfoWaveZones. Entries 2 and 3 both read SAW: one rises and the
// other falls, and the icon beside the word tells them apart.
const char* lfoWaveText[6] = { "SINE", "TRI", "SAW", "SAW", "SQR", "S&H" };

// Draws one wave button; dx moves it from the first LFO to the second. The block draws all twelve
// unlit, while the lit pictures are made just once, with dx at 0. Both use this function, so their
// outlines coincide.
void drawLfoWaveLamp (juce::Graphics& g, int wave, float dx, bool lit)
{
    const auto r = panel::lfoWaveZones[wave].translated (dx, 0).reduced (6, 6);
    buttonFace (g, r, lit, colour::amber, 12);
    const auto icon = Rect (r.getX() + 18, r.getY() + 18, 62, r.getHeight() - 36);
    const auto ink = lit ? juce::Colour (0xffffd08a) : juce::Colour (0xff9a9b9e);
    waveIcon (g, panel::lfoWaveNames[wave], icon, ink, 4.0f, lit);
    const auto c = Point<float> (r.getX() + 130, r.getCentreY());
    if (lit)
        glowText (g, lfoWaveText[wave], c, 32, juce::Colour (0xffffd08a), 0.8f);
    else
        text (g, lfoWaveText[wave], c, 32, colour::letteringDim);
}

void drawLfoToggle (juce::Graphics& g, Rect zone, float dx, bool lit)
{
    const auto r = zone.translated (dx, 0).reduced (12, 10);
    buttonFace (g, r, lit, colour::amber, 14);
    led (g, r.getCentre(), 12, lit, colour::amber);
}

// Takes x from the zone but keeps a fixed y of 2714. The table rows for the lit labels cover y
// 2692 to 2736, whose middle is 2714, so a change of height has to be made in those rows as well.
void drawLfoLabel (juce::Graphics& g, const char* s, Rect zone, bool lit)
{
    const Point<float> c (zone.getCentreX(), 2714);
    if (lit)
        glowText (g, s, c, 34, colour::amber, 0.7f, Align::centre, 0.12f);
    else
        text (g, s, c, 34, colour::letteringDim, Align::centre, 0.12f);
}

// The frame is drawn 8 units inside the zone, and its glow reaches 6.5 units outwards (4 from the
// expansion and 2.5 from half the stroke). It therefore stays inside the zone, which is the
// picture area of the lit version.
void drawNoteBox (juce::Graphics& g, float dx, bool lit)
{
    const auto r = panel::lfoNoteZone.translated (dx, 0).reduced (8, 8);
    recessed (g, r, 10);
    if (lit)
    {
        g.setColour (colour::amber.withAlpha (0.8f));
        g.drawRoundedRectangle (r, 10, 3);
        g.setColour (colour::amber.withAlpha (0.1f));
        g.drawRoundedRectangle (r.expanded (4), 13, 5);
    }
}

// Draws the LFO, reverb, delay and voice plate with its lamps and buttons off. Ticks, thumbs, lit
// states and the lettering between the two LFOs are separate rows over this one.
void drawEffectsBlock (juce::Graphics& g)
{
    plate (g, effectsPlate, 30);
    for (int l = 0; l < 2; ++l)
    {
        // Shift of the second LFO against the first. Zones, slots and labels add the same dx, so
        // both halves stay identical; a position written without it would be painted twice on the
        // first LFO.
        const float dx = (float) l * panel::lfoStep;
        for (int w = 0; w < 6; ++w)
            drawLfoWaveLamp (g, w, dx, false);
        for (int row = 0; row < 4; ++row)
            faderSlot (g, { 3883 + dx, panel::lfoRowY[row] }, { 4453 + dx, panel::lfoRowY[row] }, 16, 11);
        drawLfoToggle (g, panel::lfoRetrigZone, dx, false);
        drawLfoToggle (g, panel::lfoSyncZone, dx, false);
        drawNoteBox (g, dx, false);
        drawLfoLabel (g, "RETRIG", panel::lfoRetrigZone.translated (dx, 0), false);
        drawLfoLabel (g, "SYNC", panel::lfoSyncZone.translated (dx, 0), false);
        drawLfoLabel (g, "NOTE", panel::lfoNoteZone.translated (dx, 0), false);
        text (g, "LFO " + juce::String (l + 1), { 3967 + dx, 2643 }, 62, colour::amber, Align::centre, 0.16f);
    }

    for (const auto& k : panel::knobs())
        if (k.block == panel::Block::effects)
            knobBody (g, k, 0, true);

    // Reverb.
    text (g, "REVERB", { 4105, 2832 }, 68, colour::amber, Align::centre, 0.2f);
    text (g, "PRE", { 3933, 2924 }, 40, colour::lettering);
    text (g, "SIZE", { 4105, 2924 }, 40, colour::lettering);
    text (g, "DAMP", { 4277, 2924 }, 40, colour::lettering);
    text (g, "MIX", { 3904, 3416 }, 40, colour::lettering);
    text (g, "LOW", { 3933, 3918 }, 40, colour::lettering);
    text (g, "MID", { 4105, 3918 }, 40, colour::lettering);
    text (g, "HIGH", { 4277, 3918 }, 40, colour::lettering);
    text (g, "EQ", { 4105, 3672 }, 30, colour::letteringDim, Align::centre, 0.2f);

    // Delay.
    text (g, "DELAY", { 4830, 2832 }, 68, colour::amber, Align::centre, 0.2f);
    text (g, "TIME", { 4675, 2924 }, 40, colour::lettering);
    text (g, "FEEDBACK", { 5031, 2918 }, 34, colour::lettering);
    // The slot for the feedback thumb. The delay_fader_pomello row is laid out at (5031, 2983),
    // the upper end of this slot, so both use the same numbers.
    faderSlot (g, { 5031, 3229 }, { 5031, 2983 }, 16, 6);
    valueWindow (g, { 4675, 3158 }, 140, 58);
    lamp (g, panel::delayTimeZone.reduced (6, 5), "TIME", false, colour::amber, 30);
    lamp (g, panel::delayNoteZone.reduced (6, 5), "NOTE", false, colour::amber, 30);
    text (g, "MIX", { 4990, 3416 }, 40, colour::lettering);
    const char* modes[] = { "MONO", "STEREO", "PING-PONG" };
    for (int i = 0; i < 3; ++i)
        lamp (g, panel::delayModeZones[i].reduced (6, 5), modes[i], false, colour::amber, 30);
    // The ratio lettering is blue: the loader greys a copy of it for the modes without stereo.
    text (g, "ST RATIO", { 4920, 3930 }, 36, colour::blueSoft, Align::centre, 0.1f);

    // Drift, glide and stack.
    text (g, "VOICE", { 5400, 2832 }, 68, colour::amber, Align::centre, 0.2f);
    text (g, "RATE", { 5501, 3093 }, 38, colour::lettering, Align::centre, 0.1f);
    text (g, "DRIFT", { 5536, 3214 }, 40, colour::lettering, Align::centre, 0.1f);
    // DRIFT names the rate and depth pair: a bracket joins their labels.
    g.setColour (juce::Colour (0xff4a4b4e));
    g.fillRect (Rect (5452, 3112, 3, 210));
    g.fillRect (Rect (5452, 3112, 14, 3));
    g.fillRect (Rect (5452, 3319, 14, 3));
    text (g, "DEPTH", { 5501, 3342 }, 38, colour::lettering, Align::centre, 0.1f);
    text (g, "GLIDE", { 5501, 3591 }, 38, colour::lettering, Align::centre, 0.1f);
    text (g, "STACK", { 5510, 3760 }, 34, colour::letteringDim, Align::centre, 0.1f);
    valueWindow (g, { 5421, 3850 }, 90, 60);

    // Section dividers.
    for (float x : { 4450.0f, 5130.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (Rect (x, 2790, 3, 1260));
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (Rect (x + 3, 2790, 2, 1260));
    }
}

void drawLfoRule (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (Rect (3830, 2752, 1740, 3));
    g.setColour (colour::amber.withAlpha (0.35f));
    g.fillRect (Rect (3830, 2755, 1740, 2));
}

// Lettering shared by both LFOs, which stands between them. The row names take their height from
// panel::lfoRowY, the same array as the fader slots, so words and slots stay level. The small
// triangles point outwards to the wave buttons on either side.
void drawLfoCentreLettering (juce::Graphics& g)
{
    for (float x : { 4535.0f, 4787.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (Rect (x, 2040, 3, 680));
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (Rect (x + 3, 2040, 2, 680));
    }
    const char* rows[] = { "RATE", "DEPTH", "DELAY", "FADE IN" };
    for (int i = 0; i < 4; ++i)
        text (g, rows[i], { 4661, panel::lfoRowY[i] }, 42, colour::lettering, Align::centre, 0.12f);
    text (g, "WAVE", { 4661, 2144 }, 38, colour::letteringDim, Align::centre, 0.2f);
    juce::Path arrows;
    arrows.addTriangle (4556, 2144, 4576, 2130, 4576, 2158);
    arrows.addTriangle (4766, 2144, 4746, 2130, 4746, 2158);
    g.setColour (colour::letteringDim);
    g.fillPath (arrows);
}

// The unlit meter: a well, one dark channel per bar and the scale. Each channel is 3 units wider
// than its bar on all sides, so a dark edge remains visible around a bar drawn at full size.
void drawMeterBlock (juce::Graphics& g)
{
    const Rect r{ 3462, 680, 128, 930 };
    recessed (g, r, 16);
    for (const auto& bar : panel::meterBars)
    {
        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (bar.expanded (3), 8);
    }
    // dB marks every 6 dB between the bars.
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks stand 82.5 units apart, from y 719 to y 1544. The first one, at the top, is
        // the red one.
        const float y = 719 + 825.0f * (float) i / 10.0f;
        g.setColour (i == 0 ? juce::Colour (0xffff3b30) : juce::Colour (0xff6a6b6e));
        g.fillRect (Rect (3512, y - 1.5f, 28, 3));
    }
    text (g, "L", { 3494, 1578 }, 34, colour::letteringDim);
    text (g, "R", { 3558, 1578 }, 34, colour::letteringDim);
}

// ---------------------------------------------------------------------------------------------
// Credits, popup, arrows

void drawCredits (juce::Graphics& g)
{
    const auto r = panel::creditsPanel;
    softShadow (g, r, 40, 40);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2d30), 0, r.getY(), juce::Colour (0xff161718), 0,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 40);
    g.setColour (colour::amber.withAlpha (0.8f));
    g.drawRoundedRectangle (r.reduced (4), 36, 4);
    // drawLogo is reused at a larger size than on the name plate. As it derives its measures from
    // the width, ring and line keep the same proportions.
    drawLogo (g, Rect (720, 720).withCentre ({ 2840, 2207 }));
    glowText (g, "QUORVANE", { 2850, 1230 }, 260, colour::amber, 1.0f, Align::centre, 0.24f);
    text (g, "POLYPHONIC SUBTRACTIVE SYNTHESISER", { 2850, 1470 }, 72, colour::lettering, Align::centre, 0.2f);
    text (g, "VERSION 1.2", { 2850, 1600 }, 56, colour::letteringDim, Align::centre, 0.2f);
    text (g, "A KOLVANTIS INSTRUMENT", { 2850, 2780 }, 64, colour::lettering, Align::centre, 0.2f);
    text (g, "Typeface: Barlow Condensed, SIL Open Font License 1.1", { 2850, 2920 }, 48, colour::letteringDim);
    const Rect link{ 2630, 3125, 440, 90 };
    buttonFace (g, link.reduced (6), true, colour::amber, 20);
    text (g, "VISIT WEBSITE", link.getCentre(), 44, colour::lettering, Align::centre, 0.16f);
}

// Works in picture coordinates from (0, 0), unlike the other drawing functions, and needs its
// table row to move the origin first. The pointer below the badge ends at y 145 + 138 = 283,
// inside the height of 323.
void drawPopupTemplate (juce::Graphics& g)
{
    // Image pixels: the badge centre sits at (152, 145) with a ring of radius 91.
    const Point<float> c (152, 145);
    halo (g, c, 140, juce::Colours::white, 0.35f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.fillEllipse (Rect (182, 182).withCentre (c));
    g.setColour (juce::Colours::white);
    g.drawEllipse (Rect (200, 200).withCentre (c), 4);
    juce::Path pointer;
    pointer.addTriangle (c.x - 22, c.y + 100, c.x + 22, c.y + 100, c.x, c.y + 138);
    g.fillPath (pointer);
}

// Uses 42 percent of each side as the half size, which leaves 8 percent free all round. For the 60
// by 23 preset arrows the triangle is 50.4 units wide and 19.32 high.
void drawArrow (juce::Graphics& g, Rect r, bool up)
{
    juce::Path tri;
    const auto c = r.getCentre();
    const float w = r.getWidth() * 0.42f, h = r.getHeight() * 0.42f;
    if (up)
        tri.addTriangle (c.x - w, c.y + h, c.x + w, c.y + h, c.x, c.y - h);
    else
        tri.addTriangle (c.x - w, c.y - h, c.x + w, c.y - h, c.x, c.y + h);
    g.setColour (juce::Colour (0xff1b1b1f));
    g.fillPath (tri);
}

// Draws the bracket that joins the three oscillators to the distortion plate: a vertical line, a
// short branch with a light at each oscillator, and a foot at the lower end. The branches use
// oscDy, so they follow the oscillator spacing, while the foot has fixed coordinates.
void drawStaffa (juce::Graphics& g)
{
    const float x = 1812;
    const auto line = colour::green.withAlpha (0.55f);
    g.setColour (line);
    g.fillRect (Rect (x - 2, 1263, 4, 4006 - 1263));
    for (int i = 0; i < 3; ++i)
    {
        const float y = 1263 + oscDy (i);
        g.fillRect (Rect (1788, y - 2, x - 1788, 4));
        halo (g, { x, y }, 16, colour::green, 0.6f);
        // Selected again after halo, so the next branch and the foot do not depend on the colour
        // that call leaves in the graphics context.
        g.setColour (line);
    }
    g.fillRect (Rect (1772, 4004, x - 1772, 4));
}

// ---------------------------------------------------------------------------------------------

std::vector<Element> buildTable()
{
    std::vector<Element> t;
    // For the common case: the file name follows the element name and the size follows densityFor.
    // Rows with a fixed pixel size or a different file name are pushed directly.
    const auto add = [&t] (const juce::String& section, const juce::String& name, Rect place,
                           std::function<void (juce::Graphics&)> draw) {
        t.push_back ({ section, name, name + ".png", place, densityFor (place), {}, std::move (draw) });
    };
    // Adds a knob tick as a turnable picture. The name may differ from the knob's own tick name,
    // because on and off versions add a suffix. The callback keeps k by reference, so k must come
    // from knob() or from panel::knobs() and must not be a local copy.
    const auto addTick = [&t] (const juce::String& section, const juce::String& name, const panel::Knob& k, float dy,
                               bool lit, bool coloured)
    {
        const auto place = tickRect (k, dy);
        t.push_back ({ section,
                       name,
                       name + ".png",
                       place,
                       densityFor (place),
                       {},
                       [&k, dy, lit, coloured] (juce::Graphics& g) { knobTick (g, k, dy, lit, coloured); },
                       true });
    };
    // The same offset as oscDy (2). The dark block and its ticks are drawn at the third
    // oscillator, so both the rectangle and the drawing have to use it.
    const float osc3 = 2 * panel::oscStep;

    // DISTORTION
    add ("DISTORTION", "distortion_scritta", { 900, 3778, 580, 110 },
         [] (juce::Graphics& g) {
             glowText (g, "DISTORTION", { 1190, 3833 }, 64, colour::green, 0.6f, Align::centre, 0.2f);
         });
    add ("DISTORTION", "staffa_collegamento", { 1760, 1230, 80, 2800 }, drawStaffa);
    const auto distButton = [] (Rect zone, const char* label, bool lit)
    {
        // Captures by copy because the lambda outlives this call. The label stays a pointer, which
        // works because the callers pass string literals.
        return [=] (juce::Graphics& g)
        {
            const auto r = zone.reduced (7);
            buttonFace (g, r, lit, colour::green, 14);
            led (g, { r.getX() + 26, r.getCentreY() }, 8, lit, colour::green);
            if (lit)
                glowText (g, label, r.getCentre().translated (14, 0), 38, juce::Colour (0xffb9ffd9), 0.8f);
            else
                text (g, label, r.getCentre().translated (14, 0), 38, colour::letteringDim);
        };
    };
    add ("DISTORTION", "tasto_tube_ON", panel::distTubeZone, distButton (panel::distTubeZone, "TUBE", true));
    add ("DISTORTION", "tasto_drive_OFF", panel::distDriveZone, distButton (panel::distDriveZone, "OVERDRIVE", false));
    add ("DISTORTION", "tasto_tube_OFF", panel::distTubeZone, distButton (panel::distTubeZone, "TUBE", false));
    add ("DISTORTION", "tasto_drive_ON", panel::distDriveZone, distButton (panel::distDriveZone, "OVERDRIVE", true));

    // FILTER_UNISON_TUNE
    add ("FILTER_UNISON_TUNE", "FILTER_UNISON_TUNE_blocco", { 3827, 65, 1673, 1817 }, drawFilterBlock);
    // Here the element name equals the knob's tick name, so one string serves for both. A name
    // that is changed just in this list would no longer be found by knob().
    for (const char* name :
         { "unison_voice_tacca", "unison_detune_tacca", "unison_spread_tacca", "master_tune_tacca",
           "master_octave_tacca", "filter_cutoff_tacca", "filter_resonance_tacca", "filter_env_tacca",
           "filter_kf_tacca", "filter_A_tacca", "filter_D_tacca", "filter_S_tacca", "filter_R_tacca" })
        addTick ("FILTER_UNISON_TUNE", name, knob (name), 0, true, false);
    add ("FILTER_UNISON_TUNE", "filtro_HP_ON", panel::filterHpZone,
         [] (juce::Graphics& g) { lamp (g, panel::filterHpZone.reduced (6, 5), "HP", true, colour::blue, 36); });
    add ("FILTER_UNISON_TUNE", "filtro_LP_ON", panel::filterLpZone,
         [] (juce::Graphics& g) { lamp (g, panel::filterLpZone.reduced (6, 5), "LP", true, colour::blue, 36); });
    add ("FILTER_UNISON_TUNE", "hard_sync_ON", panel::hardSyncZone, [] (juce::Graphics& g) { drawHardSync (g, true); });
    add ("FILTER_UNISON_TUNE", "hard_sync_OFF", panel::hardSyncZone,
         [] (juce::Graphics& g) { drawHardSync (g, false); });
    add ("FILTER_UNISON_TUNE", "velocity_blocco", velocityPlate.expanded (30), drawVelocityBlock);
    addTick ("FILTER_UNISON_TUNE", "master_velocity_tacca", knob ("master_velocity_tacca"), 0, true, false);

    // GRIGLIE_MIDI: the base pictures carry warm lines on a neutral ground, the lit ones orange light.
    for (const auto& [side, r] : { std::pair<juce::String, Rect>{ "sinistra", panel::gridLeft },
                                   std::pair<juce::String, Rect>{ "destra", panel::gridRight } })
    {
        // The rectangle is copied with r = r because the pairs live in a temporary list that ends
        // with the loop, long before the callback runs.
        add ("GRIGLIE_MIDI", "griglia_" + side + "_BASE", r,
             [r = r] (juce::Graphics& g) { drawGrid (g, r, colour::gridWarm, false); });
        add ("GRIGLIE_MIDI", "griglia_" + side + "_MAX", r,
             [r = r] (juce::Graphics& g) { drawGrid (g, r, colour::gridLit, true); });
    }

    // LFO_REVERB_DELAY
    add ("LFO_REVERB_DELAY", "LFO_FX_blocco", { 3790, 1994, 1819, 2109 }, drawEffectsBlock);
    for (const char* name : { "reverb_pre_tacca", "reverb_size_tacca", "reverb_damp_tacca", "reverb_low_tacca",
                              "reverb_mid_tacca", "reverb_high_tacca", "delay_time_tacca" })
        addTick ("LFO_REVERB_DELAY", name, knob (name), 0, true, false);
    addTick ("LFO_REVERB_DELAY", "delay_st_ratio_tacca", knob ("delay_st_ratio_tacca"), 0, true, true);
    for (const char* name : { "rate_tacca", "depth_tacca", "glide_time_tacca", "stack_voice_tacca", "reverb_mix_tacca",
                              "delay_mix_tacca" })
        addTick ("LFO_REVERB_DELAY", name, knob (name), 0, true, false);
    // The place is 50 by 58 units and the thumb 42 by 50 after the reduction. The centre is
    // repeated inside the callback and must equal the one in the row, otherwise the thumb slides
    // out of its picture.
    add ("LFO_REVERB_DELAY", "lfo_pomello", Rect (50, 58).withCentre ({ 3883, panel::lfoRowY[0] }),
         [] (juce::Graphics& g) {
             drawThumb (g, Rect (50, 58).withCentre ({ 3883, panel::lfoRowY[0] }).reduced (4), false);
         });
    add ("LFO_REVERB_DELAY", "delay_fader_pomello", Rect (64, 50).withCentre ({ 5031, 2983 }),
         [] (juce::Graphics& g) {
             drawThumb (g, Rect (64, 50).withCentre ({ 5031, 2983 }).reduced (4), true);
         });
    const int lfoWaveFileOrder[6] = { 0, 1, 2, 4, 5, 3 }; // sine, tri, saw up, sqr, sh, saw down
    // The list changes the order of the rows and nothing else: w is still the panel's index, so
    // zone, icon and caption stay together.
    for (int w : lfoWaveFileOrder)
    {
        const auto zone = panel::lfoWaveZones[w];
        add ("LFO_REVERB_DELAY", juce::String ("lfo_onda_") + panel::lfoWaveNames[w] + "_ON", zone,
             [w] (juce::Graphics& g) { drawLfoWaveLamp (g, w, 0, true); });
    }
    add ("LFO_REVERB_DELAY", "lfo_sync_ON", panel::lfoSyncZone,
         [] (juce::Graphics& g) { drawLfoToggle (g, panel::lfoSyncZone, 0, true); });
    add ("LFO_REVERB_DELAY", "lfo_sync_OFF", panel::lfoSyncZone,
         [] (juce::Graphics& g) { drawLfoToggle (g, panel::lfoSyncZone, 0, false); });
    add ("LFO_REVERB_DELAY", "lfo_note_ON", { panel::lfoNoteZone.getX(), 2692, panel::lfoNoteZone.getWidth(), 44 },
         [] (juce::Graphics& g) { drawLfoLabel (g, "NOTE", panel::lfoNoteZone, true); });
    add ("LFO_REVERB_DELAY", "delay_TIME_ON", panel::delayTimeZone,
         [] (juce::Graphics& g) { lamp (g, panel::delayTimeZone.reduced (6, 5), "TIME", true, colour::amber, 30); });
    add ("LFO_REVERB_DELAY", "delay_NOTE_ON", panel::delayNoteZone,
         [] (juce::Graphics& g) { lamp (g, panel::delayNoteZone.reduced (6, 5), "NOTE", true, colour::amber, 30); });
    // The first list goes into element names, without a hyphen, and the second is what gets
    // printed. Both are indexed like panel::delayModeZones, while the loop visits them as mono,
    // ping-pong, stereo.
    const char* modeNames[3] = { "MONO", "STEREO", "PINGPONG" };
    const char* modeText[3] = { "MONO", "STEREO", "PING-PONG" };
    for (int i : { 0, 2, 1 })
    {
        const auto zone = panel::delayModeZones[i];
        const juce::String label = modeText[i];
        add ("LFO_REVERB_DELAY", juce::String ("delay_") + modeNames[i] + "_ON", zone,
             [zone, label] (juce::Graphics& g) { lamp (g, zone.reduced (6, 5), label, true, colour::amber, 30); });
    }

    // LR_METER
    add ("LR_METER", "LR_meter_blocco", { 3462, 680, 128, 930 }, drawMeterBlock);

    // MASTER_ADSR_MATRIX
    add ("MASTER_ADSR_MATRIX", "MASTER_ADSR_MATRIX_blocco", masterPlate.expanded (20), drawMasterBlock);
    // The row name carries the suffix, but knob() gets the bare name. The on and off rows share
    // the rectangle and the knob and differ in the lit flag.
    addTick ("MASTER_ADSR_MATRIX", "master_tacca_ON", knob ("master_tacca"), 0, true, false);
    add ("MASTER_ADSR_MATRIX", "adsr_pomello", Rect (80, 66).withCentre ({ panel::adsrX[0], 2184 }),
         [] (juce::Graphics& g) {
             drawThumb (g, Rect (80, 66).withCentre ({ panel::adsrX[0], 2184 }).reduced (4), true);
         });
    add ("MASTER_ADSR_MATRIX", "matrix_pomello", Rect (58, 62).withCentre ({ 2610, panel::matrixRowY[0] }),
         [] (juce::Graphics& g) {
             drawThumb (g, Rect (58, 62).withCentre ({ 2610, panel::matrixRowY[0] }).reduced (4), false);
         });
    addTick ("MASTER_ADSR_MATRIX", "master_tacca_OFF", knob ("master_tacca"), 0, false, false);
    add ("MASTER_ADSR_MATRIX", "matrix_riquadro_ON", zoneAround ({ 2395, panel::matrixRowY[0] }, 299, 82),
         drawMatrixBox);
    add ("MASTER_ADSR_MATRIX", "master_scritta", { 2625, 1309, 443, 120 }, drawMasterLettering);

    // OSC_OFF
    add ("OSC_OFF", "OSC_OFF_blocco", oscBlock.translated (0, osc3),
         [] (juce::Graphics& g) { drawOscBlock (g, false); });
    for (int i = 0; i < 3; ++i)
        add ("OSC_OFF", juce::String ("titolo_OSCILLATOR_") + oscWords[i], oscTitle.translated (0, oscDy (i)),
             [i] (juce::Graphics& g) { drawOscTitle (g, i, false); });
    for (int i : { 1, 2 })
        add ("OSC_OFF", juce::String ("cornice_OSC_") + oscWords[i], oscFrame.expanded (12).translated (0, oscDy (i)),
             [i] (juce::Graphics& g) { drawOscFrame (g, i, false); });
    // There is no dark volume tick in this list; the lit list further down has seven entries
    // against six here.
    for (const char* word : { "semi", "oct", "pw", "pan", "dist", "detune" })
    {
        const auto base = juce::String ("osc_") + word + "_tacca";
        // The temporary character pointer from base is used just during the lookup. The callback
        // keeps the knob reference and not the name.
        addTick ("OSC_OFF", base + "_OFF", knob (base.toRawUTF8()), osc3, false, false);
    }
    add ("OSC_OFF", "cornice_OSC_one", oscFrame.expanded (12), [] (juce::Graphics& g) { drawOscFrame (g, 0, false); });

    // OSC_ON
    add ("OSC_ON", "cornice_OSC_one_ON", oscFrame.expanded (12), [] (juce::Graphics& g) { drawOscFrame (g, 0, true); });
    for (const char* word : { "semi", "oct", "pw", "pan", "dist", "detune", "volume" })
    {
        const auto base = juce::String ("osc_") + word + "_tacca";
        addTick ("OSC_ON", base + "_ON", knob (base.toRawUTF8()), 0, true, true);
    }
    add ("OSC_ON", "OSC_ON_blocco", oscBlock, [] (juce::Graphics& g) { drawOscBlock (g, true); });
    add ("OSC_ON", "titolo_OSCILLATOR_one_ON", oscTitle, [] (juce::Graphics& g) { drawOscTitle (g, 0, true); });
    add ("OSC_ON", "titolo_OSCILLATOR_two_ON", oscTitle.translated (0, oscDy (1)),
         [] (juce::Graphics& g) { drawOscTitle (g, 1, true); });
    add ("OSC_ON", "cornice_OSC_two_ON", oscFrame.expanded (12).translated (0, oscDy (1)),
         [] (juce::Graphics& g) { drawOscFrame (g, 1, true); });
    add ("OSC_ON", "titolo_OSCILLATOR_three_ON", oscTitle.translated (0, osc3),
         [] (juce::Graphics& g) { drawOscTitle (g, 2, true); });
    add ("OSC_ON", "cornice_OSC_three_ON", oscFrame.expanded (12).translated (0, osc3),
         [] (juce::Graphics& g) { drawOscFrame (g, 2, true); });
    const int oscWaveFileOrder[6] = { 0, 1, 2, 3, 5, 4 }; // sine, triangle, saw, square, pulse, noise
    // Index 5 is the pulse button, for which the icon argument turns false. Its curve is supplied
    // by the PULSE_PW rows at the end of the table.
    for (int w : oscWaveFileOrder)
        add ("OSC_ON", juce::String ("osc_onda_") + panel::oscWaveNames[w] + "_SEL", panel::oscWaveZones[w],
             [w] (juce::Graphics& g) { drawWaveButton (g, w, 0, true, false, w != 5); });
    add ("OSC_ON", "osc_scritte", oscLettering, drawOscLettering);

    // SFONDO
    t.push_back ({ "SFONDO",
                   "SFONDO",
                   "SFONDO_5700x4200.png",
                   { 0, 0, panel::canvasWidth, panel::canvasHeight },
                   0.5f,
                   {},
                   drawBackground });
    add ("SFONDO", "hq_ON", panel::hqPanel, [] (juce::Graphics& g) { drawHq (g, true); });
    add ("SFONDO", "hq_OFF", panel::hqPanel, [] (juce::Graphics& g) { drawHq (g, false); });

    // SUB_OSC
    add ("SUB_OSC", "SUB_OSC_OFF_blocco", subPlate.expanded (30), [] (juce::Graphics& g) { drawSubBlock (g, false); });
    add ("SUB_OSC", "sub_fix_tacca_OFF", zoneAround (panel::subFixZone.getCentre(), 60, 60),
         [] (juce::Graphics& g) { drawSubMark (g, panel::subFixZone, false); });
    add ("SUB_OSC", "sub_fltr_tacca_OFF", zoneAround (panel::subFilterZone.getCentre(), 60, 60),
         [] (juce::Graphics& g) { drawSubMark (g, panel::subFilterZone, false); });
    addTick ("SUB_OSC", "sub_mix_tacca_OFF", knob ("sub_mix_tacca"), 0, false, false);
    addTick ("SUB_OSC", "sub_dist_tacca_OFF", knob ("sub_dist_tacca"), 0, false, false);
    add ("SUB_OSC", "SUB_OSC_ON_blocco", subPlate.expanded (30), [] (juce::Graphics& g) { drawSubBlock (g, true); });
    add ("SUB_OSC", "sub_fix_tacca_ON", zoneAround (panel::subFixZone.getCentre(), 60, 60),
         [] (juce::Graphics& g) { drawSubMark (g, panel::subFixZone, true); });
    add ("SUB_OSC", "sub_fltr_tacca_ON", zoneAround (panel::subFilterZone.getCentre(), 60, 60),
         [] (juce::Graphics& g) { drawSubMark (g, panel::subFilterZone, true); });
    addTick ("SUB_OSC", "sub_mix_tacca_ON", knob ("sub_mix_tacca"), 0, true, false);
    addTick ("SUB_OSC", "sub_dist_tacca_ON", knob ("sub_dist_tacca"), 0, true, true);
    const char* subWaves[3] = { "sine", "triangle", "square" };
    for (int i = 0; i < 3; ++i)
    {
        const auto zone = zoneAround (panel::subWaveCentres[i], 115, 115);
        const juce::String wave = subWaves[i];
        // Repeats the face and icon measures of drawSubBlock, a reduction of 8 and then of 24 by
        // 34. The callback holds its own copy of the wave name, since the local string ends with
        // this pass of the loop.
        add ("SUB_OSC", "sub_onda_" + wave + "_ON", zone,
             [zone, wave] (juce::Graphics& g)
             {
                 const auto r = zone.reduced (8);
                 buttonFace (g, r, true, colour::amber, 14);
                 waveIcon (g, wave, r.reduced (24, 34), colour::amber, 5, true);
             });
    }
    add ("SUB_OSC", "sub_fix_cerchio_ON", panel::subFixZone,
         [] (juce::Graphics& g) { drawSubRing (g, panel::subFixZone, true); });
    add ("SUB_OSC", "sub_fix_cerchio_SPENTO", panel::subFixZone,
         [] (juce::Graphics& g) { drawSubRing (g, panel::subFixZone, false); });
    add ("SUB_OSC", "sub_fltr_cerchio_ON", panel::subFilterZone,
         [] (juce::Graphics& g) { drawSubRing (g, panel::subFilterZone, true); });
    add ("SUB_OSC", "sub_fltr_cerchio_SPENTO", panel::subFilterZone,
         [] (juce::Graphics& g) { drawSubRing (g, panel::subFilterZone, false); });

    // CREDITS
    add ("CREDITS", "credits_pannello", panel::creditsPanel, drawCredits);

    // PRESET: drawn at four pixels per unit, dark on the display.
    for (const auto& [name, r, up] :
         { std::tuple<const char*, Rect, bool>{ "preset_freccia_su", { 3305, 223, 60, 23 }, true },
           std::tuple<const char*, Rect, bool>{ "preset_freccia_giu", { 3305, 281, 60, 23 }, false } })
        t.push_back (
            { "PRESET", name, juce::String (name) + ".png", r, 0.0f, { 240, 91 }, [r = r, up = up] (juce::Graphics& g) {
                 drawArrow (g, r, up);
             } });

    // VOICE_MODE
    for (const auto& b : panel::voiceButtons)
    {
        const auto zone = zoneAround (b.centre, 244, 80);
        add ("VOICE_MODE", juce::String ("voice_") + b.name + "_OFF", zone,
             [&b] (juce::Graphics& g) { drawVoiceButton (g, b, false); });
        add ("VOICE_MODE", juce::String ("voice_") + b.name + "_ON", zone,
             [&b] (juce::Graphics& g) { drawVoiceButton (g, b, true); });
    }

    // FILTER_SLOPE
    for (const char* slope : { "24", "12" })
    {
        // Two slopes, two filter types and two states give eight rows, with names such as
        // filtro_HP24_OFF and filtro_LP12_ON. Both slopes of a type share one rectangle, so their
        // pictures occupy the same place on the panel.
        for (const auto& [type, r] : { std::pair<const char*, Rect>{ "HP", panel::slopeHpRect },
                                       std::pair<const char*, Rect>{ "LP", panel::slopeLpRect } })
        {
            for (bool lit : { false, true })
            {
                const juce::String name = juce::String ("filtro_") + type + slope + (lit ? "_ON" : "_OFF");
                add ("FILTER_SLOPE", name, r,
                     [r = r, slope, lit] (juce::Graphics& g) { drawSlope (g, r, slope, lit); });
            }
        }
    }

    // LFO_RETRIG
    add ("LFO_RETRIG", "lfo_riga", { 3820, 2740, 1760, 24 }, drawLfoRule);
    add ("LFO_RETRIG", "lfo_retrig_ON", panel::lfoRetrigZone,
         [] (juce::Graphics& g) { drawLfoToggle (g, panel::lfoRetrigZone, 0, true); });
    add ("LFO_RETRIG", "lfo_retrig_OFF", panel::lfoRetrigZone,
         [] (juce::Graphics& g) { drawLfoToggle (g, panel::lfoRetrigZone, 0, false); });
    add ("LFO_RETRIG", "lfo_scritte_centro", { 4525, 2030, 276, 700 }, drawLfoCentreLettering);
    add ("LFO_RETRIG", "lfo_retrig_scritta_ON",
         { panel::lfoRetrigZone.getX() - 10, 2692, panel::lfoRetrigZone.getWidth() + 20, 44 },
         [] (juce::Graphics& g) { drawLfoLabel (g, "RETRIG", panel::lfoRetrigZone, true); });
    add ("LFO_RETRIG", "lfo_sync_scritta_ON", { panel::lfoSyncZone.getX(), 2692, panel::lfoSyncZone.getWidth(), 44 },
         [] (juce::Graphics& g) { drawLfoLabel (g, "SYNC", panel::lfoSyncZone, true); });
    add ("LFO_RETRIG", "lfo_note_box_ON", panel::lfoNoteZone, [] (juce::Graphics& g) { drawNoteBox (g, 0, true); });

    // MATRIX_FRECCE
    add ("MATRIX_FRECCE", "matrix_frecce", { 2530, 2520, 640, 630 }, drawMatrixArrows);

    // PITCHBEND
    add ("PITCHBEND", "pitchbend", pitchBendPlate.expanded (30), drawPitchBend);

    // POPUP: one image pixel per unit, its pivot and ring fixed in pixels.
    t.push_back ({ "POPUP",
                   "popup_modello",
                   "popup_modello.png",
                   { 3142, 412, 299, 323 },
                   0.0f,
                   { 299, 323 },
                   [] (juce::Graphics& g)
                   {
                       // renderPng has already moved the place to the image origin. This second
                       // shift by the same (3142, 412) cancels that, so drawPopupTemplate can
                       // count from the top left of the picture. The two numbers must equal the x
                       // and y of the row.
                       g.addTransform (juce::AffineTransform::translation (3142, 412));
                       drawPopupTemplate (g);
                   } });

    // PULSE_PW: the pulse shape on the pulse button, one frame per 1/16 of the width range.
    for (int i = 0; i <= 16; ++i)
    {
        // Seventeen frames spread evenly from 0.01 to 0.99: frame 0 gives 0.01, frame 8 gives 0.5
        // and frame 16 gives 0.99. The ends stay off 0 and 1, where a pulse would have no second
        // level left to show.
        const float pw = 0.01f + 0.98f * (float) i / 16.0f;
        // The index is padded to two digits, 00 to 16, so the names sort in the order of the
        // width. The picture area is panel::pulseFrame and not the button zone, so the frame holds
        // the curve without the button face.
        add ("PULSE_PW", "osc_pulse_pw_" + juce::String (i).paddedLeft ('0', 2), panel::pulseFrame,
             [pw] (juce::Graphics& g)
             {
                 const auto face = panel::oscWaveZones[5].reduced (9);
                 const auto box = Rect (face.getX() + 44, face.getY() + 22, face.getWidth() - 88, 46);
                 waveIcon (g, "pulse", box, colour::amber, 5.0f, true, pw);
             });
    }

    return t;
}

// The framework's PNG writer lets the encoder pick a row filter per row, and undoing those
// filters (mostly Paeth) was half of an editor's first open. Drawn artwork of flat colours
// compresses better unfiltered anyway: the same RGBA bytes, a smaller archive, a faster decode.
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock result;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns a non-zero value,
    // so a failing png_ call further down lands in this branch too. The test for a missing info
    // comes first: it also covers a missing png, whose jump buffer could not be used.
    if (info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::cerr << "quorvane_artwork: cannot encode a picture\n";
        std::exit (1);
    }

    // Sends the encoder's output to the memory block instead of a file. The block is passed as a
    // plain pointer and fetched again in the callback, so it has to outlive the writer. No flush
    // function is needed for memory.
    png_set_write_fn (
        png, &result,
        [] (png_structp p, png_bytep data, png_size_t length)
        { static_cast<juce::MemoryBlock*> (png_get_io_ptr (p))->append (data, length); },
        nullptr);
    const int width = image.getWidth(), height = image.getHeight();
    // Eight bits and four channels fix the row length at width times 4 bytes, which is the size of
    // the row buffer below. A different colour type would need both changed.
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // The highest deflate level. It costs time while the archive is built, and the decoded pixels
    // are the same at each level.
    png_set_compression_level (png, 9);
    png_write_info (png, info);

    // Unpremultiplied exactly as the framework's writer does, so a decoded picture is unchanged.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<png_byte> row ((size_t) width * 4);
    for (int y = 0; y < height; ++y)
    {
        auto* out = row.data();
        for (int x = 0; x < width; ++x)
        {
            // Works on a copy, so the image keeps its premultiplied values. The image stores
            // colour multiplied by alpha and PNG expects it undivided: a stored red of 64 at alpha
            // 128 is written as 127. Reading through the accessors yields red, green, blue, alpha
            // regardless of the byte order in memory.
            auto p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            p.unpremultiply();
            *out++ = p.getRed();
            *out++ = p.getGreen();
            *out++ = p.getBlue();
            *out++ = p.getAlpha();
        }
        png_write_row (png, row.data());
    }
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return result;
}

// Renders one row in its own transparent image and encodes it. Elements share no drawing state, so
// their order does not influence the result.
juce::MemoryBlock renderPng (const Element& e)
{
    // With a density the side is rounded to whole pixels and kept at 1 or more, as an image with
    // no width could not be encoded. A 115 unit square at 0.5 gives 57.5, rounded to 58. Without a
    // density the fixed size is taken as it is, so it must be set.
    const int pw = e.density > 0 ? std::max (1, juce::roundToInt (e.place.getWidth() * e.density)) : e.fixedSize.x;
    const int ph = e.density > 0 ? std::max (1, juce::roundToInt (e.place.getHeight() * e.density)) : e.fixedSize.y;
    juce::Image image (juce::Image::ARGB, pw, ph, true);
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // First the corner of the place moves to (0, 0), then the axes are scaled. The scale is
        // taken from the rounded pixel size and not from the density, so for 115 units it is 58 /
        // 115 and the drawing fills the image to its edge. Swapping the two steps would scale the
        // shift wrongly.
        g.addTransform (juce::AffineTransform::translation (-e.place.getX(), -e.place.getY())
                            .scaled ((float) pw / e.place.getWidth(), (float) ph / e.place.getHeight()));
        e.draw (g);
    }
    return encodePng (image);
}

juce::var rounded (float v)
{
    // Widening first and rounding to two decimals removes the tail that a float picks up: 4096.7f
    // is held as about 4096.7002 and is written as 4096.7.
    return std::round ((double) v * 100.0) / 100.0;
}

// Builds the layout as canvas size plus sections, each with its elements keyed by name. Positions
// and sizes are in canvas units, not in image pixels. The objects made with new are reference
// counted and belong to the var that wraps them, so nothing is deleted by hand.
juce::String layoutJson (const std::vector<Element>& table)
{
    auto* root = new juce::DynamicObject();
    auto* canvas = new juce::DynamicObject();
    canvas->setProperty ("width", (int) panel::canvasWidth);
    canvas->setProperty ("height", (int) panel::canvasHeight);
    root->setProperty ("canvas", juce::var (canvas));
    auto* sections = new juce::DynamicObject();
    for (const auto& e : table)
    {
        // A section is created when its first row appears, so the sections keep the order of the
        // table. Later rows find it again by name, even if rows of another section stand in
        // between.
        if (! sections->hasProperty (e.section))
        {
            auto* section = new juce::DynamicObject();
            section->setProperty ("elements", juce::var (new juce::DynamicObject()));
            sections->setProperty (e.section, juce::var (section));
        }
        // The pointer stays valid after the temporary var is gone, because the section still holds
        // a reference to the same object.
        auto* elements = sections->getProperty (e.section).getProperty ("elements", {}).getDynamicObject();
        auto* item = new juce::DynamicObject();
        item->setProperty ("file", e.file);
        item->setProperty ("x", rounded (e.place.getX()));
        item->setProperty ("y", rounded (e.place.getY()));
        item->setProperty ("w", rounded (e.place.getWidth()));
        item->setProperty ("h", rounded (e.place.getHeight()));
        // The rotation centre is relative to the picture's own corner, in canvas units. A tick
        // with a side of 200 units would get (100, 100), whatever the pixel size of its file.
        if (e.knobTick)
        {
            auto* pivot = new juce::DynamicObject();
            pivot->setProperty ("x", rounded (e.place.getWidth() / 2));
            pivot->setProperty ("y", rounded (e.place.getHeight() / 2));
            item->setProperty ("centro_rotazione", juce::var (pivot));
        }
        // Setting an existing name replaces the earlier item without notice. main compares the
        // number of distinct names with the number of rows to rule that out before this runs.
        elements->setProperty (e.name, juce::var (item));
    }
    root->setProperty ("sections", juce::var (sections));
    // False asks for line breaks and indentation, and the last argument limits numbers to two
    // decimals, in step with rounded.
    return juce::JSON::toString (juce::var (root), false, 2);
}

} // namespace

// Checks the input, builds and verifies the table, renders everything into memory and writes the
// archive last. It returns 2 for wrong usage and 1 for a failure.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: quorvane_artwork <typeface.ttf> <ui_bundle.zip> [png folder]\n";
        return 2;
    }
    // Has to be alive before the typeface is created and until the last picture is rendered, so it
    // is declared ahead of all graphics work and ends with main.
    juce::ScopedJuceInitialiser_GUI juceInit;

    // Relative paths are resolved against the working directory, while an absolute path is taken
    // as it stands.
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File zipFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData) || fontData.getSize() == 0)
    {
        std::cerr << "quorvane_artwork: cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    // Done before the first renderPng call, since that is when the callbacks draw their text.
    // Building the table does not need the typeface yet.
    setTypeface (juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()));

    const auto table = buildTable();
    juce::StringArray names;
    for (const auto& e : table)
        names.addIfNotAlreadyThere (e.name);
    // Two checks in one: the row count catches an element lost or added by accident, and the name
    // count catches duplicates, which would overwrite each other in the layout or the PNG folder.
    // Anyone adding one element has to raise both numbers to 168.
    if (table.size() != 167 || names.size() != 167)
    {
        std::cerr << "quorvane_artwork: the table holds " << table.size() << " elements, " << names.size()
                  << " names\n";
        return 1;
    }

    // An empty File stands for no folder wanted and is tested again before each loose PNG is
    // written.
    const juce::File pngFolder =
        argc > 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]) : juce::File();
    if (pngFolder != juce::File())
        pngFolder.createDirectory();

    // Entries are stored, not compressed: PNG data does not shrink, and the loader reads them in place.
    juce::ZipFile::Builder zip;
    // One constant time stamp for all entries keeps the moment of the run out of the archive. The
    // second argument counts months from zero.
    const auto fixedTime = juce::Time (2026, 0, 1, 0, 0);
    const auto json = layoutJson (table);
    // The builder takes over the stream and reads it when the archive is written. The last flag of
    // the stream makes it keep its own copy of the bytes; this matters most for the pictures,
    // whose memory block ends with each pass of the loop. The zero is the compression level.
    zip.addEntry (new juce::MemoryInputStream (json.toRawUTF8(), json.getNumBytesAsUTF8(), true), 0, "ui_layout.json",
                  fixedTime);
    zip.addEntry (new juce::MemoryInputStream (fontData, true), 0, "BarlowCondensed-SemiBold.ttf", fixedTime);
    for (const auto& e : table)
    {
        const auto png = renderPng (e);
        if (pngFolder != juce::File())
            pngFolder.getChildFile (e.file).replaceWithData (png.getData(), png.getSize());
        zip.addEntry (new juce::MemoryInputStream (png, true), 0, e.file, fixedTime);
    }

    zipFile.getParentDirectory().createDirectory();
    // The archive goes to a temporary file first and replaces the target once it is complete. A
    // run that fails on the way leaves an existing archive as it was, and the temporary file is
    // removed when this object ends.
    juce::TemporaryFile temp (zipFile);
    {
        // The inner block closes the stream before the file is moved. Without it, buffered data
        // could still be unwritten, and some systems refuse to replace a file that is open.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! zip.writeToStream (out, nullptr))
        {
            std::cerr << "quorvane_artwork: cannot write " << zipFile.getFullPathName() << "\n";
            return 1;
        }
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return 1;
    // The two extra entries are the layout and the typeface, so 167 pictures make 169 entries. The
    // size is read after the replacement and is that of the new archive.
    std::cout << "quorvane_artwork: " << table.size() + 2 << " entries, " << zipFile.getSize() << " bytes\n";
    return 0;
}
