// Scenery and mission-object editor of developer mode: the slew camera and its cursor, the pick
// of the nearest object, its editing with the mouse and the keys, added, hidden and restored
// objects, terrain posts, the sky, fog and terrain colours and the elevation scale. The edits
// are marked on the records and in EditChanges; the world's shut-down and region saves write
// them back. Every pointer the editor keeps into a region's lists is checked against the
// region table before it is used again, since a region can be released under it.
#include "cockpit/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/keycommand.h"
#include "core/angles.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/misnobj.h"
#include "mission/scriptcmd.h"
#include "render/glows.h"
#include "render/projection.h"
#include "sound/effects.h"
#include "sound/tones.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/terrain.h"
#include "world/terraincell.h"
#include "world/terrainview.h"
#include "world/worlddata.h"

uint8_t BuildingTexEdited;
// The mode decides which frame function acts. 0 moves only the slew camera and holds no selection,
// 1 to 8 edit objects in EditFrame, 9 to 11 step the sky, 12 to 14 the fog, 15 the elevation scale
// and 17 to 19 the terrain tint in EditColourFrame. 16 marks terrain posts and 20 paints them,
// both in EditOverlayDraw.
uint8_t EditMode;
WorldPosition EditSlewCameraPosition;
int16_t EditSlewMotion[3];
uint8_t EditNormalDisplayMode;
const TerrainPost *EditSelectedTerrainPost;
uint8_t EditPickAllClasses;
uint8_t EditWaypointDisplay;
uint8_t EditMapView;
ModelRefEntry *EditFallbackModelEntry;
int32_t EditObjectsAdded;
int32_t EditObjectsDeleted;
EditEnvFlagsRec EditEnvFlags;
int16_t EditViewerPitch;
int16_t EditViewerHeading;
EditSlewRequestsRec EditSlewRequests;

EditCursorRec EditCursor;
// At most one of the two selection pointers is set. Select keeps this rule, so code may test the
// mission pointer first and treat the scenery pointer as the other case.
MissionObjectRecord *EditSelectedMission;
SceneryObject *EditSelectedScenery;
int32_t EditPickDistance;
EditInputRec EditInput;
EditModelStateRec EditModel;
EditChangesRec EditChanges;
EditColoursRec EditColours;
EditHighlightRec EditHighlight;
EditSlewRec EditSlew;
// Only the last hidden object can be restored, because hiding a second one overwrites this pair. A
// model of 0 means there is nothing to restore.
SceneryObject *EditHiddenObject;
uint32_t EditHiddenModel;

namespace {

// Angles count 80 units to a degree, so a full turn is 360 * 80 = 28800. The pitch holds follow
// the same scale: 6400 is 80 degrees, 14400 is 180 and 20800 is 260.
enum : int32_t {
    TURN = 28800,
    PICK_MIN = 20, PICK_MAX = 200,
    WIDTH_MIN = 200, WIDTH_MAX = 10000, HEIGHT_MIN = 200, HEIGHT_MAX = 20000,
    TEX_SCALE_MIN = 1, TEX_SCALE_MAX = 128,
    HIGHLIGHT_FIRST_MS = 1000, HIGHLIGHT_OFF_MS = 300, HIGHLIGHT_ON_MS = 750,
    CURSOR_STEP = 2000,
    PITCH_UP_HOLD = 6400, PITCH_HALF = 14400, PITCH_DOWN_HOLD = 20800,
    SLEW_HORIZONTAL_MAX = 524288, SLEW_VERTICAL_MAX = 131072,
    CLICK_VOLUME = 0x4000,
};
// Scenery flag bits the editor sets.
enum : uint32_t {
    EDIT_FLAG_CHANGED = SCENERY_STATE_CHANGED, EDIT_FLAG_MOVED_CLEAR = 1u << 24,
    EDIT_ADD_FLAGS = (1u << 4) | (1u << 15) | (1u << 21) | (1u << 23),
    EDIT_LIST_BITS = SCENERY_TYPED | SCENERY_MISSION_MODELS,
};

// State carried from one frame to the next. EditFrame clears the latches once no button is held
// and no key step was made, and EditReset clears the whole record.
struct FrameState {
    uint8_t dragging;
    uint8_t changeLatch;
    uint8_t addGuard;
    uint8_t lastButtons;
    uint8_t modelStepPending;
};
FrameState s_frame;
// Keeps the missing-list warning to one log line, however often a model step is tried.
bool s_noModelListLogged;
// Indexed like BuildingTextures, with column 0 for the width that mode 6 edits and column 1 for
// the hit value that mode 7 edits.
int32_t s_texScaleRest[BUILDING_TEX_RECORDS][2];  // half steps kept between frames

bool Shift() { return KeyModifierLatches.shiftLeft || KeyModifierLatches.shiftRight; }
bool Ctrl() { return KeyModifierLatches.ctrl != 0; }
bool Alt() { return KeyModifierLatches.alt != 0; }
int32_t NowMs() { return SimClock.simTimeMs; }

// The remainder of a negative number is negative in C++, so a turn is added back: -100 gives
// 28700. The result lies in 0 .. 28799.
int32_t Wrap(int64_t v)
{
    int64_t r = v % TURN;
    return (int32_t)(r < 0 ? r + TURN : r);
}
// The larger axis plus half the smaller one, which needs no square root and exceeds the true
// length by at most about 12 percent: 300 and 400 give 550 where the exact value is 500. Distances
// too large for 32 bits are held at INT32_MAX.
int32_t ApproxDistance(int64_t dx, int64_t dz)
{
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    const int64_t d = dx > dz ? dx + dz / 2 : dz + dx / 2;
    return (int32_t)std::min<int64_t>(d, INT32_MAX);
}

// True when the object lies in a list buffer of a region in the table, or in the added objects.
bool InBuffer(const void *p, const uint8_t *buffer, int32_t size)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    // The whole record must fit before the end of the buffer, not just its first byte. Only
    // addresses are compared and the object is never read, so a pointer into a released list can
    // be tested here.
    return buffer && size > 0 && b >= buffer && b + SCENERY_OBJECT_BYTES <= buffer + size;
}
// Tests against the capacity rather than the write position, so any record place in the buffer
// counts as an added object.
bool IsAdded(const SceneryObject *o) { return InBuffer(o, SuppObjects.data, SuppObjects.capacity); }
// The region whose lists hold the object (list 1 the .ORF lists, 2 the supplement), or null.
RegionRecord *RegionOf(const SceneryObject *o, int *list)
{
    // Every slot of the table is searched, while the picking walks no more than the first four.
    // The list number is written only when a region is found.
    for (int slot = 0; slot < REGION_TABLE_SLOTS; slot++) {
        RegionRecord &r = regionTable[slot];
        if (InBuffer(o, r.objects, r.objectsSize)) {
            *list = 1;
            return &r;
        }
        if (InBuffer(o, r.supplementalObjects, r.supplementalObjectsSize)) {
            *list = 2;
            return &r;
        }
    }
    return nullptr;
}
// Call this before using a kept scenery pointer again. It accepts null, which is simply not valid,
// and answers from the address alone without touching the object.
bool SceneryValid(const SceneryObject *o)
{
    int list = 0;
    return o && (IsAdded(o) || RegionOf(o, &list));
}

// An object has one of two position forms. With SCENERY_FULL_OFFSETS its x is an offset within
// zone zoneX; without it, x counts from the edge of cell cellColumn. Code that needs a place on
// the map must go through this pair of functions and not read x or z directly.
int32_t SceneryWorldX(const SceneryObject *o)
{
    if (o->flags & SCENERY_FULL_OFFSETS) return ZoneToWorld(o->x, o->zoneX);
    return o->cellColumn * SCENERY_CELL_UNITS + o->x;
}
int32_t SceneryWorldZ(const SceneryObject *o)
{
    if (o->flags & SCENERY_FULL_OFFSETS) return ZoneToWorld(o->z, o->zoneZ);
    return o->cellRow * SCENERY_CELL_UNITS + o->z;
}
int32_t CursorWorldX() { return ZoneToWorld(EditCursor.position.ewOffset, EditCursor.position.ewZone); }
int32_t CursorWorldZ() { return ZoneToWorld(EditCursor.position.nsOffset, EditCursor.position.nsZone); }
bool IsBuilding(const SceneryObject *o) { return o && o->typeCode == SCENERY_BOX_TYPE; }
// Untyped objects belong to list 2, typed ones to list 0, and typed ones with the mission-models
// bit to list 1. FlagsOfList is the inverse, and the two must be changed together.
int ListOfFlags(uint32_t flags)
{
    if (!(flags & SCENERY_TYPED)) return 2;
    return (flags & SCENERY_MISSION_MODELS) ? 1 : 0;
}
uint32_t FlagsOfList(int list) { return list == 0 ? (uint32_t)SCENERY_TYPED : list == 1 ? (uint32_t)EDIT_LIST_BITS : 0u; }

