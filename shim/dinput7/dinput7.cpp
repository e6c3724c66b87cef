// DirectInput stand-in: the object, device creation and enumeration, the keyboard buffer,
// the mouse's summed state and the joystick state, over SDL2 events and joysticks. Owns the
// input hub that the SDL event watch, the ZR4_INPUT script and the tests feed.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "shim/dinput7/dinput7_internal.h"
#include "shim/dinput7/dinput7_keys.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "shim/win32/win32_sdl.h"

// Feeds key, mouse and joystick input from SDL events, a script and test calls into one shared
// hub, and hands it out through DirectInput device objects. The caller creates the object, then
// devices, gives each a data format and acquires it before reading. Key events are pushed into
// each keyboard device, mouse motion is summed in the hub, and joystick values sit in sources the
// hub owns. The hub's recursive mutex guards this state, and methods that hold it may call others
// that take it again. SDL input starts with the first object and stops with the last.
const GUID IID_IDirectInput7 = {0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const GUID IID_IDirectInputDevice7 = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Sine = {0x13541C23, 0x8E33, 0x11D0, {0x9A, 0xD0, 0, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_ConstantForce = {0x13541C20, 0x8E33, 0x11D0, {0x9A, 0xD0, 0, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
// Joystick instances: this first part, then the source number in Data2.
static const GUID kJoystickGuidBase = {0x5A523400, 0, 0x4A53, {'Z', 'R', '4', 'J', 'O', 'Y', 0, 0}};

// The second number is the size of the state block that GetDeviceState fills, 256 bytes here, one
// per key code. SetDataFormat compares addresses, so devices accept these very constants and
// refuse an equal copy.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};

// A plain byte comparison works because a GUID's fields (4 + 2 + 2 + 8 bytes) leave no padding.
bool DiGuidEqual(const GUID &a, const GUID &b) { return memcmp(&a, &b, sizeof a) == 0; }

// A new source reads as at rest: axes in the middle of their 0 to 1 span, hats centred
// (0xFFFFFFFF, since 0 would mean up) and buttons up.
DiJoySource::DiJoySource()
{
    for (double &p : axisPos)
        p = 0.5;
    for (DWORD &p : pov)
        p = 0xFFFFFFFF;
    memset(button, 0, sizeof button);
}

// Built on the first call and kept for the whole run. The reference comes without the lock held;
// taking hub.mutex is up to the caller.
DiHub &DiHubGet(void)
{
    static DiHub hub;
    return hub;
}

enum DiDeviceKind { DEV_KEYBOARD, DEV_MOUSE, DEV_JOYSTICK };

// One keyboard, mouse or joystick handed to the caller. It points at its joystick source without
// owning it, so code that removes sources first looks for devices still using them.
class DiDevice final : public IDirectInputDevice7 {
public:
    // The new device enters the hub's list at once, so the caller must hold the hub mutex, as
    // CreateDeviceEx does. A joystick needs a source; the other kinds pass null.
    DiDevice(DiDeviceKind kind, DiJoySource *joy) : kind_(kind), joy_(joy)
    {
        // Until SetProperty changes it, an axis reports 0 to 65535, so a centred stick reads 32768
        // after rounding.
        for (int i = 0; i < DI_AXIS_COUNT; i++) {
            rangeMin_[i] = 0;
            rangeMax_[i] = 65535;
        }
        DiHubGet().devices.push_back(this);
    }

    HRESULT SetDataFormat(const DIDATAFORMAT *format) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        const DIDATAFORMAT *wanted = kind_ == DEV_KEYBOARD ? &c_dfDIKeyboard
                                     : kind_ == DEV_MOUSE  ? &c_dfDIMouse
                                                           : &c_dfDIJoystick;
        // The format fixes the size of the state block, so it cannot change while the device is
        // acquired.
        if (acquired_)
            return DIERR_GENERIC;
        if (joy_ && joy_->failStep == DI_FAIL_FORMAT)
            return DIERR_INVALIDPARAM;
        if (format != wanted)
            return DIERR_INVALIDPARAM;
        format_ = format;
        return DI_OK;
    }

    // The header is the first part of a larger structure that the property decides. Its dwSize
    // must match that structure before the whole is copied out. Properties other than buffer size
    // and range are unsupported.
    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER *header) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!header)
            return DIERR_INVALIDPARAM;
        if (property == DIPROP_BUFFERSIZE) {
            if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE)
                return DIERR_INVALIDPARAM;
            if (acquired_)
                return DIERR_GENERIC;
            DIPROPDWORD p;
            memcpy(&p, header, sizeof p);
            // The size counts events, not bytes. At 0, the starting value, no key events are
            // stored and GetDeviceData answers DIERR_NOTINITIALIZED.
            bufferSize_ = p.dwData;
            return DI_OK;
        }
        if (property == DIPROP_RANGE) {
            if (kind_ != DEV_JOYSTICK || header->dwSize != sizeof(DIPROPRANGE))
                return DIERR_INVALIDPARAM;
            if (joy_ && joy_->failStep == DI_FAIL_RANGE)
                return DIERR_INVALIDPARAM;
            DIPROPRANGE p;
            memcpy(&p, header, sizeof p);
            // An empty or reversed range is refused, so the scaling in GetDeviceState has a
            // positive span.
            if (p.lMin >= p.lMax)
                return DIERR_INVALIDPARAM;
            // Addressing the whole device gives each axis the same range, including axes the stick
            // does not have.
            if (header->dwHow == DIPH_DEVICE) {
                for (int i = 0; i < DI_AXIS_COUNT; i++) {
                    rangeMin_[i] = p.lMin;
                    rangeMax_[i] = p.lMax;
                }
                return DI_OK;
            }
            // A single axis is named by its byte offset in the joystick state, four bytes each:
            // offset 20 is axis 5, the Z rotation. Offset 6 falls between axes and is refused.
            if (header->dwHow != DIPH_BYOFFSET || header->dwObj % 4 != 0 || header->dwObj / 4 >= DI_AXIS_COUNT)
                return DIERR_NOTFOUND;
            rangeMin_[header->dwObj / 4] = p.lMin;
            rangeMax_[header->dwObj / 4] = p.lMax;
            return DI_OK;
        }
        return DIERR_UNSUPPORTED;
    }

    // Only records the level. Acquire and Unacquire use it to decide on the mouse grab, and the
    // force-feedback calls require the exclusive flag.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        (void)window;
        if (joy_ && joy_->failStep == DI_FAIL_COOPERATIVE)
            return DIERR_INVALIDPARAM;
        bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair must be given; both or neither make the two booleans equal
        // and are refused.
        if (exclusive == nonExclusive || foreground == background)
            return DIERR_INVALIDPARAM;
        if (kind_ == DEV_KEYBOARD && exclusive && background)
            return DIERR_UNSUPPORTED;
        coop_ = flags;
        return DI_OK;
    }

    HRESULT Acquire(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        // A device without a data format cannot be acquired, so SetDataFormat has to come first.
        if (!format_)
            return DIERR_INVALIDPARAM;
        // Tested before the acquired flag, so a stick that has gone answers DIERR_INPUTLOST even
        // if the device still counts as acquired.
        if (kind_ == DEV_JOYSTICK && !JoyAlive())
            return DIERR_INPUTLOST;
        if (acquired_)
            return DI_NOEFFECT;
        acquired_ = true;
        if (kind_ == DEV_MOUSE) {
            DiHub &hub = DiHubGet();
            // Motion is summed in the hub whether or not a mouse is acquired. Clearing it here
            // keeps earlier movement out of the first read; button states are kept.
            hub.mouseDx = hub.mouseDy = hub.mouseWheel = 0;
            GrabMouse(true);
        }
        return DI_OK;
    }

    HRESULT Unacquire(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!acquired_)
            return DI_NOEFFECT;
        acquired_ = false;
        // Undelivered key events are dropped together with the overflow mark, so a later
        // acquisition starts with an empty buffer. The held-key table stays, as it is kept up to
        // date while unacquired.
        buffer_.clear();
        overflow_ = false;
        if (kind_ == DEV_MOUSE)
            GrabMouse(false);
        return DI_OK;
    }

    // Moves the oldest buffered key events to the caller. On entry inOut holds the room in items,
    // on return the number taken. Only a keyboard with a buffer size set has such data.
    HRESULT GetDeviceData(DWORD itemSize, DIDEVICEOBJECTDATA *items, DWORD *inOut, DWORD flags) override
    {
        // The script is pumped before the buffer is read, so input it feeds now can be part of
        // this answer.
        DiScriptPump();
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        // Flags must be 0, so there is no way to look at events without removing them.
        if (!inOut || itemSize != sizeof(DIDEVICEOBJECTDATA) || flags != 0)
            return DIERR_INVALIDPARAM;
        if (kind_ != DEV_KEYBOARD || bufferSize_ == 0) {
            *inOut = 0;
            return DIERR_NOTINITIALIZED;
        }
        if (!acquired_) {
            *inOut = 0;
            return DIERR_NOTACQUIRED;
        }
        DWORD n = 0;
        // With a null items pointer the events are still removed and counted, which lets a caller
        // flush the buffer.
        while (n < *inOut && !buffer_.empty()) {
            if (items)
                items[n] = buffer_.front();
            buffer_.pop_front();
            n++;
        }
        *inOut = n;
        // An overflow is reported once, by the first successful read after it, and the events that
        // did fit are delivered with it.
        HRESULT hr = overflow_ ? DI_BUFFEROVERFLOW : DI_OK;
        overflow_ = false;
        return hr;
    }

    // Copies the present state instead of events. The size must equal the one in the chosen
    // format, which ties the block to the device kind.
    HRESULT GetDeviceState(DWORD size, void *state) override
    {
        DiScriptPump();
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!state || !format_ || size != format_->dwDataSize)
            return DIERR_INVALIDPARAM;
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        DiHub &hub = DiHubGet();
        if (kind_ == DEV_MOUSE) {
            DIMOUSESTATE s;
            s.lX = hub.mouseDx;
            s.lY = hub.mouseDy;
            s.lZ = hub.mouseWheel;
            memcpy(s.rgbButtons, hub.mouseButtons, 4);
            // Mouse motion is relative to the last read: moves of 3 and 4 give 7, and the next
            // read gives 0. Buttons are levels and are not cleared.
            hub.mouseDx = hub.mouseDy = hub.mouseWheel = 0;
            memcpy(state, &s, sizeof s);
            return DI_OK;
        }
        if (kind_ == DEV_KEYBOARD) {
            memcpy(state, keys_, sizeof keys_);
            return DI_OK;
        }
        // Checked before the SDL handle is used. A lost stick also loses its acquisition here.
        if (!JoyAlive())
            return JoyLost();
        // Only SDL sticks have to be fetched now; script and test sources already hold their
        // latest values.
        if (joy_->kind == DI_JOY_SDL)
            JoyReadSdl();
        DIJOYSTATE s;
        memset(&s, 0, sizeof s);
        // The slots follow the axis numbers used elsewhere, so slot i is at byte offset 4 * i as
        // named in SetProperty and EnumObjects.
        LONG *axis[DI_AXIS_COUNT] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
        // Positions run from 0 to 1 and are stretched over the axis range: with -1000 to 1000,
        // position 0.75 gives -1000 + 1500 = 500. Absent axes stay 0.
        for (int i = 0; i < DI_AXIS_COUNT; i++)
            if (AxisPresent(i))
                *axis[i] = rangeMin_[i] + (LONG)std::lround(joy_->axisPos[i] * ((double)rangeMax_[i] - rangeMin_[i]));
        // Hats the stick lacks must read as centred, because the zero left by memset would mean
        // pushed up.
        for (int i = 0; i < 4; i++)
            s.rgdwPOV[i] = i < joy_->povs ? joy_->pov[i] : 0xFFFFFFFF;
        memcpy(s.rgbButtons, joy_->button, sizeof s.rgbButtons);
        memcpy(state, &s, sizeof s);
        return DI_OK;
    }

    // Only checks that the stick is still there; the values are fetched in GetDeviceState.
    // Keyboard and mouse need no polling.
    HRESULT Poll(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (kind_ != DEV_JOYSTICK)
            return DI_NOEFFECT;
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        if (!JoyAlive())
            return JoyLost();
        return DI_OK;
    }

    HRESULT GetCapabilities(DIDEVCAPS *caps) override
    {
        if (!caps || caps->dwSize != sizeof(DIDEVCAPS))
            return DIERR_INVALIDPARAM;
        if (joy_ && joy_->failStep == DI_FAIL_CAPABILITIES)
            return DIERR_INVALIDPARAM;
        memset(caps, 0, sizeof *caps);
        // The caller's size field was wiped by the memset, so it is written again.
        caps->dwSize = sizeof *caps;
        caps->dwFlags = DIDC_ATTACHED;
        if (kind_ == DEV_KEYBOARD) {
            caps->dwDevType = DIDEVTYPE_KEYBOARD;
            caps->dwButtons = 128;
        } else if (kind_ == DEV_MOUSE) {
            caps->dwDevType = DIDEVTYPE_MOUSE;
            caps->dwAxes = 3;
            caps->dwButtons = 4;
        } else {
            caps->dwDevType = DIDEVTYPE_JOYSTICK;
            caps->dwAxes = (DWORD)joy_->axes;
            caps->dwButtons = (DWORD)joy_->buttons;
            caps->dwPOVs = (DWORD)joy_->povs;
            if (joy_->forceFeedback)
                caps->dwFlags |= DIDC_FORCEFEEDBACK;
            // An SDL stick is marked as polled because its values are fetched only when its state
            // is read.
            if (joy_->kind == DI_JOY_SDL)
                caps->dwFlags |= DIDC_POLLEDDEVICE;
        }
        return DI_OK;
    }

    // Reports axes, then hats, then buttons until the callback answers DIENUM_STOP; stopping early
    // is still success. One record is reused for each call, so a callback that keeps it must copy
    // it.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void *ref, DWORD flags) override
    {
        (void)flags;
        if (!callback)
            return DIERR_INVALIDPARAM;
        if (kind_ != DEV_JOYSTICK)
            return DI_OK;
        if (joy_->failStep == DI_FAIL_ENUMOBJECTS)
            return DIERR_INVALIDPARAM;
        static const char *const kAxisNames[DI_AXIS_COUNT] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                                              "Y Rotation", "Z Rotation", "Slider", "Slider"};
        DIDEVICEOBJECTINSTANCE o;
        for (int i = 0; i < DI_AXIS_COUNT; i++) {
            if (!AxisPresent(i))
                continue;
            // The offset is the one SetProperty takes with DIPH_BYOFFSET, so a callback can pass
            // it straight on to set that axis's range.
            Describe(&o, (DWORD)(i * 4), DIDFT_AXIS, kAxisNames[i]);
            if (callback(&o, ref) == DIENUM_STOP)
                return DI_OK;
        }
        for (int i = 0; i < joy_->povs; i++) {
            char name[32];
            snprintf(name, sizeof name, "Hat Switch %d", i);
            Describe(&o, (DWORD)(DIJOFS_POV0 + 4 * i), DIDFT_POV, name);
            if (callback(&o, ref) == DIENUM_STOP)
                return DI_OK;
        }
        for (int i = 0; i < joy_->buttons; i++) {
            char name[32];
            snprintf(name, sizeof name, "Button %d", i);
            Describe(&o, (DWORD)DIJOFS_BUTTON(i), DIDFT_BUTTON, name);
            if (callback(&o, ref) == DIENUM_STOP)
                return DI_OK;
        }
        return DI_OK;
    }

    HRESULT CreateEffect(REFGUID kind, const DIEFFECT *effect, IDirectInputEffect **out, void *outer) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!out || outer)
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (kind_ != DEV_JOYSTICK)
            return DIERR_DEVICENOTREG;
        // Counted before the checks below, so refused attempts on a joystick count too.
        // DiTestJoystickCreateEffectCalls reads this.
        joy_->createEffectCalls++;
        if (!JoyAlive())
            return DIERR_INPUTLOST;
        if (!joy_->forceFeedback)
            return DIERR_DEVICENOTREG;
        // Effects need a device that is acquired and was given the exclusive level; an acquired
        // shared one is refused as well.
        if (!acquired_ || !(coop_ & DISCL_EXCLUSIVE))
            return DIERR_NOTINITIALIZED;
        return DiEffectCreate(joy_, kind, effect, out);
    }

    HRESULT SendForceFeedbackCommand(DWORD command) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (kind_ != DEV_JOYSTICK || !joy_->forceFeedback)
            return DIERR_UNSUPPORTED;
        // The same condition as in CreateEffect, but answered with DIERR_NOTACQUIRED.
        if (!acquired_ || !(coop_ & DISCL_EXCLUSIVE))
            return DIERR_NOTACQUIRED;
        return DiJoyForceCommand(joy_, command);
    }

    // There is no reference count: one call ends the device, and the pointer is dead afterwards.
    DWORD Release(void) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
            // Takes the mutex a second time, which works because it is recursive. It gives up a
            // mouse grab while the device is still whole.
            Unacquire();
            // The device must leave the hub's list before it is deleted, or the next key event
            // would be pushed into freed memory.
            std::vector<DiDevice *> &all = DiHubGet().devices;
            for (size_t i = 0; i < all.size(); i++)
                if (all[i] == this) {
                    all.erase(all.begin() + (long)i);
                    break;
                }
        }
        delete this;
        return 0;
    }

    // Hub side.
    void PushKey(uint8_t key, bool down, uint32_t sequence)
    {
        // The table is updated even when the device is not acquired, so a key already held at
        // Acquire shows as down in the first state read.
        keys_[key] = down ? 0x80 : 0;
        if (kind_ != DEV_KEYBOARD || !acquired_ || bufferSize_ == 0)
            return;
        // With a buffer size of 2 and three events before a read, the third is dropped and the
        // read returns two events with DI_BUFFEROVERFLOW.
        if (buffer_.size() >= bufferSize_) {
            overflow_ = true;  // the newest items are lost, the delivered ones stay in order
            return;
        }
        DIDEVICEOBJECTDATA d;
        d.dwOfs = key;
        d.dwData = down ? 0x80 : 0;
        // Milliseconds from SDL, or 0 when its timer subsystem is not running.
        d.dwTimeStamp = SDL_WasInit(SDL_INIT_TIMER) ? SDL_GetTicks() : 0;
        d.dwSequence = sequence;
        buffer_.push_back(d);
    }
    DiDeviceKind Kind(void) const { return kind_; }
    DiJoySource *Joy(void) const { return joy_; }
    bool Acquired(void) const { return acquired_; }

