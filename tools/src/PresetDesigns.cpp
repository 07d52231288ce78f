/*
 * Turns preset text into a list of designs, then puts one design onto a parameter tree. Parsing
 * handles only layout and keeps values as text, so unknown ids, unreadable values and range errors
 * surface only when the design is applied. Both steps stop at the first error; an empty error text
 * means success.
 */
#include "PresetDesigns.h"

// On success `error` is left as it was, so pass it in empty to tell a failure from text without
// presets.
juce::Array<PresetDesign> parsePresetDesigns (const juce::String& text, juce::String& error)
{
    juce::Array<PresetDesign> designs;
    const auto lines = juce::StringArray::fromLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        // The cut is made anywhere in the line, so names and values cannot contain "#".
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false);
        if (line.trim().isEmpty())
            continue;

        if (! juce::CharacterFunctions::isWhitespace (line[0]))
        {
            if (! line.contains (":"))
            {
                error = "line " + juce::String (i + 1) + ": expected \"Category: Name\"";
                return {};
            }
            PresetDesign design;
            design.category = line.upToFirstOccurrenceOf (":", false, false).trim();
            // Splitting at the first colon lets a name hold more: "Bass: Sub: Deep" gives the name
            // "Sub: Deep".
            design.name = line.fromFirstOccurrenceOf (":", false, false).trim();
            design.line = i + 1;
            designs.add (design);
            continue;
        }

        if (designs.isEmpty())
        {
            error = "line " + juce::String (i + 1) + ": values before the first preset";
            return {};
        }

        for (const auto& pair : juce::StringArray::fromTokens (line, ",", ""))
        {
            if (pair.trim().isEmpty())
                continue;
            if (! pair.contains ("="))
            {
                error = "line " + juce::String (i + 1) + ": expected id=value in \"" + pair.trim() + "\"";
                return {};
            }
            // Values go to the latest heading's design, over as many lines as needed; a repeated
            // id keeps its last value.
            designs.getReference (designs.size() - 1)
                .values.set (pair.upToFirstOccurrenceOf ("=", false, false).trim(),
                             pair.fromFirstOccurrenceOf ("=", false, false).trim());
        }
    }
    return designs;
}

namespace
{
bool readPlainValue (juce::RangedAudioParameter& parameter, const juce::String& text, float& value)
{
    // Choice text is tried before numbers, so a choice labelled "4" is matched by label; a number
    // matching no label is taken as the index.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        const int index = choice->choices.indexOf (text);
        if (index >= 0)
        {
            value = (float) index;
            return true;
        }
    }
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr && (text == "on" || text == "off"))
    {
        value = text == "on" ? 1.0f : 0.0f;
        return true;
    }
    if (text.containsOnly ("-+.0123456789") && text.containsAnyOf ("0123456789"))
    {
        value = text.getFloatValue();
        return true;
    }
    return false;
}
} // namespace

// An error part-way leaves the defaults and the values set so far in place.
juce::String applyPresetDesign (const PresetDesign& design, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* p : apvts.processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    for (const auto& id : design.values.getAllKeys())
    {
        auto* parameter = apvts.getParameter (id);
        const auto text = design.values[id];
        const auto where = design.name + " (line " + juce::String (design.line) + "): ";
        if (parameter == nullptr)
            return where + "no parameter " + id;

        float value = 0.0f;
        if (! readPlainValue (*parameter, text, value))
            return where + "cannot read " + id + "=" + text;

        // The check is on the plain value, before conversion to the 0 to 1 scale the setter
        // expects: index 2 of five choices becomes 0.5.
        const auto& range = parameter->getNormalisableRange();
        if (value < range.start || value > range.end)
            return where + id + "=" + text + " is outside its range";

        parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    }
    return {};
}