BuildingTexRecord *BuildingTypeOf(const SceneryObject *o, int *index)
{
    // The table may end early at the BUILDING_TEX_END key. The object's 16-bit word is
    // sign-extended before the comparison, so a word of -1 matches the key 0xFFFFFFFF. The index
    // is left as it was when no type matches.
    for (int i = 0; i < BUILDING_TEX_RECORDS && BuildingTextures[i].key != BUILDING_TEX_END; i++)
        if (BuildingTextures[i].key == (uint32_t)(int32_t)o->objectWord) {
            *index = i;
            return &BuildingTextures[i];
        }
    return nullptr;
}

void ShowName(void)
{
    EditModelStateRec &m = EditModel;
    // Buildings are named by their type number, since that number and not the type code tells one
    // building from another.
    if (EditSelectedScenery && IsBuilding(EditSelectedScenery)) {
        std::snprintf(m.name, sizeof m.name, "Building Type: %d", (int)EditSelectedScenery->objectWord);
        return;
    }
    const uint32_t code = EditSelectedScenery ? EditSelectedScenery->typeCode
                                              : EditSelectedMission ? EditSelectedMission->varType : 0;
    ModelRefEntry *e = nullptr;
    const RegionRecord *region = nullptr;
    // A return of 0 together with an entry means the model was found. Otherwise the bare code is
    // shown in hexadecimal, so the caption still identifies the object.
    if (PickModelRefEntry(region, (int32_t)FlagsOfList(m.list), code, 0, 0, 0, &e) == 0 && e)
        std::snprintf(m.name, sizeof m.name, "%.30s", ModelRefDisplayName(e));
    else
        std::snprintf(m.name, sizeof m.name, "Model %08X", (unsigned)code);
}

// A list exists: 0 and 1 with the generic list, 2 with the region's model reference list.
bool ListExists(int list, const RegionRecord *region)
{
    // Lists 0 and 1 share the generic list and differ only by flags. List 2 needs a region that
    // has loaded its own model list.
    if (list == 2) return region && region->modelList;
    return GenericModelList != nullptr;
}

// The one place where the selection changes during editing. A mission object wins when both are
// given. Besides the pointers it restarts the highlight and brings the list, class and name
// captions into line with the new object.
void Select(MissionObjectRecord *mission, SceneryObject *scenery)
{
    const void *was = EditSelectedMission ? (const void *)EditSelectedMission : (const void *)EditSelectedScenery;
    EditSelectedMission = mission;
    EditSelectedScenery = mission ? nullptr : scenery;
    const void *now = mission ? (const void *)mission : (const void *)EditSelectedScenery;
    // With nothing selected the list, class and last models are kept, so a new object can still be
    // added from them.
    if (!now) {
        EditHighlight = {};
        std::snprintf(EditModel.name, sizeof EditModel.name, "No object selected");
        return;
    }
    // Pick selects again on each frame without a button. Leaving early for the same object lets
    // the blinking run on from its first start time and keeps a list or class the user has chosen
    // since.
    if (now == was) return;
    EditHighlight.object = now;
    EditHighlight.start = NowMs();
    if (EditSelectedScenery) {
        EditModel.list = (uint8_t)ListOfFlags(EditSelectedScenery->flags);
        EditModel.lastModel[EditModel.list] = EditSelectedScenery->typeCode;
    } else {
        // A mission object does not change the current list; its type is recorded as the last
        // model of whichever list is in use.
        EditModel.lastModel[EditModel.list] = mission->varType;
    }
    EditModel.classIndex = ModelClassRowOf(EditModel.lastModel[EditModel.list]);
    ShowName();
}

void CursorToSelection(void)
{
    // Puts the cursor on the selected object, so that a drag begins at the object's place and not
    // at the spot near it where the pointer happened to be. With no selection only the ground
    // height is read again.
    if (EditSelectedScenery) {
        const SceneryObject *o = EditSelectedScenery;
        const int32_t wx = SceneryWorldX(o), wz = SceneryWorldZ(o);
        EditCursor.position.ewZone = (uint8_t)(wx / kZoneWorldWidth);
        // Zone offsets count 256 to a world unit, hence the shift by 8. An object 5 units past the
        // start of zone 2 gets zone 2 and offset 1280.
        EditCursor.position.ewOffset = (wx % kZoneWorldWidth) << 8;
        EditCursor.position.nsZone = (uint8_t)(wz / kZoneWorldWidth);
        EditCursor.position.nsOffset = (wz % kZoneWorldWidth) << 8;
    } else if (EditSelectedMission) {
        const MissionObjectRecord *r = EditSelectedMission;
        EditCursor.position.ewZone = r->zoneX;
        EditCursor.position.ewOffset = (int32_t)r->fracX;
        EditCursor.position.nsZone = r->zoneZ;
        EditCursor.position.nsOffset = (int32_t)r->fracZ;
    }
    EditCursor.ground = GetGroundHeight(EditCursor.position.ewOffset, EditCursor.position.nsOffset,
                                        EditCursor.position.ewZone, EditCursor.position.nsZone, nullptr);
}

// The SETPOS command that placed the mission object, or false.
bool PlacingCommand(const MissionObjectRecord *r, ScriptCommand *cmd)
{
    // A placedBy of 0 means that no script command placed the record.
    if (!r || r->placedBy == 0) return false;
    MissionImageRef img = MissionImage();
    // The opcode is checked because the callers write at fixed places in the command: latitude at
    // +4, longitude at +8, altitude at +12 and heading at +16. The 20 bytes must lie inside the
    // image for those writes to stay in range.
    return ScriptCommandRead(img, r->placedBy, cmd) == SCRIPT_CMD_OK && cmd->opcode == OP_SETPOS &&
           MissionImageFits(img, cmd->position, 20);
}

// Moves a scenery object to the cursor; an object of a region's list stays inside its cell.
void MoveScenery(SceneryObject *o)
{
    const int32_t wx = CursorWorldX(), wz = CursorWorldZ();
    // Objects with full offsets follow the cursor anywhere. The others are stored by cell, so
    // their cell numbers stay fixed and only the position inside the cell may change.
    if (o->flags & SCENERY_FULL_OFFSETS) {
        o->x = EditCursor.position.ewOffset;
        o->z = EditCursor.position.nsOffset;
        o->zoneX = EditCursor.position.ewZone;
        o->zoneZ = EditCursor.position.nsZone;
    } else {
        const int32_t col = wx / SCENERY_CELL_UNITS, row = wz / SCENERY_CELL_UNITS;
        // Works on one axis. If the object's own cell is 5, a cursor in cell 5 gives its local
        // position, one in cell 6 gives the last unit of cell 5, and one in cell 4 gives -1, which
        // leaves that coordinate unchanged.
        auto inside = [](int32_t own, int32_t cell, int32_t local) {
            if (cell == own) return local;
            return cell > own ? SCENERY_CELL_UNITS - 1 : -1;  // -1: stays
        };
        const int32_t x = inside(o->cellColumn, col, wx % SCENERY_CELL_UNITS);
        const int32_t z = inside(o->cellRow, row, wz % SCENERY_CELL_UNITS);
        // An object below the cursor's coordinate takes the last position of its own cell.
        if (x >= 0) o->x = x;
        if (z >= 0) o->z = z;
    }
    o->flags &= ~EDIT_FLAG_MOVED_CLEAR;
    // The cached world position is derived from the new coordinates, so it must come after them.
    // EditHighlightSelected places its glows by it.
    o->worldX = SceneryWorldX(o);
    o->worldZ = SceneryWorldZ(o);
}

