/*
 * Loads the interface's typeface and images from a zip bundle in memory and makes further images
 * from them by recolouring and cropping. The load runs in a fixed order: the layout JSON names the
 * images and their canvas rectangles, usable ones go into elements, deriveElements adds its
 * variants to the same set, and last the index of pointers is built over the whole. The
 * derivations look up their sources by name and skip those that are absent, so an incomplete
 * bundle yields fewer elements, not an error. Callers of getShared hold one common instance for as
 * long as one of them keeps it.
 */
#include "editor/Assets.h"

#include "UiBinaryData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Each row gives the name of the mask to make, the element it is cut from and the canvas area to
// search. The area may be generous, since deriveElements shrinks it to the bright pixels it finds.
const ActivityGlow activityGlows[8] = {
    { "unison_voice_scritta", "FILTER_UNISON_TUNE_blocco", { 3777.0f, 792.0f, 300.0f, 103.0f }, false },
    { "unison_detune_scritta", "FILTER_UNISON_TUNE_blocco", { 3777.0f, 1124.0f, 300.0f, 103.0f }, false },
    { "unison_spread_scritta", "FILTER_UNISON_TUNE_blocco", { 3777.0f, 1456.0f, 300.0f, 103.0f }, false },
    { "drift_rate_scritta", "LFO_FX_blocco", { 5397.0f, 3070.0f, 209.0f, 46.0f }, false },
    { "drift_depth_scritta", "LFO_FX_blocco", { 5397.0f, 3318.0f, 209.0f, 48.0f }, false },
    { "drift_titolo_scritta", "LFO_FX_blocco", { 5466.0f, 3189.0f, 140.0f, 50.0f }, false },
    { "glide_time_scritta", "LFO_FX_blocco", { 5397.0f, 3567.0f, 209.0f, 48.0f }, false },
    { "hard_sync_scritta", "FILTER_UNISON_TUNE_blocco", { 3837.0f, 1721.0f, 180.0f, 95.0f }, true },
};

