// The multiplayer pieces of the statistics page.
#include "net/netscore.h"

#include "net/netslots.h"

void NetTeamColour(int slot, uint8_t rgb[3])
{
    const bool side = slot >= 0 && slot < NET_CLIENT_SLOTS && (NetClientSlots[slot].flags & CLIENT_SLOT_SIDE);
    rgb[0] = side ? 40 : 255;
    rgb[1] = 40;
    rgb[2] = side ? 255 : 40;
}

void NetPlayerListBoxDraw(void) {}
