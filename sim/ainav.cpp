// AI navigation, weapon choice and the fire decision. Not built yet: no weapon is chosen and
// the AI never decides to fire.
#include "sim/ainav.h"

void AiNavigateAndSelectWeapon(MOBJ *) {}
int AiFireDecision(MOBJ *) { return 0; }
uint16_t AiNavLastAnnounced = 0xFFFF;
