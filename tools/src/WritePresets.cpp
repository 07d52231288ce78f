// Writes the factory preset files from their compact designs:
//   quorvane_write_presets <designs.txt> <presets folder>
// Every file is laid out as the plug-in's own "save preset" writes it, with each value in its
// shortest exact form; files in the folder that no design names any more are removed.
#include "PresetDesigns.h"
#include "engine/PresetFile.h"
#include "engine/Tables.h"
#include "engine/ZendravoxAudioProcessor.h"

#include <cstdio>
#include <iostream>

namespace
{
// The shortest decimal that, loaded, sets the parameter to exactly the value it holds now,
// so the files read "0.3" and "700.0" rather than the float's full expansion.
juce::String shortestValueText (juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // Repeats what loading does to a plain value: snap it to a legal step, normalise it to 0..1
    // and convert back. The rounding of that round trip is thus part of the comparison below.
    const auto afterLoad = [&] (float plain)
    { return range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (plain))); };
    auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (&parameter);
    // A float parameter gives its plain value directly; other kinds are converted from their
    // normalised value.
    const float held = floatParameter != nullptr ? floatParameter->get() : range.convertFrom0to1 (parameter.getValue());

    // Tries the fewest decimals first. For a held 0.3, "0" loads as 0 and fails, then "0.3"
    // matches and is returned. For 700, "700" matches at once and gets ".0" appended.
    for (int decimals = 0; decimals <= 9; ++decimals)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, (double) held);
        const auto candidate = (float) juce::String (text).getDoubleValue();
        // The range test comes before the round trip because snapping can clamp. With a maximum of
        // 0.96 held, "1" would be clamped back to 0.96 and pass as a match, though the text lies
        // outside the range.
        if (candidate >= range.start && candidate <= range.end && afterLoad (candidate) == held)
            return decimals == 0 ? juce::String (text) + ".0" : juce::String (text);
    }
    // Reached only when no text of up to nine decimals reproduces the held value.
    return juce::String ((double) held, 12);
}

bool writeDesignFile (const juce::File& target, const PresetDesign& design, juce::AudioProcessorValueTreeState& apvts)
{
    // The XML is taken from the current parameter values, so the design must already have been
    // applied to apvts.
    auto root = createPresetXml (design.name, design.category, apvts);
    if (auto* state = root->getFirstChildElement())
    {
        for (auto* param : state->getChildIterator())
        {
            // Children whose id matches no parameter keep the value createPresetXml gave them.
            if (auto* parameter = apvts.getParameter (param->getStringAttribute ("id")))
                param->setAttribute ("value", shortestValueText (*parameter));
        }
    }
    return root->writeTo (target, juce::XmlElement::TextFormat());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: quorvane_write_presets <designs.txt> <presets folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File designFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::String error;
    const auto designs = parsePresetDesigns (designFile.loadFileAsString(), error);
    // A design file that cannot be read loads as an empty string, so it ends here too, as a parse
    // error or as "no presets".
    if (error.isNotEmpty() || designs.isEmpty())
    {
        std::cerr << designFile.getFullPathName() << ": " << (error.isEmpty() ? "no presets" : error) << "\n";
        return 1;
    }

    // All designs are checked before any file is written, so a bad category or name leaves the
    // folder untouched. Names must be unique across categories and regardless of case: "Glass" and
    // "glass" clash.
    juce::StringArray seenNames;
    for (const auto& design : designs)
    {
        if (! presetCategories.contains (design.category))
            error = design.name + ": unknown category " + design.category;
        else if (seenNames.contains (design.name, true))
            error = design.name + ": name used twice";
        if (error.isNotEmpty())
            break;
        seenNames.add (design.name);
    }
    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }

    // One processor serves all designs in turn. Each must be written before the next is applied,
    // since writeDesignFile reads the shared parameters.
    ZendravoxAudioProcessor processor;
    juce::Array<juce::File> written;
    for (const auto& design : designs)
    {
        error = applyPresetDesign (design, processor.apvts);
        if (error.isNotEmpty())
        {
            std::cerr << error << "\n";
            return 1;
        }

        const auto target = folder.getChildFile (design.category)
                                .getChildFile (juce::File::createLegalFileName (design.name) + ".quorvpreset");
        target.getParentDirectory().createDirectory();
        if (! writeDesignFile (target, design, processor.apvts))
        {
            std::cerr << "cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
        written.add (target);
    }

    // Runs only after every design has been written, as any failure above returns first. The
    // search is recursive and goes by path, so a renamed design, or one moved to another category,
    // loses its old file here.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.quorvpreset"))
        if (! written.contains (file))
            file.deleteFile();

    std::cout << "wrote " << written.size() << " presets into " << folder.getFullPathName() << "\n";
    return 0;
}
