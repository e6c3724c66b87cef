// External camera. Not built yet: the orbit holds its values; ViewCameraUpdate
// (render/worldrender.h) moves nothing.
#include "render/camera.h"

CameraOrbitRec CameraOrbit = {-1, 0, 0, 0};
