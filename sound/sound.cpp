// Sound services. Not built yet: the start is recorded and nothing plays, so nothing is
// stopped.
#include "sound/sound.h"

uint8_t SoundsStarted;

void SoundsStart(void) { SoundsStarted = 1; }
void SoundsShutdown(void) { SoundsStarted = 0; }
void SoundsStopLoops(void) {}
void MusicStart(void) {}
void MusicPause(void) {}
void MusicResume(void) {}
void MusicStop(void) {}
void ForceFeedbackStart(void) {}
void ForceFeedbackStop(void) {}
void ToneCue14(void) {}
uint8_t SpeedCueByte;
