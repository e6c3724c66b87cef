// Platform input devices: owns the DirectInput object and its user count, the keyboard and
// mouse devices, the joystick list and its state record, the key-down map and the event ring.
#include "platform/plinput.h"

#include <cstring>

#include "platform/plcore.h"
#include "platform/plffb.h"

// Turns DirectInput keyboard, mouse and joystick input into PlEvent records in one fixed ring.
// PlEventGet drives it: each call first polls the started devices, which put their changes into
// the ring through PlEventPut, and then takes the oldest event out. Keyboard, mouse and joystick
// list share one DirectInput object kept alive by a user count, so a successful start holds one
// use until its stop gives it back. Mouse, joystick buttons and hats are compared with the last
// reported values, so only changes become events. PlInputStart has to run before polling brings
// anything.
enum : uint32_t { PL_LOG_DEVICE = 32 };

PlEventRing g_plEventRing;
// DirectInput reports a centred hat as 0xFFFFFFFF, so with these starting values a hat at rest
// raises no event on the first poll.
PlJoystickList g_plJoysticks = {nullptr, nullptr, 0, {}, {}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};

int32_t PlInputEnableKeyboard = 1;
int32_t PlInputEnableJoystick = 1;
int32_t PlInputEnableMouse = 1;

// The object lives while users is above 0. A device pointer and its started flag are set together
// after a complete start and cleared together by the stop. mouseButtons holds the button bytes
// last turned into events; a stop does not clear it, so a button let go while the mouse was
// stopped still gives its up event at the first poll afterwards.
struct PlDiState {
    IDirectInput7 *object;
    int32_t users;
    IDirectInputDevice7 *keyboard;
    int32_t keyboardStarted;
    IDirectInputDevice7 *mouse;
    int32_t mouseStarted;
    uint8_t mouseButtons[4];
};
static PlDiState s_di;
// Indexed by the DirectInput key code, 1 while the key is held. It changes only as buffered key
// records are read, and PlInputStart clears it.
static uint8_t s_keyDown[256];

// The index is the PlEventType value, so the order must follow that enum; the last entry, 30, lies
// one past PL_EV_EVENT_MAX.
static const char *const kEventTypeNames[] = {
    "NOEVENT",  "NULL",     "KEYDOWN",  "KEYUP",     "ASCII",      "CTRL",       "LBTNDOWN", "LBTNUP",
    "LBTNDBL",  "RBTNDOWN", "RBTNUP",   "RBTNDBL",   "CBTNDOWN",   "CBTNUP",     "CBTNDBL",  "EBTNDOWN",
    "EBTNUP",   "EBTNDBL",  "MOUSEMOVE", "MOUSEWHEEL", "MOUSETICK", "JOYBTNDOWN", "JOYBTNUP", "JOYPOV1",
    "JOYPOV2",  "JOYPOV3",  "JOYPOV4",  "COMMAND",   "MENUITEM",   "EVENT_MAX",  "*ERROR*",
};
// PlEventTypeName accepts types up to 30, so this count and that limit have to change together.
static_assert(sizeof kEventTypeNames / sizeof kEventTypeNames[0] == 31);

// ---- the DirectInput object ----

int PlInitDiObject(void)
{
    // The use is counted before the object is created and stays counted when creation fails. That
    // is why the callers here call PlReleaseDiObject on the failure path too.
    s_di.users++;
    if (s_di.object)
        return 0;
    void *out = nullptr;
    // Runs only when no object exists yet; later users get by with the raised count.
    HRESULT hr = DirectInputCreateEx(g_plCore.instance, DIRECTINPUT_VERSION_7, IID_IDirectInput7, &out, nullptr);
    if (DI_SUCCEEDED(hr) && out) {
        s_di.object = (IDirectInput7 *)out;
        return 0;
    }
    PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): DirectInputCreate FAILED!\n");
    switch (hr) {
    case DIERR_INVALIDPARAM: PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): invalid parameter!\n"); break;
    case DIERR_OUTOFMEMORY: PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): out of memory!\n"); break;
    case DIERR_OLDDIRECTINPUTVERSION: PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): old version!\n"); break;
    case DIERR_BETADIRECTINPUTVERSION: PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): bad version!\n"); break;
    default: PlDebugPrintf(PL_LOG_DEVICE, "PlInitDiObject(): undefined error!\n"); break;
    }
    return -1;
}

