// AI navigation, weapon choice and the fire decision: the way to the destination, the end of
// an attack run, the weapon that suits the target, and whether to fire it now.
#pragma once
#include <cstdint>

struct MOBJ;

// Measures the way to the destination and chooses the weapon (also run for the player).
void AiNavigateAndSelectWeapon(MOBJ *obj);
// 1: fire the selected weapon now (asked for every local object other than the player).
int AiFireDecision(MOBJ *obj);
// The navigation point last announced to the player, 0xFFFF none yet (the autopilot's switch
// resets it).
extern uint16_t AiNavLastAnnounced;
