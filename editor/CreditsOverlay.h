#pragma once

#include "editor/Assets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorv
{

// The credits panel over the whole editor, with the link to the maker's page.
class CreditsOverlay : public juce::Component
{
public:
    CreditsOverlay();
    ~CreditsOverlay() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool hitTestLink (juce::Point<float> position) const;
    void fadeIn();
    void fadeOut();

    const LayoutElement* panelElement = nullptr;
    std::function<float()> getScale;
    juce::Image cachedPanelImage;
};

} // namespace quorv
