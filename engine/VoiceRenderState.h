#pragma once

#include "engine/ZendravoxVoice.h"
#include "engine/FilterLanes.h"
#include "engine/SmoothedGains.h"
#include "engine/VoiceSubBlock.h"
#include "engine/dsp/AdaaDistortionBatch.h"
#include "engine/dsp/OscillatorLanes.h"

// What a voice's render keeps from its block set-up through every stretch to the block's end,
// so that the voices can step through a block together, stretch by stretch. Lives in the voice,
// so the audio thread never allocates it.

// Everything the stretches need that stays fixed for one render call.
struct ZendravoxVoice::BlockSettings
{
    ModSlots slots;
    ModSourceValues sources{}; // Block values; the loop refreshes the per-sample ones
    float m[numModDestinations]{};

    // Slots summed in every sample (destinations 0-3, and 39-41 when one of them is targeted).
    int perSampleSlots[numModSlots]{};
    int numPerSampleSlots = 0;
    bool lfoPerSample[2]{}; // read by a per-sample slot
    bool perSamplePulseWidth = false;
    float pulseWidthBase[numOscillators]{};

    voice_filter::FilterCoefficients filter;
    float baseCutoff = 5000.0f;
    float maxCutoff = 20000.0f;
    float envAmount = 0.0f;
    double renderRate = 44100.0;

    float stackPan = 0.0f;
    float stackGain = 1.0f;
    double tuningBase = 1.0;
    float keyFollow = 0.0f;
    float driftLevel = 1.0f;
    float driftCutoff = 0.0f;

    int unison = 1;
    double unisonRatio[maxUnison]{};
    bool hardSync = false;
    int distType = 0;
    float globalDrive = 1.0f;
    bool runOscillator[numOscillators]{};

    float levelTarget[numOscillators]{};
    float sendTarget[numOscillators]{};
    float panTarget[2][maxUnison][numOscillators]{};
    float fxMain = 1.0f, fxPlus = 0.0f, fxMinus = 0.0f;
    bool fxSidePaths = false;

    bool subOn = false;
    bool subToFilter = true;
    float subLevelTarget = 0.0f;
    float subSendTarget = 0.0f;
    float subDriveFactor = 1.0f; // Max(1 + m[18], 0.1)

    bool osc1OwnEnvelope = false;
    float outputGainTarget = 0.0f;
    float unisonGainTarget = 1.0f;
};

struct ZendravoxVoice::RenderState
{
    BlockSettings settings;
    float* out[numRenderChannels]{};
    int numSamples = 0;

    // The stretch under way: its first sample, its length, and whether the voice ended in it.
    int first = 0;
    int length = 0;
    bool ended = false;

    // Each oscillator's distortion stages stay in lanes for the block.
    AdaaDistortionLanes distortionLanes[numOscillators];
    bool distorting[numOscillators]{};
    // So do the copies of each oscillator the lanes can run; hard sync restarts them one by one.
    OscillatorLanes oscillatorLanes[numOscillators];
    bool inLanes[numOscillators]{};
    // A silent oscillator advances sample by sample only under hard sync, which may restart
    // it in any sample; otherwise once for the samples rendered, from the sum of the pitch.
    bool stepRecords = false;
    bool advanceAfter = false;
    double pitchSum = 0.0;
    double lastPitch = 0.0;
    voice_filter::FilterLanes filterLanes;

    // Every smoothed gain of the voice, each settling on its own, and the ones still moving.
    voice_gains::SmoothedGain gains[voice_gains::maxSmoothedGains];
    int numGains = 0;
    int activeGains[voice_gains::maxSmoothedGains]{};
    int numActiveGains = 0;
    bool driveHeld[numOscillators]{}; // the drive array holds the settled send's drive
    float lastExponent = 0.0f;
    bool exponentHeld = false; // every sample of a stretch has the same cutoff exponent
    bool steadyPitch = false; // the pitch array holds the block's pitch, no slot or glide moving it
    voice_filter::FilterCoefficients filter;

    // The per-sample slots' sums: cutoff, pitch, level, pan and the pulse widths, 0 where no slot
    // moves one. The sources that move in every sample are arrays of the stretch.
    static constexpr int numSampleMods = 4 + numOscillators;
    alignas (32) float sampleMod[numSampleMods][VoiceSubBlock::length];
    alignas (32) float noMod[VoiceSubBlock::length]{};
    bool modTargeted[numSampleMods]{};
    // Read by a slot whose source moves in every sample; a sum of the others holds for the block,
    // and the first stretch's row serves the later ones.
    bool modMoving[numSampleMods]{};
    bool widthRead[numOscillators]{}; // a pulse that sounds; no other kind reads its width
    const float* mod[numSampleMods]{};
    const float* sourceSamples[numModSources]{};

    alignas (32) double glide[VoiceSubBlock::length];

    // The stretch's filter coefficients where its exponent moves, read by the group's filter pass.
    alignas (32) float g[VoiceSubBlock::length];
    alignas (32) float h1[VoiceSubBlock::length];
    alignas (32) float h2[VoiceSubBlock::length];
    // Each LFO as it was before the stretch under way, where its samples of the stretch are in
    // the sub-block's LFO rows.
    Lfo lfoBefore[2];

    // How many samples of g, h1 and h2 this voice computed in the stretch under way; 0 where it
    // computed none or took another voice's.
    int coefficientsComputed = 0;

    bool drySilent = false; // the voice's dry array holds zeros in every sample of a stretch
};
