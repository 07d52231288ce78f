#pragma once

#include "editor/Assets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorv
{

// The maker's web page, opened by the two link areas; its address is a setting of the build.
extern const juce::URL makerPageUrl;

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

    // Opens the maker's page; tests put an opener of their own here so no browser starts.
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
};

} // namespace quorv