int PlReleaseDiObject(void)
{
    // The count stops at 0, so a surplus release cannot drive it negative and upset the next
    // start. With two users the first release only lowers the count to 1; the second frees the
    // object.
    if (s_di.users > 0)
        s_di.users--;
    if (s_di.users == 0 && s_di.object) {
        s_di.object->Release();
        s_di.object = nullptr;
    }
    return s_di.users;
}

// ---- keyboard ----

int PlDiKbdStart(void)
{
    // Every window activation starts the devices again: a started keyboard is released first.
    if (s_di.keyboardStarted)
        PlDiKbdStop();
    if (PlInitDiObject() != 0) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdStart()::PlInitDiObject FAILED\n");
        PlReleaseDiObject();
        return -1;
    }
    void *dev = nullptr;
    // From here the use taken above belongs to this start, so each failure path gives it back
    // exactly once.
    if (!DI_SUCCEEDED(s_di.object->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7, &dev, nullptr)) || !dev) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdStart()::CreateDevice FAILED!\n");
        PlReleaseDiObject();
        return -1;
    }
    IDirectInputDevice7 *kbd = (IDirectInputDevice7 *)dev;
    // The setup steps share this flag so that a failure in one of them skips the rest and reaches
    // the single clean-up below.
    int fail = 0;
    if (!DI_SUCCEEDED(kbd->SetDataFormat(&c_dfDIKeyboard))) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdStart()::SetDataFormat FAILED !\n");
        fail = 1;
    }
    if (!fail) {
        // DirectInput devices have no event buffer by default, and GetDeviceData needs one. The
        // size is a property of the whole device, hence dwObj 0 with DIPH_DEVICE, and it has to be
        // set before the device is acquired.
        DIPROPDWORD p;
        p.diph.dwSize = sizeof p;
        p.diph.dwHeaderSize = sizeof p.diph;
        p.diph.dwObj = 0;
        p.diph.dwHow = DIPH_DEVICE;
        p.dwData = PL_KBD_BUFFER_ITEMS;
        if (!DI_SUCCEEDED(kbd->SetProperty(DIPROP_BUFFERSIZE, &p.diph))) {
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdStart()::SetProperty(DIPROP_BUFFERSIZE) FAILED !\n");
            fail = 1;
        }
    }
    // Background access keeps key records coming while another window is in front; non-exclusive
    // access leaves the keyboard usable by other programs.
    if (!fail && !DI_SUCCEEDED(kbd->SetCooperativeLevel(g_plCore.window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        fail = 1;
    if (fail) {
        kbd->Release();
        PlReleaseDiObject();
        return -1;
    }
    // The result is not checked: if the device cannot be acquired now, PlDiKbdAddEvents finds it
    // not acquired and tries again.
    kbd->Acquire();
    s_di.keyboard = kbd;
    s_di.keyboardStarted = 1;
    return 0;
}

int PlDiKbdStop(void)
{
    // The use of the DirectInput object is given back only when a device was held, so a second
    // stop does not take away a use that belongs to the mouse or the joysticks.
    if (s_di.keyboard) {
        s_di.keyboard->Unacquire();
        s_di.keyboard->Release();
        s_di.keyboard = nullptr;
        PlReleaseDiObject();
    }
    s_di.keyboardStarted = 0;
    return 0;
}

int PlDiKbdAcquire(int flag)
{
    // The flag switches only a started device; it neither creates nor releases one, so the use
    // count stays as it is.
    if (!s_di.keyboardStarted || !s_di.keyboard)
        return 0;
    if (flag == 1)
        s_di.keyboard->Acquire();
    else
        s_di.keyboard->Unacquire();
    return 0;
}

static void PlDiKbdAddEvents(void)
{
    DIDEVICEOBJECTDATA items[PL_KBD_BUFFER_ITEMS];
    // In and out value: the room in items on entry, the number of records delivered on return.
    // Flag 0 in the call removes the delivered records from the device buffer, so none is read
    // twice.
    DWORD n = PL_KBD_BUFFER_ITEMS;
    HRESULT hr = s_di.keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), items, &n, 0);
    if (!DI_SUCCEEDED(hr)) {
        // After a lost or missing acquisition the device is only acquired again here; key records
        // are read at the next poll.
        if (hr == DIERR_NOTACQUIRED) {
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdAddEvents(): not acquired!\n");
            s_di.keyboard->Acquire();
        } else if (hr == DIERR_INPUTLOST) {
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdAddEvents(): input lost!\n");
            s_di.keyboard->Acquire();
        } else if (hr == DIERR_INVALIDPARAM) {
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdAddEvents(): invalid parameter!\n");
        }
        return;
    }
    // An overflow counts as a success code: older records were lost, but those delivered are still
    // valid and are handled below.
    if (hr == DI_BUFFEROVERFLOW)
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiKbdAddEvents(): buffer overflow!\n");
    if (n > PL_KBD_BUFFER_ITEMS)
        n = PL_KBD_BUFFER_ITEMS;
    for (DWORD i = 0; i < n; i++) {
        // In the keyboard data format the offset of a record is the key code itself, 0 to 255, so
        // it fits the byte and the map.
        uint8_t key = (uint8_t)items[i].dwOfs;
        // DirectInput sets the high bit for a pressed key: Escape, code 1, gives 0x80 and so
        // KEYDOWN with data1 = 1, and on release 0 and so KEYUP with data1 = 1.
        bool down = items[i].dwData == 0x80;
        s_keyDown[key] = down ? 1 : 0;
        PlEventPut(down ? PL_EV_KEYDOWN : PL_EV_KEYUP, key, 0);
    }
}

