// DirectInput 7 stand-in: the object, the device and the effect interfaces with the names,
// records and result codes the platform's input and force-feedback layers call. Keyboard,
// mouse and joysticks come from SDL2 (plus the scripted input of ZR4_INPUT and the test
// devices of dinput7_testctl.h); force-feedback effects go to SDL_Haptic.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shim/win32/win32_types.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef const GUID &REFGUID;
typedef const GUID &REFIID;
bool DiGuidEqual(const GUID &a, const GUID &b);

extern const GUID IID_IDirectInput7;
extern const GUID IID_IDirectInputDevice7;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_Sine;
extern const GUID GUID_ConstantForce;

// Results. Success codes are >= 0.
enum : HRESULT {
    DI_OK = 0,
    DI_BUFFEROVERFLOW = 1,  // success: the buffer overflowed, the delivered items are valid
    DI_NOEFFECT = 1,
    DI_POLLEDDEVICE = 2,
    DIERR_DEVICENOTREG = (HRESULT)0x80040154,
    DIERR_DEVICEFULL = (HRESULT)0x80040201,
    DIERR_INCOMPLETEEFFECT = (HRESULT)0x80040206,
    DIERR_EFFECTPLAYING = (HRESULT)0x80040208,
    DIERR_UNSUPPORTED = (HRESULT)0x80004001,
    DIERR_GENERIC = (HRESULT)0x80004005,
    DIERR_NOTACQUIRED = (HRESULT)0x8007000C,
    DIERR_OUTOFMEMORY = (HRESULT)0x8007000E,
    DIERR_NOTINITIALIZED = (HRESULT)0x80070015,
    DIERR_INPUTLOST = (HRESULT)0x8007001E,
    DIERR_INVALIDPARAM = (HRESULT)0x80070057,
    DIERR_OLDDIRECTINPUTVERSION = (HRESULT)0x8007047E,
    DIERR_BETADIRECTINPUTVERSION = (HRESULT)0x80070481,
    DIERR_NOTFOUND = (HRESULT)0x80070002,
};
#define DI_SUCCEEDED(hr) ((HRESULT)(hr) >= 0)

enum : DWORD { DIRECTINPUT_VERSION_7 = 0x700 };

// Device classes of EnumDevices and its flags; callback answers.
enum : DWORD { DIDEVTYPE_KEYBOARD = 3, DIDEVTYPE_MOUSE = 2, DIDEVTYPE_JOYSTICK = 4 };
enum : DWORD { DIEDFL_ALLDEVICES = 0, DIEDFL_ATTACHEDONLY = 1, DIEDFL_FORCEFEEDBACK = 0x100 };
enum : BOOL { DIENUM_STOP = 0, DIENUM_CONTINUE = 1 };

// Cooperative levels.
enum : DWORD { DISCL_EXCLUSIVE = 1, DISCL_NONEXCLUSIVE = 2, DISCL_FOREGROUND = 4, DISCL_BACKGROUND = 8 };

// Properties: the whole device, or one object by its offset.
enum DIPROPID { DIPROP_BUFFERSIZE = 1, DIPROP_AXISMODE = 2, DIPROP_RANGE = 4 };
enum : DWORD { DIPH_DEVICE = 0, DIPH_BYOFFSET = 1 };
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// Data formats: the three standard layouts, told apart by identity.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwDataSize;  // bytes of the device state
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIJoystick;

// One buffered item: the key code in dwOfs, 0x80 in dwData for a press.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
};

