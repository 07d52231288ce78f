#pragma once

#include "engine/ZendravoxAudioProcessor.h"

// The processor as the engine tests need it: every parameter at its default (the editor's
// "Init" sound), not the start-up preset that the constructor loads.
struct InitSoundProcessor : ZendravoxAudioProcessor
{
    InitSoundProcessor()
    {
        for (auto* parameter : getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
};