// The mask keeps the index inside the map: 0x11E reads the entry of 0x1E. The answer is as fresh
// as the last PlEventGet, because this call does not poll the device.
int8_t PlKeyIsDown(int keyCode) { return (int8_t)s_keyDown[keyCode & 0xff]; }

// ---- mouse ----

int PlDiMouseStart(int mode)
{
    if (s_di.mouseStarted)
        PlDiMouseStop();
    if (PlInitDiObject() != 0) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseStart()::PlInitDiObject FAILED\n");
        PlReleaseDiObject();
        return -1;
    }
    void *dev = nullptr;
    if (!DI_SUCCEEDED(s_di.object->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7, &dev, nullptr)) || !dev) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseStart()::CreateDevice FAILED!\n");
        PlReleaseDiObject();
        return -1;
    }
    IDirectInputDevice7 *mouse = (IDirectInputDevice7 *)dev;
    int fail = 0;
    if (!DI_SUCCEEDED(mouse->SetDataFormat(&c_dfDIMouse))) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseStart()::SetDataFormat FAILED!\n");
        fail = 1;
    }
    // Both levels need the window in front, so the mouse is lost when another window takes over.
    // Mode 1 shares it with other programs; the exclusive level takes it for this one, which also
    // hides the system cursor.
    DWORD level = mode == 1 ? (DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) : (DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    if (!fail && !DI_SUCCEEDED(mouse->SetCooperativeLevel(g_plCore.window, level))) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseStart()::SetCooperativeLevel FAILED!\n");
        fail = 1;
    }
    if (fail) {
        mouse->Release();
        PlReleaseDiObject();
        return -1;
    }
    // The data format and cooperative level must be set before this point, as DirectInput refuses
    // to change them on an acquired device.
    mouse->Acquire();
    s_di.mouse = mouse;
    s_di.mouseStarted = 1;
    return 0;
}

int PlDiMouseStop(void)
{
    // Follows the same rule as the keyboard stop: the shared use goes back only together with a
    // device that was really held.
    if (s_di.mouse) {
        s_di.mouse->Unacquire();
        s_di.mouse->Release();
        s_di.mouse = nullptr;
        PlReleaseDiObject();
    }
    s_di.mouseStarted = 0;
    return 0;
}

int PlDiMouseAcquire(int flag)
{
    if (!s_di.mouseStarted || !s_di.mouse)
        return 0;
    if (flag == 1)
        s_di.mouse->Acquire();
    else
        s_di.mouse->Unacquire();
    return 0;
}

