// The Direct3D 7 stand-in's lock (see d3d7_lock.h).
#include "shim/d3d7/d3d7_lock.h"

std::recursive_mutex &D3d7StandInLock(void)
{
    static std::recursive_mutex lock;
    return lock;
}
