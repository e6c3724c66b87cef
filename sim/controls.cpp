// Aircraft performance tables and the player's controls. Not built yet: the controls command
// nothing.
#include "sim/controls.h"

void PlayerControlStep(MOBJ *) {}
