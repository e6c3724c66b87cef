// Radar scope and target selection. Not built yet: no target is ever selected.
#include "cockpit/radar.h"

RadarTargetRec RadarTarget = {nullptr, 0xFFFF, 0};
int32_t TargetRevealTime;
