// Ground detail and the map-view object list. Not built yet: there is no detail grid to move
// and nothing is drawn.
#include "render/grounddetail.h"

GroundDetailStateRec g_groundDetail;

void GroundDetailGridStep(void) {}
void GroundDetailInit(void) {}
void GroundDetailDraw(void) {}
void ObjectListDraw(void) {}
void MarkAddAtProjectile(ProjectileRecord *, const float *) {}
