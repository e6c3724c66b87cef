// Input events: the frame's InputEventState taken from the platform event ring, and the
// event manager's start, stop and flush.
#pragma once

int EventManagerStart(int queueSize);
