// Input events: fill InputEventState (core/inputstate.h); owns the event manager's started
// flag. One platform event per poll becomes the frame's key, mouse and joystick-button state;
// the axes come straight from the platform's joystick state record.
#include "app/input.h"

#include "core/debuglog.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "platform/plinput.h"

uint8_t EventManagerStarted;

int EventManagerStart(int mouseParam)
{
    PlInputStart(mouseParam, 0);
    EventManagerStarted = 1;
    return 0;
}

int EventManagerShutdown(void)
{
    SimLog(2, "Shutting down Event Manager");
    PlInputStop();
    EventManagerStarted = 0;
    return 0;
}

// Releases of keys, mouse buttons, joystick buttons and the hat's return to the centre.
static bool EventIsRelease(const PlEvent &ev)
{
    switch (ev.type) {
    case PL_EV_KEYUP:
    case PL_EV_LBTNUP:
    case PL_EV_RBTNUP:
    case PL_EV_CBTNUP:
    case PL_EV_JOYBTNUP: return true;
    case PL_EV_JOYPOV1: return ev.data1 != 0 && ev.data1 != 9000 && ev.data1 != 18000 && ev.data1 != 27000;
    default: return false;
    }
}

// Drops the pending input but keeps the releases in their order.
void EventQueueFlush(void)
{
    PlEvent keep[PL_EVENT_RING_SIZE];
    int kept = 0;
    PlEventRing &r = g_plEventRing;
    for (int i = 0, at = r.readIndex; i < r.count && i < PL_EVENT_RING_SIZE; i++) {
        if (at < 0 || at >= PL_EVENT_RING_SIZE)
            at = 0;
        if (EventIsRelease(r.slot[at]))
            keep[kept++] = r.slot[at];
        at = at + 1 >= PL_EVENT_RING_SIZE ? 0 : at + 1;
    }
    PlEventQueueReset();
    for (int i = 0; i < kept; i++)
        PlEventPut(keep[i].type, keep[i].data1, keep[i].data2);
}

int EventPoll(uint8_t *keyOut, uint8_t *stateOut)
{
    InputEventStateRec &s = InputEventState;
    s.mouseDx = 0;
    s.mouseDy = 0;
    s.mouseWheel = 0;
    PlEvent ev = {};
    if (PlEventGet(&ev) != 0)
        return 1;
    // Input that arrives while the clock recovers from a stall is dropped, not delayed;
    // releases still count, so no key, button or gun stays held.
    if (SimClock.stallCountdown != 0 && !EventIsRelease(ev))
        return 1;
    switch (ev.type) {
    case PL_EV_KEYDOWN:
        s.keyCode = (uint8_t)(ev.data1 & 0x7f);
        s.keyState = 0;
        if (keyOut)
            *keyOut = s.keyCode;
        if (stateOut)
            *stateOut = s.keyState;
        return 0;
    case PL_EV_KEYUP:
        s.keyCode = (uint8_t)(ev.data1 | 0x80);
        s.keyState = 1;
        if (keyOut)
            *keyOut = s.keyCode;
        if (stateOut)
            *stateOut = s.keyState;
        return 0;
    case PL_EV_LBTNDOWN: s.mouseButtons |= 1; break;
    case PL_EV_LBTNUP: s.mouseButtons &= (uint8_t)~1; break;
    case PL_EV_RBTNDOWN: s.mouseButtons |= 2; break;
    case PL_EV_RBTNUP: s.mouseButtons &= (uint8_t)~2; break;
    case PL_EV_CBTNDOWN: s.mouseButtons |= 4; break;
    case PL_EV_CBTNUP: s.mouseButtons &= (uint8_t)~4; break;
    case PL_EV_MOUSEWHEEL: s.mouseWheel = ev.data1; break;
    case PL_EV_MOUSETICK:
        s.mouseDx = (int16_t)(uint16_t)(ev.data1 & 0xffff);
        s.mouseDy = (int16_t)(uint16_t)(ev.data2 & 0xffff);
        break;
    case PL_EV_JOYBTNDOWN: s.joyButton = (uint8_t)(ev.data1 + 1); break;
    case PL_EV_JOYBTNUP:
        s.joyButton = 0;
        KeyModifierLatches.ctrl = 0;
        KeyModifierLatches.alt = 0;
        break;
    case PL_EV_JOYPOV1: {
        int32_t dir = ev.data1 == 0 ? 0 : ev.data1 == 9000 ? 1 : ev.data1 == 18000 ? 2 : ev.data1 == 27000 ? 3 : -1;
        if (s.hatPrevious != -1) {
            s.joyButton = 0;
            KeyModifierLatches.ctrl = 0;
            KeyModifierLatches.alt = 0;
        }
        s.hatDirection = dir;
        s.hatPrevious = dir;
        if (dir != -1)
            s.joyButton = (uint8_t)(dir + 12);
        break;
    }
    default: break;
    }
    return 1;
}

int JoystickReadFiltered(void)
{
    const DIJOYSTATE *j = PlDiJoystickGetState();
    InputEventStateRec &s = InputEventState;
    s.stickX = j->lX;
    s.stickY = j->lY;
    if (g_simConfig.throttleAxis == 0)
        s.throttle = j->lZ + j->rglSlider[0];
    else if (g_simConfig.throttleAxis == 1)
        s.throttle = j->lZ;
    else
        s.throttle = j->rglSlider[0];
    s.rudder = j->lRz;
    return 0;
}
