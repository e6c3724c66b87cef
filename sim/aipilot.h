// The AI pilot: the pilot's state machine, terrain avoidance, formation keeping and the
// steering law that turn destinations and targets into commanded rates.
#pragma once

struct MOBJ;

// One step of the object's pilot (AI-flown objects, and the player under the autopilot):
// writes the commanded rates and the turn-load limit.
void AiPilotStateStep(MOBJ *obj);
// The steering law for a weapon (missile or guided bomb): commanded rates that turn it toward
// its destination with the gain (the configured missile or GBU agility).
void AiSteerToDestination(MOBJ *obj, int gain);