private:
    // Private, so that code outside the class can end a device only through Release.
    ~DiDevice() = default;

    bool AxisPresent(int i) const { return i < joy_->axes; }
    // Uses the source without a null check, so callers first make sure the device is a joystick.
    // Script and test sources are alive until marked unplugged; an SDL one is asked directly.
    bool JoyAlive(void) const
    {
        if (joy_->kind != DI_JOY_SDL)
            return !joy_->unplugged;
        return joy_->sdl && SDL_JoystickGetAttached((SDL_Joystick *)joy_->sdl);
    }
    // A lost device is unacquired: the next calls say not acquired, and acquiring fails.
    HRESULT JoyLost(void)
    {
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    void JoyReadSdl(void)
    {
        SDL_Joystick *j = (SDL_Joystick *)joy_->sdl;
        // Refreshes SDL's values here, so the read does not depend on someone having pumped the
        // event queue.
        SDL_JoystickUpdate();
        // SDL's axis order becomes X, Y, then twist (Rz) and throttle (Z) as most sticks
        // report them, then the rest.
        static const int kSdlToDi[DI_AXIS_COUNT] = {0, 1, 5, 2, 3, 4, 6, 7};
        // SDL's -32768 to 32767 becomes 0 to 1: the shift gives 0 to 65535, and the division
        // brings 32767 to exactly 1.
        for (int a = 0; a < joy_->axes && a < DI_AXIS_COUNT; a++)
            joy_->axisPos[kSdlToDi[a]] = ((double)SDL_JoystickGetAxis(j, a) + 32768.0) / 65535.0;
        for (int b = 0; b < joy_->buttons && b < 32; b++)
            joy_->button[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
        for (int h = 0; h < joy_->povs && h < 4; h++) {
            // Directions are hundredths of a degree clockwise from up, so right is 9000 and down
            // is 18000. Anything else counts as centred.
            switch (SDL_JoystickGetHat(j, h)) {
            case SDL_HAT_UP: joy_->pov[h] = 0; break;
            case SDL_HAT_RIGHTUP: joy_->pov[h] = 4500; break;
            case SDL_HAT_RIGHT: joy_->pov[h] = 9000; break;
            case SDL_HAT_RIGHTDOWN: joy_->pov[h] = 13500; break;
            case SDL_HAT_DOWN: joy_->pov[h] = 18000; break;
            case SDL_HAT_LEFTDOWN: joy_->pov[h] = 22500; break;
            case SDL_HAT_LEFT: joy_->pov[h] = 27000; break;
            case SDL_HAT_LEFTUP: joy_->pov[h] = 31500; break;
            default: joy_->pov[h] = 0xFFFFFFFF; break;
            }
        }
    }
    // Does nothing when devices are not live or SDL video is not running, so a mouse can still be
    // acquired in a run without a window.
    void GrabMouse(bool on)
    {
        // An exclusive mouse keeps the pointer in the window and reports relative motion.
        if (!(coop_ & DISCL_EXCLUSIVE) || !DiHubGet().live || !SDL_WasInit(SDL_INIT_VIDEO))
            return;
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
    static void Describe(DIDEVICEOBJECTINSTANCE *o, DWORD ofs, DWORD type, const char *name)
    {
        // Fields not set below are zero, and a name too long for its field is cut but stays
        // terminated.
        memset(o, 0, sizeof *o);
        o->dwSize = sizeof *o;
        o->dwOfs = ofs;
        o->dwType = type;
        snprintf(o->tszName, sizeof o->tszName, "%s", name);
    }

    DiDeviceKind kind_;
    // Null for keyboard and mouse. For a joystick it points into a source owned by the hub.
    DiJoySource *joy_;
    const DIDATAFORMAT *format_ = nullptr;
    DWORD coop_ = 0;
    bool acquired_ = false;
    // The most events buffer_ may hold; 0 means buffering is off.
    DWORD bufferSize_ = 0;
    bool overflow_ = false;
    std::deque<DIDEVICEOBJECTDATA> buffer_;
    // Indexed by key code, 0x80 while down and 0 while up, the same bytes that GetDeviceState
    // copies out.
    BYTE keys_[256] = {};
    LONG rangeMin_[DI_AXIS_COUNT];
    LONG rangeMax_[DI_AXIS_COUNT];
};

// ---- the hub ----

void DiHubKey(uint8_t key, bool down)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    // Code 0 is dropped before the counter moves, so ignored keys leave no gap in the sequence
    // numbers.
    if (key == 0)
        return;
    // One number is drawn per key event, and each keyboard device gets the same one, so events can
    // be ordered across devices.
    uint32_t seq = ++hub.sequence;
    for (DiDevice *d : hub.devices)
        if (d->Kind() == DEV_KEYBOARD)
            d->PushKey(key, down, seq);
}

void DiHubMouseMove(int32_t dx, int32_t dy)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    hub.mouseDx += dx;
    hub.mouseDy += dy;
}