static void PlDiMouseAddEvents(void)
{
    DIMOUSESTATE m;
    // Reads the present state, not a buffer: the axes hold the movement since the previous read,
    // the buttons their current position.
    HRESULT hr = s_di.mouse->GetDeviceState(sizeof m, &m);
    if (!DI_SUCCEEDED(hr)) {
        // Unlike the keyboard, a lost mouse is not acquired again here; it delivers events again
        // after PlDiMouseAcquire(1) or a new start.
        if (hr == DIERR_NOTACQUIRED)
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseAddEvents(): not acquired!\n");
        else if (hr == DIERR_INPUTLOST)
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseAddEvents(): input lost!\n");
        else if (hr == DIERR_INVALIDPARAM)
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiMouseAddEvents(): invalid parameter!\n");
        return;
    }
    // Both axes travel in one event as relative steps: 5 right and 3 up gives data1 = 5, data2 =
    // -3. A read without movement puts no event into the ring.
    if (m.lX != 0 || m.lY != 0)
        PlEventPut(PL_EV_MOUSETICK, m.lX, m.lY);
    if (m.lZ != 0)
        PlEventPut(PL_EV_MOUSEWHEEL, m.lZ, 0);
    // Both tables follow the order of rgbButtons: left, right, middle, then the fourth button.
    static const int32_t kDown[4] = {PL_EV_LBTNDOWN, PL_EV_RBTNDOWN, PL_EV_CBTNDOWN, PL_EV_EBTNDOWN};
    static const int32_t kUp[4] = {PL_EV_LBTNUP, PL_EV_RBTNUP, PL_EV_CBTNUP, PL_EV_EBTNUP};
    for (int b = 0; b < 4; b++) {
        // A button byte going from 0 to 0x80 gives one down event; while it stays 0x80 later polls
        // skip it, and the change back to 0 gives the up event.
        if (m.rgbButtons[b] == s_di.mouseButtons[b])
            continue;
        PlEventPut(m.rgbButtons[b] ? kDown[b] : kUp[b], 0, 0);
        s_di.mouseButtons[b] = m.rgbButtons[b];
    }
}

// ---- joysticks ----

static void PlJoystickReleaseEffects(PlJoystick *j)
{
    // The loop variable is a reference to the slot itself, so clearing it empties the slot and a
    // second call finds nothing to release.
    for (IDirectInputEffect *&e : j->effects) {
        if (!e)
            continue;
        e->Unload();
        e->Release();
        e = nullptr;
    }
}

// Unlinks and frees the tail record (its effects and device released).
static void PlJoystickRemoveTail(void)
{
    // link points at the pointer that leads to the tail, either head or the next field of the
    // record before it, so one assignment cuts the tail off in both cases.
    PlJoystick **link = &g_plJoysticks.head;
    if (!*link)
        return;
    while ((*link)->next)
        link = &(*link)->next;
    PlJoystick *j = *link;
    *link = nullptr;
    // PlEventGet polls through current, so it must not keep pointing at a record that is about to
    // be freed.
    if (g_plJoysticks.current == j)
        g_plJoysticks.current = nullptr;
    // The effects belong to the device, so they go before the device is released.
    PlJoystickReleaseEffects(j);
    if (j->device) {
        j->device->Unacquire();
        j->device->Release();
    }
    PlFree(j);
    g_plJoysticks.count--;
}

static BOOL PlDiEnumDeviceObjectsProc(const DIDEVICEOBJECTINSTANCE *o, void *ref)
{
    PlJoystick *j = (PlJoystick *)ref;
    PlDebugPrintf(PL_LOG_DEVICE, "PlDiEnumDeviceObjectsProc: found %s\n", o->tszName);
    // In the joystick state record the button bytes begin at offset 48, after eight 4-byte axis
    // values and four 4-byte hats. Offset 48 gives number 1 and offset 51 number 4; offset 100
    // gives 53, which is cut to 32. buttonCount therefore ends as the highest button number found,
    // not as a tally.
    if (o->dwOfs >= 48 && o->dwOfs <= 175) {
        // The state record holds 32 buttons: higher numbers are not counted.
        int32_t number = (int32_t)o->dwOfs - 47;
        if (number > PL_JOY_BUTTONS)
            number = PL_JOY_BUTTONS;
        if (number > j->buttonCount)
            j->buttonCount = number;
        return DIENUM_CONTINUE;
    }
    // Offsets 0, 4, 8, 12, 16 and 20 are the three position and three rotation axes. The sliders
    // at 24 and 28 keep the range the device gives them.
    if (o->dwOfs <= 20 && o->dwOfs % 4 == 0) {
        DIPROPRANGE r;
        r.diph.dwSize = sizeof r;
        r.diph.dwHeaderSize = sizeof r.diph;
        r.diph.dwObj = o->dwOfs;
        r.diph.dwHow = DIPH_BYOFFSET;
        // With the same range on every stick, readers of the state record need no per-device
        // scaling.
        r.lMin = -1024;
        r.lMax = 1024;
        if (!DI_SUCCEEDED(j->device->SetProperty(DIPROP_RANGE, &r.diph))) {
            PlDebugPrintf(PL_LOG_DEVICE, "PlDiEnumJoystickObjectsProc: %s FAILED\n", o->tszName);
            PlJoystickRemoveTail();
            return DIENUM_STOP;
        }
    }
    return DIENUM_CONTINUE;
}

