// The processor's direct calls into its voices, outside the framework synthesiser.
#include "engine/ZendravoxAudioProcessor.h"

#if __has_include("engine/ZendravoxVoice.h")
#include "engine/ZendravoxVoice.h"
#define QUORVANE_HAS_VOICE 1
#else
#define QUORVANE_HAS_VOICE 0
#endif

void ZendravoxAudioProcessor::changeVoiceRenderRates (double newRate)
{
#if QUORVANE_HAS_VOICE
    for (int i = 0; i < synth.getNumVoices (); ++i)
        if (auto* voice = dynamic_cast<ZendravoxVoice*> (synth.getVoice (i)))
            voice->changeRenderRate (newRate);
#else
    juce::ignoreUnused (newRate);
#endif
}

void ZendravoxAudioProcessor::retargetMonoVoice (int note, float velocity)
{
#if QUORVANE_HAS_VOICE
    if (monoVoice != nullptr)
        monoVoice->retargetNote (note, velocity);
#else
    juce::ignoreUnused (note, velocity);
#endif
}

bool ZendravoxAudioProcessor::isMonoVoiceActive () const
{
#if QUORVANE_HAS_VOICE
    return monoVoice != nullptr && monoVoice->isVoiceActive ();
#else
    return false;
#endif
}