void DiHubMouseWheel(int32_t delta)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    hub.mouseWheel += delta;
}

void DiHubMouseButton(int button, bool down)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    // Other numbers are ignored. The event watch relies on this, passing -1 for buttons it does
    // not map.
    if (button >= 0 && button < 4)
        hub.mouseButtons[button] = down ? 0x80 : 0;
}

// SDL's events reach the hub as they are queued, whoever polls the queue afterwards.
static int SDLCALL DiSdlEventWatch(void *, SDL_Event *ev)
{
    // With live devices turned off, real input is ignored and only the script and the tests feed
    // the hub.
    if (!DiHubGet().live)
        return 0;
    switch (ev->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Automatic repeats are dropped, so a held key gives one down event and, when let go, one
        // up event.
        if (!ev->key.repeat)
            DiHubKey(DiKeyFromSdlScancode(ev->key.keysym.scancode), ev->type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: DiHubMouseMove(ev->motion.xrel, ev->motion.yrel); break;
    // One wheel step counts as 120, so a turn of two steps adds 240 to the sum.
    case SDL_MOUSEWHEEL: DiHubMouseWheel(ev->wheel.y * 120); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the middle button before the right one, while the hub wants left, right,
        // middle, so the numbers are mapped and not shifted.
        int b = ev->button.button == SDL_BUTTON_LEFT     ? 0
                : ev->button.button == SDL_BUTTON_RIGHT  ? 1
                : ev->button.button == SDL_BUTTON_MIDDLE ? 2
                : ev->button.button == SDL_BUTTON_X1     ? 3
                                                         : -1;
        DiHubMouseButton(b, ev->type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    default: break;
    }
    // SDL ignores what an event watch returns, so events still reach the queue.
    return 0;
}

static void DiSdlStart(void)
{
    DiHub &hub = DiHubGet();
    // Runs once per start. If devices are not live at this point nothing is started, and turning
    // them on later takes effect when the object count next rises from zero.
    if (hub.sdlStarted || !hub.live)
        return;
    hub.sdlStarted = true;
    SDL_AddEventWatch(DiSdlEventWatch, nullptr);
    // The scripted joystick replaces real ones, so scripted runs do not depend on the machine.
    if (!DiScriptHasJoystick())
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
}

static void DiSdlStop(void)
{
    DiHub &hub = DiHubGet();
    if (!hub.sdlStarted)
        return;
    hub.sdlStarted = false;
    SDL_DelEventWatch(DiSdlEventWatch, nullptr);
    // The index moves on only when a source is kept, since erasing shifts the next one into its
    // place.
    for (size_t i = 0; i < hub.joysticks.size();) {
        DiJoySource *j = hub.joysticks[i].get();
        // Script and test sources hold no SDL handles here and outlive the stop.
        if (j->kind != DI_JOY_SDL) {
            i++;
            continue;
        }
        bool inUse = false;
        for (DiDevice *d : hub.devices)
            inUse = inUse || d->Joy() == j;
        if (inUse) {
            i++;
            continue;
        }
        // The haptic handle was opened from the joystick, so it is closed first.
        if (j->haptic)
            SDL_HapticClose((SDL_Haptic *)j->haptic);
        if (j->sdl)
            SDL_JoystickClose((SDL_Joystick *)j->sdl);
        hub.joysticks.erase(hub.joysticks.begin() + (long)i);
    }
    // A run with a scripted joystick did not start these subsystems, hence the check.
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
}

// New SDL joysticks become sources, in SDL's order.
static void DiSdlScanJoysticks(void)
{
    DiHub &hub = DiHubGet();
    if (!hub.sdlStarted || !SDL_WasInit(SDL_INIT_JOYSTICK))
        return;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        // The instance id stays with a stick while it is connected, whereas the index i can shift
        // as sticks come and go, so known sticks are matched by id.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = false;
        for (auto &j : hub.joysticks)
            known = known || (j->kind == DI_JOY_SDL && j->sdlId == id);
        if (known)
            continue;
        SDL_Joystick *sj = SDL_JoystickOpen(i);
        if (!sj)
            continue;
        auto src = std::make_unique<DiJoySource>();
        src->kind = DI_JOY_SDL;
        src->number = (int)hub.joysticks.size();
        src->sdl = (_SDL_Joystick *)sj;
        src->sdlId = id;
        const char *name = SDL_JoystickName(sj);
        src->name = name ? name : "Joystick";
        src->axes = SDL_JoystickNumAxes(sj) < DI_AXIS_COUNT ? SDL_JoystickNumAxes(sj) : DI_AXIS_COUNT;
        src->buttons = SDL_JoystickNumButtons(sj);
        src->povs = SDL_JoystickNumHats(sj) < 4 ? SDL_JoystickNumHats(sj) : 4;
        if (SDL_JoystickIsHaptic(sj) == SDL_TRUE) {
            SDL_Haptic *h = SDL_HapticOpenFromJoystick(sj);
            if (h) {
                unsigned int q = SDL_HapticQuery(h);
                // Force feedback is claimed only if the device can play sine or constant effects;
                // otherwise the haptic handle is closed again.
                if (q & (SDL_HAPTIC_SINE | SDL_HAPTIC_CONSTANT)) {
                    src->haptic = (_SDL_Haptic *)h;
                    src->forceFeedback = true;
                } else {
                    SDL_HapticClose(h);
                }
            }
        }
        hub.joysticks.push_back(std::move(src));
    }
}

// ---- the object ----

class DiObject final : public IDirectInput7 {
public:
    // Accepts the two fixed system GUIDs or a joystick GUID as EnumDevices reports it. The hub
    // mutex is held while a device is built, because the constructor adds it to the shared list.
    HRESULT CreateDeviceEx(REFGUID device, REFIID iid, void **out, void *outer) override
    {
        if (!out || outer || !DiGuidEqual(iid, IID_IDirectInputDevice7))
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (DiGuidEqual(device, GUID_SysKeyboard)) {
            *out = static_cast<IDirectInputDevice7 *>(new DiDevice(DEV_KEYBOARD, nullptr));
            return DI_OK;
        }
        if (DiGuidEqual(device, GUID_SysMouse)) {
            *out = static_cast<IDirectInputDevice7 *>(new DiDevice(DEV_MOUSE, nullptr));
            return DI_OK;
        }
        // Data2 carries the source number. With it zeroed, the rest must equal the joystick base;
        // the number in the original GUID then picks the source.
        GUID base = device;
        base.Data2 = 0;
        if (!DiGuidEqual(base, kJoystickGuidBase))
            return DIERR_DEVICENOTREG;
        for (auto &j : DiHubGet().joysticks) {
            if (j->number != device.Data2)
                continue;
            if (j->failStep == DI_FAIL_CREATE)
                return DIERR_DEVICENOTREG;
            *out = static_cast<IDirectInputDevice7 *>(new DiDevice(DEV_JOYSTICK, j.get()));
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACK callback, void *ref, DWORD flags) override
    {
        if (!callback)
            return DIERR_INVALIDPARAM;
        // The list is gathered under the lock and the callbacks run after it is released, so this
        // call does not hold up input from other threads while a callback works. Unknown device
        // types give an empty list and success.
        std::vector<DIDEVICEINSTANCE> list;
        {
            std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
            DiHub &hub = DiHubGet();
            if (devType == DIDEVTYPE_KEYBOARD || devType == DIDEVTYPE_MOUSE) {
                DIDEVICEINSTANCE d;
                memset(&d, 0, sizeof d);
                d.dwSize = sizeof d;
                d.dwDevType = devType;
                d.guidInstance = d.guidProduct = devType == DIDEVTYPE_KEYBOARD ? GUID_SysKeyboard : GUID_SysMouse;
                snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s",
                         devType == DIDEVTYPE_KEYBOARD ? "Keyboard" : "Mouse");
                snprintf(d.tszProductName, sizeof d.tszProductName, "%s", d.tszInstanceName);
                list.push_back(d);
            } else if (devType == DIDEVTYPE_JOYSTICK) {
                // This is the one place where SDL sticks become sources, so a real joystick can be
                // created only after joysticks have been enumerated.
                DiSdlScanJoysticks();
                for (auto &j : hub.joysticks) {
                    if (j->kind == DI_JOY_SDL && !SDL_JoystickGetAttached((SDL_Joystick *)j->sdl))
                        continue;
                    // With this flag, sticks without force feedback are left out.
                    if ((flags & DIEDFL_FORCEFEEDBACK) && !j->forceFeedback)
                        continue;
                    DIDEVICEINSTANCE d;
                    memset(&d, 0, sizeof d);
                    d.dwSize = sizeof d;
                    d.dwDevType = DIDEVTYPE_JOYSTICK;
                    d.guidInstance = kJoystickGuidBase;
                    d.guidInstance.Data2 = (uint16_t)j->number;
                    d.guidProduct = d.guidInstance;
                    snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", j->name.c_str());
                    snprintf(d.tszProductName, sizeof d.tszProductName, "%s", j->name.c_str());
                    list.push_back(d);
                }
            }
        }
        for (const DIDEVICEINSTANCE &d : list)
            if (callback(&d, ref) == DIENUM_STOP)
                break;
        return DI_OK;
    }

    DWORD Release(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        // When the last object goes, the SDL event watch is removed and the subsystems are shut
        // down.
        if (s_objects > 0 && --s_objects == 0)
            DiSdlStop();
        // The lock belongs to the hub and not to this object, so it is still valid when it is
        // released after the delete.
        delete this;
        return 0;
    }

    // Objects alive now. The step from 0 to 1 starts SDL input and the step back to 0 stops it.
    static int s_objects;

private:
    ~DiObject() = default;
};
int DiObject::s_objects = 0;

// A result other than DI_OK makes DirectInputCreateEx fail with it; set by DiTestSetCreateResult
// and cleared by DiTestReset.
static HRESULT s_createResult = DI_OK;

// Checks the arguments, then the version, then the forced test result, and changes shared state
// only after all have passed. Just version 7 is accepted; lower and higher ones get different
// errors.
HRESULT DirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID iid, void **out, void *outer)
{
    (void)instance;
    if (!out || outer || !DiGuidEqual(iid, IID_IDirectInput7))
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version < DIRECTINPUT_VERSION_7)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION_7)
        return DIERR_BETADIRECTINPUTVERSION;
    if (s_createResult != DI_OK)
        return s_createResult;
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    static bool scriptRead = false;
    // The script is loaded once per run, and before DiSdlStart, which asks whether the script has
    // a joystick to decide if real ones are opened.
    if (!scriptRead) {
        scriptRead = true;
        DiScriptLoad();
    }
    if (DiObject::s_objects++ == 0)
        DiSdlStart();
    *out = static_cast<IDirectInput7 *>(new DiObject());
    return DI_OK;
}

