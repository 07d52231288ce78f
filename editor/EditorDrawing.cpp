#include "editor/ZendravoxAudioProcessorEditor.h"

#include <limits>
#include <utility>

namespace
{
// Fills the whole image into a float rectangle, aspect not kept; the context's resampling
// quality applies.
void drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                    bool fillAlphaChannelWithCurrentBrush = false)
{
    if (! image.isValid())
        return;
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, fillAlphaChannelWithCurrentBrush);
}

juce::uint8 alphaByte (float alpha)
{
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

// The smallest area holding every pixel that is not fully transparent, grown by `margin`
// within the image; empty when the whole picture is transparent.
juce::Rectangle<int> visibleBounds (const juce::Image& image, int margin)
{
    if (! image.hasAlphaChannel())
        return image.getBounds();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const bool singleChannel = image.getFormat() == juce::Image::SingleChannel;
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto alpha =
                singleChannel ? row[x]
                              : reinterpret_cast<const juce::PixelARGB*> (row + x * pixels.pixelStride)->getAlpha();
            if (alpha != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1)
        .expanded (margin)
        .getIntersection (image.getBounds());
}

bool isFullyOpaque (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::ARGB)
        return image.getFormat() == juce::Image::RGB;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (row + x * pixels.pixelStride)->getAlpha() != 255)
                return false;
    }
    return true;
}

bool everyAlphaIs (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, juce::uint8 alpha)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (row[x].getAlpha() != alpha)
                return false;
    }
    return true;
}

bool isOpaqueArea (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area)
{
    return everyAlphaIs (pixels, area, 255);
}

// The framework converts a format by drawing, at many times the cost of taking the colour bytes
// of pixels known to be opaque (premultiplied and plain colours are then the same).
juce::Image opaqueCopyWithoutAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (area.getY() + y)) + area.getX();
        auto* to = out.getLinePointer (y);
        for (int x = 0; x < area.getWidth(); ++x, to += out.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (to)->set (from[x]);
    }
    return result;
}

// The part of an ARGB picture left when up to a few rows and columns with any transparency are
// taken from its sides, if all of it is opaque; empty otherwise. A resampled opaque picture has
// such a rim where the filter reached past its edge.
juce::Rectangle<int> opaqueCore (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::ARGB)
        return {};
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    auto core = image.getBounds();
    constexpr int maxRim = 4;
    for (int i = 0; i < maxRim && ! core.isEmpty() && ! isOpaqueArea (pixels, core.withHeight (1)); ++i)
        core.removeFromTop (1);
    for (int i = 0; i < maxRim && ! core.isEmpty() && ! isOpaqueArea (pixels, core.withTop (core.getBottom() - 1)); ++i)
        core.removeFromBottom (1);
    for (int i = 0; i < maxRim && ! core.isEmpty() && ! isOpaqueArea (pixels, core.withWidth (1)); ++i)
        core.removeFromLeft (1);
    for (int i = 0; i < maxRim && ! core.isEmpty() && ! isOpaqueArea (pixels, core.withLeft (core.getRight() - 1)); ++i)
        core.removeFromRight (1);
    return ! core.isEmpty() && isOpaqueArea (pixels, core) ? core : juce::Rectangle<int>();
}

// Bands of an ARGB picture, each cut to the columns holding a pixel that is not fully
// transparent; bands without any are left out.
std::vector<juce::Rectangle<int>> visibleBands (const juce::Image& image, int bandHeight)
{
    std::vector<juce::Rectangle<int>> bands;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int top = 0; top < pixels.height; top += bandHeight)
    {
        const int bottom = std::min (pixels.height, top + bandHeight);
        int left = pixels.width, right = -1;
        for (int y = top; y < bottom; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            int x = 0;
            while (x < left && row[x].getAlpha() == 0)
                ++x;
            left = std::min (left, x);
            int r = pixels.width - 1;
            while (r > right && row[r].getAlpha() == 0)
                --r;
            right = std::max (right, r);
        }
        if (right >= left)
            bands.push_back (juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom));
    }
    return bands;
}

