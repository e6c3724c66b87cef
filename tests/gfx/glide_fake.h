// A recording stand-in for the Glide entry points: every call is appended to a list as its
// name and integer arguments, so the driver's call sequences can be checked without a board.
#pragma once
#include <string>
#include <vector>

#include "gfx/glidedrv.h"

struct GlideFakeLog {
    std::vector<std::string> calls;  // "grFogMode 1"
    FxBool winOpenResult = FXTRUE;
    FxU32 texMax = 0x400000;
    float gamma = 0;
    GrVertex last[16] = {};  // the vertices of the last triangle, polygon or point
    int lastCount = 0;
    int count(const std::string &prefix) const {
        int n = 0;
        for (const std::string &c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0 && (c.size() == prefix.size() || c[prefix.size()] == ' '))
                ++n;
        return n;
    }
    bool has(const std::string &call) const {
        for (const std::string &c : calls)
            if (c == call) return true;
        return false;
    }
};
extern GlideFakeLog g_glideFake;
// Puts the recording entry points into g_glideApi and clears the list.
void GlideFakeInstall(void);
