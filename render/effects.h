// Effect starters: the small interface through which the simulation, the scripts and the
// network start and end particle effects on objects.
#pragma once

struct MOBJ;
struct PartRecord;

// Ends every effect the object is the parent of (only those of `part` when it is given).
void ParticlesOffForParent(const MOBJ *obj, const PartRecord *part);