// Copies a picture pixel for pixel with its top-left corner on a whole device pixel. The
// renderer blits only when the whole transform lands a hair past a whole pixel; 1/64 pixel keeps
// it there despite the rounding of a fractional display scale.
// Only the part under the repainted area is handed over: the renderer clips a picture line by
// line against the repainted regions, which for the background costs as much as copying it.
void blitAt (juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePixel, float pixelFactor)
{
    const auto clip = (g.getClipBounds().toFloat() * pixelFactor).getSmallestIntegerContainer();
    const auto whole = image.getBounds() + devicePixel;
    const auto shown = whole.getIntersection (clip);
    if (shown.isEmpty())
        return;
    const float x = ((float) shown.getX() + 1.0f / 64.0f) / pixelFactor;
    const float y = ((float) shown.getY() + 1.0f / 64.0f) / pixelFactor;
    g.drawImageTransformed (shown == whole ? image : image.getClippedImage (shown - devicePixel),
                            juce::AffineTransform::scale (1.0f / pixelFactor).translated (x, y));
}

// Copies an opaque picture covering the window through the repainted regions only. The renderer
// clips a picture to several regions by cutting every other part out of it, line by line over the
// bounds of them all; strips of tiles that meet a region each leave little to cut.
void blitThroughRegions (juce::Graphics& g, const juce::Image& image, float pixelFactor)
{
    const auto clip =
        (g.getClipBounds().toFloat() * pixelFactor).getSmallestIntegerContainer().getIntersection (image.getBounds());
    const auto logical = [pixelFactor] (juce::Rectangle<int> device)
    { return (device.toFloat() / pixelFactor).getSmallestIntegerContainer(); };
    constexpr int tile = 64;
    for (int y = clip.getY(); y < clip.getBottom(); y += tile)
    {
        const int h = std::min (tile, clip.getBottom() - y);
        for (int x = clip.getX(); x < clip.getRight();)
        {
            const auto tileAt = [&] (int left)
            { return juce::Rectangle<int> (left, y, tile, h).getIntersection (clip); };
            if (! g.clipRegionIntersects (logical (tileAt (x))))
            {
                x += tile;
                continue;
            }
            int right = x + tile;
            while (right < clip.getRight() && g.clipRegionIntersects (logical (tileAt (right))))
                right += tile;
            juce::Graphics::ScopedSaveState state (g);
            if (g.reduceClipRegion (
                    logical (juce::Rectangle<int>::leftTopRightBottom (x, y, right, y + h).getIntersection (clip))))
                blitAt (g, image, {}, pixelFactor);
            x = right;
        }
    }
}

juce::Rectangle<int> toDevicePixels (juce::Rectangle<float> logical, float pixelFactor)
{
    // Interpolated and anti-aliased edges reach a pixel past the exact area.
    return (logical * pixelFactor).getSmallestIntegerContainer().expanded (1);
}

// Whether any pixel of `area` is not fully transparent; panels leave clear windows over the
// lamps and grids drawn under them.
bool hasVisiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    if (image.getFormat() != juce::Image::ARGB)
        return ! area.isEmpty();
    return ! everyAlphaIs (juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly), area, 0);
}

// The covered places as fewer, larger rectangles, each painted in a pass of its own. Each takes
// in whole every moving draw it touches: the renderer rounds a faded or turned picture
// differently where a clip edge cuts it. Two are joined where their common bounds add little
// area to what they cover.
std::vector<juce::Rectangle<int>> paintedWhole (const juce::RectangleList<int>& region,
                                                const std::vector<juce::Rectangle<int>>& moving)
{
    std::vector<juce::Rectangle<int>> rects (region.begin(), region.end());
    const auto area = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    for (bool changed = ! rects.empty(); changed;)
    {
        changed = false;
        for (auto& r : rects)
            for (const auto& m : moving)
                if (r.intersects (m) && ! r.contains (m))
                {
                    r = r.getUnion (m);
                    changed = true;
                }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const auto both = rects[i].getUnion (rects[j]);
                if (rects[i].intersects (rects[j]) || area (both) <= area (rects[i]) + area (rects[j]) + 128 * 128)
                {
                    rects[i] = both;
                    rects.erase (rects.begin() + (std::ptrdiff_t) j);
                    changed = true;
                    j = i;
                }
            }
    }
    return rects;
}

// The renderer builds the edge table of a path or a turned picture over the whole clip, line by
// line: a clip kept to the draw's own pixels makes that a small table.
void clipToDrawn (juce::Graphics& g, juce::Rectangle<int> deviceBounds)
{
    g.reduceClipRegion (
        (deviceBounds.toFloat() / g.getInternalContext().getPhysicalPixelScaleFactor()).getSmallestIntegerContainer());
}

