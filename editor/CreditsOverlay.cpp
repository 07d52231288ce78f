/*
 * Covers the editor with a dimming layer and the credits picture, and opens the maker's page from
 * two rectangles on it. Whoever owns the overlay supplies the picture and the canvas scale.
 * Painting multiplies canvas positions by that scale and hit testing divides by it, so the link
 * areas stay on the artwork at any editor size.
 */
#include "editor/CreditsOverlay.h"

#include <algorithm>

namespace quorv
{
namespace
{
const juce::Colour dimColour = juce::Colours::black.withAlpha ((juce::uint8) 140);

// The larger area first: the panel's picture, then the address line under it.
const juce::Rectangle<float> linkAreas[] = { { 2480.0f, 1810.0f, 720.0f, 795.0f },
                                             { 2630.0f, 3125.0f, 440.0f, 90.0f } };

constexpr int fadeOutMs = 180;
constexpr int fadeInMs = 220;
} // namespace

const juce::URL makerPageUrl{ QUORVANE_MAKER_PAGE_URL };

CreditsOverlay::CreditsOverlay()
{
    setAlwaysOnTop (true);
}

CreditsOverlay::~CreditsOverlay() = default;

// Takes a position in the overlay's own coordinates and divides it back to the canvas. At scale
// 0.2, a press at (500, 400) becomes (2500, 2000), inside the first area. Right and bottom edges
// are exclusive.
bool CreditsOverlay::hitTestLink (juce::Point<float> position) const
{
    const auto s = getScale != nullptr ? getScale() : 1.0f;
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (! (s > 0.0f))
        return false;

    const auto p = position / s;
    return std::any_of (std::begin (linkAreas), std::end (linkAreas),
                        [p] (const juce::Rectangle<float>& area) {
                            return p.x >= area.getX() && p.x < area.getRight() && p.y >= area.getY() &&
                                   p.y < area.getBottom();
                        });
}

void CreditsOverlay::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitTestLink (e.position) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CreditsOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A failed launch is not reported; the panel stays open either way.
    if (hitTestLink (e.position))
        openLink (makerPageUrl);
    else
        fadeOut();
}

void CreditsOverlay::fadeIn()
{
    // Raises the overlay without taking the keyboard focus.
    toFront (false);
    juce::Desktop::getInstance().getAnimator().fadeIn (this, fadeInMs);
}

void CreditsOverlay::fadeOut()
{
    // The animator hides the component itself and fades a proxy image in its place.
    juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutMs);
}

void CreditsOverlay::paint (juce::Graphics& g)
{
    g.fillAll (dimColour);

    if (panelElement == nullptr || ! panelElement->image.isValid())
        return;

    const auto s = getScale != nullptr ? getScale() : 1.0f;
    const auto d = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Canvas units times s give logical pixels, and times d physical ones: a width of 1000 at s =
    // 0.2 and d = 2 needs 400. The minimum of 1 keeps a tiny editor from asking for an empty
    // image.
    const auto pw = juce::jmax (1, juce::roundToInt (panelElement->w * s * d));
    const auto ph = juce::jmax (1, juce::roundToInt (panelElement->h * s * d));

    // Resampled once per painted size, so the frames of a fade draw it without scaling again.
    if (! cachedPanelImage.isValid() || cachedPanelImage.getWidth() != pw || cachedPanelImage.getHeight() != ph)
        cachedPanelImage = panelElement->image.rescaled (pw, ph, juce::Graphics::highResamplingQuality);

    g.drawImage (cachedPanelImage,
                 { panelElement->x * s, panelElement->y * s, panelElement->w * s, panelElement->h * s },
                 juce::RectanglePlacement::stretchToFit);
}

} // namespace quorv