namespace quorv
{
namespace
{

// An absent entry and one that cannot be opened both give an empty block, so callers test the size
// or let the decoding fail. The name must match in case as well.
juce::MemoryBlock readZipEntry (juce::ZipFile& zip, const juce::String& entryName)
{
    juce::MemoryBlock block;
    const int index = zip.getIndexOfFileName (entryName, false);
    if (index < 0)
        return block;

    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    if (stream != nullptr)
        stream->readIntoMemoryBlock (block);
    return block;
}

float clamp01 (float v)
{
    return juce::jlimit (0.0f, 1.0f, v);
}

// Reads and writes pixels like Image::getPixelAt and setPixelAt (unpremultiplied colours), but
// maps the image once per pass instead of once per pixel.
class Pixels
{
public:
    // Neither get nor set checks its coordinates, so callers must stay within width and height.
    // Writes go to the image's shared pixel data and show in each Image that refers to it.
    Pixels (juce::Image& image, juce::Image::BitmapData::ReadWriteMode mode) : data (image, mode) {}
    int width() const { return data.width; }
    int height() const { return data.height; }
    juce::Colour get (int x, int y) const { return data.getPixelColour (x, y); }
    void set (int x, int y, juce::Colour c) { data.setPixelColour (x, y, c); }

private:
    juce::Image::BitmapData data;
};

// The range is tested before the cast, as a value outside 0 to 1 would not fit the byte. In
// between it rounds: 0.25 gives 63.75 and so 64.
juce::uint8 alphaByte (float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (v * 255.0f);
}

// Alpha plays no part here; a caller that wants faint pixels to count less multiplies by it.
float luminance (juce::Colour c)
{
    return 0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue();
}

// An Image is a handle to shared pixels, and convertedToFormat hands back the same ones if the
// format already fits. Without createCopy, edits would reach the source element.
juce::Image workingCopy (const juce::Image& source)
{
    return source.createCopy().convertedToFormat (juce::Image::ARGB);
}

// The image starts out cleared, so pixels that a pass does not write stay transparent.
juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

// Maps a canvas area into the pixel grid of element e and clips it to the image.
juce::Rectangle<int> canvasToImageRect (const LayoutElement& e, float k, juce::Rectangle<float> area)
{
    // k is image pixels per canvas unit. The size is rounded apart from the position, so an area
    // has the same pixel size wherever it lies. With e.x = 100, k = 0.5 and an area from 90, 60
    // wide, left is -5 and right is 25; clipping then gives x = 0 and width 25.
    const int left = juce::roundToInt ((area.getX() - e.x) * k);
    const int right = left + juce::roundToInt (area.getWidth() * k);
    const int top = juce::roundToInt ((area.getY() - e.y) * k);
    const int bottom = top + juce::roundToInt (area.getHeight() * k);

    const int x = std::max (left, 0);
    const int width = std::min (e.image.getWidth(), right) - x;
    const int y = std::max (top, 0);
    const int height = std::min (e.image.getHeight(), bottom) - y;
    // An area wholly beyond an edge ends up with a negative size. It becomes an empty rectangle,
    // which callers can detect with isEmpty.
    if (width < 0 || height < 0)
        return {};
    return { x, y, width, height };
}

// Weighs how far blue exceeds red in byte levels: 0 up to an excess of 8, 1 from 24 on. Blue 120
// over red 104 gives (16 - 8) / 16 = 0.5. The ramp lets soft edges fade instead of leaving a hard
// border.
float blueMask (juce::Colour c)
{
    return clamp01 (((float) c.getBlue() - (float) c.getRed() - 8.0f) / 16.0f);
}

// The same ramp for green, measured against the larger of red and blue, so white and yellow, where
// green does not stand out, weigh 0.
float greenMask (juce::Colour c)
{
    return clamp01 (((float) c.getGreen() - (float) std::max (c.getRed(), c.getBlue()) - 8.0f) / 16.0f);
}

// Turns the pixels that mask selects to grey in place, in proportion to their weight, and leaves
// those of weight 0 untouched.
void neutraliseRegion (juce::Image& image, juce::Rectangle<int> region, const std::function<float (juce::Colour)>& mask)
{
    // Pixels does not check coordinates, so the region is cut to the image first.
    const auto inside = region.getIntersection (image.getBounds());
    Pixels pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
    {
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const auto c = pixels.get (x, y);
            const float m = mask (c);
            if (! (m > 0.0f))
                continue;

            // o marks translucent pixels, 0 from alpha 0.75 up and 1 from 0.5 down. t marks bright
            // ones, moving the grey from the luminance towards the brightest channel, so vivid
            // colours do not turn dark. Opaque pure blue has luminance 0.11 but t = 1 and o = 0,
            // so it becomes white. At alpha 0.4, o is 1: the grey is 1.4 * 0.11 = 0.154 and the
            // alpha falls to 0.2 * 0.4 = 0.08.
            const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue(), a = c.getFloatAlpha();
            const float mx = std::max ({ r, g, b });
            const float lum = 0.3f * r + 0.59f * g + 0.11f * b;
            const float o = clamp01 ((0.75f - a) * 4.0f);
            const float t = clamp01 ((mx - 0.24f) / 0.4f);
            const float base = lum + (mx - lum) * t;
            const float v = base + (1.4f * lum - base) * o;

            // The grey is opaque, so the blend would raise the alpha of a translucent pixel; alpha
            // is therefore set afresh from the original a.
            const auto grey = juce::Colour::fromFloatRGBA (v, v, v, 1.0f);
            pixels.set (x, y, c.interpolatedWith (grey, m).withAlpha (alphaByte ((1.0f - 0.8f * m * o) * a)));
        }
    }
}

// A blank image of the source's size holding the pixels that `recolour` makes of the source's
// pixels; it returns false for the pixels that stay transparent.
template <typename Recolour> juce::Image recolouredOntoBlank (const juce::Image& source, Recolour recolour)
{
    auto result = blankImage (source.getWidth(), source.getHeight());
    // Pixels needs a non-const Image; this second handle shares the source's pixels, which are
    // only read.
    auto sourceImage = source;
    const Pixels in (sourceImage, juce::Image::BitmapData::readOnly);
    Pixels out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < in.height(); ++y)
    {
        for (int x = 0; x < in.width(); ++x)
        {
            // What recolour puts in c counts only if it returns true, so it may fill c before it
            // decides.
            juce::Colour c;
            if (recolour (in.get (x, y), c))
                out.set (x, y, c);
        }
    }
    return result;
}

