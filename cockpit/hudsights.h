// Head-up display sights, navigation cues and the targeting-pod variant: the missile seeker,
// the gun and missile reticles, the air-to-air designator, the bomb sight, the designation
// boxes, the range line with the current steerpoint, the landing-aid needles and the pod's
// HUD. Not built yet: each draws nothing and the updates change nothing.
#pragma once
#include <cstdint>

void HudSeekerDraw(void);
void HudMissileSeekerUpdate(void);
void HudRangeRateUpdate(void);
void HudDesignatorDraw(void);
void HudBombSightDraw(void);
void HudDesignationBoxesDraw(void);
void HudRangeLineDraw(void);
void HudSteerpointUpdate(void);
void HudLandingNeedlesDraw(void);
void HudDrawPod(void);
// Drops the ground designation (point and designated object), unless the pod's mode is 7.
void HudGroundDesignationDrop(void);
// 1 while the target block holds an air target for the heading marker.
bool HudAirTargetPresent(void);
// The horizontal distance from the viewed object to the work point in hundredths of 5,280
// feet (capped at 99,999). Not built yet: 9,999.
int32_t GroundDistance(void);
