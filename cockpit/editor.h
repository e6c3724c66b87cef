// Scenery and mission-object editor of developer mode: the slew camera, the ground cursor ahead
// of it, the pick of the nearest mission or scenery object, its editing with the mouse (move,
// turn, raise, scale, texture scale, roof, model), added, hidden and restored objects, terrain
// post flags and colours, the sky, fog and terrain colours and the elevation scale, and the
// change flags the world's saves read. Owns the editor's state below.
#pragma once
#include <cstdint>

#include "core/worldpos.h"

// Sets the sky colour (A) or the fog colour (B) from red, green and blue in 0..1.
void EditApplyColourA(const float *rgb);
void EditApplyColourB(const float *rgb);

// Per-frame editor steps and the slew camera of the first flight frame.
void EditFrame(void);
void EditColourFrame(void);
void EditSlewCamera(void);
// The editor's mode (0 none, 1 .. 20 the mode chosen from the editor's list) and the position
// of its slew camera, which the eye takes in slew mode (EditorSlewMode, core/worldpos.h). Not
// built yet: no mode is chosen and the slew camera stays at zero.
extern uint8_t EditMode;
extern WorldPosition EditSlewCameraPosition;
// The slew camera's three motion inputs: any non-zero word means it is moving, and the
// terrain's level of detail is then refined in every frame. Not built yet: they stay 0.
extern int16_t EditSlewMotion[3];
// The editor's display of the terrain's vertex normals: 0 off; 1 and 2 show the posts marked
// for it (LodFlags 0x20000000) and the selected post, 3 and up every post drawn. Not built
// yet: off, and no post is selected.
struct TerrainPost;
extern uint8_t EditNormalDisplayMode;
extern const TerrainPost *EditSelectedTerrainPost;

// Set by the editor when it changed the building texture table; shut-down then writes the
// table back to "BDGTEX.TXT".
extern uint8_t BuildingTexEdited;
// The editor's waypoint display (an editor key command toggles it) and its map view byte: the
// waypoint markers show while the editor is active and the display is on, at altitude 0 in the
// map view. Not built yet: both stay 0.
extern uint8_t EditWaypointDisplay;
extern uint8_t EditMapView;
// The world frame's editor draws: the glow on the selected object and, in developer mode, the
// editor overlay. Nothing is selected yet, so both draw nothing.
void EditHighlightSelected(void);
void EditOverlayDraw(void);

// The model picker's choices (PickModelRefEntry, world/modelref.h): 1 shows the models of every
// class; the entry it falls back to when the current type is in no list (null: none yet).
struct ModelRefEntry;
extern uint8_t EditPickAllClasses;
extern ModelRefEntry *EditFallbackModelEntry;

// The editor's reset of a scenery object: clears its flags 0x60 and 0x80000 and rebuilds its
// footprint corners (half the width and depth words about the centre, turned by the heading)
// and its heading direction. The counts of objects added and deleted in this run.
struct SceneryObject;
void EditObjectReset(SceneryObject *object);
extern int32_t EditObjectsAdded;
extern int32_t EditObjectsDeleted;

// The editor environment: open while the editor's viewer (the slew camera above, with its own
// pitch and heading in angle units) is in use, together with its two companion flags; reopening
// it from "EDIT.ENV" sets all three. The editor sets overrideChanged when it moved or changed a
// mission object or an object of its buffer, so the next save writes "MISSION.OVR".
struct EditEnvFlagsRec {
    uint8_t active;
    uint8_t companion[2];
    uint8_t overrideChanged;
};
extern EditEnvFlagsRec EditEnvFlags;
extern int16_t EditViewerPitch;
extern int16_t EditViewerHeading;

// The slew mode's key requests: each held key sets one signed axis or rate byte (its release
// sets it back to 0), and the three movement amounts the arrow, keypad and digit keys step.
// The editor's slew step reads them; it is not built yet.
struct EditSlewRequestsRec {
    int8_t forward, sideways, vertical, pitchRate, yawRate, spare;
    int32_t forwardAmount, sidewaysAmount, verticalAmount;
};
extern EditSlewRequestsRec EditSlewRequests;