// Keeps the pixels that `weight` selects, brightened by up to 35 %, with alpha scaled by the weight.
juce::Image brightVariant (const juce::Image& source, bool skipTransparent,
                           const std::function<float (juce::Colour)>& weight)
{
    auto copy = workingCopy (source);
    Pixels pixels (copy, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height(); ++y)
    {
        for (int x = 0; x < pixels.width(); ++x)
        {
            const auto c = pixels.get (x, y);
            // This saves work and does not change the picture: a pixel of alpha 0 would come out
            // with alpha 0 anyway.
            if (skipTransparent && c.getAlpha() == 0)
                continue;

            const float p = weight (c);
            // At full weight a channel of 0.6 becomes 0.81, while 0.8 would reach 1.08 and is
            // capped at 1. A weight of 0 leaves the colour but takes the alpha to 0.
            const float gain = 1.0f + 0.35f * p;
            pixels.set (x, y,
                        juce::Colour::fromFloatRGBA (std::min (c.getFloatRed() * gain, 1.0f),
                                                     std::min (c.getFloatGreen() * gain, 1.0f),
                                                     std::min (c.getFloatBlue() * gain, 1.0f), c.getFloatAlpha() * p));
        }
    }
    return copy;
}

// A width or height that is zero, negative or not finite would make the pixel ratio of every
// crop undefined, and a position that is not finite places nothing; such an element is left out.
bool isUsableRectangle (float x, float y, float w, float h)
{
    return std::isfinite (x) && std::isfinite (y) && std::isfinite (w) && std::isfinite (h) && w > 0.0f && h > 0.0f;
}

} // namespace

std::shared_ptr<Assets> Assets::getShared()
{
    // The record holds a weak pointer, so the images are freed with their last owner and a later
    // call loads them again.
    struct SharedRecord
    {
        juce::SpinLock lock;
        std::weak_ptr<Assets> current;
    };
    static SharedRecord record;

    // The lock is held through the load, so a second caller waits for the first set instead of
    // building another.
    const juce::SpinLock::ScopedLockType hold (record.lock);
    if (auto live = record.current.lock())
        return live;

    std::shared_ptr<Assets> fresh (new Assets());
    record.current = fresh;
    return fresh;
}

Assets::Assets() : Assets (UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize) {}

Assets::Assets (const void* zipData, size_t zipSize)
{
    load (zipData, zipSize);
}

const LayoutElement* Assets::findElement (const juce::String& name) const
{
    // The set is open to change after loading; the index then no longer counts it.
    if (index.size() == elements.size())
    {
        const auto found = index.find (name);
        return found != index.end() ? found->second : nullptr;
    }
    // Lookups made while deriveElements adds to the set come here, because load fills the index
    // last. Elements derived earlier are thus found too.
    const auto it = elements.find (name);
    return it != elements.end() ? &it->second : nullptr;
}

