// Option pages. Not built yet: every action returns at once and the fields stay as written.
#include "cockpit/optionpages.h"

void MenuAction(uint16_t) {}
void ScreenRefreshFields(void) {}
void ScreenSelectCurrentItem(void) {}
void ScreenClearSelection(void) {}
