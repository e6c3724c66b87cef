// The camera point record, zero until the camera places it.
#include "sim/camerapoint.h"

CameraPointRecordRec CameraPointRecord;