// ---- The editor's state ------------------------------------------------------------------------
struct MissionObjectRecord;
// The cursor: the ground point ahead of the slew camera, its ground height, its 1/16-degree
// cell and the terrain colour of the post there.
struct EditCursorRec {
    WorldPosition position;
    int32_t ground;
    int16_t cellColumn, cellRow;
    uint8_t colour[3];
};
extern EditCursorRec EditCursor;
// The selection: at most one of the two is set; the distance of the last pick (world units).
extern MissionObjectRecord *EditSelectedMission;
extern SceneryObject *EditSelectedScenery;
extern int32_t EditPickDistance;
// The frame's input: mouse buttons (1 left, 2 right, 4 middle), the movement of the frame, the
// keyboard step axis (+1, -1, 0; the key commands set it and the frame consumes it) and the add
// request (keypad 0).
struct EditInputRec {
    uint8_t buttons;
    int32_t dx, dy;
    int8_t keyStep;
    uint8_t addRequest;
};
extern EditInputRec EditInput;
// Model lists: 0 "ZR3X06 Models", 1 "New Generic Models", 2 "Geo-Specific Models".
enum : int { EDIT_MODEL_LISTS = 3, EDIT_TEXT_CHARS = 40 };
struct EditModelStateRec {
    uint8_t list;
    uint32_t lastModel[EDIT_MODEL_LISTS];
    int32_t classIndex;  // the current class: a row of ModelClassTable (world/modelref.h)
    char name[EDIT_TEXT_CHARS];   // the current item text (model or "Building Type:" number)
    char value[EDIT_TEXT_CHARS];  // the value readout of the mode
    char terrain[EDIT_TEXT_CHARS];  // "Texture Id = %d" in the terrain modes
};
extern EditModelStateRec EditModel;
const char *EditModelListName(int list);
// The change flags (the world's saves read them) and the palette refresh request.
struct EditChangesRec {
    uint8_t scenery;
    uint8_t mission;
    uint8_t paletteRefresh;
};
extern EditChangesRec EditChanges;
// The colours in 0..1 and the elevation scale; the bytes EditApplyColourA/B make of them.
struct EditColoursRec {
    float sky[3] = {0.598f, 0.719f, 0.875f};
    float fog[3] = {0.675f, 0.675f, 0.675f};
    float tint[3] = {1.0f, 1.0f, 1.0f};
    float elevScale = 1.0f;
    uint8_t skyBytes[3];
    uint8_t fogBytes[3];
    uint8_t fogCopies[3][3];  // the renderer's copies of the fog bytes
};
extern EditColoursRec EditColours;
// The highlight of the selection: from its start on for 1,000 ms, then 300 ms off and 750 ms
// on, again and again; EditHighlightLit answers for a time (milliseconds).
struct EditHighlightRec {
    const void *object;
    int32_t start;
    uint8_t lit;  // the glow is shown in this frame
};
extern EditHighlightRec EditHighlight;
int EditHighlightLit(int32_t now);
// The slew camera's pitch after a step: held at 6,400 going up into 80..180 degrees and at
// 20,800 going down into 180..260 degrees; wraps at 28,800.
int32_t EditSlewPitchStep(int32_t pitch, int32_t rate);
// A colour value after a step of delta: value + delta x 0.005, limited to 0 .. 1.
float EditColourValueStep(float value, float delta);
// The slew camera: pitch and heading (28,800 a turn), velocity kept across frames, the last
// frame's buttons, its factors and two switches (T, C+T) and the display steps (F2, F3, F5).
struct EditSlewRec {
    int32_t pitch, heading;
    int32_t velocity[3];
    uint8_t lastButtons;
    uint8_t dragged;
    uint8_t accumulate;  // the mouse adds to the velocity instead of setting it
    uint8_t onGround;    // only upward height changes apply
    uint8_t inverted;    // the pitch rate is reversed
    float speedFactor, distanceFactor;
    uint8_t switches[2];
    uint8_t gridLevel, pages[2];
};
extern EditSlewRec EditSlew;
// The last hidden scenery object and its model.
extern SceneryObject *EditHiddenObject;
extern uint32_t EditHiddenModel;

// The pick radius of a camera-to-cursor distance: x 0.15, limited to 20 .. 200.
int32_t EditPickRadius(int32_t distance);
// The nearest scenery object with a model whose world x and z lie within the radius of the
// point: the regions' two lists and the editor's added objects. Null when none.
SceneryObject *EditFindNearestObject(int32_t worldX, int32_t worldZ, int32_t radius, int32_t *distance);
// Keyboard operations.
int EditModelStep(int step);  // 1 when the step was accepted
void EditModelListCycle(void);
// The next (step > 0) or previous class of the class table whose first model the selection
// can take; the selection keeps its model when none can.
void EditModelClassStep(int step);
// The name of the current model class (the captions show it).
const char *EditModelClassName(void);
void EditHideObject(void);
void EditRestoreObject(void);
void EditObjectInfo(void);
// Backspace: toggles the selected scenery object's switchable mark (SCENERY_SWITCHABLE), marks
// the object changed like the other edits, so the region's save keeps it, and plays tone cue
// 11: 1. With no scenery object selected (nothing, or a mission object) tone cue 15: 0.
int EditSwitchableToggle(void);
// The tone cues of the editor's keys, through a table so that their choice can be watched.
struct EditToneOps {
    void (*ToneCue11)(void);
    void (*ToneCue15)(void);
};
extern EditToneOps g_editToneOps;
// The object list of the selection the list caption names: none (nothing selected, or an
// object of a region's own or supplemental lists), the mission file's own objects, mission
// objects beside them (created at run time), or the scenery objects the editor added.
enum : int { EDIT_LIST_NONE, EDIT_LIST_MISSION, EDIT_LIST_ADDED_MISSION, EDIT_LIST_ADDED_SCENERY };
int EditSelectionList(void);
// Places a new object at the cursor in the first free record of the added-objects buffer: 1
// added, 0 refused ("OUT OF ROOM FOR NEW OBJECT" or no model list).
int EditAddObject(void);
// The editor state back to its start (the first flight frame).
void EditReset(void);