// Odd, following the image height, within 5..25 taps.
int glowKernelSize (const juce::Image& image)
{
    if (! image.isValid())
        return 5;
    return juce::jlimit (5, 25, (image.getHeight() / 6) | 1);
}
} // namespace

const ZendravoxAudioProcessorEditor::CroppedImage&
ZendravoxAudioProcessorEditor::getCroppedImage (const juce::String& name, const juce::Image& image)
{
    auto& entry = croppedImageCache[name];
    if (entry.source.getPixelData() != image.getPixelData())
    {
        // A one-pixel transparent rim keeps the interpolated edges of a turned tick the same.
        const auto area = visibleBounds (image, 1);
        entry.source = image;
        entry.offset = area.getPosition();
        entry.image = area == image.getBounds() || area.isEmpty() ? image : image.getClippedImage (area);
        entry.empty = area.isEmpty();
        entry.blitPieces.clear();

        // Copying opaque pixels costs a fraction of blending them; the large panels and the
        // background are most of a repaint, so their opaque core is kept without alpha.
        const auto core = entry.empty || area.getWidth() * area.getHeight() < 256 * 256 ? juce::Rectangle<int>()
                                                                                        : opaqueCore (entry.image);
        if (! core.isEmpty() && core != entry.image.getBounds())
        {
            const auto whole = entry.image.getBounds();
            entry.blitPieces.emplace_back (opaqueCopyWithoutAlpha (entry.image, core),
                                           entry.offset + core.getPosition());
            const juce::Rectangle<int> rim[] = { whole.withBottom (core.getY()), whole.withTop (core.getBottom()),
                                                 core.withX (0).withWidth (core.getX()),
                                                 core.withLeft (core.getRight()).withRight (whole.getRight()) };
            for (const auto& piece : rim)
                if (! piece.isEmpty())
                    entry.blitPieces.emplace_back (entry.image.getClippedImage (piece),
                                                   entry.offset + piece.getPosition());
        }
        else if (core.isEmpty() && ! entry.empty && entry.image.getFormat() == juce::Image::ARGB &&
                 area.getWidth() * area.getHeight() >= 256 * 256)
        {
            // Blending a transparent pixel changes nothing but costs as much as any other; the
            // lettering and glass of the panels leave whole stretches of each band clear.
            const auto bands = visibleBands (entry.image, 32);
            int kept = 0;
            for (const auto& band : bands)
                kept += band.getWidth() * band.getHeight();
            if (kept < entry.image.getWidth() * entry.image.getHeight() * 7 / 8)
                for (const auto& band : bands)
                    entry.blitPieces.emplace_back (entry.image.getClippedImage (band),
                                                   entry.offset + band.getPosition());
        }
    }
    return entry;
}

void ZendravoxAudioProcessorEditor::drawElementAt (juce::Graphics& g, const juce::String& name, const LayoutElement& e,
                                                   juce::Point<float> canvasTopLeft, bool layerable)
{
    const float s = canvasScale();
    const auto& image = getScaledImage (name, e);
    if (! image.isValid())
        return;
    const float pixelFactor = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<float> area (canvasTopLeft.x * s, canvasTopLeft.y * s, e.w * s, e.h * s);

    // A picture cached for the scale being painted is copied pixel for pixel onto the nearest
    // physical pixel: resampling it again to a fractional place would cost most of a repaint
    // and blur it by up to a pixel.
    const float physical = pendingScale;
    if (physical > 0.0f && renderedScale == physical &&
        image.getWidth() == std::max (1, juce::roundToInt (physical * e.w)) &&
        image.getHeight() == std::max (1, juce::roundToInt (physical * e.h)))
    {
        // Only the visible part is copied: transparent pixels change nothing, and most
        // lettering and lamp pictures are mostly transparent.
        const auto& cropped = getCroppedImage (name, image);
        if (cropped.empty)
            return;
        const juce::Point<int> topLeft ((int) std::round (canvasTopLeft.x * physical),
                                        (int) std::round (canvasTopLeft.y * physical));
        const auto visible = cropped.image.getBounds() + topLeft + cropped.offset;
        if (! passDraws (g, layerable && drawOpacity == 1.0f, visible, &e, topLeft, &cropped.image))
            return;

        // Faded, the renderer rounds the opacity of the first pixel of each span differently
        // from the rest, so pieces would show their seams: a faded picture is drawn whole.
        if (cropped.blitPieces.empty() || drawOpacity < 1.0f)
        {
            blitAt (g, cropped.image, topLeft + cropped.offset, pixelFactor);
            return;
        }
        for (const auto& [piece, offset] : cropped.blitPieces)
            blitAt (g, piece, topLeft + offset, pixelFactor);
        return;
    }
    if (const auto bounds = toDevicePixels (area, pixelFactor); passDraws (g, false, bounds))
    {
        juce::Graphics::ScopedSaveState state (g);
        clipToDrawn (g, bounds);
        drawImageInto (g, image, area);
    }
}

