// Aircraft performance tables and the player's controls: the stick, rudder, throttle and key
// requests of the player turned into commanded rates once a frame.
#pragma once

struct MOBJ;

// The player's control step (slot 0, every frame, unless the player is remote).
void PlayerControlStep(MOBJ *player);
