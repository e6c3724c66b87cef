// Editor. Not built yet: the colours are not applied.
#include "cockpit/editor.h"

uint8_t BuildingTexEdited;
uint8_t EditMode;
WorldPosition EditSlewCameraPosition;
uint8_t EditPickAllClasses;
ModelRefEntry *EditFallbackModelEntry;

void EditApplyColourA(const float *) {}
void EditApplyColourB(const float *) {}
void EditFrame(void) {}
void EditColourFrame(void) {}
void EditSlewCamera(void) {}
void EditHighlightSelected(void) {}
void EditOverlayDraw(void) {}
