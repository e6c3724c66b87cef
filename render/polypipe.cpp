// The scene's polygon pipeline. Not built yet: the screen square draws nothing.
#include "render/polypipe.h"

void ScreenSquareDraw(int, int, int, uint32_t, int32_t, int32_t) {}
