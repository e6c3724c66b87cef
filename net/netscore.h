// The multiplayer pieces of the statistics page: the team colour of a slot and the player list
// box. A player's lives and counters are NetGetClientStats (net/netslots.h).
#pragma once
#include <cstdint>

// The team colour of a used slot (red, green, blue). Not built yet: the slot's side bit picks
// blue, else red.
void NetTeamColour(int slot, uint8_t rgb[3]);
// The player list box of the statistics page. Not built yet: nothing is drawn.
void NetPlayerListBoxDraw(void);
