// Cost of building the editor's shared artwork set, beside the plain cost of reading the
// archive's bytes: the difference is PNG decoding and the derived-element pixel passes.

#include "editor/Assets.h"

#include "UiBinaryData.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

static void BM_ReadUiArchiveEntries (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize, false);
        juce::ZipFile zip (&stream, false);
        size_t bytes = 0;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
            juce::MemoryBlock block;
            entry->readIntoMemoryBlock (block);
            bytes += block.getSize();
        }
        benchmark::DoNotOptimize (bytes);
    }
}
BENCHMARK (BM_ReadUiArchiveEntries)->Unit (benchmark::kMillisecond);

static void BM_LoadUiAssets (benchmark::State& state)
{
    // The typeface code keeps framework singletons that JUCE's shutdown releases.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    for (auto _ : state)
    {
        quorv::Assets assets;
        benchmark::DoNotOptimize (assets.elements.size());
    }
}
BENCHMARK (BM_LoadUiAssets)->Unit (benchmark::kMillisecond);
