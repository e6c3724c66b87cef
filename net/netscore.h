// Player scores for the flight overlays: a player's lives and counters from the client slots,
// the team colour of a slot and the player list box of the statistics page.
#pragma once
#include <cstdint>

struct NetClientStats {
    int32_t lives;  // "Max Deaths" less the player's losses (shot down and crashes), at least 0
    int32_t kills;
    int32_t crashes;
    int32_t shotDown;
    int32_t fourth;
};
// 0 with the counters of the player whose slot holds the entity, 1 when no slot does.
int NetGetClientStats(int32_t entityId, NetClientStats *out);
// The team colour of a used slot (red, green, blue). Not built yet: the slot's side bit picks
// blue, else red.
void NetTeamColour(int slot, uint8_t rgb[3]);
// The player list box of the statistics page. Not built yet: nothing is drawn.
void NetPlayerListBoxDraw(void);
