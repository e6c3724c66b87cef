// Single values of the simulation that the world and the scene read beside those the loop and
// the pod keep (CarrierObject in sim/simloop.h, PodAimPoint and the pod's mode in sim/pod.h):
// the player's ejection seat and start slot, the load words of the flight model, the ground
// and crash modes, the freeze byte, the pod's locked target, and the static part-state table.
// The simulation writes them; until its parts exist they keep their start values (no seat,
// nothing frozen).
#pragma once
#include <cstdint>

#include "sim/mobj.h"

struct SimSceneValuesRec {
    MOBJ *ejectionSeat;        // the player's seat once launched, or null
    int16_t playerStartSlot;   // negative: started on the carrier
    int32_t loadA, loadB, loadM;  // the player's load: vertical, lateral, magnitude
    uint8_t specialGroundMode;
    uint8_t crashFlag;         // this frame's crash
    uint8_t crashDisable;
    uint8_t freeze;            // while set the world step runs no view step
    uint16_t podLockedTarget;  // target word (sim/mobj.h)
};
extern SimSceneValuesRec g_simScene;

// One value per part kind, filled from a static object's animation list before it is drawn.
enum : int { STATIC_PART_KINDS = 70 };
extern uint32_t StaticPartStates[STATIC_PART_KINDS];
