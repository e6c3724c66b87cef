// Attachment points of the application layer into the subsystems: the stop of every sound
// when play pauses, and the tables of calls up that the lower floors make, installed at
// start-up.
#pragma once

// Stops the sound loops and the music, then the empty hook that follows sounds stopping.
void SoundsStopAll(void);
// Installs the graphics layer's calls into the scene, the cockpit and the world.
void AppHooksInstall(void);