void Assets::load (const void* zipData, size_t zipSize)
{
    // The stream reads zipData in place, so that memory must stay valid until load returns. The
    // zip does not own the stream, which is declared first and so outlives it.
    juce::MemoryInputStream stream (zipData, zipSize, false);
    juce::ZipFile zip (&stream, false);

    // Without the font entry, typeface is left as it was and the images still load.
    const auto fontData = readZipEntry (zip, "BarlowCondensed-SemiBold.ttf");
    if (fontData.getSize() > 0)
        typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    struct Pending
    {
        juce::String name;
        juce::MemoryBlock bytes;
        float x, y, w, h;
        juce::Image image;
    };
    std::vector<Pending> pending;

    // If the JSON is missing or does not parse, there is no sections object and no element is
    // loaded.
    const auto layout = juce::JSON::parse (readZipEntry (zip, "ui_layout.json").toString());
    if (auto* sections = layout.getProperty ("sections", {}).getDynamicObject())
    {
        for (const auto& section : sections->getProperties())
        {
            auto* sectionElements = section.value.getProperty ("elements", {}).getDynamicObject();
            if (sectionElements == nullptr)
                continue;

            for (const auto& entry : sectionElements->getProperties())
            {
                const auto& item = entry.value;
                // A missing key reads as 0. For x or y that is a valid position, but a missing w
                // or h makes isUsableRectangle reject the element.
                const auto number = [&item] (const char* key) { return (float) (double) item.getProperty (key, 0); };
                pending.push_back ({ entry.name.toString(),
                                     readZipEntry (zip, item.getProperty ("file", {}).toString()),
                                     number ("x"),
                                     number ("y"),
                                     number ("w"),
                                     number ("h"),
                                     {} });
            }
        }
    }

    // Missing or undecodable bytes give an invalid image, which the next loop drops. A repeated
    // name therefore replaces the earlier entry only if its own image and rectangle are usable.
    for (auto& p : pending)
        p.image = juce::ImageFileFormat::loadFrom (p.bytes.getData(), p.bytes.getSize());

    // In layout order, so a name given twice keeps its last entry.
    for (auto& p : pending)
        if (p.image.isValid() && isUsableRectangle (p.x, p.y, p.w, p.h))
            elements[p.name] = { std::move (p.image), p.x, p.y, p.w, p.h };

    // Deriving comes before indexing: the index has to cover the derived elements too, or its size
    // would differ from that of the set and findElement would not use it.
    deriveElements();
    for (const auto& [name, e] : elements)
        index.emplace (name, &e);
}

