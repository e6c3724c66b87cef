// Attachment points of the application layer into the subsystems: the tables of calls up
// that the lower floors make, installed at start-up.
#pragma once

// Installs the graphics layer's calls into the scene, the cockpit and the world, the
// simulation's call of the frame's view step, and the renderer's calls into the frame step's
// helpers.
void AppHooksInstall(void);