void ZendravoxAudioProcessorEditor::drawElement (juce::Graphics& g, const juce::String& name, float dx, float dy)
{
    g.setOpacity (drawOpacity);
    if (const auto* e = assets->findElement (name))
        drawElementAt (g, name, *e, { e->x + dx, e->y + dy }, true);
}

void ZendravoxAudioProcessorEditor::drawElementCentred (juce::Graphics& g, const juce::String& name,
                                                        juce::Point<float> centre)
{
    g.setOpacity (drawOpacity);
    if (const auto* e = assets->findElement (name))
        drawElementAt (g, name, *e, { centre.x - e->w / 2.0f, centre.y - e->h / 2.0f }, false);
}

void ZendravoxAudioProcessorEditor::drawRotatedElement (juce::Graphics& g, const juce::String& name, float value,
                                                        float dx, float dy, float sweepDegrees)
{
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const auto& image = getScaledImage (name, *e);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    const float s = canvasScale();
    const float w = e->w * s, h = e->h * s, left = (e->x + dx) * s, top = (e->y + dy) * s;
    const float angle = (2.0f * sweepDegrees * v - sweepDegrees) * 0.017453292f;

    g.setOpacity (drawOpacity);
    if (! image.isValid())
        return;
    // A tick is a thin line in a knob-sized square; turning only its visible part saves most
    // of the interpolation.
    const auto& cropped = getCroppedImage (name, image);
    if (cropped.empty)
        return;
    const auto transform = juce::AffineTransform::translation ((float) cropped.offset.x, (float) cropped.offset.y)
                               .scaled (w / (float) image.getWidth(), h / (float) image.getHeight())
                               .translated (-w / 2.0f, -h / 2.0f)
                               .rotated (angle)
                               .translated (left + w / 2.0f, top + h / 2.0f);
    const auto bounds = toDevicePixels (cropped.image.getBounds().toFloat().transformedBy (transform),
                                        g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! passDraws (g, false, bounds))
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToDrawn (g, bounds);
    g.drawImageTransformed (cropped.image, transform);
}

void ZendravoxAudioProcessorEditor::drawElementWithGlow (juce::Graphics& g, const juce::String& name, float dx,
                                                         float dy, float level)
{
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const auto& image = getScaledImage (name, *e);
    const float s = canvasScale();
    const juce::Rectangle<float> area ((e->x + dx) * s, (e->y + dy) * s, e->w * s, e->h * s);
    const auto bounds = toDevicePixels (area, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! passDraws (g, false, bounds))
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToDrawn (g, bounds);

    auto& glow = glowImageCache[name];
    if (image.isValid() &&
        (! glow.isValid() || glow.getWidth() != image.getWidth() || glow.getHeight() != image.getHeight()))
    {
        glow = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        const int n = glowKernelSize (image);
        juce::ImageConvolutionKernel kernel (n);
        kernel.createGaussianBlur ((float) n / 3.0f);
        kernel.applyToImage (glow, image, glow.getBounds());
    }

    g.setColour (juce::Colours::white.withAlpha (alphaByte (0.9f * level)));
    drawImageInto (g, glow, area, true);
    g.setColour (juce::Colours::white.withAlpha (alphaByte (0.55f * level)));
    drawImageInto (g, image, area, true);
}

