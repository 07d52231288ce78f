// The processor's direct calls into its voices, outside the framework synthesiser.
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/ZendravoxVoice.h"

void ZendravoxAudioProcessor::changeVoiceRenderRates (double newRate)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<ZendravoxVoice*> (synth.getVoice (i)))
            voice->changeRenderRate (newRate);
}

void ZendravoxAudioProcessor::retargetMonoVoice (int note, float velocity)
{
    if (monoVoice != nullptr)
        monoVoice->retargetNote (note, velocity);
}

bool ZendravoxAudioProcessor::isMonoVoiceActive() const
{
    return monoVoice != nullptr && monoVoice->isVoiceActive();
}
