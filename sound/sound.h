// Sound manager and force-feedback presets: the sound system's start and stop, the loops,
// the music stream and the force-feedback pause and resume.
#pragma once
#include <cstdint>

// Mounts the sound pack, opens the driver, loads the resident samples.
void SoundsStart(void);
// Stops the sound system; accepts one that never started.
void SoundsShutdown(void);
// Stops the engine and rumble loops, the gun and fire sounds and the eight tone channels.
void SoundsStopLoops(void);
void MusicStart(void);
void MusicPause(void);
void MusicResume(void);
void MusicStop(void);
void ForceFeedbackStart(void);
void ForceFeedbackStop(void);
// 1 between SoundsStart and SoundsShutdown.
extern uint8_t SoundsStarted;
// The tone cue of a network failure, and the speed-cue byte the end screens clear.
void ToneCue14(void);
extern uint8_t SpeedCueByte;
