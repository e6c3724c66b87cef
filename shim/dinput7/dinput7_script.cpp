// Scripted input of ZR4_INPUT: one event a line, delivered through the same hub as SDL's
// events when the frame counter of the window stand-in reaches the line's frame.
//   FRAME key down|up SCANCODE   (a DirectInput code, decimal or 0x hex, or an SDL key name)
//   FRAME joy AXIS VALUE         (AXIS x y z rx ry rz s0 s1 or 0..7; VALUE -1024..1024)
//   FRAME button N down|up       (scripted joystick button 0..31)
//   FRAME hat N VALUE            (hundredths of a degree, -1 centred)
//   FRAME mouse DX DY
// Blank lines and lines starting with # are skipped; a bad line is reported and skipped.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shim/dinput7/dinput7_internal.h"
#include "shim/dinput7/dinput7_keys.h"
#include "shim/win32/win32_testctl.h"

namespace {
// Loading turns each usable script line into a ScriptEvent, sorts the list by frame and rewinds
// the cursor s_next. Pumping then delivers from the cursor on, as long as an event's frame is not
// after the current one. The parse helpers report bad text through their return values, so a line
// is rejected before it reaches the list. Load and pump both hold the hub's mutex, which has to be
// recursive because the hub functions they call take it again.
enum ScriptKind { EV_KEY, EV_JOY, EV_BUTTON, EV_HAT, EV_MOUSE };
struct ScriptEvent {
    int64_t frame;
    ScriptKind kind;
    // What a, b and c hold depends on kind: a is the key code, axis, button or hat; b is the down
    // flag, axis value, hat angle or mouse dx; c is mouse dy.
    int a;
    int32_t b;
    int32_t c;
};
std::vector<ScriptEvent> s_events;
size_t s_next = 0;
bool s_hasJoystick = false;

bool ParseInt(const std::string &t, long min, long max, long *out)
{
    if (t.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so a stale value would reject good
    // numbers.
    errno = 0;
    char *end = nullptr;
    // Base 0 reads 0x1E as 30 and a leading zero as octal, so 010 is 8. The test of *end refuses
    // trailing characters, as in 12x.
    long v = strtol(t.c_str(), &end, 0);
    if (errno || !end || *end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// A number is tried first, so "1" means code 1 (DIK_ESCAPE) and not the key labelled 1. Returns -1
// when neither reading gives a code.
int ParseKey(const std::string &t)
{
    long v;
    if (ParseInt(t, 1, 255, &v))
        return (int)v;
    SDL_Scancode sc = SDL_GetScancodeFromName(t.c_str());
    return sc == SDL_SCANCODE_UNKNOWN ? -1 : DiKeyFromSdlScancode(sc) ? DiKeyFromSdlScancode(sc) : -1;
}

int ParseAxis(const std::string &t)
{
    // The position in this table becomes the index into axisPos, so the order must stay that of
    // DIJOYSTATE.
    static const char *const kNames[DI_AXIS_COUNT] = {"x", "y", "z", "rx", "ry", "rz", "s0", "s1"};
    for (int i = 0; i < DI_AXIS_COUNT; i++)
        if (strcasecmp(t.c_str(), kNames[i]) == 0)
            return i;
    long v;
    return ParseInt(t, 0, DI_AXIS_COUNT - 1, &v) ? (int)v : -1;
}

bool ParseDownUp(const std::string &t, int32_t *down)
{
    if (t == "down")
        *down = 1;
    else if (t == "up")
        *down = 0;
    else
        return false;
    return true;
}

bool ParseLine(const std::string &line, ScriptEvent *ev)
{
    std::istringstream in(line);
    std::vector<std::string> tok;
    std::string t;
    while (in >> t)
        tok.push_back(t);
    long frame, v, w;
    // Three tokens make tok[1] and tok[2] readable; each branch below then asks for exactly four.
    if (tok.size() < 3 || !ParseInt(tok[0], 0, 0x7fffffffL, &frame))
        return false;
    ev->frame = frame;
    const std::string &what = tok[1];
    if (what == "key" && tok.size() == 4) {
        ev->kind = EV_KEY;
        ev->a = ParseKey(tok[3]);
        return ev->a > 0 && ParseDownUp(tok[2], &ev->b);
    }
    if (what == "joy" && tok.size() == 4) {
        ev->kind = EV_JOY;
        ev->a = ParseAxis(tok[2]);
        if (ev->a < 0 || !ParseInt(tok[3], -1024, 1024, &v))
            return false;
        ev->b = (int32_t)v;
        return true;
    }
    if (what == "button" && tok.size() == 4) {
        ev->kind = EV_BUTTON;
        if (!ParseInt(tok[2], 0, 31, &v))
            return false;
        ev->a = (int)v;
        return ParseDownUp(tok[3], &ev->b);
    }
    if (what == "hat" && tok.size() == 4) {
        ev->kind = EV_HAT;
        if (!ParseInt(tok[2], 0, 3, &v) || !ParseInt(tok[3], -1, 35999, &w))
            return false;
        ev->a = (int)v;
        ev->b = (int32_t)w;
        return true;
    }
    if (what == "mouse" && tok.size() == 4) {
        ev->kind = EV_MOUSE;
        if (!ParseInt(tok[2], -32768, 32767, &v) || !ParseInt(tok[3], -32768, 32767, &w))
            return false;
        ev->b = (int32_t)v;
        ev->c = (int32_t)w;
        return true;
    }
    return false;
}
}  // namespace

void DiScriptLoad(void)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    // Cleared before the path is looked at, so a reload without a readable script leaves no old
    // events behind.
    s_events.clear();
    s_next = 0;
    s_hasJoystick = false;
    const char *path = getenv("ZR4_INPUT");
    if (!path || !*path)
        return;
    std::ifstream f(path);
    if (!f) {
        fprintf(stderr, "ZR4_INPUT: cannot read %s\n", path);
        return;
    }
    std::string line;
    int number = 0;
    while (std::getline(f, line)) {
        number++;
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        ScriptEvent ev = {};
        if (!ParseLine(line, &ev)) {
            fprintf(stderr, "ZR4_INPUT: %s line %d skipped: %s\n", path, number, line.c_str());
            continue;
        }
        if (ev.kind == EV_JOY || ev.kind == EV_BUTTON || ev.kind == EV_HAT)
            s_hasJoystick = true;
        s_events.push_back(ev);
    }
    // The sort must be stable: a key's down and up on the same frame have to arrive in file order.
    std::stable_sort(s_events.begin(), s_events.end(),
                     [](const ScriptEvent &x, const ScriptEvent &y) { return x.frame < y.frame; });
    if (s_hasJoystick)
        DiHubAddScriptJoystick();
}

bool DiScriptHasJoystick(void) { return s_hasJoystick; }

void DiScriptPump(void)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    if (s_next >= s_events.size())
        return;
    int64_t now = Win32FrameCount();
    // Comparing with <= also delivers events of frames that passed between two pumps.
    while (s_next < s_events.size() && s_events[s_next].frame <= now) {
        const ScriptEvent &ev = s_events[s_next++];
        // joy stays null only for a script without joy, button or hat lines, so the cases that use
        // it are not reached then.
        DiJoySource *joy = s_hasJoystick ? DiHubAddScriptJoystick() : nullptr;
        switch (ev.kind) {
        case EV_KEY: DiHubKey((uint8_t)ev.a, ev.b != 0); break;
        case EV_MOUSE: DiHubMouseMove(ev.b, ev.c); break;
        // Maps -1024..1024 onto 0..1: 0 gives 0.5 and 512 gives 0.75.
        case EV_JOY: joy->axisPos[ev.a] = ((double)ev.b + 1024.0) / 2048.0; break;
        case EV_BUTTON:
            // Only the change from up to down triggers effects, so the old state is tested before
            // it is overwritten; a repeated "down" starts nothing.
            if (ev.b && !joy->button[ev.a])
                DiEffectsTrigger(joy, ev.a);
            joy->button[ev.a] = ev.b ? 0x80 : 0;
            break;
        case EV_HAT: joy->pov[ev.a] = ev.b < 0 ? 0xFFFFFFFF : (DWORD)ev.b; break;
        }
    }
}
