// Ground detail and the map-view object list: the detail grid around the viewed object that
// the world step moves on while a flight runs, the ground-detail set-up, its per-frame draw and
// the active byte the scene clears, and the map view's area outlines and destination marker.
// Not built yet: there is no detail grid, the hooks act only without an accelerator (never in
// this system) and the map view is never on, so nothing is drawn.
#pragma once
#include <cstdint>

// Moves the detail grid with the viewed object (once per world step while the flight runs).
void GroundDetailGridStep(void);

struct GroundDetailStateRec {
    uint8_t active;  // cleared by the scene driver in every frame
};
extern GroundDetailStateRec g_groundDetail;
void GroundDetailInit(void);
void GroundDetailDraw(void);
void ObjectListDraw(void);
// The impact mark of a projectile's hit along the reversed surface normal. Not built yet: it
// stores nothing.
struct ProjectileRecord;
void MarkAddAtProjectile(ProjectileRecord *projectile, const float normal[3]);
