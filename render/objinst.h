// Model instances of the objects: what the renderer keeps of each object between frames.
#pragma once

struct MOBJ;

// The renderer's update of the object's instance, at the end of each of its steps while the
// mission's objects are active.
void ObjectInstanceUpdate(MOBJ *obj);