struct DIMOUSESTATE {
    LONG lX, lY, lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

// The standard joystick state: six axes, two sliders, four hats, 32 buttons.
struct DIJOYSTATE {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];   // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);
static_assert(offsetof(DIJOYSTATE, rglSlider) == 24);
static_assert(offsetof(DIJOYSTATE, rgdwPOV) == 32);
static_assert(offsetof(DIJOYSTATE, rgbButtons) == 48);
enum : DWORD {
    DIJOFS_X = 0, DIJOFS_Y = 4, DIJOFS_Z = 8, DIJOFS_RX = 12, DIJOFS_RY = 16, DIJOFS_RZ = 20,
    DIJOFS_SLIDER0 = 24, DIJOFS_SLIDER1 = 28, DIJOFS_POV0 = 32, DIJOFS_BUTTON0 = 48,
};
#define DIJOFS_BUTTON(n) (DIJOFS_BUTTON0 + (DWORD)(n))

// The DirectInput 5 capability record (44 bytes).
struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
static_assert(sizeof(DIDEVCAPS) == 44);
enum : DWORD { DIDC_ATTACHED = 1, DIDC_POLLEDDEVICE = 2, DIDC_FORCEFEEDBACK = 0x100 };

enum { DI_NAME_SIZE = 260 };
struct DIDEVICEINSTANCE {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[DI_NAME_SIZE];
    char tszProductName[DI_NAME_SIZE];
};
struct DIDEVICEOBJECTINSTANCE {
    DWORD dwSize;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    char tszName[DI_NAME_SIZE];
};
enum : DWORD { DIDFT_ALL = 0, DIDFT_AXIS = 3, DIDFT_BUTTON = 0x0c, DIDFT_POV = 0x10 };

typedef BOOL (*LPDIENUMDEVICESCALLBACK)(const DIDEVICEINSTANCE *instance, void *ref);
typedef BOOL (*LPDIENUMDEVICEOBJECTSCALLBACK)(const DIDEVICEOBJECTINSTANCE *object, void *ref);

// Force feedback.
#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
enum : DWORD { DIEB_NOTRIGGER = 0xFFFFFFFF, DI_FFNOMINALMAX = 10000,
               DI_SECONDS = 1000000, DI_DEGREES = 100 };
enum : DWORD { DIEFF_OBJECTIDS = 1, DIEFF_OBJECTOFFSETS = 2, DIEFF_CARTESIAN = 0x10,
               DIEFF_POLAR = 0x20, DIEFF_SPHERICAL = 0x40 };
enum : DWORD {
    DIEP_DURATION = 0x1, DIEP_SAMPLEPERIOD = 0x2, DIEP_GAIN = 0x4, DIEP_TRIGGERBUTTON = 0x8,
    DIEP_TRIGGERREPEATINTERVAL = 0x10, DIEP_AXES = 0x20, DIEP_DIRECTION = 0x40,
    DIEP_ENVELOPE = 0x80, DIEP_TYPESPECIFICPARAMS = 0x100, DIEP_STARTDELAY = 0x200,
    DIEP_ALLPARAMS = 0x3FF, DIEP_START = 0x20000000, DIEP_NORESTART = 0x40000000,
    DIEP_NODOWNLOAD = 0x80000000,
};
enum : DWORD { DISFFC_RESET = 1, DISFFC_STOPALL = 2, DISFFC_PAUSE = 4, DISFFC_CONTINUE = 8 };

struct DIENVELOPE {
    DWORD dwSize;
    DWORD dwAttackLevel;
    DWORD dwAttackTime;
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};
struct DIPERIODIC {
    DWORD dwMagnitude;
    LONG lOffset;
    DWORD dwPhase;
    DWORD dwPeriod;
};
struct DICONSTANTFORCE {
    LONG lMagnitude;
};
struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration;
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD *rgdwAxes;
    LONG *rglDirection;
    DIENVELOPE *lpEnvelope;
    DWORD cbTypeSpecificParams;
    void *lpvTypeSpecificParams;
    DWORD dwStartDelay;
};

struct IDirectInputEffect {
    virtual HRESULT SetParameters(const DIEFFECT *effect, DWORD flags) = 0;
    // Fills the fields that flags name; axes, direction, envelope and type-specific
    // parameters are copied into the caller's buffers.
    virtual HRESULT GetParameters(DIEFFECT *effect, DWORD flags) = 0;
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop(void) = 0;
    virtual HRESULT Download(void) = 0;
    virtual HRESULT Unload(void) = 0;
    virtual DWORD Release(void) = 0;

protected:
    ~IDirectInputEffect() = default;
};

struct IDirectInputDevice7 {
    virtual HRESULT SetDataFormat(const DIDATAFORMAT *format) = 0;
    virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER *header) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Acquire(void) = 0;
    virtual HRESULT Unacquire(void) = 0;
    virtual HRESULT GetDeviceData(DWORD itemSize, DIDEVICEOBJECTDATA *items, DWORD *inOut, DWORD flags) = 0;
    virtual HRESULT GetDeviceState(DWORD size, void *state) = 0;
    virtual HRESULT Poll(void) = 0;
    virtual HRESULT GetCapabilities(DIDEVCAPS *caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void *ref, DWORD flags) = 0;
    virtual HRESULT CreateEffect(REFGUID kind, const DIEFFECT *effect, IDirectInputEffect **out, void *outer) = 0;
    virtual HRESULT SendForceFeedbackCommand(DWORD command) = 0;
    virtual DWORD Release(void) = 0;

protected:
    ~IDirectInputDevice7() = default;
};

struct IDirectInput7 {
    virtual HRESULT CreateDeviceEx(REFGUID device, REFIID iid, void **out, void *outer) = 0;
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACK callback, void *ref, DWORD flags) = 0;
    virtual DWORD Release(void) = 0;

protected:
    ~IDirectInput7() = default;
};

HRESULT DirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID iid, void **out, void *outer);
