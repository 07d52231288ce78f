/*
 * Defines the constant lists that turn a stored choice index into a name, a length in beats or an
 * oscillator kind. Position is the meaning of each entry, so the order here has to agree with the
 * counts and index ranges in the header. The include also gives these constants external linkage,
 * which a namespace-scope const lacks by itself. The string lists are built at run time during
 * start-up, so another file's global initialisers can't rely on them; the number arrays are
 * constant data.
 */
#include "engine/Tables.h"

// Index 0 is "None" here, while the destinations keep theirs at the end, so a zero index means no
// source but a real destination, "Cutoff".
const juce::StringArray modSourceNames{ "None",       "LFO1",      "LFO2",      "Env Amp", "Env Filter", "Velocity",
                                        "Aftertouch", "Mod Wheel", "Key Track", "Gate",    "Drift" };

// The position counts from 0: "Delay Time" is 35 and "Reverb Mix" 38, the range
// isProcessorModDestination tests, and "None" is 42, modDestinationNone. An entry inserted before
// "Delay Time" would push "Reverb Mix" to 39, out of that range.
const juce::StringArray modDestinationNames{ "Cutoff",
                                             "Pitch",
                                             "Level",
                                             "Pan",
                                             "OSC1 Level",
                                             "OSC2 Level",
                                             "OSC3 Level",
                                             "OSC1 Pan",
                                             "OSC2 Pan",
                                             "OSC3 Pan",
                                             "OSC1 Detune",
                                             "OSC2 Detune",
                                             "OSC3 Detune",
                                             "OSC1 Dist Send",
                                             "OSC2 Dist Send",
                                             "OSC3 Dist Send",
                                             "Dist Drive",
                                             "Sub Level",
                                             "Sub Dist Drive",
                                             "Resonance",
                                             "Env Amount",
                                             "Unison Voices",
                                             "Unison Detune",
                                             "Unison Spread",
                                             "Master Level",
                                             "Master Tune",
                                             "Master Octave",
                                             "Amp Attack",
                                             "Amp Decay",
                                             "Amp Sustain",
                                             "Amp Release",
                                             "Flt Attack",
                                             "Flt Decay",
                                             "Flt Sustain",
                                             "Flt Release",
                                             "Delay Time",
                                             "Delay Feedback",
                                             "Delay Mix",
                                             "Reverb Mix",
                                             "OSC1 Pulse Width",
                                             "OSC2 Pulse Width",
                                             "OSC3 Pulse Width",
                                             "None" };

const juce::StringArray presetCategories{ "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "FX" };

// Ascending, with triplet lengths among the straight and dotted ones: 1/3 fits three times into
// one beat. At 120 beats per minute, 0.375 lasts 0.1875 s. An entry left out would compile and
// leave a zero length at the end.
const float noteValueBeats[numNoteValues] = { 0.0625f, 0.125f,      1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f,
                                              0.5f,    2.0f / 3.0f, 0.75f,       1.0f,  4.0f / 3.0f, 1.5f,
                                              2.0f,    8.0f / 3.0f, 3.0f,        4.0f,  5.0f,        6.0f,
                                              7.0f,    8.0f,        16.0f,       32.0f, 64.0f };

// Choices 0 to 3 map to themselves; choice 4 gives kind 5 and choice 5 gives kind 6, so a choice
// index can't stand in for a kind.
const int oscKindForWave[numOscWaves] = { 0, 1, 2, 3, 5, 6 };
