#include "editor/ZendravoxAudioProcessorEditor.h"

void ZendravoxAudioProcessorEditor::timerCallback() {}

float ZendravoxAudioProcessorEditor::flashEnvelope (float)
{
    return 0.0f;
}

float ZendravoxAudioProcessorEditor::switchFlashEnvelope (float)
{
    return 0.0f;
}

float ZendravoxAudioProcessorEditor::levelFlashEnvelope (float)
{
    return 0.0f;
}

float ZendravoxAudioProcessorEditor::isPulseWaveActive (int) const
{
    return 0.0f;
}

float ZendravoxAudioProcessorEditor::isDistSendActive (int) const
{
    return 0.0f;
}

bool ZendravoxAudioProcessorEditor::isActivityGlowActive (int) const
{
    return false;
}
