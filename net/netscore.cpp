// Player scores for the flight overlays.
#include "net/netscore.h"

#include <cstdint>

#include "core/netgamedata.h"
#include "net/netslots.h"

int NetGetClientStats(int32_t entityId, NetClientStats *out)
{
    ClientSlot *slot = nullptr;
    int index = -1;
    if (!out || NetFindClientById(entityId, &slot, &index) != 0 || !slot) return 1;
    out->kills = slot->kills;
    out->crashes = slot->crashes;
    out->shotDown = slot->shotDown;
    out->fourth = slot->fourth;
    // Widened before the subtraction: the counters are 16-bit and the setting any 32-bit value.
    const int64_t lives = (int64_t)g_netGameData.maxDeaths - ((int64_t)slot->shotDown + slot->crashes);
    out->lives = lives < 0 ? 0 : lives > INT32_MAX ? INT32_MAX : (int32_t)lives;
    return 0;
}

void NetTeamColour(int slot, uint8_t rgb[3])
{
    const bool side = slot >= 0 && slot < NET_CLIENT_SLOTS && (NetClientSlots[slot].flags & CLIENT_SLOT_SIDE);
    rgb[0] = side ? 40 : 255;
    rgb[1] = 40;
    rgb[2] = side ? 255 : 40;
}

void NetPlayerListBoxDraw(void) {}
