// Writes the reference renders the sameness tests compare against (see ReferenceRenders.h)
// into the folder given, normally tests/reference. Run it only from a build whose sound is
// trusted; tools/write-references.sh says which.
#include "ReferenceRenders.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// Renders three sets of clips, for the workloads, the factory presets and the high saws, and holds
// them all in memory before this function encodes and writes each set to its own file. A file is
// replaced through a temporary one, so a failed write leaves the previous reference in place.
bool store (const juce::File& folder, const char* name, const std::vector<reference::Clip>& clips)
{
    const auto data = reference::encode (clips);
    const auto file = folder.getChildFile (name);
    if (! file.replaceWithData (data.getData(), data.getSize()))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    std::printf ("%s: %d clips, %zu bytes\n", name, (int) clips.size(), data.getSize());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Succeeds as well when the folder already exists.
    if (! folder.createDirectory())
        return 1;

    std::vector<reference::Clip> workloadClips;
    for (const auto& span : reference::workloadSpans)
        workloadClips.push_back (reference::renderWorkload (span));

    std::vector<reference::Clip> presetClips;
    // Named rather than temporary, because the loop refers to entries inside it.
    ZendravoxAudioProcessor catalogue;
    for (const auto& entry : catalogue.presetManager.factoryPresets)
    {
        const auto render = reference::renderPreset (entry);
        // Only the loudest stretch of presetClipLength is kept from each render, under the
        // preset's name and with its start position.
        const int start = reference::loudestWindow (render, reference::presetClipLength);
        presetClips.push_back (reference::keep (entry.name, render, start, reference::presetClipLength));
    }

    const std::vector<reference::Clip> sawClips = { reference::renderHighSaw (2), reference::renderHighSaw (4) };

    // The && chain stops at the first failed write; files after it keep their old content and the
    // exit code is 1.
    return store (folder, reference::workloadFile, workloadClips) &&
                   store (folder, reference::presetFile, presetClips) && store (folder, reference::sawFile, sawClips)
               ? 0
               : 1;
}
