// Head-up display sights and cues. Not built yet: nothing is drawn or updated.
#include "cockpit/hudsights.h"

void HudSeekerDraw(void) {}
void HudMissileSeekerUpdate(void) {}
void HudRangeRateUpdate(void) {}
void HudDesignatorDraw(void) {}
void HudBombSightDraw(void) {}
void HudDesignationBoxesDraw(void) {}
void HudRangeLineDraw(void) {}
void HudSteerpointUpdate(void) {}
void HudLandingNeedlesDraw(void) {}
void HudDrawPod(void) {}
void HudGroundDesignationDrop(void) {}
bool HudAirTargetPresent(void) { return false; }
int32_t GroundDistance(void) { return 9999; }
