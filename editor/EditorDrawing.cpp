#include "editor/ParallelFor.h"
#include "editor/ZendravoxAudioProcessorEditor.h"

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
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto alpha =
                image.getFormat() == juce::Image::SingleChannel
                    ? row[x]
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
    }
    return entry;
}

void ZendravoxAudioProcessorEditor::drawElementAt (juce::Graphics& g, const juce::String& name, const LayoutElement& e,
                                                   juce::Point<float> canvasTopLeft)
{
    const float s = canvasScale();
    const auto& image = getScaledImage (name, e.image);
    if (! image.isValid())
        return;

    // A picture cached for the scale being painted is copied pixel for pixel onto the nearest
    // physical pixel: resampling it again to a fractional place would cost most of a repaint
    // and blur it by up to a pixel.
    const float physical = pendingScale;
    if (physical > 0.0f && renderedScale == physical &&
        image.getWidth() == std::max (1, juce::roundToInt (physical * e.w)) &&
        image.getHeight() == std::max (1, juce::roundToInt (physical * e.h)))
    {
        // The renderer blits only when the whole transform lands a hair past a whole pixel;
        // 1/64 pixel keeps it there despite the rounding of a fractional display scale.
        const float pixelFactor = g.getInternalContext().getPhysicalPixelScaleFactor();
        // Only the visible part is copied: transparent pixels change nothing, and most
        // lettering and lamp pictures are mostly transparent.
        const auto& cropped = getCroppedImage (name, image);
        if (cropped.empty)
            return;
        const float x =
            ((float) ((int) std::round (canvasTopLeft.x * physical) + cropped.offset.x) + 1.0f / 64.0f) / pixelFactor;
        const float y =
            ((float) ((int) std::round (canvasTopLeft.y * physical) + cropped.offset.y) + 1.0f / 64.0f) / pixelFactor;
        g.drawImageTransformed (cropped.image, juce::AffineTransform::scale (1.0f / pixelFactor).translated (x, y));
        return;
    }
    drawImageInto (g, image, { canvasTopLeft.x * s, canvasTopLeft.y * s, e.w * s, e.h * s });
}

void ZendravoxAudioProcessorEditor::drawElement (juce::Graphics& g, const juce::String& name, float dx, float dy)
{
    g.setOpacity (drawOpacity);
    if (const auto* e = assets->findElement (name))
        drawElementAt (g, name, *e, { e->x + dx, e->y + dy });
}

void ZendravoxAudioProcessorEditor::drawElementCentred (juce::Graphics& g, const juce::String& name,
                                                        juce::Point<float> centre)
{
    g.setOpacity (drawOpacity);
    if (const auto* e = assets->findElement (name))
        drawElementAt (g, name, *e, { centre.x - e->w / 2.0f, centre.y - e->h / 2.0f });
}

void ZendravoxAudioProcessorEditor::drawRotatedElement (juce::Graphics& g, const juce::String& name, float value,
                                                        float dx, float dy, float sweepDegrees)
{
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const auto& image = getScaledImage (name, e->image);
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
    g.drawImageTransformed (cropped.image, transform);
}

void ZendravoxAudioProcessorEditor::drawElementWithGlow (juce::Graphics& g, const juce::String& name, float dx,
                                                         float dy, float level)
{
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const auto& image = getScaledImage (name, e->image);
    const float s = canvasScale();
    const juce::Rectangle<float> area ((e->x + dx) * s, (e->y + dy) * s, e->w * s, e->h * s);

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

    const auto font = juce::Font (assets->typeface).withHeight (fontHeight);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);

    const auto b = path.getBounds();
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
        return;

    // Centred on the ink, not the baseline, so a minus sign and tall digits share a centre.
    const float s = canvasScale();
    const float shrink = maxWidth > 0.0f && maxWidth < b.getWidth() ? maxWidth / b.getWidth() : 1.0f;
    const float o = s * shrink;
    path.applyTransform (
        juce::AffineTransform (o, 0.0f, s * centre.x - o * b.getCentreX(), 0.0f, o, s * centre.y - o * b.getCentreY()));
    g.setColour (colour);
    g.fillPath (path);
}

const juce::Image& ZendravoxAudioProcessorEditor::getScaledImage (const juce::String& name,
                                                                  const juce::Image& fallback) const
{
    const auto found = scaledImageCache.find (name);
    return found != scaledImageCache.end() ? found->second : fallback;
}

void ZendravoxAudioProcessorEditor::rebuildScaledImageCache (float physicalScale)
{
    scaledImageCache.clear();
    croppedImageCache.clear();

    std::vector<std::pair<const juce::String*, const LayoutElement*>> sources;
    for (const auto& [name, e] : assets->elements)
        if (e.image.isValid())
            sources.emplace_back (&name, &e);

    // Resampling every picture is most of the first frame; the pictures are independent.
    std::vector<juce::Image> scaled (sources.size());
    quorv::forEachInParallel (sources.size(),
                              [&] (size_t i)
                              {
                                  const auto& e = *sources[i].second;
                                  const int tw = std::max (1, juce::roundToInt (physicalScale * e.w));
                                  const int th = std::max (1, juce::roundToInt (physicalScale * e.h));
                                  auto image = e.image.getWidth() == tw && e.image.getHeight() == th
                                                   ? e.image
                                                   : e.image.rescaled (tw, th, juce::Graphics::highResamplingQuality);
                                  // An opaque picture without its alpha channel is copied rather
                                  // than blended, which matters for the background, the largest
                                  // picture of every repaint.
                                  if (tw * th >= 256 * 256 && image.getFormat() == juce::Image::ARGB &&
                                      isFullyOpaque (image))
                                      image = image.convertedToFormat (juce::Image::RGB);
                                  scaled[i] = std::move (image);
                              });

    for (size_t i = 0; i < sources.size(); ++i)
        scaledImageCache.emplace (*sources[i].first, std::move (scaled[i]));
    renderedScale = physicalScale;
}