void MoveMission(MissionObjectRecord *r)
{
    // The position is kept twice, in the live record and in the script command that places the
    // object. The record is moved first; when there is no such command the function stops there
    // and the mission image is untouched.
    r->fracX = (uint32_t)EditCursor.position.ewOffset;
    r->fracZ = (uint32_t)EditCursor.position.nsOffset;
    r->zoneX = EditCursor.position.ewZone;
    r->zoneZ = EditCursor.position.nsZone;
    r->worldX = ZoneToWorld((int32_t)r->fracX, r->zoneX);
    r->worldZ = ZoneToWorld((int32_t)r->fracZ, r->zoneZ);
    ScriptCommand cmd;
    if (!PlacingCommand(r, &cmd)) return;
    double lat = 0, lon = 0;  // thousandths of an arc-second, as the command keeps them
    ZoneToLatitudeD(r->zoneZ, (int32_t)r->fracZ, &lat);
    ZoneToLongitudeD(r->zoneX, (int32_t)r->fracX, &lon);
    MissionImageRef img = MissionImage();
    // The limits are 90 and 180 degrees in thousandths of an arc-second: 90 * 3600 * 1000 =
    // 324,000,000 and twice that for longitude. A latitude of 45 degrees is stored as 162,000,000,
    // and southern or western values keep their sign through the cast.
    MissionImagePutU32(img, cmd.position + 4, (uint32_t)(int32_t)std::lround(std::clamp(lat, -324.0e6, 324.0e6)));
    MissionImagePutU32(img, cmd.position + 8, (uint32_t)(int32_t)std::lround(std::clamp(lon, -648.0e6, 648.0e6)));
}

void Clamp16(int16_t *v, int32_t delta, int32_t lo, int32_t hi)
{
    *v = (int16_t)std::clamp<int32_t>(*v + delta, lo, hi);
}

// Step 10: the change bookkeeping.
void ChangeDone(void)
{
    // Runs after the edit itself. For scenery it marks the record, the region and EditChanges,
    // then renews the altitude. For a mission object it sets the change flags and runs the placing
    // command again, so the new values must already be in the mission image. It acts on the
    // current selection, which must therefore still be set.
    if (SceneryObject *o = EditSelectedScenery) {
        o->flags |= EDIT_FLAG_CHANGED;
        // The region of its list is marked so that its release writes the edit: the .OVR file
        // for its own objects, the .SUP file for its supplemental ones. The added objects are
        // saved at shut-down and mark nothing.
        int list = 0;
        if (RegionRecord *r = RegionOf(o, &list))
            r->stateFlags.fetch_or(list == 1 ? REGION_OBJECTS_EDITED : REGION_SUPPLEMENTAL_EDITED);
        EditChanges.scenery = 1;
        int32_t ground = 0;
        // The altitude is ground height plus height above ground, taken at the object's new place.
        // A drag that changes only heightAboveGround reaches the altitude here. Where the ground
        // height is not available the old altitude stays.
        if (GroundHeightAtGlobal(SceneryWorldX(o), SceneryWorldZ(o), &ground) != 0)
            o->altitude = ground + o->heightAboveGround;
    } else if (MissionObjectRecord *r = EditSelectedMission) {
        EditChanges.mission = 1;
        EditEnvFlags.overrideChanged = 1;
        ScriptCommand cmd;
        // Without a placing command the edit lives only in the record, and the error count is
        // raised on each change.
        if (!PlacingCommand(r, &cmd)) DebugErrorCount();
        else ScriptSetPosNoAdvance(cmd, r, nullptr);
    }
}

void Pick(void)
{
    const WorldPosition &cam = EditSlewCameraPosition;
    const int64_t dx = (int64_t)ZoneToWorld(cam.ewOffset, cam.ewZone) - CursorWorldX();
    const int64_t dz = (int64_t)ZoneToWorld(cam.nsOffset, cam.nsZone) - CursorWorldZ();
    // Altitudes count 256 to a world unit, so the difference is divided down before it is combined
    // with the horizontal distance.
    const int64_t dy = ((int64_t)cam.altitude - EditCursor.ground) / 256;
    // The inner call gives the horizontal distance and the outer one joins the height to it, so
    // the pick radius grows as the camera moves away in any direction.
    const int32_t radius = EditPickRadius(ApproxDistance(ApproxDistance(dx, dz), dy));
    MissionNearest m = MissionObjectNearest(CursorWorldX(), CursorWorldZ(), radius);
    int32_t sceneryDistance = 0;
    SceneryObject *s = EditFindNearestObject(CursorWorldX(), CursorWorldZ(), radius, &sceneryDistance);
    if (m.record && s) {
        const int32_t md = ApproxDistance((int64_t)m.x - CursorWorldX(), (int64_t)m.z - CursorWorldZ());
        // The nearer object wins, and at equal distances the mission object does, because only a
        // strictly smaller scenery distance drops it.
        if (sceneryDistance < md) m.record = nullptr;
        else s = nullptr;
        EditPickDistance = m.record ? md : sceneryDistance;
    } else if (s) {
        EditPickDistance = sceneryDistance;
    }
    Select(m.record, s);
}

}  // namespace

const char *EditModelListName(int list)
{
    static const char *const kNames[EDIT_MODEL_LISTS] = {"ZR3X06 Models", "New Generic Models",
                                                         "Geo-Specific Models"};
    return list >= 0 && list < EDIT_MODEL_LISTS ? kNames[list] : "";
}

// The radius is 15 percent of the camera's distance, held to 20 .. 200 world units: 1000 gives
// 150, 100 gives 15 and so 20, and 5000 gives 750 and so 200. The product is formed in 64 bits and
// cannot overflow.
int32_t EditPickRadius(int32_t distance)
{
    const int64_t r = (int64_t)distance * 15 / 100;
    return (int32_t)std::clamp<int64_t>(r, PICK_MIN, PICK_MAX);
}

// Searches the region lists first and the added objects after them, with one shared test. The
// radius bounds a square around the point, so an object near a corner can be reported at up to one
// and a half times the radius.
SceneryObject *EditFindNearestObject(int32_t worldX, int32_t worldZ, int32_t radius, int32_t *distance)
{
    SceneryObject *best = nullptr;
    int32_t bestD = INT32_MAX;
    auto consider = [&](SceneryObject *o) {
        // A type code of 0 marks a hidden object, which must not be picked again.
        if (o->typeCode == 0) return;
        const int64_t dx = (int64_t)SceneryWorldX(o) - worldX, dz = (int64_t)SceneryWorldZ(o) - worldZ;
        if (dx > radius || dx < -radius || dz > radius || dz < -radius) return;
        const int32_t d = ApproxDistance(dx, dz);
        // The strict comparison lets the first object found win a tie, so a region's object goes
        // before an added one at the same distance.
        if (d < bestD) {
            bestD = d;
            best = o;
        }
    };
    for (int slot = 0; slot < 4 && slot < REGION_TABLE_SLOTS; slot++) {
        RegionRecord &r = regionTable[slot];
        uint8_t *lists[2] = {r.objects, r.supplementalObjects};
        const int32_t sizes[2] = {r.objectsSize, r.supplementalObjectsSize};
        for (int l = 0; l < 2; l++) {
            if (!lists[l]) continue;
            for (int32_t cell = 0; cell < 64; cell++)
                for (SceneryObject *o = SceneryFirstObject(lists[l], sizes[l], cell); o;
                     o = SceneryNextObject(lists[l], sizes[l], o))
                    consider(o);
        }
    }
    // The added objects are one packed row of records without cells. The walk ends at the end
    // mark, or at the capacity when the buffer is full and no mark is left.
    if (SuppObjects.data)
        for (int64_t at = 0; at + SCENERY_OBJECT_BYTES <= SuppObjects.capacity; at += SCENERY_OBJECT_BYTES) {
            SceneryObject *o = reinterpret_cast<SceneryObject *>(SuppObjects.data + at);
            if (o->size == SCENERY_LIST_END) break;
            consider(o);
        }
    // A distance of 0 can mean an exact hit or no hit at all; the returned pointer tells them
    // apart.
    if (distance) *distance = best ? bestD : 0;
    return best;
}

