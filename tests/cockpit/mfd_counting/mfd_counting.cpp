// A display library for the bridge's tests: the nine entry points, each of which only writes
// its call into a log the test reads back through MfdCountingLog (and empties with
// MfdCountingClear). Its block starts filled with 0xAA, so the bridge's zeroing shows.
#include <cstdio>
#include <cstring>
#include <string>

static std::string s_log;
alignas(8) static unsigned char s_block[28112];

static void Log(const char *format, int a = 0, int b = 0, int c = 0)
{
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    s_log += line;
}

extern "C" {
const char *MfdCountingLog(void) { return s_log.c_str(); }
void MfdCountingClear(void) { s_log.clear(); }
void *Zr4MfdCreate(const char *folder)
{
    s_log += std::string("Create(") + (folder ? folder : "") + ");";
    std::memset(s_block, 0xAA, sizeof s_block);
    return s_block;
}
void Zr4MfdDestroy(void) { Log("Destroy;"); }
void Zr4MfdSetAircraft(int kind) { Log("Aircraft(%d);", kind); }
void Zr4MfdSetMode(int display, int mode) { Log("Mode(%d,%d);", display, mode); }
void Zr4MfdSetBackColor(int r, int g, int b) { Log("Back(%d,%d,%d);", r, g, b); }
void Zr4MfdSetNormColor(int r, int g, int b) { Log("Norm(%d,%d,%d);", r, g, b); }
void Zr4MfdSetRedColor(int r, int g, int b) { Log("Red(%d,%d,%d);", r, g, b); }
void Zr4MfdSetFramebuffer(int display, void *, int width, int height, int, int mode)
{
    char line[64];
    std::snprintf(line, sizeof line, "Framebuffer(%d,%dx%d,%d);", display, width, height, mode);
    s_log += line;
}
void Zr4MfdRender(int display) { Log("Render(%d);", display); }
}
