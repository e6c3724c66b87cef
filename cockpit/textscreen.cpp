// Text-screen engine. Not built yet: only the bytes the drivers read exist.
#include "cockpit/textscreen.h"

TextScreenDrawRec TextScreenDraw;
