// Sound services. Not built yet: nothing plays, so nothing is stopped.
#include "sound/sound.h"

void SoundsStopLoops(void) {}
void MusicStop(void) {}
void MusicResume(void) {}