// Appends a record at the free end of the added objects, at the cursor, with the last model of the
// current list. It returns 1 and selects the new object on success. With no buffer, no room, no
// model list or no last model it returns 0 and writes nothing into the buffer.
int EditAddObject(void)
{
    if (!SuppObjects.data) return 0;
    SceneryObject *slot = nullptr;
    int64_t at = 0;
    for (; at + SCENERY_OBJECT_BYTES <= SuppObjects.capacity; at += SCENERY_OBJECT_BYTES) {
        SceneryObject *o = reinterpret_cast<SceneryObject *>(SuppObjects.data + at);
        // The record that carries the end mark is the first free one, and the new object is
        // written over it.
        if (o->size == SCENERY_LIST_END) {
            slot = o;
            break;
        }
    }
    if (!slot) {
        DebugMsg(0, 0, "OUT OF ROOM FOR NEW OBJECT");
        return 0;
    }
    const int list = EditModel.list;
    const RegionRecord *region = &regionTable[0];
    uint32_t model = EditModel.lastModel[list];
    // Model 0 is refused because a type code of 0 is how a hidden object is stored: the new object
    // would exist but could never be picked.
    if (!ListExists(list, region) || model == 0) {
        // The slot stays free: nothing is added.
        SoundClick(0);
        return 0;
    }
    // Clearing the record wipes the end mark, so a new one has to be written behind it below. It
    // also leaves the heading and the height above ground at 0, which agrees with an altitude
    // equal to the ground.
    std::memset(slot, 0, sizeof *slot);
    slot->size = SCENERY_OBJECT_BYTES;
    slot->typeCode = model;
    // Full offsets let an added object be dragged across cell borders, which MoveScenery does not
    // allow for objects stored by cell.
    slot->flags = EDIT_ADD_FLAGS | FlagsOfList(list) | SCENERY_FULL_OFFSETS;
    slot->x = EditCursor.position.ewOffset;
    slot->z = EditCursor.position.nsOffset;
    slot->zoneX = EditCursor.position.ewZone;
    slot->zoneZ = EditCursor.position.nsZone;
    slot->cellColumn = (int16_t)(CursorWorldX() / SCENERY_CELL_UNITS);
    slot->cellRow = (int16_t)(CursorWorldZ() / SCENERY_CELL_UNITS);
    slot->worldX = CursorWorldX();
    slot->worldZ = CursorWorldZ();
    slot->altitude = EditCursor.ground;
    at += SCENERY_OBJECT_BYTES;
    // The mark takes two bytes. When the new record fills the buffer there is no place for it, and
    // the walks over the list stop at the capacity instead.
    if (at + 2 <= SuppObjects.capacity) {
        SuppObjects.data[at] = 0xFF;  // the next record is the free end
        SuppObjects.data[at + 1] = 0xFF;
        SuppObjects.writePos = (int32_t)at;
    }
    EditObjectsAdded++;
    EditChanges.scenery = 1;
    SoundClick(CLICK_VOLUME);
    // Selecting the new object at once lets the button press that added it go on to drag it in the
    // same frame.
    Select(nullptr, slot);
    return 1;
}

// The model change of a step within the current class; MODEL_PICK_FIRST (the class step) takes
// the class's first model when the current one is not of it.
static int ModelChange(int step, uint32_t pickFlags)
{
    // Returns 1 only when something really changed, and the callers rely on that: EditFrame
    // follows a 1 with ChangeDone, and EditModelClassStep takes a 0 as a reason to try the next
    // class.
    SceneryObject *o = EditSelectedScenery;
    MissionObjectRecord *r = EditSelectedMission;
    if (!o && !r) return 0;
    if (IsBuilding(o)) {
        int index = 0;
        if (EditMode == 8) {
            BuildingTexRecord *t = BuildingTypeOf(o, &index);
            if (!t) return 0;
            // The roof is one of 16 letters starting at 'S', and steps wrap in both directions:
            // from 'S' a step of -1 gives index 15, the character 'b'. A value outside the range
            // counts as index 0. The record belongs to the building type, so all buildings of that
            // type change together.
            int32_t letter = (int32_t)t->roof - 'S';
            if (letter < 0 || letter >= 16) letter = 0;
            t->roof = (uint32_t)('S' + ((letter + step) % 16 + 16) % 16);
            BuildingTexEdited = 1;
        } else {
            int n = 0;
            while (n < BUILDING_TEX_RECORDS && BuildingTextures[n].key != BUILDING_TEX_END) n++;
            if (n == 0) return 0;
            // An object whose type is not in the table takes the first type, whatever the step.
            // Otherwise the index wraps within the n types present: with 5 types, a step of -1
            // from 0 gives 4.
            if (!BuildingTypeOf(o, &index)) index = 0;
            else index = ((index + step) % n + n) % n;
            o->objectWord = (int16_t)BuildingTextures[index].key;
        }
        ShowName();
        EditChanges.scenery = 1;
        SoundClick(CLICK_VOLUME);
        return 1;
    }
    int list = EditModel.list;
    const RegionRecord *region = &regionTable[0];
    if (!ListExists(list, region)) {
        if (!s_noModelListLogged) DebugMsg(0, 0, "WARNING: CAN'T CHANGE OBJECT - NO MODEL REF FILE");
        s_noModelListLogged = true;
        return 0;
    }
    const uint32_t current = o ? o->typeCode : r->varType;
    ModelRefEntry *e = nullptr;
    // Falls back to the first row when the class index lies outside the table, so the lookup below
    // stays in range.
    const int32_t row = EditModel.classIndex >= 0 && EditModel.classIndex < MODEL_CLASS_ROWS ? EditModel.classIndex : 0;
    if (PickModelRefEntry(list == 2 ? region : nullptr, (int32_t)FlagsOfList(list), current, ModelClassTable[row].cls,
                          pickFlags, step, &e) != 0 ||
        !e)
        return 0;
    const uint32_t model = ModelRefCode(e);
    // Getting the same model back is not a change: no click sounds and nothing is marked as
    // edited.
    if (model == current) return 0;
    if (o) {
        o->typeCode = model;
        EditChanges.scenery = 1;
    } else {
        r->varType = model;
        r->markFlags |= MREC_M_EDITED;
        EditChanges.mission = 1;
        EditEnvFlags.overrideChanged = 1;
    }
    // Remembered per list, so the next added object of this list starts with the model just
    // chosen.
    EditModel.lastModel[list] = model;
    std::snprintf(EditModel.name, sizeof EditModel.name, "%.30s", ModelRefDisplayName(e));
    SoundClick(CLICK_VOLUME);
    return 1;
}

int EditModelStep(int step) { return ModelChange(step, 0); }

void EditModelListCycle(void)
{
    // The cycle runs 1, 2, 1, 2. List 0 can be left this way but not entered; it becomes current
    // again only through the selection of an object that belongs to it.
    EditModel.list = (uint8_t)(EditModel.list == 0 ? 1 : EditModel.list == 1 ? 2 : 1);
    EditModelStep(0);
}

void EditModelClassStep(int step)
{
    // A building's type is stepped by its own keys; the class step is for models.
    if ((!EditSelectedScenery && !EditSelectedMission) || IsBuilding(EditSelectedScenery)) return;
    // Up to one pass through the class table: the first class whose model change is accepted.
    const int32_t start = EditModel.classIndex >= 0 && EditModel.classIndex < MODEL_CLASS_ROWS ? EditModel.classIndex : 0;
    for (int32_t i = 1; i <= MODEL_CLASS_ROWS; i++) {
        // The second remainder keeps the row non-negative when stepping backwards: from row 0 a
        // step of -1 gives the last row. The last pass comes back to the starting class itself.
        EditModel.classIndex = ((start + (step < 0 ? -i : i)) % MODEL_CLASS_ROWS + MODEL_CLASS_ROWS) % MODEL_CLASS_ROWS;
        if (ModelChange(0, MODEL_PICK_FIRST)) return;
    }
    // No class offered a different model, so the caption must not stay on the last class that was
    // tried.
    EditModel.classIndex = start;
}

