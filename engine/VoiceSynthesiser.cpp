// The synthesiser's render of its voices.
#include "engine/VoiceSynthesiser.h"
#include "engine/ZendravoxVoice.h"

// Collects the voices in a fixed array, so nothing is allocated on the audio thread. Both
// fallbacks return before any sound is rendered, so no voice is added to the buffer twice.
void VoiceSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    std::array<ZendravoxVoice*, maxCandidates> group{};
    if (voices.size() > (int) group.size())
        return renderVoiceByVoice (buffer, startSample, numSamples);

    int size = 0;
    for (auto* voice : voices)
    {
        auto* own = dynamic_cast<ZendravoxVoice*> (voice);
        if (own == nullptr)
            return renderVoiceByVoice (buffer, startSample, numSamples);
        group[(size_t) size++] = own;
    }
    const auto written = ZendravoxVoice::renderTogether (group.data(), size, buffer, startSample, numSamples);
    // The flags gather over several calls, and a silent stretch must not erase an earlier write.
    mainChannelsWritten = mainChannelsWritten || written.main;
    sideChannelsWritten = sideChannelsWritten || written.side;
}

void VoiceSynthesiser::renderVoiceByVoice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // What these voices write is not known.
    mainChannelsWritten = true;
    // Raised before rendering, so neither channel group can be reported as untouched.
    sideChannelsWritten = true;
    juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
}
