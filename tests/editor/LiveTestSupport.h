#pragma once

#include "EditorFixture.h"

#include <map>

// Helpers of the click-zone, menu, timer and mouse tests.
namespace livetest
{

using Access = EditorTestAccess;

inline float plain (ZendravoxAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Writes a parameter as the host does: normalised, notifying the listeners.
inline void setPlain (ZendravoxAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every parameter's plain value by id, to tell which ones a click wrote.
inline std::map<juce::String, float> allValues (ZendravoxAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = plain (processor, ranged->getParameterID());
    return values;
}

// Ids whose value differs between two captures.
inline juce::StringArray changedIds (const std::map<juce::String, float>& before,
                                     const std::map<juce::String, float>& after)
{
    juce::StringArray ids;
    for (const auto& [id, value] : before)
        if (after.at (id) != value)
            ids.add (id);
    return ids;
}

// Counts begin-gesture and value notifications of one parameter, as a host sees them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    GestureCounter (ZendravoxAudioProcessor& processor, const juce::String& id)
        : parameter (*processor.apvts.getParameter (id))
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

    juce::RangedAudioParameter& parameter;
    int values = 0;
    int gestures = 0;
};

// A transparent child over part of the editor that counts how often that part is painted,
// so a test can see which regions a tick repaints.
struct PaintProbe : juce::Component
{
    PaintProbe (juce::Component& parent, juce::Rectangle<int> area)
    {
        setInterceptsMouseClicks (false, false);
        setBounds (area);
        parent.addAndMakeVisible (this);
    }
    ~PaintProbe() override
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
    }
    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

using editortest::findOpenMenu;

// One row of a menu as shown on screen: its text, tick and place inside the menu window.
struct ShownItem
{
    juce::String text;
    bool ticked = false;
    juce::Rectangle<int> bounds;
};

inline std::vector<ShownItem> shownItems (juce::Component& menu)
{
    std::vector<ShownItem> items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            items.push_back ({ handler->getTitle(), handler->getCurrentState().isChecked(), child->getBounds() });
    return items;
}

// Clicks a menu row through the menu window's own peer, as the mouse does.
inline void clickMenuItem (juce::Component& shownMenu, const ShownItem& item)
{
    juce::Component::SafePointer<juce::Component> menu (&shownMenu);
    const auto at = item.bounds.getCentre().toFloat();
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        auto* peer = menu != nullptr ? menu->getPeer() : nullptr;
        ASSERT_NE (peer, nullptr) << "the menu closed before the click";
        // The platform layer records the buttons before it delivers an event; the menu's own
        // timer reads them from there.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 20);
    };
    // The menu follows the mouse on its own timer: let it see the pointer over the row, then
    // the button down, then up.
    send ({});
    editortest::runMessageLoop (60);
    send ({});
    editortest::runMessageLoop (60);
    send (juce::ModifierKeys::leftButtonModifier);
    editortest::runMessageLoop (60);
    send ({});
}

} // namespace livetest
