// Sound services the core calls: the loops and the music stream stopped when play pauses.
#pragma once

// Stops the engine and rumble loops, the gun and fire sounds and the eight tone channels.
void SoundsStopLoops(void);
void MusicStop(void);
// Resumes the music after a pause.
void MusicResume(void);