const char *EditModelClassName(void)
{
    const int32_t row = EditModel.classIndex;
    return row >= 0 && row < MODEL_CLASS_ROWS ? ModelClassTable[row].name : "";
}

// Hides by setting the type code to 0. The record keeps its place in the list, so the list's
// layout is undisturbed and EditRestoreObject can simply put the code back.
void EditHideObject(void)
{
    SceneryObject *o = EditSelectedScenery;
    if (!SceneryValid(o) || o->typeCode == 0) return;
    EditHiddenObject = o;
    EditHiddenModel = o->typeCode;
    o->typeCode = 0;
    // Must run before the selection is cleared, since ChangeDone finds the object and its region
    // through the selection.
    ChangeDone();
    EditObjectsDeleted++;
    Select(nullptr, nullptr);
}

void EditRestoreObject(void)
{
    SceneryObject *o = EditHiddenObject;
    // The region holding the hidden object may have been released since, so the pointer is checked
    // against the current buffers before anything is written through it.
    if (!SceneryValid(o) || EditHiddenModel == 0) return;
    o->typeCode = EditHiddenModel;
    EditHiddenModel = 0;
    EditHiddenObject = nullptr;
    if (EditObjectsDeleted > 0) EditObjectsDeleted--;
    // The object is selected first so that ChangeDone marks this object and its region.
    Select(nullptr, o);
    ChangeDone();
}

void EditObjectInfo(void)
{
    if (SceneryObject *o = EditSelectedScenery)
        DebugMsgHex2(0, 0, "EDIT: scenery object type, flags ", o->typeCode, o->flags);
    else if (MissionObjectRecord *r = EditSelectedMission)
        DebugMsgInt2(0, 0, "EDIT: mission object id, type ", r->id, (int32_t)r->varType);
}

// EditSwitchableToggle sounds its tones through this table, so replacing an entry changes the
// sound without changing the toggle.
EditToneOps g_editToneOps = {ToneCue11, ToneCue15};

// Flips the flag, so a second call undoes the first. With no valid scenery object selected, which
// includes a selected mission object, it sounds the other tone and returns 0.
int EditSwitchableToggle(void)
{
    SceneryObject *o = EditSelectedScenery;
    if (!SceneryValid(o)) {
        g_editToneOps.ToneCue15();
        return 0;
    }
    o->flags ^= SCENERY_SWITCHABLE;
    ChangeDone();
    g_editToneOps.ToneCue11();
    return 1;
}

// True when an entry of the mission's script list names the record: one of the file's own.
static bool MissionFileRecord(const MissionObjectRecord *r)
{
    const int index = MissionRecordIndex(r);
    if (index < 0) return false;
    MissionImageRef img = MissionImage();
    ScriptListEntry e;
    // The script list ends at the first entry that does not read as MISSION_ENTRY. Each entry's id
    // is checked before it indexes the cross references, as it comes from the mission image.
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &e) == MISSION_ENTRY; i++)
        if (e.id >= 0 && e.id < MISSION_OBJECT_RECORDS && MissionXrefs.commands[e.id] == index) return true;
    return false;
}

// Scenery that belongs to a region's own lists gives EDIT_LIST_NONE; for scenery only the added
// objects have a list of their own here.
int EditSelectionList(void)
{
    if (const MissionObjectRecord *r = EditSelectedMission)
        return MissionFileRecord(r) ? EDIT_LIST_MISSION : EDIT_LIST_ADDED_MISSION;
    if (EditSelectedScenery && IsAdded(EditSelectedScenery)) return EDIT_LIST_ADDED_SCENERY;
    return EDIT_LIST_NONE;
}

// Clears the selection directly and not through Select, so the captions end up empty instead of
// reading "No object selected". The current list, its last models and the hidden object are kept.
void EditReset(void)
{
    EditSelectedMission = nullptr;
    EditSelectedScenery = nullptr;
    EditHighlight = {};
    EditInput = {};
    s_frame = {};
    EditModel.name[0] = EditModel.value[0] = EditModel.terrain[0] = 0;
}

// ---- The frame ---------------------------------------------------------------------------------

void EditFrame(void)
{
    // Handles modes 0 to 8, while EditColourFrame takes the following ones. The order matters: a
    // key step or a pick settles the selection, adding may replace it, and only then do the held
    // buttons edit it, with one ChangeDone at the end for whatever was changed.
    if (!g_simConfig.simDevMode || EditMode >= 9 || SimPaused) return;
    // A region can be released between frames, so the kept pointer is checked before anything
    // reads through it.
    if (EditSelectedScenery && !SceneryValid(EditSelectedScenery)) Select(nullptr, nullptr);
    EditInputRec &in = EditInput;
    in.buttons = InputEventState.mouseButtons;
    in.dx = InputEventState.mouseDx;
    in.dy = InputEventState.mouseDy;
    // Buttons that went down since the last frame: if 1 was held and 3 is held now, only bit 2
    // counts as pressed.
    const uint8_t pressed = (uint8_t)(in.buttons & ~s_frame.lastButtons);
    // 1: the keyboard step.
    bool stepped = false;
    if (in.keyStep) {
        // The request is used up whether or not it succeeds. A successful step also skips the pick
        // below, so the object just changed is still selected when ChangeDone runs.
        stepped = EditModelStep(in.keyStep) != 0;
        in.keyStep = 0;
    }
    // 2: the right button with nothing selected steps the mode.
    if (EditMode >= 1 && EditMode <= 8 && (pressed & 2) && !EditSelectedMission && !EditSelectedScenery)
        EditMode = (uint8_t)(EditMode % 8 + 1);
    // 3 and 4: no button: clear the latches, pick.
    if (in.buttons == 0 && !stepped) {
        // Picking happens only while no button is held, which freezes the selection during a drag
        // even when the cursor passes other objects.
        s_frame.addGuard = s_frame.dragging = s_frame.changeLatch = 0;
        if (EditMode == 0) Select(nullptr, nullptr);
        else Pick();
    }
    // 5: adding.
    const bool nothing = !EditSelectedMission && !EditSelectedScenery;
    // The guard allows one new object for each press. Without it a held button could add another
    // object in a later frame. A key request may add even when something is selected, but the left
    // button adds only with no selection and without Ctrl.
    if (!s_frame.addGuard && (in.addRequest || (EditMode >= 1 && EditMode <= 8 && (in.buttons & 1) && nothing &&
                                                !Ctrl()))) {
        s_frame.addGuard = 1;
        EditAddObject();
    }
    in.addRequest = 0;
    // Only on the frame of the press or of a key step. Repeating it through the drag would pull
    // the cursor back to the object each time.
    if (in.buttons && (pressed || stepped)) CursorToSelection();
    // Stored before the early returns below, so a held button is not taken for a new press in the
    // next frame.
    s_frame.lastButtons = in.buttons;
    if (!EditSelectedMission && !EditSelectedScenery) return;
    // 6: dragging.
    const int32_t threshold = s_frame.dragging ? 1 : 3;
    const bool moved = std::abs(in.dx) >= threshold || std::abs(in.dy) >= threshold;
    if (!(moved || Shift() || in.buttons) && !stepped) return;
    if (in.buttons && !s_frame.dragging) {
        s_frame.dragging = 1;
        if (EditSelectedMission) EditSelectedMission->markFlags |= MREC_M_EDITED;
    }
    SceneryObject *o = EditSelectedScenery;
    MissionObjectRecord *r = EditSelectedMission;
    bool changed = stepped;
    const uint8_t b = (uint8_t)(in.buttons & 3);
    if (b == 1) {
        if (EditMode >= 2 && EditMode <= 5) {
            if (IsBuilding(o)) {
                // Ten units for each count of mouse movement, and moving the mouse up enlarges: a
                // dy of -4 adds 40. Mode 2 changes all three sizes, while modes 3, 4 and 5 change
                // width, height and depth alone.
                const int32_t d = -in.dy * 10;
                if (EditMode == 2 || EditMode == 3) Clamp16(&o->transform[1], d, WIDTH_MIN, WIDTH_MAX);
                if (EditMode == 2 || EditMode == 4) Clamp16(&o->transform[0], d, HEIGHT_MIN, HEIGHT_MAX);
                if (EditMode == 2 || EditMode == 5) Clamp16(&o->transform[2], d, WIDTH_MIN, WIDTH_MAX);
                // The footprint is computed from width, depth and heading, so it has to be rebuilt
                // after each change of size.
                EditObjectReset(o);
                changed = true;
            } else if (r && EditMode == 2) {
                r->markFlags |= MREC_M_EDITED;
            }
        } else if (EditMode == 6 || EditMode == 7) {
            int index = 0;
            BuildingTexRecord *t = IsBuilding(o) ? BuildingTypeOf(o, &index) : nullptr;
            if (t) {
                // Half a unit a count of movement: the halves are kept for the next frame.
                const int k = EditMode - 6;
                int32_t &rest = s_texScaleRest[index][k];
                // Three counts upward give a whole step of 1 with 1 kept; three more make 4, a
                // step of 2 with nothing kept. Six counts thus give 3 units, where dropping the
                // halves each frame would give 2.
                rest += -in.dy;
                const int32_t whole = rest / 2;
                rest -= whole * 2;
                uint32_t &v = k == 0 ? t->width : t->hit;
                // The record is shared by all buildings of this type, so they all change scale.
                // The sum is signed 64-bit, so a large downward movement ends at the minimum
                // instead of wrapping round as an unsigned value would.
                v = (uint32_t)std::clamp<int64_t>((int64_t)v + whole, TEX_SCALE_MIN, TEX_SCALE_MAX);
                BuildingTexEdited = 1;
                changed = true;
            }
        } else if (EditMode == 1 || EditMode == 8) {
            // The object is set to the cursor's position and not shifted by the mouse counts;
            // EditOverlayDraw is what moves the cursor.
            if (o) MoveScenery(o);
            else MoveMission(r);
            changed = true;
        }
    } else if (b == 2) {
        if (o) {
            // Ten units a count, so eight counts turn the object by one degree. Shift sets the
            // heading back to 0.
            o->heading = Shift() ? 0 : Wrap((int64_t)o->heading + (int64_t)in.dx * 10);
            if (IsBuilding(o)) EditObjectReset(o);
        } else {
            r->startHeading = Shift() ? 0 : Wrap((int64_t)r->startHeading + (int64_t)in.dx * 10);
            ScriptCommand cmd;
            // The command keeps the heading in whole degrees: a startHeading of 7250 units is
            // written as 90.
            if (PlacingCommand(r, &cmd))
                MissionImagePutU16(MissionImage(), cmd.position + 16, (uint16_t)(r->startHeading / 80));
        }
        changed = true;
    } else if (b == 3) {
        if (o) {
            // Forty altitude units a count, and moving the mouse up raises the object. The
            // altitude itself follows in ChangeDone.
            o->heightAboveGround = Shift() ? 0 : o->heightAboveGround - in.dy * 40;
        } else {
            ScriptCommand cmd;
            // For a mission object only the altitude in the command is written here, one unit a
            // count. ChangeDone then applies the command to the record, so without a placing
            // command this drag has no effect on the height.
            if (PlacingCommand(r, &cmd)) {
                int32_t alt = 0;
                MissionImageRef img = MissionImage();
                MissionImageI32(img, cmd.position + 12, &alt);
                MissionImagePutU32(img, cmd.position + 12, (uint32_t)(Shift() ? 0 : alt - in.dy));
            }
        }
        changed = true;
    }
    if (changed) ChangeDone();
}