// ---- test controls ----

void DiTestSetLiveDevices(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    // The event watch reads this for each event, so turning it off silences real input at once.
    DiHubGet().live = on;
}

void DiTestSetCreateResult(HRESULT hr) { s_createResult = hr; }

// Brings the hub back to a fresh state between tests: unused script and test joysticks go, mouse
// sums and buttons are cleared, and the script is loaded again.
void DiTestReset(void)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    for (size_t i = 0; i < hub.joysticks.size();) {
        bool inUse = false;
        for (DiDevice *d : hub.devices)
            inUse = inUse || d->Joy() == hub.joysticks[i].get();
        // SDL sources are left to DiSdlStop, and a source that a device still points at must stay.
        if (hub.joysticks[i]->kind == DI_JOY_SDL || inUse) {
            i++;
            continue;
        }
        // Effects made on this source are detached before it is destroyed.
        DiEffectsOrphan(hub.joysticks[i].get());
        hub.joysticks.erase(hub.joysticks.begin() + (long)i);
    }
    hub.mouseDx = hub.mouseDy = hub.mouseWheel = 0;
    memset(hub.mouseButtons, 0, sizeof hub.mouseButtons);
    s_createResult = DI_OK;
    DiScriptLoad();
}

void DiTestKey(uint8_t key, bool down) { DiHubKey(key, down); }
void DiTestMouseMove(int32_t dx, int32_t dy) { DiHubMouseMove(dx, dy); }
void DiTestMouseWheel(int32_t delta) { DiHubMouseWheel(delta); }
void DiTestMouseButton(int button, bool down) { DiHubMouseButton(button, down); }

