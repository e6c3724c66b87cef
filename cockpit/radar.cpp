// Radar scope and target selection. The scope and its scan are not built yet: the target keys'
// requests step through the active aircraft and helicopters of the object table.
#include "cockpit/radar.h"

#include "cockpit/keycommand.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"

RadarTargetRec RadarTarget = {nullptr, 0xFFFF, 0};
int32_t TargetRevealTime;

static bool Contact(const MOBJ *obj, const MOBJ *viewer)
{
    if (!obj || obj == viewer || !(obj->Flags0 & FLAGS0_ACTIVE)) return false;
    const int c = ObjectCategoryOf(obj);
    return c == OBJCAT_AIRCRAFT || c == OBJCAT_HELICOPTER;
}

void RadarTargetRequestStep(void)
{
    const int request = KeyRequests.radarTarget;
    if (request == 0) return;
    KeyRequests.radarTarget = 0;
    MOBJ *player = SimObjectSlot(0);
    const MOBJ *viewer = g_viewCore.viewedObject ? g_viewCore.viewedObject : player;
    if (!player) return;
    const uint8_t cls = player->selectedWeaponClass & 0xF0;
    if (cls == 0x90 || cls == 0xA0 || cls == 0xE0 || cls == 0xF0) return;
    if (request != 1 && request != -1) {
        PlayerTargetClear();
        return;
    }
    const int current = RadarTarget.object ? ObjectSlotOf(RadarTarget.object) : -1;
    for (int s = current < 0 ? (request > 0 ? 1 : OBJECT_TABLE_SLOTS - 1) : current + request;
         s >= 1 && s < OBJECT_TABLE_SLOTS; s += request) {
        MOBJ *obj = SimObjectSlot(s);
        if (!Contact(obj, viewer)) continue;
        player->target = TargetOfSlot(s);
        RadarTarget.object = obj;
        RadarTarget.displayedTarget = player->target;
        RadarTarget.displayDirty = 1;
        TargetRevealTime = SimClock.simTimeMs + 1000;
        return;
    }
    PlayerTargetClear();
}

void RadarDrawScope(int, int, int, int) {}
