#pragma once

#include <juce_core/juce_core.h>

// Vocabulary shared by the parameter layout, the voices, the processor and the presets.
// An index into the two modulation lists is the value of a matrix slot's choice parameter.

extern const juce::StringArray modSourceNames;      // 11 entries, "None" first
extern const juce::StringArray modDestinationNames; // 43 entries, "None" last
extern const juce::StringArray presetCategories;    // display and sort order

constexpr int numModSources = 11;
constexpr int numModDestinations = 43;
constexpr int modDestinationNone = 42;

// Lengths of the 23 note values in quarter-note beats.
constexpr int numNoteValues = 23;
extern const float noteValueBeats[numNoteValues];

// Oscillator kind of each "osc<n>_wave" choice (kind 4 is reached by no choice).
constexpr int numOscWaves = 6;
extern const int oscKindForWave[numOscWaves];

// Destinations 35 to 38 are evaluated once per block by the processor, not by the voices.
constexpr bool isProcessorModDestination (int index) noexcept
{
    return index >= 35 && index <= 38;
}
