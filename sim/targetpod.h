// Targeting pod: the pod mode byte, non-zero while the pod's view is shown (the drivers then
// draw in green only).
#pragma once
#include <cstdint>

extern uint8_t TargetPodMode;
