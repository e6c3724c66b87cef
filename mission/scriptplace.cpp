// Script commands that place objects, send them somewhere and start their take-off. Not built
// yet: each command completes without effect, so a script passes over its placements.
#include "mission/scriptops.h"

SCRIPT_NOT_BUILT(ScriptOpSetPos, OP_SETPOS, OP_SETPOS)
SCRIPT_NOT_BUILT(ScriptOpSetPosDeck, OP_SETPOS_DECK, OP_SETPOS_DECK)
SCRIPT_NOT_BUILT(ScriptOpSetPosRunway, OP_SETPOS_RWY_REL, OP_SETPOS_RWY_REL)
SCRIPT_NOT_BUILT(ScriptOpSetPosObject, OP_SETPOS_OBJ_REL, OP_SETPOS_OBJ_REL)
SCRIPT_NOT_BUILT(ScriptOpTakeOff, OP_TAKEOFF, OP_TAKEOFF)
SCRIPT_NOT_BUILT(ScriptOpSeekPos, OP_SEEKPOS, OP_SEEKPOS)
SCRIPT_NOT_BUILT(ScriptOpSeekObject, OP_SEEKOBJ, OP_SEEKOBJ)
SCRIPT_NOT_BUILT(ScriptOpTargetObject, OP_TARGET_OBJECT, OP_TARGET_OBJECT)
