// The Direct3D 7 stand-in's one lock. The loader thread creates, loads and releases texture
// surfaces while the main thread draws; every entry point of the stand-in holds this lock, so
// its object counts, the raster context's texture state and shared palettes stay consistent.
// Recursive: a release inside a creation (a palette handed to a surface) takes it again.
#pragma once
#include <mutex>

std::recursive_mutex &D3d7StandInLock(void);
#define D3D7_GUARD std::lock_guard<std::recursive_mutex> d3d7Guard(D3d7StandInLock())