void ZendravoxAudioProcessorEditor::drawValueText (juce::Graphics& g, const juce::String& text,
                                                   juce::Point<float> centre, float fontHeight, juce::Colour colour,
                                                   float maxWidth)
{
    // A missing typeface must never reach the font constructor.
    if (assets->typeface == nullptr || text.isEmpty())
        return;

    // Laying out glyphs costs more than filling them; the same few values come back often.
    auto found = textPathCache.find ({ text, fontHeight });
    if (found == textPathCache.end())
    {
        if (textPathCache.size() >= 1024)
            textPathCache.clear();
        const auto font = juce::Font (assets->typeface).withHeight (fontHeight);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path glyphPath;
        glyphs.createPath (glyphPath);
        found = textPathCache.emplace (std::make_pair (text, fontHeight), std::move (glyphPath)).first;
    }
    auto path = found->second;

    const auto b = path.getBounds();
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
        return;

    // Centred on the ink, not the baseline, so a minus sign and tall digits share a centre.
    const float s = canvasScale();
    const float shrink = maxWidth > 0.0f && maxWidth < b.getWidth() ? maxWidth / b.getWidth() : 1.0f;
    const float o = s * shrink;
    path.applyTransform (
        juce::AffineTransform (o, 0.0f, s * centre.x - o * b.getCentreX(), 0.0f, o, s * centre.y - o * b.getCentreY()));
    const auto bounds = toDevicePixels (path.getBounds(), g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! passDraws (g, false, bounds))
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToDrawn (g, bounds);
    g.setColour (colour);
    g.fillPath (path);
}

const juce::Image& ZendravoxAudioProcessorEditor::getScaledImage (const juce::String& name, const LayoutElement& e)
{
    if (const auto found = scaledImageCache.find (name); found != scaledImageCache.end())
        return found->second;
    // Pictures are resampled when first drawn at a scale: most switch states, flashes and the
    // credits panel are not drawn at all when the editor opens.
    if (renderedScale <= 0.0f || ! e.image.isValid())
        return e.image;
    return scaledImageCache.emplace (name, scaledPicture (e, renderedScale)).first->second;
}

juce::Image ZendravoxAudioProcessorEditor::scaledPicture (const LayoutElement& e, float physicalScale)
{
    const int tw = std::max (1, juce::roundToInt (physicalScale * e.w));
    const int th = std::max (1, juce::roundToInt (physicalScale * e.h));
    auto image = e.image.getWidth() == tw && e.image.getHeight() == th
                     ? e.image
                     : e.image.rescaled (tw, th, juce::Graphics::highResamplingQuality);
    // An opaque picture without its alpha channel is copied rather than blended, which
    // matters for the background, the largest picture of every repaint.
    if (tw * th >= 256 * 256 && image.getFormat() == juce::Image::ARGB && isFullyOpaque (image))
        image = image.convertedToFormat (juce::Image::RGB);
    return image;
}

void ZendravoxAudioProcessorEditor::resetScaledImageCache (float physicalScale)
{
    scaledImageCache.clear();
    croppedImageCache.clear();
    staticLayer = {};
    staticLayerItems.clear();
    renderedScale = physicalScale;
    warmedElements = 0;
}

void ZendravoxAudioProcessorEditor::warmScaledImageCache (int pixelsPerCall)
{
    if (renderedScale <= 0.0f || warmedElements >= assets->elements.size())
        return;
    int pixels = 0;
    auto e = std::next (assets->elements.begin(), (std::ptrdiff_t) warmedElements);
    for (; e != assets->elements.end() && pixels < pixelsPerCall; ++e, ++warmedElements)
    {
        if (! e->second.image.isValid() || scaledImageCache.count (e->first) != 0)
            continue;
        const auto& picture = getScaledImage (e->first, e->second);
        pixels += picture.getWidth() * picture.getHeight();
    }
}

void ZendravoxAudioProcessorEditor::rebuildScaledImageCache (float physicalScale)
{
    resetScaledImageCache (physicalScale);
    warmScaledImageCache (std::numeric_limits<int>::max());
}

bool ZendravoxAudioProcessorEditor::passDraws (juce::Graphics& g, bool layerable, juce::Rectangle<int> deviceBounds,
                                               const LayoutElement* element, juce::Point<int> at,
                                               const juce::Image* pixels)
{
    const auto clip = (g.getClipBounds().toFloat() * g.getInternalContext().getPhysicalPixelScaleFactor())
                          .getSmallestIntegerContainer();
    if (surveying)
    {
        if (layerable)
        {
            surveyItems.push_back ({ element, at, layerVariant, deviceBounds });
            for (const auto& moving : surveyMoving)
                if (const auto overlap = moving.getIntersection (deviceBounds);
                    ! overlap.isEmpty() &&
                    (pixels == nullptr || hasVisiblePixels (*pixels, overlap - deviceBounds.getPosition())))
                    surveyCovered.add (overlap);
        }
        else if (const auto drawn = deviceBounds.getIntersection (clip); ! drawn.isEmpty())
        {
            // A clip of the painter's own (a lamp region) keeps a moving draw inside it.
            surveyMoving.push_back (drawn);
        }
    }
    switch (paintPass)
    {
    case PaintPass::survey:
        return false;
    case PaintPass::layer:
        if (! layerable)
            return false;
        break;
    case PaintPass::live:
        if (layerable)
            return false;
        break;
    case PaintPass::plain:
        break;
    }
    // Whatever lies wholly outside the area being repainted is not handed to the renderer; the
    // timer repaints a few small regions far apart, so their bounds alone would let most through.
    return deviceBounds.intersects (clip) &&
           g.clipRegionIntersects ((deviceBounds.toFloat() / g.getInternalContext().getPhysicalPixelScaleFactor())
                                       .getSmallestIntegerContainer());
}