// Expects the caller to hold the hub mutex. It finds scripted joysticks as well as test ones, but
// real sticks give null, so tests cannot alter them.
static DiJoySource *TestJoystick(int n)
{
    DiHub &hub = DiHubGet();
    for (auto &j : hub.joysticks)
        if (j->number == n && j->kind != DI_JOY_SDL)
            return j.get();
    return nullptr;
}

int DiTestJoystickAttach(const DiTestJoystickDesc &desc)
{
    DiHub &hub = DiHubGet();
    std::lock_guard<std::recursive_mutex> lock(hub.mutex);
    // The new number is one above the highest in use: with 0 and 2 present it is 3, so it clashes
    // with no present source.
    int number = 0;
    for (auto &j : hub.joysticks)
        if (j->number >= number)
            number = j->number + 1;
    auto src = std::make_unique<DiJoySource>();
    src->kind = DI_JOY_TEST;
    src->number = number;
    src->name = desc.name ? desc.name : "Test Joystick";
    // Counts are clamped to what the joystick state can hold: negatives become 0, and more than
    // four hats become 4.
    src->axes = desc.axes < 0 ? 0 : desc.axes > DI_AXIS_COUNT ? DI_AXIS_COUNT : desc.axes;
    src->buttons = desc.buttons < 0 ? 0 : desc.buttons;
    src->povs = desc.povs < 0 ? 0 : desc.povs > 4 ? 4 : desc.povs;
    src->forceFeedback = desc.forceFeedback;
    src->failStep = desc.failStep;
    hub.joysticks.push_back(std::move(src));
    return number;
}

