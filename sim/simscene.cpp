// Storage of the simulation's single values the scene reads.
#include "sim/simscene.h"

SimSceneValuesRec g_simScene;
uint32_t StaticPartStates[STATIC_PART_KINDS];