static BOOL PlDiInitJoystickProc(const DIDEVICEINSTANCE *inst, void *)
{
    void *dev = nullptr;
    // A device that fails in one of the steps below is released and skipped, and the enumeration
    // goes on to the next; only a lack of memory stops it.
    if (!DI_SUCCEEDED(s_di.object->CreateDeviceEx(inst->guidInstance, IID_IDirectInputDevice7, &dev, nullptr)) || !dev) {
        PlDebugPrintf(PL_LOG_DEVICE, "IDirectInput7::CretaeDeviceEx FAILED\n");
        return DIENUM_CONTINUE;
    }
    IDirectInputDevice7 *d = (IDirectInputDevice7 *)dev;
    if (!DI_SUCCEEDED(d->SetDataFormat(&c_dfDIJoystick))) {
        PlDebugPrintf(PL_LOG_DEVICE, "IDirectInputDevice7::SetDataFormat FAILED\n");
        d->Release();
        return DIENUM_CONTINUE;
    }
    // DirectInput plays force-feedback effects only on a device held exclusively.
    if (!DI_SUCCEEDED(d->SetCooperativeLevel(g_plCore.window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
        PlDebugPrintf(PL_LOG_DEVICE, "IDirectInputDevice7::SetCooperativeLevel FAILED\n");
        d->Release();
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps;
    memset(&caps, 0, sizeof caps);
    // GetCapabilities checks this size and fails when it is not filled in.
    caps.dwSize = sizeof caps;
    if (!DI_SUCCEEDED(d->GetCapabilities(&caps))) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiInitJoystickProc()::GetCapabilities FAILED\n");
        d->Release();
        return DIENUM_CONTINUE;
    }
    uint32_t ff = 0;
    if (caps.dwFlags & DIDC_FORCEFEEDBACK) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiInitJoystickProc()::ForceFeedback device found.\n");
        ff = 1;
    }
    PlJoystick *j = (PlJoystick *)PlMalloc(sizeof(PlJoystick));
    if (!j) {
        PlDebugPrintf(PL_LOG_DEVICE, "We ran out of memory adding joysticks.");
        d->Release();
        return DIENUM_STOP;
    }
    // The zeroes matter: next ends the list, empty effect slots are skipped on release, and
    // buttonCount grows from 0 during the object enumeration.
    memset(j, 0, sizeof *j);
    j->device = d;
    j->forceFeedback = ff;
    PlJoystick **link = &g_plJoysticks.head;
    // Adding at the end makes the enumeration order the index PlDiJoystickSelect takes. It also
    // makes the new record the tail, which the error paths rely on when they call
    // PlJoystickRemoveTail to drop it.
    while (*link)
        link = &(*link)->next;
    *link = j;
    g_plJoysticks.count++;
    if (!DI_SUCCEEDED(d->EnumObjects(PlDiEnumDeviceObjectsProc, j, DIDFT_ALL))) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiInitJoystick()::EnumObjects FAILED\n");
        PlJoystickRemoveTail();
    }
    return DIENUM_CONTINUE;
}

