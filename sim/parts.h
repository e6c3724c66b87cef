// Aircraft moving parts: the part records of every object, the part groups and their state
// setters, the table-driven angles and the effect points.
#pragma once

struct MOBJ;

// Closes the object's weapons-bay doors when they are open.
void PartPairACloseIfOpen(MOBJ *obj);
