// Game flow. Not built yet beyond the flow variables.
#include "core/app/gameflow.h"

uint8_t FlowMode;
int8_t FlowKey = -1;
