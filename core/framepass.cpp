// The frame's pass clock (off until a measuring program sets its time source).
#include "core/framepass.h"

FramePassClock g_framePassClock;