void Assets::deriveElements()
{
    // A variant takes over the rectangle of its source, so it can be drawn in its place without an
    // offset.
    const auto store = [this] (const juce::String& name, juce::Image image, const LayoutElement& placeOf) {
        elements[name] = { std::move (image), placeOf.x, placeOf.y, placeOf.w, placeOf.h };
    };

    // the stereo-ratio lettering with its blue taken out, for the modes without stereo.
    if (const auto* e = findElement ("LFO_FX_blocco"))
    {
        // The ratio comes from the widths and is applied to heights as well, so an image must have
        // the proportions of its canvas rectangle.
        const float k = (float) e->image.getWidth() / e->w;
        const juce::Rectangle<float> area (4812.0f, 3820.0f, 216.0f, 148.0f);
        const auto pixelRect = juce::Rectangle<float> ((area.getX() - e->x) * k, (area.getY() - e->y) * k,
                                                       area.getWidth() * k, area.getHeight() * k)
                                   .toNearestInt();
        // A clipped image still refers to the pixels of the whole panel, so the crop is copied
        // before it is recoloured.
        auto crop = workingCopy (e->image.getClippedImage (pixelRect));
        const auto dark = juce::Colour (0xff212227), light = juce::Colour (0xff9a9ca3);
        Pixels pixels (crop, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < pixels.height(); ++y)
        {
            for (int x = 0; x < pixels.width(); ++x)
            {
                const auto c = pixels.get (x, y);
                // u is how blue the pixel is, from an excess over red of 7 levels up to 25. t is
                // how bright that blue is, from 39 to 255, and picks the grey: even full blue goes
                // just 60 % of the way from dark to light, which keeps the lettering dim.
                float u = ((float) c.getBlue() - (float) c.getRed() - 7.0f) / 18.0f;
                if (! (u > 0.0f))
                    continue;
                u = std::min (u, 1.0f);
                const float t = clamp01 (((float) c.getBlue() - 39.0f) / 216.0f);
                const auto grey = dark.interpolatedWith (light, std::pow (t, 1.3f) * 0.6f);
                pixels.set (x, y, c.interpolatedWith (grey, u).withAlpha (c.getAlpha()));
            }
        }
        // The crop covers the lettering alone, so it is stored with its own area and not that of
        // the block.
        elements["delay_st_ratio_scritta_OFF"] = { crop, area.getX(), area.getY(), area.getWidth(), area.getHeight() };
    }

    // the oscillator block with the pulse-width and distortion-send colours taken out.
    if (const auto* e = findElement ("OSC_ON_blocco"))
    {
        auto copy = workingCopy (e->image);
        const float k = (float) copy.getWidth() / e->w;
        // Each colour is removed within its own area, so blue or green elsewhere in the block
        // keeps its colour.
        neutraliseRegion (copy, canvasToImageRect (*e, k, { 1100.0f, 1180.0f, 280.0f, 340.0f }), blueMask);
        neutraliseRegion (copy, canvasToImageRect (*e, k, { 1490.0f, 1180.0f, 260.0f, 310.0f }), greenMask);
        store ("OSC_ON_blocco_neutro", copy, *e);
    }

    // neutral copies of the two coloured oscillator ticks.
    const std::pair<const char*, float (*) (juce::Colour)> neutralTicks[] = { { "osc_pw_tacca_ON", blueMask },
                                                                              { "osc_dist_tacca_ON", greenMask } };
    for (const auto& [name, mask] : neutralTicks)
    {
        if (const auto* e = findElement (name))
        {
            auto copy = workingCopy (e->image);
            // A tick's image is treated as a whole; the mask alone decides which pixels change.
            neutraliseRegion (copy, copy.getBounds(), mask);
            store (juce::String (name) + "_neutro", copy, *e);
        }
    }

    // the bright blue light of the voice-mode and filter-slope lamps.
    const char* blueLamps[] = { "voice_MONO",  "voice_POLY",  "voice_LEGATO", "filtro_HP12",
                                "filtro_HP24", "filtro_LP12", "filtro_LP24" };
    for (const auto* base : blueLamps)
    {
        if (const auto* e = findElement (juce::String (base) + "_ON"))
        {
            const auto weight = [] (juce::Colour c)
            {
                const float r = c.getFloatRed(), b = c.getFloatBlue();
                // Both factors must be above 0: blue has to be strong, from 0.35 to 0.75, and also
                // exceed red. White lettering has no excess and vanishes, while blue 0.55 with red
                // 0.1 gives 0.5 * 1 = 0.5.
                return clamp01 ((b - 0.35f) / 0.4f) * clamp01 ((b - r) / 0.3f);
            };
            store (juce::String (base) + "_BRIGHT", brightVariant (e->image, true, weight), *e);
        }
    }

    // the bright parts of the LFO lamps, whatever their colour.
    const char* lfoLamps[] = { "lfo_sync",        "lfo_retrig",      "lfo_onda_sine", "lfo_onda_tri",
                               "lfo_onda_saw_up", "lfo_onda_saw_dw", "lfo_onda_sqr",  "lfo_onda_sh" };
    for (const auto* base : lfoLamps)
    {
        if (const auto* e = findElement (juce::String (base) + "_ON"))
        {
            const auto weight = [] (juce::Colour c) {
                // The brightest channel decides, with a ramp from 0.45 to 0.8, so a pure red
                // counts as much as white.
                return clamp01 ((std::max ({ c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }) - 0.45f) / 0.35f);
            };
            store (juce::String (base) + "_BRIGHT", brightVariant (e->image, false, weight), *e);
        }
    }

    // the master lettering in grey, shown while the master level is down.
    if (const auto* e = findElement ("master_scritta"))
    {
        const auto grey =
            recolouredOntoBlank (e->image,
                                 [] (juce::Colour c, juce::Colour& result)
                                 {
                                     // Luminance times alpha is ramped from 0.55 to 0.85, so 0.7
                                     // gives half alpha. The grey is the same for all pixels and
                                     // alpha alone carries the shape, which keeps the letters'
                                     // edges smooth.
                                     const float v = (luminance (c) * c.getFloatAlpha() - 0.55f) / 0.3f;
                                     result = juce::Colour (0xffbdbdbd).withAlpha (alphaByte (std::min (v, 1.0f)));
                                     return v > 0.0f;
                                 });
        store ("master_scritta_OFF", grey, *e);
    }

    for (const juce::String side : { "sinistra", "destra" })
    {
        // the grid's unlit lines, taken from its warm base colours; the source alpha is not used.
        if (const auto* e = findElement ("griglia_" + side + "_BASE"))
        {
            const auto lines =
                recolouredOntoBlank (e->image,
                                     [] (juce::Colour c, juce::Colour& result)
                                     {
                                         // The excess of red over blue, from 5 to 35 levels,
                                         // becomes the alpha: red 60 over blue 40 gives 0.5. The
                                         // line itself is a grey at 55 % of the pixel's luminance.
                                         const float q = ((float) c.getRed() - (float) c.getBlue() - 5.0f) / 30.0f;
                                         const float v = 0.55f * luminance (c);
                                         result = juce::Colour::fromFloatRGBA (v, v, v, std::min (q, 1.0f));
                                         return q > 0.0f;
                                     });
            store ("griglia_" + side + "_SPENTA", lines, *e);
        }
    }

    for (const juce::String side : { "sinistra", "destra" })
    {
        // the grid's lit shape, its bright orange and red light.
        if (const auto* e = findElement ("griglia_" + side + "_MAX"))
        {
            const auto shape = recolouredOntoBlank (
                e->image,
                [] (juce::Colour c, juce::Colour& result)
                {
                    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
                    // The first factor asks for a bright red or green, the second for red above
                    // blue. White passes the first but has no excess of red, so it is left out.
                    // The colour is kept and the alpha is scaled by the product.
                    const float p = clamp01 ((std::max (g, r) - 0.3f) / 0.3f) * clamp01 ((r - b - 0.08f) / 0.15f);
                    result = c.withAlpha (alphaByte (c.getFloatAlpha() * p));
                    return p > 0.0f;
                });
            store ("griglia_" + side + "_FORMA", shape, *e);
        }
    }

    // white masks of the bright lettering of the controls that glow while active.
    for (const auto& glow : activityGlows)
    {
        const auto* e = findElement (glow.sourceElement);
        if (e == nullptr)
            continue;

        const float k = (float) e->image.getWidth() / e->w;
        const auto cropRect = canvasToImageRect (*e, k, glow.area);
        if (cropRect.isEmpty())
            continue; // the area lies outside the panel: no pixel can be bright
        // No copy is needed here, as the crop is read and never written.
        auto crop = e->image.getClippedImage (cropRect).convertedToFormat (juce::Image::ARGB);
        const Pixels cropPixels (crop, juce::Image::BitmapData::readOnly);

        // Gives the opacity of a mask pixel: luminance in byte levels ramped from 70 to 180, times
        // alpha. An opaque pixel of luminance 125 gives 0.5.
        const auto brightnessMask = [&crop, &cropPixels] (int x, int y)
        {
            if (! crop.getBounds().contains (x, y))
                return 0.0f;
            const auto c = cropPixels.get (x, y);
            const float lum = 0.3f * (float) c.getRed() + 0.59f * (float) c.getGreen() + 0.11f * (float) c.getBlue();
            return c.getFloatAlpha() * clamp01 ((lum - 70.0f) / 110.0f);
        };

        juce::Rectangle<int> box;
        bool found = false;
        for (int y = 0; y < crop.getHeight(); ++y)
        {
            for (int x = 0; x < crop.getWidth(); ++x)
            {
                // The threshold serves to find the box, so that faint specks do not widen it.
                // Inside the box the mask later keeps weaker pixels too.
                if (brightnessMask (x, y) > 0.25f)
                {
                    const juce::Rectangle<int> cell (x, y, 1, 1);
                    box = found ? box.getUnion (cell) : cell;
                    found = true;
                }
            }
        }
        // Without a bright pixel no mask is stored, and this loop leaves the glow's name out of
        // the set.
        if (! found)
            continue;

        // Two pixels of margin take in the soft edges that stayed below the threshold; the cut to
        // the crop keeps the box within its pixels.
        const auto grown = box.expanded (2).getIntersection (crop.getBounds());
        auto mask = blankImage (grown.getWidth(), grown.getHeight());
        {
            // The inner block ends the write mapping before the mask is stored.
            Pixels out (mask, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < grown.getHeight(); ++y)
                for (int x = 0; x < grown.getWidth(); ++x)
                    out.set (x, y,
                             juce::Colour (0xffffffff)
                                 .withAlpha (alphaByte (brightnessMask (grown.getX() + x, grown.getY() + y))));
        }

        // The box is relative to the crop, so the crop's own offset is added before going back to
        // canvas units. With k = 0.5, e->x = 3700, a crop at 38 and a box at 4, the mask lies at
        // 42 / 0.5 + 3700 = 3784.
        elements[glow.name] = { mask, (float) (cropRect.getX() + grown.getX()) / k + e->x,
                                (float) (cropRect.getY() + grown.getY()) / k + e->y, (float) grown.getWidth() / k,
                                (float) grown.getHeight() / k };
    }
}

} // namespace quorv
