// Effect starters. Not built yet: no emitter is ever started, so there is nothing to end.
#include "render/effects.h"

void ParticlesOffForParent(const MOBJ *, const PartRecord *) {}
