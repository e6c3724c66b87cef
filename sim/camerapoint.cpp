// The camera point record, zero until the camera places it.
#include "sim/camerapoint.h"

CameraPointRecordRec CameraPointRecord;
int32_t FreeCameraDefaultAltitude = 0x2000000;
