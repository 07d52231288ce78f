// The processor's direct calls into its voices, outside the framework synthesiser.
#include "engine/ZendravoxAudioProcessor.h"
#include "engine/ZendravoxVoice.h"

// A switch of oversampling factor after the first reaches the voices through here alone, without
// synth.setCurrentPlaybackSampleRate; at 48000 Hz and factor 4, newRate is 192000.
void ZendravoxAudioProcessor::changeVoiceRenderRates (double newRate)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<ZendravoxVoice*> (synth.getVoice (i)))
            voice->changeRenderRate (newRate);
}

void ZendravoxAudioProcessor::retargetMonoVoice (int note, float velocity)
{
    // Without a mono voice the note is dropped; with one it is passed on even if that voice is
    // inactive.
    if (monoVoice != nullptr)
        monoVoice->retargetNote (note, velocity);
}

bool ZendravoxAudioProcessor::isMonoVoiceActive() const
{
    return monoVoice != nullptr && monoVoice->isVoiceActive();
}

// The same seed repeats the same seeding only while the visiting order stays as it is: one more
// generator shifts the seeds of all after it.
void ZendravoxAudioProcessor::seedRandomness (juce::int64 seed)
{
    // Seeds far apart, so no two generators repeat each other's sequence.
    auto next = [&seed] { return seed = (juce::int64) ((juce::uint64) seed + 0x9e3779b97f4a7c15ULL); };
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<ZendravoxVoice*> (synth.getVoice (i)))
        {
            voice->random.setSeed (next());
            for (auto& copy : voice->oscillators)
                for (auto& osc : copy)
                    osc.random.setSeed (next());
            voice->subOscillator.random.setSeed (next());
            for (auto& lfo : voice->lfos)
                lfo.random.setSeed (next());
        }
    // Seeded last, so these seeds depend on how many voices came before.
    for (auto& lfo : processorLfos)
        lfo.random.setSeed (next());
}
