// Glide driver: loading the Glide 2 library and binding its entry points, opening the board for
// a display mode, the mode set with the default rendering state, the switch that installs the
// Glide operation set, and closing. Owns GlideApi and GlideDriverState.
#pragma once
#include <cstdint>

#include "shim/glide2/glide2.h"
#include "shim/win32/win32_types.h"

// The 47 entry points, bound by their decorated names ("_grGlideInit@0" ...) in this order.
struct GlideApi {
#define GLIDE_API_MEMBER(name, bytes, ret, args) ret(*name) args;
    GLIDE_API_ENTRIES(GLIDE_API_MEMBER)
#undef GLIDE_API_MEMBER
};
extern GlideApi g_glideApi;

struct GlideDriverState {
    HMODULE module;               // null while the library is not loaded
    uint32_t glideTexMinAddress;  // texture unit 0's lowest and highest texture address
    uint32_t glideTexMaxAddress;
    GrHwConfiguration hwConfig;   // the hardware query's answer; nothing reads it
    int32_t width, height;        // of the open window
};
extern GlideDriverState g_glideDriver;

struct GlideModeRow {
    int32_t resolution;
    int32_t width, height;
};
enum : int { GLIDE_MODE_COUNT = 2 };
extern const GlideModeRow GlideModeTable[GLIDE_MODE_COUNT];

// 0 when the library was loaded and every entry point bound, 1 when not.
int LoadGlide(void);
void *xGetProcAddress(HMODULE module, const char *name);
int FreeGlide(void);

// 0, or -1 when the library cannot be loaded or the board cannot be opened at the mode.
int DriverOpen_Glide(int displayMode);
void DriverClose_Glide(void);
// The mode set and the texture memory plan; 0, or -1 when the window cannot be opened.
int StartGlide(int displayMode);
int SetMode_Glide(int displayMode, int a1, int a2, void *window, int a4);
// The mode set, the Glide operation set and the frame slots.
void SwitchToGlide(int displayMode);
void FrameSlotsSet_Glide(void);
