// Scenery and mission-object editor. Its colour set-up is used by the configuration read.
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
