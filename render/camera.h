// Camera selectors: the presentation variables the game flow writes and the camera reads.
// Not built yet beyond the two the flow and the keyboard frame read back.
#pragma once
#include <cstdint>

struct CameraSelectorState {
    int8_t sceneMode;    // -1, 0, 2 for the menu backdrop
    int8_t outsideView;  // non-zero = an outside view
};
extern CameraSelectorState CameraSelectors;
