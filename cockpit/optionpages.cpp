// Option pages. Not built yet: every action returns at once and the fields stay as written.
// The day test of the statistics page is whole.
#include "cockpit/optionpages.h"

#include "core/framestate.h"

void MenuAction(uint16_t) {}
void ScreenRefreshFields(void) {}
void ScreenSelectCurrentItem(void) {}
void ScreenClearSelection(void) {}

int TimeOfDayIsDay(void)
{
    return TimeOfDaySeconds >= 6 * 3600 && TimeOfDaySeconds < 21 * 3600;
}

void StepOptionValue(uint8_t *option, int maximum, int down)
{
    int v = *option > maximum ? maximum : *option;
    if (down) v = v <= 0 ? maximum : v - 1;
    else v = v >= maximum ? 0 : v + 1;
    *option = (uint8_t)v;
}
