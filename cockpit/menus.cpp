// In-flight pause menu. Not built yet: opening marks the menu up; no item exists.
#include "cockpit/menus.h"

#include "core/framestate.h"
#include "core/keystate.h"
#include "sim/simloop.h"

MenuStateRec g_menuState = {-1, 0, 0, 0, 0};
MenuFlowBytesRec g_menuFlow;

void PauseMenuOpen(void) { InFlightMenuActive = 1; }
void PauseMenuClose(void) { InFlightMenuActive = 0; }
void PauseMenuBuild(void) {}
void MenuPanelsClear(void) {}  // no panel is registered yet
int MenuFieldStep(void) { return 0; }
int MenuKeyDispatch(void) { return 0; }
int MenuQueueNext(void) { return 0; }
void MenuSoundPlay(void) {}
void MenuClickFeedback(void) {}
int MenuCloseCurrent(void) { return 0; }
uint16_t MenuCurrentFlags(void) { return 0; }
uint16_t MenuCurrentItemFlags(void) { return 0; }
int MenuCurrentIsModal(void) { return 0; }
void MenuNextItem(void) {}
void MenuPrevItem(void) {}
void MenuNextItemCore(void) {}
void MenuPrevItemCore(void) {}
void MenuFieldSelect(int) {}
void MenuRedrawCurrent(void) {}
void MenuPauseItemReset(void) {}
void MenuSetSelection(uint8_t selection) { MissionStatsRecord[MSTATS_SELECTION] = selection; }
void MenuLimitsCheck(void) {}
void MenuSoundAndTimer(void) {}

int ParseNumberField(int low, int high)
{
    int value = 0, digits = 0;
    for (int i = 0; i < KEY_ENTRY_SIZE && KeyRing.entry[i]; i++) {
        char c = KeyRing.entry[i];
        if (c == ' ' && digits == 0) continue;
        if (c < '0' || c > '9' || digits == 3) return 0;
        value = value * 10 + (c - '0');
        digits++;
    }
    return digits > 0 && value >= low && value <= high ? value : 0;
}
