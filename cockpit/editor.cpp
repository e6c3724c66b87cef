// Editor. Not built yet beyond the reset of a scenery object: the colours are not applied.
#include "cockpit/editor.h"

#include "core/angles.h"
#include "world/sceneryobj.h"

uint8_t BuildingTexEdited;
uint8_t EditMode;
WorldPosition EditSlewCameraPosition;
int16_t EditSlewMotion[3];
uint8_t EditNormalDisplayMode;
const TerrainPost *EditSelectedTerrainPost;
uint8_t EditPickAllClasses;
uint8_t EditWaypointDisplay;
uint8_t EditMapView;
ModelRefEntry *EditFallbackModelEntry;

void EditApplyColourA(const float *) {}
void EditApplyColourB(const float *) {}
void EditFrame(void) {}
void EditColourFrame(void) {}
void EditSlewCamera(void) {}
void EditHighlightSelected(void) {}
void EditOverlayDraw(void) {}

int32_t EditObjectsAdded;
int32_t EditObjectsDeleted;
EditEnvFlagsRec EditEnvFlags;
int16_t EditViewerPitch;
int16_t EditViewerHeading;

void EditObjectReset(SceneryObject *o)
{
    if (!o) return;
    o->flags &= ~(uint32_t)(0x60 | 0x80000);
    const FixedSinCos h = SinCosFixed(o->heading);
    // Model x runs to the right of the heading, z along it: the corner (w, d) and (w, -d).
    const int32_t w = o->transform[1] / 2, d = o->transform[2] / 2;
    o->footprint[0] = (int16_t)((w * h.cosine + d * h.sine) >> 14);
    o->footprint[1] = (int16_t)((w * h.cosine - d * h.sine) >> 14);
    o->footprint[2] = (int16_t)((d * h.cosine - w * h.sine) >> 14);
    o->footprint[3] = (int16_t)((-d * h.cosine - w * h.sine) >> 14);
    o->directionX = h.sine;
    o->directionZ = h.cosine;
}
EditSlewRequestsRec EditSlewRequests;
