// Effects: the small interface through which the simulation, the scripts and the network start
// and end particle effects on objects, and the per-frame effect draws of the world frame (the
// particle update and draw, the impact marks, the editor's waypoint markers).
#pragma once

struct MOBJ;
struct PartRecord;

// Ends every effect the object is the parent of (only those of `part` when it is given).
void ParticlesOffForParent(const MOBJ *obj, const PartRecord *part);
// Moves and draws the particles of the frame.
void ParticlesUpdate(void);
// Draws the impact marks.
void MarksDraw(void);
// The editor's waypoint markers (only while the editor shows them).
void TargetMarkerDraw(void);
