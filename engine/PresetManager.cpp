/*
 * Keeps the preset catalogue and moves sounds between preset XML and the live parameters. Factory
 * presets are unpacked and sorted once at construction, while user presets are read from disk
 * again for each list, and the list methods build on one another: scan, merge, sort by name, group
 * by category. Loading parses the chosen entry afresh and writes a value to each ranged parameter.
 * Saving goes through writePresetFile, and a saved preset shows up in the next list request.
 */
#include "engine/PresetManager.h"
#include "engine/PresetFile.h"
#include "engine/Tables.h"

#include <FactoryPresetData.h>

#include <cmath>
#include <limits>

namespace
{
const juce::String presetExtension{ ".quorvpreset" };

int compareNames (const PresetEntry& a, const PresetEntry& b)
{
    // Natural order ignoring case: "Pad 2" comes before "Pad 10", and "pad" equals "Pad".
    return a.name.compareNatural (b.name, false);
}

bool nameComesFirst (const PresetEntry& a, const PresetEntry& b)
{
    return compareNames (a, b) < 0;
}

// Adapter for juce::Array::sort, which wants an object with compareElements; std::sort takes
// nameComesFirst instead.
struct NameOrder
{
    int compareElements (const PresetEntry& a, const PresetEntry& b) const { return compareNames (a, b); }
};

// The "name" attribute wins even when empty; only a missing one falls back.
PresetEntry entryFor (const juce::XmlElement& root, const juce::String& fallbackName)
{
    // isFactory stays false, and the caller fills in the file or the XML text that loadPreset will
    // need.
    PresetEntry entry;
    entry.name = root.hasAttribute ("name") ? root.getStringAttribute ("name") : fallbackName;
    entry.category = root.hasAttribute ("category") ? root.getStringAttribute ("category") : juce::String ("FX");
    return entry;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state) : apvts (&state)
{
    // Only the pointer to the state is kept, so the state must outlive this manager.
    loadFactoryPresets();
}

juce::File PresetManager::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Kolvantis")
        .getChildFile ("Quorvane")
        .getChildFile ("Presets");
}

void PresetManager::loadFactoryPresets()
{
    // The false leaves the compiled-in bytes uncopied. The archive reads through this stream
    // without owning it, so the stream is declared first and destroyed last.
    juce::MemoryInputStream archiveStream (FactoryPresetData::factory_presets_zip,
                                           (size_t) FactoryPresetData::factory_presets_zipSize, false);
    juce::ZipFile archive (archiveStream);

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* zipEntry = archive.getEntry (i);
        if (zipEntry == nullptr || ! zipEntry->filename.endsWithIgnoreCase (presetExtension))
            continue;

        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));
        if (stream == nullptr)
            continue;

        const auto text = stream->readEntireStreamAsString();
        const auto root = parsePresetText (text);
        if (root == nullptr)
            continue;

        // Drops folders written with either separator, then the extension: "Bass/Deep.quorvpreset"
        // falls back to "Deep".
        const auto fileName =
            zipEntry->filename.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        auto entry = entryFor (*root, fileName.upToLastOccurrenceOf (".", false, false));
        entry.isFactory = true;
        // The text is kept rather than the parsed tree; loadPreset parses it again.
        entry.xmlText = text;
        factoryPresets.add (entry);
    }

    std::sort (factoryPresets.begin(), factoryPresets.end(), comparePresetsByCategory);
}

bool PresetManager::comparePresetsByCategory (const PresetEntry& a, const PresetEntry& b)
{
    // A category outside the table ranks -1 and so sorts ahead of the known ones here;
    // getPresetsByCategory places such entries last.
    const int rankA = presetCategories.indexOf (a.category);
    const int rankB = presetCategories.indexOf (b.category);
    if (rankA != rankB)
        return rankA < rankB;
    return nameComesFirst (a, b);
}

PresetList PresetManager::scanUserPresets() const
{
    PresetList result;
    const auto folder = getPresetFolder();
    // The folder exists only once something has created it, as savePreset does; until then the
    // list is empty.
    if (! folder.isDirectory())
        return result;

    // Links are followed, but never back into a folder already walked: a loop would hang every list.
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*" + presetExtension,
                                              juce::File::FollowSymlinks::noCycles);
    for (const auto& file : files)
    {
        const auto root = parsePresetFile (file);
        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetRootTag))
            continue;

        auto entry = entryFor (*root, file.getFileNameWithoutExtension());
        entry.file = file;
        result.add (entry);
    }

    std::sort (result.begin(), result.end(), nameComesFirst);
    return result;
}

