// Camera selectors. Not built yet beyond the record.
#include "render/camera.h"

CameraSelectorState CameraSelectors;