int PlDiJoystickStart(void)
{
    // A second start rebuilds the list, so no joystick is held twice.
    if (g_plJoysticks.head)
        PlDiJoystickStop();
    if (PlInitDiObject() != 0) {
        PlDebugPrintf(PL_LOG_DEVICE, "PlDiJoystickStart(): PlInitDiObject() FAILED\n");
        PlReleaseDiObject();
        return -1;
    }
    g_plJoysticks.count = 0;
    s_di.object->EnumDevices(DIDEVTYPE_JOYSTICK, PlDiInitJoystickProc, nullptr, DIEDFL_ATTACHEDONLY);
    // With an empty list the use is given back here, because PlDiJoystickStop returns it only when
    // the list had a record.
    if (!g_plJoysticks.head) {
        g_plJoysticks.count = 0;
        PlReleaseDiObject();
        return -1;
    }
    // Of all the listed sticks only the selected one is acquired and polled; the first is the
    // default.
    PlDiJoystickSelect(0);
    return 0;
}

int PlDiJoystickStop(void)
{
    // Noted before the loop empties the list. The whole list holds a single use of the DirectInput
    // object, however many joysticks are in it.
    bool had = g_plJoysticks.head != nullptr;
    while (g_plJoysticks.head)
        PlJoystickRemoveTail();
    g_plJoysticks.current = nullptr;
    g_plJoysticks.count = 0;
    if (had)
        PlReleaseDiObject();
    return 0;
}

int PlDiJoystickSelect(int index)
{
    // With two joysticks, 0 and 1 pass. A refused index leaves the current selection as it was.
    if (!g_plJoysticks.head || index < 0 || index > g_plJoysticks.count - 1)
        return -1;
    PlJoystick *cur = g_plJoysticks.current;
    // The old stick is let go before the new one is acquired. Selecting the same index again
    // passes through here too, so its effects are released and then set up anew below.
    if (cur) {
        if (cur->forceFeedback)
            PlJoystickReleaseEffects(cur);
        if (cur->device)
            cur->device->Unacquire();
    }
    PlJoystick *j = g_plJoysticks.head;
    for (int i = 0; i < index && j; i++)
        j = j->next;
    if (!j)
        return -1;
    g_plJoysticks.current = j;
    if (j->device)
        j->device->Acquire();
    if (j->forceFeedback)
        PlESCreateEffects(j);
    return 0;
}

int PlDiJoystickAcquire(int flag)
{
    PlJoystick *j = g_plJoysticks.current;
    if (!j || !j->device)
        return 0;
    if (flag == 1)
        j->device->Acquire();
    else
        j->device->Unacquire();
    return 0;
}

// Hands out the shared record itself, not a copy: the next successful poll overwrites it, and it
// keeps its last values when no joystick is being polled.
DIJOYSTATE *PlDiJoystickGetState(void) { return &g_plJoysticks.state; }

static void PlDiJoystickAddEvents(void)
{
    PlJoystick *j = g_plJoysticks.current;
    HRESULT hr = j->device->Poll();
    if (!DI_SUCCEEDED(hr)) {
        if (hr == DIERR_NOTACQUIRED) {
            // A stick that was not acquired gets one new attempt and one more poll within this
            // call. If either fails, the state record and the last values stay unchanged.
            if (!DI_SUCCEEDED(j->device->Acquire())) {
                PlDebugPrintf(PL_LOG_DEVICE, "Joystick Lost, cannot reacquire!\n");
                return;
            }
            hr = j->device->Poll();
        }
        if (!DI_SUCCEEDED(hr)) {
            PlDebugPrintf(PL_LOG_DEVICE, "Cannot Poll Joystick!\n");
            return;
        }
    }
    if (!DI_SUCCEEDED(j->device->GetDeviceState(sizeof(DIJOYSTATE), &g_plJoysticks.state))) {
        PlDebugPrintf(PL_LOG_DEVICE, "Cannot Get Joystick Data!\n");
        return;
    }
    int32_t buttons = j->buttonCount < PL_JOY_BUTTONS ? j->buttonCount : PL_JOY_BUTTONS;
    for (int32_t b = 0; b < buttons; b++) {
        uint8_t now = g_plJoysticks.state.rgbButtons[b];
        if (now == g_plJoysticks.lastButtons[b])
            continue;
        // data1 is the button number counted from 0, so the first button reports 0.
        PlEventPut(now ? PL_EV_JOYBTNDOWN : PL_EV_JOYBTNUP, b, 0);
        g_plJoysticks.lastButtons[b] = now;
    }
    // All four hats are compared, whether the stick has them or not. The event type is
    // PL_EV_JOYPOV1 plus the hat index, so those four enum values must stay consecutive. data1 is
    // the direction in hundredths of a degree, 9000 for right, and -1 once the hat is centred.
    for (int h = 0; h < 4; h++) {
        uint32_t now = g_plJoysticks.state.rgdwPOV[h];
        if (now == g_plJoysticks.lastPov[h])
            continue;
        PlEventPut(PL_EV_JOYPOV1 + h, (int32_t)now, 0);
        g_plJoysticks.lastPov[h] = now;
    }
}

