// The plug-in state block the host saves with its project.
#include "engine/PresetFile.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <cmath>

namespace
{
// A "nan" or "inf" in a stored value would reach the parameter through the framework; without
// its value the parameter takes its default, as if the entry were absent.
void removeNonFiniteValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty ("value");
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;
        if (! std::isfinite ((float) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace

void ZendravoxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("editorWidth", editorWidth, nullptr);
    state.setProperty ("editorHeight", editorHeight, nullptr);
    state.setProperty ("presetName", presetName, nullptr);

    destData.reset();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZendravoxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    removeNonFiniteValues (newState);
    apvts.replaceState (newState);

    // The tree tells a parameter only when its plain value changes; a switch that a host had
    // left between its two legal values kept that value, and the host kept reading it.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto restored = ranged->convertTo0to1 (apvts.getRawParameterValue (ranged->getParameterID())->load());
            if (ranged->getValue() != restored)
                ranged->setValueNotifyingHost (restored);
        }

    const auto& root = apvts.state;
    editorWidth = (int) root.getProperty ("editorWidth", 0);
    editorHeight = (int) root.getProperty ("editorHeight", 840);
    presetName = root.getProperty ("presetName", "Init").toString();
}