PresetList PresetManager::getAllPresets() const
{
    const auto user = scanUserPresets();
    PresetList result;

    for (const auto& factory : factoryPresets)
    {
        // A user preset replaces the factory one of the same name. This match is exact, case
        // included, unlike the sort order.
        const bool hidden =
            std::any_of (user.begin(), user.end(), [&] (const PresetEntry& u) { return u.name == factory.name; });
        if (! hidden)
            result.add (factory);
    }

    result.addArray (user);
    return result;
}

PresetList PresetManager::getPresetsSortedByName() const
{
    auto result = getAllPresets();
    NameOrder order;
    // The true asks for a stable sort: names that compare equal, such as "pad" and "Pad", keep the
    // merged order, factory before user.
    result.sort (order, true);
    return result;
}

PresetList PresetManager::getPresetsByCategory() const
{
    const auto sorted = getPresetsSortedByName();
    PresetList result;

    // Picking from the name-sorted list keeps each category in name order.
    for (const auto& category : presetCategories)
        for (const auto& entry : sorted)
            if (entry.category == category)
                result.add (entry);

    // Entries with a category outside the table go at the end instead of being dropped.
    for (const auto& entry : sorted)
        if (! presetCategories.contains (entry.category))
            result.add (entry);

    return result;
}

juce::String PresetManager::loadPreset (const PresetEntry& entry)
{
    // A user file is read again here, so one deleted since it was listed yields null and the empty
    // result.
    const auto root = entry.isFactory ? parsePresetText (entry.xmlText) : parsePresetFile (entry.file);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetRootTag))
        return {};

    const auto stateType = apvts->state.getType().toString();
    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (stateType))
        {
            applyPresetState (*child);
            break;
        }
    }

    return root->hasAttribute ("name") ? root->getStringAttribute ("name") : entry.name;
}

void PresetManager::applyPresetState (const juce::XmlElement& state)
{
    // Keyed by parameter id; if an id occurs twice, the later entry wins.
    std::map<juce::String, float> values;
    for (auto* child : state.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        // A "nan" would poison the parameter, so such an entry counts as absent. Infinities and
        // numbers too large for a float are held at the float's limits, which the parameter's
        // range then clamps to its end.
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        // A PARAM without a value attribute reads as 0, not as absent.
        const auto value = child->getDoubleAttribute ("value", 0.0);
        if (! std::isnan (value))
            values[child->getStringAttribute ("id")] = (float) juce::jlimit (-largest, largest, value);
    }

    // Walks the parameters rather than the XML, so unknown ids in a preset are ignored and absent
    // ones get their default.
    for (auto* parameter : apvts->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto found = values.find (ranged->getParameterID());
        if (found != values.end())
        {
            const auto& range = ranged->getNormalisableRange();
            // Clamped and snapped in plain units, then normalised for the host: a saved pulse
            // width of 1.5 becomes 0.99 and is sent as 1.0.
            const auto value = juce::jlimit (range.start, range.end, found->second);
            ranged->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
        else
        {
            // getDefaultValue is already normalised, so it needs no conversion.
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
        }
    }
}

juce::String PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    // The trimmed name goes into the XML, and only the file name loses illegal characters: "Lead
    // 1/2" is stored in "Lead 12.quorvpreset" but still listed with its slash.
    const auto trimmedName = name.trim();
    const auto stem = juce::File::createLegalFileName (trimmedName);
    if (stem.isEmpty())
        return "Nome del preset vuoto";

    const auto folder = getPresetFolder();
    // Creates missing parent folders too, and succeeds if the folder is already there.
    const auto created = folder.createDirectory();
    if (created.failed())
        return created.getErrorMessage();

    const auto target = folder.getChildFile (stem + presetExtension);
    if (! writePresetFile (target, trimmedName, category, *apvts))
        return "Impossibile scrivere " + target.getFullPathName();

    return {};
}