void DiTestJoystickAxis(int joystick, int axis, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    // Test values run from -1024 to 1024: 0 gives 0.5, the centre, and 1024 gives 1. The range set
    // on the device is applied later, when its state is read.
    if (j && axis >= 0 && axis < DI_AXIS_COUNT)
        j->axisPos[axis] = ((double)value + 1024.0) / 2048.0;
}

void DiTestJoystickButton(int joystick, int button, bool down)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    if (!j || button < 0 || button >= 32)
        return;
    // Effects are triggered only when the button goes from up to down, so the old state has to be
    // read before the new one is stored.
    if (down && !j->button[button])
        DiEffectsTrigger(j, button);
    j->button[button] = down ? 0x80 : 0;
}

void DiTestJoystickHat(int joystick, int hat, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    // Stored as given, in the units the device reports: 9000 is right and 0xFFFFFFFF is centred.
    if (j && hat >= 0 && hat < 4)
        j->pov[hat] = value;
}

int DiTestJoystickEffectCount(int joystick)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    return j ? (int)j->effects.size() : 0;
}

int DiTestJoystickCreateEffectCalls(int joystick)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    return j ? j->createEffectCalls : 0;
}

void DiTestJoystickUnplug(int joystick)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    // The next Poll or GetDeviceState on an acquired device answers DIERR_INPUTLOST and unacquires
    // it, and Acquire then fails.
    if (DiJoySource *j = TestJoystick(joystick))
        j->unplugged = true;
}

bool DiTestJoystickPaused(int joystick)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    DiJoySource *j = TestJoystick(joystick);
    return j && j->paused;
}

// The scripted joystick is a source like the test ones.
DiJoySource *DiHubAddScriptJoystick(void)
{
    DiHub &hub = DiHubGet();
    // There is at most one scripted joystick; a repeated call returns the one already present.
    for (auto &j : hub.joysticks)
        if (j->kind == DI_JOY_SCRIPT)
            return j.get();
    int number = 0;
    for (auto &j : hub.joysticks)
        if (j->number >= number)
            number = j->number + 1;
    auto src = std::make_unique<DiJoySource>();
    src->kind = DI_JOY_SCRIPT;
    src->number = number;
    src->name = "ZR4 Scripted Joystick";
    src->axes = DI_AXIS_COUNT;
    src->buttons = 32;
    src->povs = 1;
    hub.joysticks.push_back(std::move(src));
    // The local pointer is empty after the move, so the address is taken from the list. It stays
    // valid as the list grows, because the list holds pointers and not the sources themselves.
    return hub.joysticks.back().get();
}
