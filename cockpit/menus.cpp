// In-flight pause menu. Not built yet: opening marks the menu up; no item exists.
#include "cockpit/menus.h"

#include "core/base/framestate.h"

MenuStateRec g_menuState = {-1, 0, 0, 0, 0};

void PauseMenuOpen(void) { InFlightMenuActive = 1; }
void PauseMenuClose(void) { InFlightMenuActive = 0; }
void PauseMenuBuild(void) {}
int MenuFieldStep(void) { return 0; }
int MenuKeyDispatch(void) { return 0; }
int MenuQueueNext(void) { return 0; }
void MenuSoundPlay(void) {}
void MenuClickFeedback(void) {}