// ---- start, stop and the ring ----

int PlInputStart(int, int mouseMode)
{
    // The release of a key let go while the keyboard was stopped is never read, so without this
    // the key would seem held.
    memset(s_keyDown, 0, sizeof s_keyDown);
    // The results of the three starts are ignored on purpose of the flow: a device that is missing
    // does not keep the others from working.
    if (PlInputEnableKeyboard)
        PlDiKbdStart();
    if (PlInputEnableMouse)
        PlDiMouseStart(mouseMode);
    if (PlInputEnableJoystick)
        PlDiJoystickStart();
    // Drops events still waiting from before the start, so they do not mix with those of the new
    // run.
    PlEventQueueReset();
    return 0;
}

int PlInputStop(void)
{
    PlDiKbdStop();
    PlDiMouseStop();
    PlDiJoystickStop();
    return 0;
}

void PlEventPut(int32_t type, int32_t data1, int32_t data2)
{
    PlEventRing &r = g_plEventRing;
    // A full ring keeps what it holds and refuses the newest event.
    if (r.count >= PL_EVENT_RING_SIZE) {
        r.count = PL_EVENT_RING_SIZE;
        // Only the first refused event of a run writes to the log. The counter returns to 0 when
        // PlEventGet empties the ring or the queue is reset, and the next overflow is then logged
        // again.
        if (r.dropped++ == 0)
            PlDebugPrintf(PL_LOG_DEVICE, "PlEventPut(): event ring full, events dropped\n");
        return;
    }
    if (r.writeIndex < 0 || r.writeIndex >= PL_EVENT_RING_SIZE)
        r.writeIndex = 0;
    PlEvent &e = r.slot[r.writeIndex];
    e.type = type;
    e.data1 = data1;
    e.data2 = data2;
    // This is the moment the change was polled, not the moment the key or button moved.
    e.time = PlTimeNow();
    r.count++;
    // Steps from 28 to 29 and from 29 back to 0.
    r.writeIndex = r.writeIndex + 1 >= PL_EVENT_RING_SIZE ? 0 : r.writeIndex + 1;
}

void PlEventQueueReset(void)
{
    // The slots keep their old contents; with count at 0 they are not read before PlEventPut has
    // written them again.
    g_plEventRing.writeIndex = 0;
    g_plEventRing.readIndex = 0;
    g_plEventRing.count = 0;
    g_plEventRing.dropped = 0;
}

int PlEventGet(PlEvent *out)
{
    // The fixed order of polling also orders the ring: changes found in the same call appear as
    // keyboard, mouse, joystick, whichever came first in reality.
    if (s_di.keyboardStarted && s_di.keyboard)
        PlDiKbdAddEvents();
    if (s_di.mouseStarted && s_di.mouse)
        PlDiMouseAddEvents();
    if (g_plJoysticks.current && g_plJoysticks.current->device)
        PlDiJoystickAddEvents();
    PlEventRing &r = g_plEventRing;
    if (r.count <= 0) {
        r.count = 0;
        if (out)
            out->type = PL_EV_NOEVENT;
        return -1;
    }
    if (r.readIndex < 0 || r.readIndex >= PL_EVENT_RING_SIZE)
        r.readIndex = 0;
    // A null out still takes the event off the ring, which discards it.
    if (out)
        *out = r.slot[r.readIndex];
    r.count--;
    r.readIndex = r.readIndex + 1 >= PL_EVENT_RING_SIZE ? 0 : r.readIndex + 1;
    if (r.count == 0)
        r.dropped = 0;
    return 0;
}

const char *PlEventTypeName(const PlEvent *event)
{
    // Type 30 passes the check and also reads "*ERROR*" from the table, so it gives the same text
    // as a type out of range.
    if (!event || event->type < 0 || event->type > 30)
        return "*ERROR*";
    return kEventTypeNames[event->type];
}
