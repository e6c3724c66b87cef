// Targeting pod. Not built yet: only the pod mode byte exists.
#include "sim/targetpod.h"

uint8_t TargetPodMode;
