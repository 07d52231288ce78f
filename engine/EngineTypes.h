#pragma once

#include <cstdint>

// Values every voice reads through a pointer to the processor's copy.
struct SharedVoiceState
{
    float modWheel = 0.0f;    // controller 1 / 127
    float aftertouch = 0.0f;  // last channel or polyphonic pressure / 127
    uint64_t noteCounter = 0; // incremented by every voice start
};

// A key held in the single-voice modes.
struct HeldNote
{
    int note = 0;
    float velocity = 0.0f; // 0 to 1
};
