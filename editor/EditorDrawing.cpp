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
    // A picture the cache already scaled to its size on the screen is placed on whole device
    // pixels and copied, not resampled again: resampling every picture made a full repaint
    // many times slower. The shift is below half a device pixel.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (image.getWidth() == juce::roundToInt (area.getWidth() * pixelScale) &&
        image.getHeight() == juce::roundToInt (area.getHeight() * pixelScale))
    {
        g.drawImageTransformed (image,
                                juce::AffineTransform::scale (1.0f / pixelScale)
                                    .translated (std::round (area.getX() * pixelScale) / pixelScale,
                                                 std::round (area.getY() * pixelScale) / pixelScale),
                                fillAlphaChannelWithCurrentBrush);
        return;
    }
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

// The smallest rectangle holding every pixel that is not fully transparent.
juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// Odd, following the image height, within 5..25 taps.
int glowKernelSize (const juce::Image& image)
{
    if (! image.isValid())
        return 5;
    return juce::jlimit (5, 25, (image.getHeight() / 6) | 1);
}
} // namespace

void ZendravoxAudioProcessorEditor::drawElement (juce::Graphics& g, const juce::String& name, float dx, float dy)
{
    g.setOpacity (drawOpacity);
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const float s = canvasScale();
    drawImageInto (g, getScaledImage (name, e->image), { (e->x + dx) * s, (e->y + dy) * s, e->w * s, e->h * s });
}

void ZendravoxAudioProcessorEditor::drawElementCentred (juce::Graphics& g, const juce::String& name,
                                                        juce::Point<float> centre)
{
    g.setOpacity (drawOpacity);
    const auto* e = assets->findElement (name);
    if (e == nullptr)
        return;
    const float s = canvasScale();
    drawImageInto (g, getScaledImage (name, e->image),
                   { (centre.x - e->w / 2.0f) * s, (centre.y - e->h / 2.0f) * s, e->w * s, e->h * s });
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
    const auto transform = juce::AffineTransform::scale (w / (float) image.getWidth(), h / (float) image.getHeight())
                               .translated (-w / 2.0f, -h / 2.0f)
                               .rotated (angle)
                               .translated (left + w / 2.0f, top + h / 2.0f);

    auto& trimmed = trimmedImageCache[name];
    if (trimmed.source != image)
    {
        // A transparent margin of two pixels keeps the resampled edges as they were.
        const auto visible = visibleBounds (image).expanded (2).getIntersection (image.getBounds());
        trimmed = { image, image.getClippedImage (visible), visible.getPosition() };
    }
    if (trimmed.image.isValid())
        g.drawImageTransformed (trimmed.image,
                                juce::AffineTransform::translation ((float) trimmed.offset.x, (float) trimmed.offset.y)
                                    .followedBy (transform));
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
    for (const auto& [name, e] : assets->elements)
    {
        const int tw = std::max (1, juce::roundToInt (physicalScale * e.w));
        const int th = std::max (1, juce::roundToInt (physicalScale * e.h));
        if (! e.image.isValid())
            continue;
        scaledImageCache[name] = e.image.getWidth() == tw && e.image.getHeight() == th
                                     ? e.image
                                     : e.image.rescaled (tw, th, juce::Graphics::highResamplingQuality);
    }
    renderedScale = physicalScale;
}
