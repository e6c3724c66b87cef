// Radar scope, warnings and target selection: the player's selected target as the displays
// and the simulation see it.
#pragma once
#include <cstdint>

struct MOBJ;

struct RadarTargetRec {
    MOBJ *object;              // the player's target object, or null
    uint16_t displayedTarget;  // the target word the displays show; 0xFFFF none
    uint8_t displayDirty;      // 1: the target displays are redrawn
};
extern RadarTargetRec RadarTarget;
// The simulation milliseconds from which the target's name may be shown (the radar and the
// air-target page set it when a target is picked).
extern int32_t TargetRevealTime;
// The key's target request (KeyRequests.radarTarget) taken each frame by the radar pass: next
// and previous step through the active aircraft and helicopters other than the viewed one in
// slot order (past either end the target is dropped), the other requests drop the target. A
// bomb selected drops the request. Until the radar scan lands the contacts are these objects.
void RadarTargetRequestStep(void);
// The radar scope drawn into the page rectangle x0, y0 .. x1, y1 of a display. The scope is not
// built yet: it draws nothing.
void RadarDrawScope(int x0, int y0, int x1, int y1);
