// Object trails: the smoke-trail and arresting-wire records attached to objects, their
// release and the reset at object-table clearing; the frame's phase step, the beams, the trail
// ribbons and the crash sites the world frame and the scene driver draw.
#pragma once

struct MOBJ;

// Frees the object's attachment record and clears its link and its attachment flag.
void ObjectTrailRelease(MOBJ *obj);
// Releases every object's trail and frees every record.
void ObjectTrailsReset(void);
// The per-frame phase step of the trails and beams.
void PhaseCounterStep(void);
void ObjectTrailsDrawBeams(void);
void ObjectTrailsDrawRibbons(void);
void CrashSitesDraw(void);