void ZendravoxAudioProcessorEditor::paintOverStaticLayer (juce::Graphics& g, float pixelFactor)
{
    const juce::Rectangle<int> devicePixels (juce::roundToInt ((float) getWidth() * pixelFactor),
                                             juce::roundToInt ((float) getHeight() * pixelFactor));
    surveyItems.clear();
    surveyMoving.clear();
    surveyCovered.clear();

    // Everywhere but the covered places the layer's elements all lie under what moves, so what
    // moves is drawn over the copied layer; the pass records where everything lands. Mostly the
    // layer still holds what the pass finds: otherwise it is composed again and drawn over anew.
    const bool layerFits =
        staticLayer.isValid() && staticLayer.getBounds() == devicePixels && staticLayerScale == pendingScale;
    bool drawn = false;
    surveying = true;
    if (layerFits)
    {
        blitThroughRegions (g, staticLayer, pixelFactor);
        paintPass = PaintPass::live;
        paintPanel (g);
        drawn = surveyItems == staticLayerItems;
    }
    else
    {
        paintPass = PaintPass::survey;
        paintPanel (g);
    }
    surveying = false;

    if (! drawn)
    {
        composeStaticLayer (devicePixels, pixelFactor);
        blitThroughRegions (g, staticLayer, pixelFactor);
        paintPass = PaintPass::live;
        paintPanel (g);
    }

    // The covered places are painted whole, in order, over whatever landed there; each through a
    // plain rectangle, as the renderer turns a clip of several rectangles into an edge table for
    // every picture it draws through it.
    for (const auto& r : paintedWhole (surveyCovered, surveyMoving))
    {
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion ((r.toFloat() / pixelFactor).getSmallestIntegerContainer()))
        {
            paintPass = PaintPass::plain;
            paintPanel (g);
        }
    }
    paintPass = PaintPass::plain;
}

void ZendravoxAudioProcessorEditor::composeStaticLayer (juce::Rectangle<int> devicePixels, float pixelFactor)
{
    const bool sameSize =
        staticLayer.isValid() && staticLayer.getBounds() == devicePixels && staticLayerScale == pendingScale;
    if (sameSize && surveyItems == staticLayerItems)
        return;

    // Only where an element came, went or changed is the layer composed again: elsewhere each
    // pixel is made of the same elements as before.
    juce::RectangleList<int> changed;
    if (sameSize)
    {
        size_t front = 0;
        const size_t oldCount = staticLayerItems.size(), newCount = surveyItems.size();
        while (front < oldCount && front < newCount && staticLayerItems[front] == surveyItems[front])
            ++front;
        size_t back = 0;
        while (back < oldCount - front && back < newCount - front &&
               staticLayerItems[oldCount - 1 - back] == surveyItems[newCount - 1 - back])
            ++back;
        for (size_t i = front; i < oldCount - back; ++i)
            changed.add (staticLayerItems[i].bounds);
        for (size_t i = front; i < newCount - back; ++i)
            changed.add (surveyItems[i].bounds);
        changed.clipTo (devicePixels);
    }
    else
    {
        staticLayer = juce::Image (juce::Image::RGB, devicePixels.getWidth(), devicePixels.getHeight(), false);
        changed.add (devicePixels);
    }

    {
        juce::Graphics layer (staticLayer);
        if (layer.reduceClipRegion (changed))
        {
            layer.addTransform (juce::AffineTransform::scale (pixelFactor));
            const auto savedPass = std::exchange (paintPass, PaintPass::layer);
            paintPanel (layer);
            paintPass = savedPass;
        }
    }
    staticLayerItems = surveyItems;
    staticLayerScale = pendingScale;
}
