// Model instances. The renderer keeps nothing of an object between frames yet, so the
// update has nothing to do.
#include "render/objinst.h"

void ObjectInstanceUpdate(MOBJ *) {}
