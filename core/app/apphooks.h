// Attachment points of the application layer that need the subsystems above the core's base:
// the stop of every sound when play pauses.
#pragma once

// Stops the sound loops and the music, then the empty hook that follows sounds stopping.
void SoundsStopAll(void);
