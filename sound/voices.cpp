// Voice warnings: each routine names its wave and plays it at the voices level. The eject
// warning is not built yet.
#include "sound/voices.h"

#include "sound/effects.h"

void VoiceCmpstal(void) { SoundPlayVoice("mcmpstal.wav"); }
void VoicePullup(void) { SoundPlayVoice("mpullup.wav"); }
void VoiceAplton(void) { SoundPlayVoice("maplton.wav"); }
void VoiceApltoff(void) { SoundPlayVoice("mapltoff.wav"); }
void VoiceEjectWarning(void) {}
