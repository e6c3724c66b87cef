// Cockpit head movement: the view sequences that turn the head in the cockpit (presets, pans,
// the virtual cockpit, shake and zoom). Not built yet: the head stays where the view commands
// put it.
#pragma once

// Moves the head angles, the head offsets and the zoom target by one frame.
void ViewSequenceStep(void);