// A mouse count is worth 0.005 of the range, so 10 counts take 0.5 to 0.55. The result is held to
// 0 .. 1.
float EditColourValueStep(float value, float delta)
{
    const float v = value + delta * 0.005f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The counterpart of EditFrame for modes 9 to 19. The left button with vertical movement, or a key
// step, changes the one component the mode stands for.
void EditColourFrame(void)
{
    if (!g_simConfig.simDevMode || EditMode < 9 || EditMode > 19 || SimPaused) return;
    EditInputRec &in = EditInput;
    in.buttons = InputEventState.mouseButtons;
    in.dy = InputEventState.mouseDy;
    const uint8_t pressed = (uint8_t)(in.buttons & ~s_frame.lastButtons);
    // Shared with EditFrame, so a button still held when the mode passes from one function to the
    // other does not count as a new press.
    s_frame.lastButtons = in.buttons;
    if ((pressed & 2) && EditMode >= 17 && EditMode <= 19) {
        // Steps through the three tint components, 17, 18, 19 and back to 17, without changing any
        // value in that frame.
        EditMode = (uint8_t)(EditMode == 19 ? 17 : EditMode + 1);
        return;
    }
    if (!(in.buttons & 1) && in.keyStep == 0) return;
    // A key step takes precedence over the mouse movement of the same frame.
    const float delta = in.keyStep > 0 ? 0.04f : in.keyStep < 0 ? -0.04f : (float)-in.dy;
    in.keyStep = 0;
    EditColoursRec &c = EditColours;
    if (EditMode <= 11) {
        float &v = c.sky[EditMode - 9];
        v = EditColourValueStep(v, delta);
        // Passes the array that the function itself writes to. The copy onto itself is harmless,
        // and the call carries the new value into the bytes and the configuration.
        EditApplyColourA(c.sky);
    } else if (EditMode <= 14) {
        float &v = c.fog[EditMode - 12];
        v = EditColourValueStep(v, delta);
        EditApplyColourB(c.fog);
    } else if (EditMode == 15) {
        // The scale starts from the configuration's and keeps its range (1 .. 5 there): held
        // to 0 .. 1 like a colour it would flatten the terrain at the first touch.
        c.elevScale = std::clamp(g_simConfig.elevScale + delta * 0.005f, 0.0f, 5.0f);
        // Written back because the next step starts from the configuration's value; otherwise the
        // movements would not add up.
        g_simConfig.elevScale = c.elevScale;
    } else if (EditMode >= 17) {
        // The tint is only stored here. It reaches the terrain when EditOverlayDraw paints posts
        // with it in mode 20.
        float &v = c.tint[EditMode - 17];
        v = EditColourValueStep(v, delta);
    }
    std::snprintf(EditModel.value, sizeof EditModel.value, "%.3f", (double)delta);
}

// Rounds to the nearest byte: 0.5 is 127.5 and becomes 128. Values outside 0 .. 1 are held at the
// ends, because the apply functions accept any floats.
static uint8_t ColourByte(float v)
{
    const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return (uint8_t)std::lround(c * 255.0f);
}

// One source sets the editor's floats, the bytes and the configuration, so the three agree. Only
// the bytes are clamped; the floats are passed on as given. Null changes nothing.
void EditApplyColourA(const float *rgb)
{
    if (!rgb) return;
    for (int i = 0; i < 3; i++) {
        EditColours.sky[i] = rgb[i];
        EditColours.skyBytes[i] = ColourByte(rgb[i]);
    }
    g_simConfig.skyRed = rgb[0];
    g_simConfig.skyGrn = rgb[1];
    g_simConfig.skyBlu = rgb[2];
    EditChanges.paletteRefresh = 1;
}

void EditApplyColourB(const float *rgb)
{
    if (!rgb) return;
    for (int i = 0; i < 3; i++) {
        EditColours.fog[i] = rgb[i];
        uint8_t b = ColourByte(rgb[i]);
        // The red byte stops at 254 although the configuration still receives the full value, so
        // the byte and the float differ at the top of the range.
        if (i == 0 && b > 254) b = 254;
        EditColours.fogBytes[i] = b;
        for (auto &copy : EditColours.fogCopies) copy[i] = b;
    }
    g_simConfig.fogRed = rgb[0];
    g_simConfig.fogGrn = rgb[1];
    g_simConfig.fogBlu = rgb[2];
    EditChanges.paletteRefresh = 1;
}

// ---- The world frame's draws ---------------------------------------------------------------------

void EditOverlayDraw(void)
{
    if (!g_simConfig.simDevMode || !EditorSlewMode) return;
    // In the size and scale modes the same mouse movement changes the building, so the cursor has
    // to stay still while the drag lasts.
    const bool scaling = s_frame.dragging && EditMode >= 2 && EditMode <= 7;
    WorldPosition &p = EditCursor.position;
    if (!scaling) {
        const int32_t dx = InputEventState.mouseDx, dy = InputEventState.mouseDy;
        // Ctrl locks the east-west axis and Alt the north-south one, for movement along a single
        // line. A count moves the cursor by 2000 offset units, a little under 8 world units.
        if (!Ctrl()) WrapZoneEastWestC(p.ewZone, p.ewOffset + dx * CURSOR_STEP, &p.ewOffset, &p.ewZone);
        if (!Alt()) WrapZoneNorthSouthC(p.nsZone, p.nsOffset - dy * CURSOR_STEP, &p.nsOffset, &p.nsZone);
    }
    const float *plane = nullptr;
    uint8_t c2[3] = {}, c3[3] = {};
    EditCursor.ground = GetGroundHeightAndColour(p.ewOffset, p.nsOffset, p.ewZone, p.nsZone, &plane,
                                                 EditCursor.colour, c2, c3);
    p.altitude = EditCursor.ground;
    EditCursor.cellColumn = (int16_t)(CursorWorldX() / SCENERY_CELL_UNITS);
    EditCursor.cellRow = (int16_t)(CursorWorldZ() / SCENERY_CELL_UNITS);
    TerrainPost *post = GroundQueryState.quad;  // the post of the quad under the cursor, if loaded
    if (EditMode > 15) {
        // The post stores its texture number plus one, so a stored 0 shows as -1, the same as
        // having no post under the cursor.
        const int id = post ? (int)post->textureIdPlus1 - 1 : -1;
        std::snprintf(EditModel.terrain, sizeof EditModel.terrain, "Texture Id = %d", id);
    }
    if (EditMode == 16 && post) {
        // The left button marks the post for the normal display, the right button clears it.
        const uint8_t b = InputEventState.mouseButtons;
        if (b & 1) post->lodFlags |= LOD_NORMAL_DISPLAY;
        else if (b & 2) post->lodFlags &= ~(uint32_t)LOD_NORMAL_DISPLAY;
        EditSelectedTerrainPost = post;
    }
    // The post index is checked against the size of the post table before it is passed on.
    // Painting goes on for as long as the button is held, over each post the cursor crosses.
    if (EditMode == 20 && post && (InputEventState.mouseButtons & 1) && post->postIndex < TERRAIN_POSTS) {
        // The left button gives the post under the cursor the terrain tint as its colour.
        uint8_t rgb[3];
        for (int i = 0; i < 3; i++) rgb[i] = ColourByte(EditColours.tint[i]);
        TerrainPostColourSet(EditCursor.cellColumn, EditCursor.cellRow, post->postIndex, rgb);
    }
    // The cross through the cursor's screen point, without depth test.
    const ViewCoreParams &e = g_viewCore;
    // The differences are formed in double and narrowed afterwards. Offsets are large, and
    // subtracting them as floats would lose the low digits and make the cross jitter.
    const float rel[3] = {(float)(((double)p.ewOffset - e.eyeEwOffset) * e.ewScaleF),
                          (float)((double)p.altitude - e.eyeAltitude), (float)((double)p.nsOffset - e.eyeNsOffset)};
    float camera[4];
    VecMulMat3(rel, &g_viewParams.viewMatrixF, camera);
    int32_t s[2];
    // A point that cannot be projected gets no cross in this frame. The cursor's position and the
    // post edits above have been handled by then.
    if (ProjectPoint(camera, s) != 0) return;
    const bool selected = EditSelectedMission || EditSelectedScenery;
    // Both colours are in 5-6-5 form. The orange is built from 248, 128 and 32, which gives
    // 0xFC04.
    const uint32_t c565 = selected ? 0xF81F : (uint32_t)(0xF8 << 8 | (128 & 0xFC) << 3 | 32 >> 3);
    G2dTextState.colour2d = c565;
    // The hardware drivers draw lines in the flat colour: orange, or magenta with a selection.
    static const float kOrange[3] = {1.0f, 128.0f / 255.0f, 32.0f / 255.0f}, kMagenta[3] = {1.0f, 0.0f, 1.0f};
    // The pointer is put back at the end, since the flat colour is shared with other drawing. The
    // two colour arrays are static so that the pointer stays valid while the lines are drawn.
    const float *flat = g_polyDraw.flatColour;
    g_polyDraw.flatColour = selected ? kMagenta : kOrange;
    DriverVect &d = g_driverVect;
    if (d.DepthTestOff) d.DepthTestOff();
    if (d.G2dLineDraw) {
        d.G2dLineDraw(s[0] - 16, s[1], s[0] + 16, s[1]);
        d.G2dLineDraw(s[0], s[1] - 16, s[0], s[1] + 16);
    }
    g_polyDraw.flatColour = flat;
}

// Lit for the first 1000 ms, then dark for 300 and lit for 750 in turn. At 1200 ms the phase is
// 200 and the answer 0, at 1500 it is 500 and the answer 1, and at 2100 a new cycle of 1050 has
// begun and it is dark again. A start later than the present time gives 0.
int EditHighlightLit(int32_t now)
{
    const EditHighlightRec &h = EditHighlight;
    if (!h.object) return 0;
    const int64_t t = (int64_t)now - h.start;
    if (t < 0) return 0;
    if (t < HIGHLIGHT_FIRST_MS) return 1;
    return (t - HIGHLIGHT_FIRST_MS) % (HIGHLIGHT_OFF_MS + HIGHLIGHT_ON_MS) >= HIGHLIGHT_OFF_MS ? 1 : 0;
}

void EditHighlightSelected(void)
{
    EditHighlightRec &h = EditHighlight;
    const void *sel = EditSelectedMission ? (const void *)EditSelectedMission : (const void *)EditSelectedScenery;
    // The highlight must belong to the current selection, otherwise its start time says nothing
    // about this object.
    h.lit = sel && sel == h.object ? (uint8_t)EditHighlightLit(NowMs()) : 0;
    if (!h.lit) return;
    static const float kGlow[4] = {0.4375f, 0.8125f, 0.125f, 1.0f};
    static const float kBase[4] = {0.6375f, 0.8125f, 0.125f, 1.0f};
    if (SceneryObject *o = EditSelectedScenery) {
        const float top[4] = {(float)((double)(o->worldX % kZoneWorldWidth) * 256.0), (float)o->altitude,
                              (float)((double)(o->worldZ % kZoneWorldWidth) * 256.0), 0};
        GlowDrawAtWorld(top, 0, kGlow);
        // Altitude less height above ground is the ground below the object, so a raised object
        // shows two glows, one at its foot. At height 0 they fall together.
        const float base[4] = {top[0], (float)((double)o->altitude - o->heightAboveGround), top[2], 0};
        GlowDrawAtWorld(base, 0, kBase);
    } else if (MissionObjectRecord *r = EditSelectedMission) {
        const float at[4] = {(float)r->fracX, (float)r->altitude, (float)r->fracZ, 0};
        GlowDrawAtWorld(at, 0, kGlow);
    }
}

// ---- The slew camera -----------------------------------------------------------------------------

int32_t EditSlewPitchStep(int32_t pitch, int32_t rate)
{
    // Pitch runs through the whole turn, so looking down is the upper part of the range: 28700 is
    // 100 units below level. A climb from 6300 by 200 is held at 6400, and a descent from 20900 by
    // 200 at 20800. A single step must stay under 8000 units, or it could cross 14400 and be held
    // at the opposite end.
    const int32_t p = Wrap((int64_t)pitch + rate);
    // Up past 80 degrees or down past 260 degrees is held there: the camera never turns over.
    if (p > PITCH_UP_HOLD && p <= PITCH_HALF) return PITCH_UP_HOLD;
    if (p > PITCH_HALF && p < PITCH_DOWN_HOLD) return PITCH_DOWN_HOLD;
    return p;
}

void EditSlewCamera(void)
{
    // Outside the slew mode only the motion signs are cleared; the velocity, the angles and the
    // position keep their values.
    if (!EditorSlewMode) {
        EditSlewMotion[0] = EditSlewMotion[1] = EditSlewMotion[2] = 0;
        return;
    }
    EditSlewRec &c = EditSlew;
    const EditSlewRequestsRec &k = EditSlewRequests;
    WorldPosition &cam = EditSlewCameraPosition;
    const uint8_t buttons = InputEventState.mouseButtons;
    const int32_t dx = InputEventState.mouseDx, dy = InputEventState.mouseDy;
    const double height = std::clamp<double>((double)cam.altitude - EditCursor.ground, 0.0, 100000000.0);
    // The camera slows down near the ground for fine work: the factor is 0.1 at the cursor's
    // ground height, 0.55 at 50,000,000 altitude units above it and 1.0 from 100,000,000 upward.
    c.speedFactor = (float)(0.1 + 0.9 * height / 100000000.0);
    const int64_t ddx = (int64_t)ZoneToWorld(cam.ewOffset, cam.ewZone) - CursorWorldX();
    const int64_t ddz = (int64_t)ZoneToWorld(cam.nsOffset, cam.nsZone) - CursorWorldZ();
    const double dist = std::min<double>(ApproxDistance(ddx, ddz), 20000.0);
    c.distanceFactor = (float)(0.025 + 0.975 * dist / 20000.0);

    // Turning: a rate in degrees a frame, 80 units a degree.
    double yaw = k.yawRate * 200.0, pitchRate = k.pitchRate * 200.0;
    // The free mouse turns the camera only in mode 0. In the other modes it moves the cursor, and
    // with a button held it drives the camera.
    if (EditMode == 0 && buttons == 0 && !Shift()) {
        yaw += dx * 7.0;
        pitchRate += dy * 7.0;
    }
    // The two constants come to one half: 10 counts of the mouse make a rate of 70 and so 35
    // units, a little under half a degree.
    const int32_t yawUnits = (int32_t)std::lround(yaw * 0.00625 * 80.0);
    int32_t pitchUnits = (int32_t)std::lround(pitchRate * 0.00625 * 80.0);
    if (c.inverted) pitchUnits = -pitchUnits;
    c.heading = Wrap((int64_t)c.heading - yawUnits);
    c.pitch = EditSlewPitchStep(c.pitch, pitchUnits);

    // Moving: the key axes accelerate; the mouse drives with its buttons.
    const double sf = c.speedFactor;
    int32_t *v = c.velocity;
    // The key requests add to the velocity on each frame they are held, up to the limits below,
    // and the camera keeps that velocity when they end.
    v[0] += (int32_t)(k.sideways * 4000.0 * sf);
    v[2] += (int32_t)(k.forward * 4000.0 * sf);
    v[1] += (int32_t)(k.vertical * 2000.0 * sf);
    const uint8_t b = (uint8_t)(buttons & 3);
    // The left button drives the camera only in mode 0, because in the editing modes it works on
    // objects. The right button alone moves it level, and both together move it up and down.
    const bool horizontal = (b == 1 && EditMode == 0) || b == 2;
    if (horizontal || b == 3) {
        c.dragged = 1;
        const int32_t hx = dx * 4000, hz = -dy * 4000;
        if (horizontal) {
            // Without accumulate the mouse sets the velocity, so the camera stops when the hand
            // stops and key speed on these axes is replaced. With it, each movement adds to the
            // speed already there.
            v[0] = c.accumulate ? v[0] + hx : hx;
            v[2] = c.accumulate ? v[2] + hz : hz;
        } else {
            v[1] = c.accumulate ? v[1] - dy * 2000 : -dy * 2000;
        }
    } else if (c.dragged && (c.accumulate ? b == 3 : buttons == 0)) {
        // Without accumulate, letting go of all buttons after a drag stops the camera at once on
        // all three axes.
        c.dragged = 0;
        v[0] = v[1] = v[2] = 0;
    }
    v[0] = std::clamp<int32_t>(v[0], -SLEW_HORIZONTAL_MAX, SLEW_HORIZONTAL_MAX);
    v[2] = std::clamp<int32_t>(v[2], -SLEW_HORIZONTAL_MAX, SLEW_HORIZONTAL_MAX);
    v[1] = std::clamp<int32_t>(v[1], -SLEW_VERTICAL_MAX, SLEW_VERTICAL_MAX);
    c.lastButtons = buttons;

    // The steady amounts of the slew keys join the velocity; the sum turns with the camera.
    const double fwd = (double)v[2] + k.forwardAmount, side = (double)v[0] + k.sidewaysAmount;
    double up = (double)v[1] + k.verticalAmount;
    const FixedSinCos h = SinCosFixed(c.heading);
    double ahead = fwd;
    // Forward speed follows the view, shared between level and vertical movement by the pitch.
    // With the left button alone it stays level whatever the pitch.
    if (!(b == 1)) {
        const FixedSinCos p = SinCosFixed(c.pitch);
        // Sine and cosine are fixed-point numbers where 16384 stands for 1. At a pitch of 60
        // degrees the cosine is about 8192, so half of the forward speed remains level.
        ahead = fwd * p.cosine / 16384.0;
        up += fwd * p.sine / 16384.0;
    }
    // Turns the camera's own axes into map axes. At heading 0 forward goes north and sideways goes
    // east.
    const double mx = (ahead * h.sine + side * h.cosine) / 16384.0 * sf;
    const double mz = (ahead * h.cosine - side * h.sine) / 16384.0 * sf;
    double my = up * sf;
    // On the ground only the downward part is dropped, so the camera can still slide along and
    // rise.
    if (c.onGround && my < 0) my = 0;
    // Held in range before the cast, since converting a double that does not fit into an integer
    // is undefined. The sums below are widened to 64 bits to avoid overflow for the same kind of
    // reason.
    const int32_t stepX = (int32_t)std::clamp(mx, -1.0e9, 1.0e9), stepZ = (int32_t)std::clamp(mz, -1.0e9, 1.0e9);
    WrapZoneEastWestC(cam.ewZone, (int32_t)std::clamp<int64_t>((int64_t)cam.ewOffset + stepX, INT32_MIN, INT32_MAX),
                      &cam.ewOffset, &cam.ewZone);
    WrapZoneNorthSouthC(cam.nsZone,
                        (int32_t)std::clamp<int64_t>((int64_t)cam.nsOffset + stepZ, INT32_MIN, INT32_MAX),
                        &cam.nsOffset, &cam.nsZone);
    cam.altitude = (int32_t)std::clamp<double>((double)cam.altitude + my, 0.0, (double)kWorldMaxAltitude);
    // Other code gets only the direction of movement, -1, 0 or 1, and not the speed.
    EditSlewMotion[0] = (int16_t)(stepX > 0 ? 1 : stepX < 0 ? -1 : 0);
    EditSlewMotion[1] = (int16_t)(my > 0 ? 1 : my < 0 ? -1 : 0);
    EditSlewMotion[2] = (int16_t)(stepZ > 0 ? 1 : stepZ < 0 ? -1 : 0);
    // Angles stay below 28800, so they fit in a signed 16-bit value.
    EditViewerPitch = (int16_t)c.pitch;
    EditViewerHeading = (int16_t)c.heading;
    g_viewParams.outsideViewAngles[0] = (uint16_t)c.pitch;
    g_viewParams.outsideViewAngles[1] = (uint16_t)c.heading;
}

void EditObjectReset(SceneryObject *o)
{
    // Must be called after each change of a building's width, depth or heading, because the
    // footprint and direction are stored results and nothing here recomputes them on reading. Null
    // is accepted.
    if (!o) return;
    o->flags &= ~(uint32_t)(0x60 | 0x80000);
    const FixedSinCos h = SinCosFixed(o->heading);
    // Model x runs to the right of the heading, z along it: the corner (w, d) and (w, -d).
    const int32_t w = o->transform[1] / 2, d = o->transform[2] / 2;
    // Two corners as x, x, z, z; the other two are their negatives. With width 800 and depth 600,
    // heading 0 gives 400, 400, 300, -300, and a quarter turn gives 300, -300, -400, -400. The
    // shift by 14 removes the scale of 16384.
    o->footprint[0] = (int16_t)((w * h.cosine + d * h.sine) >> 14);
    o->footprint[1] = (int16_t)((w * h.cosine - d * h.sine) >> 14);
    o->footprint[2] = (int16_t)((d * h.cosine - w * h.sine) >> 14);
    o->footprint[3] = (int16_t)((-d * h.cosine - w * h.sine) >> 14);
    o->directionX = h.sine;
    o->directionZ = h.cosine;
}
