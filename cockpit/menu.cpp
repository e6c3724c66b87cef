// In-flight menu. Not built yet: no action pending, no sound.
#include "cockpit/menu.h"

MenuSelectionState MenuSelection = {-1, 0};

void MenuSoundPlay(void) {}
void MenuClickFeedback(void) {}
