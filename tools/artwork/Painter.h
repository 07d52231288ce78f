#pragma once

// Drawing vocabulary of the panel artwork: plates, knobs, buttons, lamps and lettering, all in
// canvas units. The colours carry meaning for the editor's loader: blue and green mark the
// oscillator knobs whose colour it takes out, bright blue the lamps it makes glow, warm and
// orange the grid lines it recolours; everything else stays neutral grey.

#include <juce_graphics/juce_graphics.h>

#include "tools/artwork/PanelGeometry.h"

namespace art
{

namespace colour
{
const juce::Colour backgroundTop{ 0xff1a1b1e };
const juce::Colour backgroundBottom{ 0xff0b0c0d };
const juce::Colour plateTop{ 0xff2b2c2f };
const juce::Colour plateBottom{ 0xff1d1e20 };
const juce::Colour recess{ 0xff0d0d0e };
const juce::Colour lettering{ 0xffece8e0 };
const juce::Colour letteringDim{ 0xff909296 };
const juce::Colour letteringFaint{ 0xff55575a };
const juce::Colour amber{ 0xffffb040 };
const juce::Colour amberDeep{ 0xffd9821c };
const juce::Colour blue{ 0xff3ea8ff };
// Knob rings: coloured enough for the loader's masks, dim enough that their grey copies stay quiet.
const juce::Colour blueRing{ 0xff325a87 };
const juce::Colour greenRing{ 0xff328755 };
const juce::Colour blueSoft{ 0xff5fb4ff };
const juce::Colour green{ 0xff3fe08e };
const juce::Colour gridWarm{ 0xff9a5a22 };
const juce::Colour gridLit{ 0xffff6a1c };
const juce::Colour lcdTop{ 0xfff3c26a };
const juce::Colour lcdBottom{ 0xffdc9f42 };
} // namespace colour

juce::Colour accentColour (panel::Accent accent);

// Sets the typeface all lettering uses.
void setTypeface (juce::Typeface::Ptr face);

enum class Align
{
    left,
    centre,
    right
};

// Lettering whose ink is centred on `centre` vertically and placed by `align` horizontally.
void text (juce::Graphics& g, const juce::String& s, juce::Point<float> centre, float height, juce::Colour c,
           Align align = Align::centre, float tracking = 0.06f);
// The same with a soft halo of its own colour, for lit lettering.
void glowText (juce::Graphics& g, const juce::String& s, juce::Point<float> centre, float height, juce::Colour c,
               float glow, Align align = Align::centre, float tracking = 0.06f);

void softShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float depth);
void plate (juce::Graphics& g, juce::Rectangle<float> r, float corner = 26.0f);
void recessed (juce::Graphics& g, juce::Rectangle<float> r, float corner);
void valueWindow (juce::Graphics& g, juce::Point<float> centre, float w, float h);
void screw (juce::Graphics& g, juce::Point<float> c, float r);

// Glow of light: a radial fade of colour c from radius 0 to `radius`.
void halo (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour colour, float strength);

// Static parts of a knob: shadow, skirt, cap, scale and an optional coloured ring.
void knobBody (juce::Graphics& g, const panel::Knob& k, float dy, bool lit);
// The part that turns: pointer and scale marker, upright.
void knobTick (juce::Graphics& g, const panel::Knob& k, float dy, bool lit, bool coloured);

void buttonFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit, juce::Colour light, float corner = 12.0f);
void led (juce::Graphics& g, juce::Point<float> c, float r, bool lit, juce::Colour light);

juce::Path wavePath (const juce::String& wave, juce::Rectangle<float> box, float pulseWidth = 0.5f);
void waveIcon (juce::Graphics& g, const juce::String& wave, juce::Rectangle<float> box, juce::Colour c, float width,
               bool lit, float pulseWidth = 0.5f);

// A lamp: a button face with its lettering, lit in `light` or dark.
void lamp (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool lit, juce::Colour light,
           float textHeight);

void faderSlot (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width, int ticks);

} // namespace art
