// External camera. Not built yet: the orbit holds its values; ViewCameraUpdate
// (render/worldrender.h) moves nothing. The body-frame transform is built.
#include "render/camera.h"

CameraOrbitRec CameraOrbit = {-1, 0, 0, 0};
CameraLatchesRec CameraLatches;

Vec3i ViewTransformPoint(Vec3i v, const MOBJ *obj)
{
    ObjectWorldToBodyI(obj, &v.x, &v.y, &v.z);
    return v;
}
