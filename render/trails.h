// Object trails: the smoke-trail and arresting-wire records attached to objects, their
// release and the reset at object-table clearing.
#pragma once

struct MOBJ;

// Frees the object's attachment record and clears its link and its attachment flag.
void ObjectTrailRelease(MOBJ *obj);
// Releases every object's trail and frees every record.
void ObjectTrailsReset(void);
