// 2D text and number output. Not built beyond the shared text state.
#include "gfx/g2dtext.h"

G2dTextStateRec G2dTextState = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7};
