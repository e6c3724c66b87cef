// Effects. Not built yet: no emitter is ever started, no mark or marker exists, so there is
// nothing to end, move or draw.
#include "render/effects.h"

void ParticlesOffForParent(const MOBJ *, const PartRecord *) {}
void ParticlesUpdate(void) {}
void MarksDraw(void) {}
void TargetMarkerDraw(void) {}
