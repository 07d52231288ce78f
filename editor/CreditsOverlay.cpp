#include "editor/CreditsOverlay.h"

namespace quorv
{

CreditsOverlay::CreditsOverlay()
{
    setAlwaysOnTop (true);
}

CreditsOverlay::~CreditsOverlay() = default;

void CreditsOverlay::mouseMove (const juce::MouseEvent&) {}

void CreditsOverlay::mouseDown (const juce::MouseEvent&) {}

void CreditsOverlay::paint (juce::Graphics&) {}

bool CreditsOverlay::hitTestLink (juce::Point<float>) const
{
    return false;
}

void CreditsOverlay::fadeIn() {}

void CreditsOverlay::fadeOut() {}

} // namespace quorv
