// Platform input devices: the DirectInput object, the system keyboard and mouse, the list of
// attached joysticks with their force-feedback capability, and the event ring of PlEvent
// records through which every device change reaches the simulator.
#pragma once
#include <cstdint>

#include "shim/dinput7/dinput7.h"

// Event types; PlEventTypeName gives their names.
enum PlEventType : int32_t {
    PL_EV_NOEVENT = 0,
    PL_EV_NULL = 1,
    PL_EV_KEYDOWN = 2,
    PL_EV_KEYUP = 3,
    PL_EV_ASCII = 4,
    PL_EV_CTRL = 5,
    PL_EV_LBTNDOWN = 6,
    PL_EV_LBTNUP = 7,
    PL_EV_LBTNDBL = 8,
    PL_EV_RBTNDOWN = 9,
    PL_EV_RBTNUP = 10,
    PL_EV_RBTNDBL = 11,
    PL_EV_CBTNDOWN = 12,
    PL_EV_CBTNUP = 13,
    PL_EV_CBTNDBL = 14,
    PL_EV_EBTNDOWN = 15,
    PL_EV_EBTNUP = 16,
    PL_EV_EBTNDBL = 17,
    PL_EV_MOUSEMOVE = 18,
    PL_EV_MOUSEWHEEL = 19,
    PL_EV_MOUSETICK = 20,
    PL_EV_JOYBTNDOWN = 21,
    PL_EV_JOYBTNUP = 22,
    PL_EV_JOYPOV1 = 23,
    PL_EV_JOYPOV2 = 24,
    PL_EV_JOYPOV3 = 25,
    PL_EV_JOYPOV4 = 26,
    PL_EV_COMMAND = 27,
    PL_EV_MENUITEM = 28,
    PL_EV_EVENT_MAX = 29,
};

struct PlEvent {
    int32_t type;
    int32_t data1;
    int32_t data2;
    uint32_t time;  // PlTimeNow when the event was put into the ring
};
static_assert(sizeof(PlEvent) == 16);

enum { PL_EVENT_RING_SIZE = 30, PL_JOY_EFFECT_SLOTS = 10, PL_KBD_BUFFER_ITEMS = 8, PL_JOY_BUTTONS = 32 };

struct PlEventRing {
    PlEvent slot[PL_EVENT_RING_SIZE];
    int32_t writeIndex;
    int32_t readIndex;
    int32_t count;     // never above PL_EVENT_RING_SIZE
    int32_t dropped;   // events refused because the ring was full
};
extern PlEventRing g_plEventRing;

// One attached joystick; the list is kept in enumeration order.
struct PlJoystick {
    PlJoystick *next;
    IDirectInputDevice7 *device;
    IDirectInputEffect *effects[PL_JOY_EFFECT_SLOTS];  // slots 0..3: the standard effects
    uint32_t forceFeedback;
    int32_t buttonCount;  // at most PL_JOY_BUTTONS, the buttons the state record holds
};

struct PlJoystickList {
    PlJoystick *head;
    PlJoystick *current;  // null when none
    int32_t count;
    DIJOYSTATE state;     // filled by every poll
    uint8_t lastButtons[PL_JOY_BUTTONS];
    uint32_t lastPov[4];  // all 0xFFFFFFFF at load
};
extern PlJoystickList g_plJoysticks;

// Non-zero = start that device kind when input starts (1 at load). The window procedure
// writes them before every start.
extern int32_t PlInputEnableKeyboard;
extern int32_t PlInputEnableJoystick;
extern int32_t PlInputEnableMouse;

// Clears the key-down map, starts the enabled devices (mouse with mouseMode: 1 non-exclusive,
// anything else exclusive) and empties the ring; returns 0.
int PlInputStart(int ignored, int mouseMode);
int PlInputStop(void);

// Polls keyboard, mouse and joystick into the ring, then takes the oldest event: 0, or -1
// with out->type = PL_EV_NOEVENT when the ring is empty.
int PlEventGet(PlEvent *out);
void PlEventPut(int32_t type, int32_t data1, int32_t data2);
void PlEventQueueReset(void);
const char *PlEventTypeName(const PlEvent *event);
int8_t PlKeyIsDown(int keyCode);

// Acquire (flag 1) or unacquire (otherwise); nothing when the device is not started.
int PlDiKbdAcquire(int flag = 1);
int PlDiMouseAcquire(int flag = 1);
int PlDiJoystickAcquire(int flag);

// The 80-byte joystick state record of the last poll.
DIJOYSTATE *PlDiJoystickGetState(void);

int PlInitDiObject(void);
int PlReleaseDiObject(void);

int PlDiKbdStart(void);
int PlDiMouseStart(int mode);
int PlDiJoystickStart(void);
int PlDiKbdStop(void);
int PlDiMouseStop(void);
int PlDiJoystickStop(void);
int PlDiJoystickSelect(int index);
