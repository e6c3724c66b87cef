// Storage of the keyboard values the subsystems read.
#include "core/keystate.h"

KeyFrameState KeyFrame;
uint8_t PlayerControlEnabled = 1;
KeyRingState KeyRing;
