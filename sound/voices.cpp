// Voice warnings: each routine names its wave and plays it at the voices level.
#include "sound/voices.h"

#include "sound/effects.h"

void VoiceCmpstal(void) { SoundPlayVoice("mcmpstal.wav"); }
