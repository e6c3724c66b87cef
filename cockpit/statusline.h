// Status message line: the one line of cockpit messages (warnings, events, replies) and the
// re-fuel and re-arm transition.
#pragma once

// The re-arm and re-fuel transition after a stop on the carrier or an airfield.
void ScreenTransition(void);
