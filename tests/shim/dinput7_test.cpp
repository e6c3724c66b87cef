// DirectInput stand-in: the key table, the keyboard buffer and its overflow, summed mouse
// state, joystick ranges, objects and set-up failures, effects on a test joystick, and the
// ZR4_INPUT script delivered by frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_scancode.h>

#include <cstdlib>
#include <set>
#include <string>

#include "shim/dinput7/dinput7.h"
#include "shim/dinput7/dinput7_keys.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "shim/win32/win32_testctl.h"
#include "tests/support/test_support.h"

namespace {

// Plays the part of the hardware with the DiTest calls and checks what a client reads back through
// the DirectInput interfaces. A device is created, given a data format, properties and a
// cooperative level, and then acquired; input injected after that comes back as buffered events
// from GetDeviceData or as a snapshot from GetDeviceState. The test devices, the script and the
// frame number are shared by the whole process, so the fixture resets the input state before and
// after a test. The live test stands outside the fixture and feeds SDL events instead.
struct DiFixture : ::testing::Test {
    IDirectInput7 *di = nullptr;
    void SetUp() override
    {
        // Cleared before DiTestReset so that the fresh state starts without a script.
        unsetenv("ZR4_INPUT");
        // With live devices off, real key presses or mouse motion on the test machine cannot
        // disturb the expected values.
        DiTestSetLiveDevices(false);
        DiTestReset();
        void *out = nullptr;
        ASSERT_EQ(DirectInputCreateEx(nullptr, 0x700, IID_IDirectInput7, &out, nullptr), DI_OK);
        di = (IDirectInput7 *)out;
    }
    void TearDown() override
    {
        // TearDown runs even when the ASSERT in SetUp failed, and di is still null then.
        if (di)
            di->Release();
        unsetenv("ZR4_INPUT");
        DiTestReset();
    }
    // The caller owns the returned device and must release it before TearDown releases di.
    IDirectInputDevice7 *Create(const GUID &g)
    {
        void *out = nullptr;
        EXPECT_EQ(di->CreateDeviceEx(g, IID_IDirectInputDevice7, &out, nullptr), DI_OK);
        return (IDirectInputDevice7 *)out;
    }
    // Returns an acquired keyboard whose buffer holds the given number of events. DirectInput does
    // not let the buffer size change while a device is acquired, so it is set before Acquire.
    IDirectInputDevice7 *Keyboard(DWORD items)
    {
        IDirectInputDevice7 *k = Create(GUID_SysKeyboard);
        EXPECT_EQ(k->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        DIPROPDWORD p = {{sizeof p, sizeof p.diph, 0, DIPH_DEVICE}, items};
        EXPECT_EQ(k->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DI_OK);
        EXPECT_EQ(k->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        EXPECT_EQ(k->Acquire(), DI_OK);
        return k;
    }
    // Lists the attached joysticks. The tests index the result in the order in which they attached
    // the sticks. The callback is a plain function pointer and cannot capture, so the vector
    // travels through the reference argument.
    std::vector<DIDEVICEINSTANCE> Joysticks()
    {
        std::vector<DIDEVICEINSTANCE> list;
        di->EnumDevices(
            DIDEVTYPE_JOYSTICK,
            [](const DIDEVICEINSTANCE *d, void *ref) -> BOOL {
                ((std::vector<DIDEVICEINSTANCE> *)ref)->push_back(*d);
                return DIENUM_CONTINUE;
            },
            &list, DIEDFL_ATTACHEDONLY);
        return list;
    }
    // Returns an acquired joystick with all axes ranged -1024 to 1024. That is also the scale the
    // tests inject, so an injected 84 reads back as 84. Exclusive access is asked for because
    // DirectInput requires it for force feedback.
    IDirectInputDevice7 *Joystick(const GUID &g)
    {
        IDirectInputDevice7 *j = Create(g);
        EXPECT_EQ(j->SetDataFormat(&c_dfDIJoystick), DI_OK);
        EXPECT_EQ(j->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        DIPROPRANGE r = {{sizeof r, sizeof r.diph, 0, DIPH_DEVICE}, -1024, 1024};
        EXPECT_EQ(j->SetProperty(DIPROP_RANGE, &r.diph), DI_OK);
        EXPECT_EQ(j->Acquire(), DI_OK);
        return j;
    }
};

// An extended key has the code of its plain partner plus 0x80. Left Ctrl is 0x1D and right Ctrl
// 0x9D; keypad 8 is 0x48 and the up arrow 0xC8. A key without a code, such as F16 here, gives 0.
TEST(DiKeys, TableGivesSetOneCodesWithExtendedKeysAbove0x80)
{
    struct Case {
        SDL_Scancode sdl;
        uint8_t dik;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},     {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_W, 0x11},     {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_GRAVE, 0x29},  {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LALT, 0x38},  {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F10, 0x44},   {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_KP_7, 0x47},  {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_3, 0x51},   {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_HOME, 0xC7},   {SDL_SCANCODE_UP, 0xC8},    {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_F16, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiKeyFromSdlScancode(c.sdl), c.dik) << SDL_GetScancodeName(c.sdl);
    // Scancodes outside SDL's range, below or above, must give 0 and not read past the table.
    EXPECT_EQ(DiKeyFromSdlScancode(-1), 0);
    EXPECT_EQ(DiKeyFromSdlScancode(SDL_NUM_SCANCODES), 0);
    // Every letter, digit and function key of a PC keyboard has its own code.
    std::set<uint8_t> seen;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_F12; sc++) {
        uint8_t k = DiKeyFromSdlScancode(sc);
        if (sc == SDL_SCANCODE_NONUSHASH)
            continue;  // the ISO key beside Enter shares the backslash code
        EXPECT_NE(k, 0) << SDL_GetScancodeName((SDL_Scancode)sc);
        // The second member of insert's result is false when the code was already in the set,
        // which would mean two keys share it.
        EXPECT_TRUE(seen.insert(k).second) << SDL_GetScancodeName((SDL_Scancode)sc);
    }
}

TEST_F(DiFixture, KeyboardBufferKeepsOrderAndReportsOverflow)
{
    IDirectInputDevice7 *k = Keyboard(8);
    DiTestKey(0x1E, true);
    DiTestKey(0x1E, false);
    DIDEVICEOBJECTDATA items[8];
    // The count works both ways: it passes in the room in items and comes back as the number of
    // events read. It is therefore set to 8 again before the later reads.
    DWORD n = 8;
    ASSERT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DI_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(items[0].dwOfs, 0x1Eu);
    // Bit 0x80 marks a press, and 0 a release.
    EXPECT_EQ(items[0].dwData, 0x80u);
    EXPECT_EQ(items[1].dwData, 0u);
    EXPECT_LT(items[0].dwSequence, items[1].dwSequence);

    // Nine presses, 0x10 to 0x18, go into a buffer of eight. The oldest eight stay and the ninth,
    // 0x18, is lost.
    for (int i = 0; i < 9; i++)
        DiTestKey((uint8_t)(0x10 + i), true);
    n = 8;
    // DI_BUFFEROVERFLOW is a success code, so the eight stored events are still delivered with it.
    // The next read returns plain DI_OK, as the overflow is reported once.
    EXPECT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(n, 8u);
    EXPECT_EQ(items[0].dwOfs, 0x10u);
    EXPECT_EQ(items[7].dwOfs, 0x17u);
    n = 8;
    EXPECT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);

    // Not acquired: nothing is buffered and the read says so.
    k->Unacquire();
    DiTestKey(0x20, true);
    n = 8;
    EXPECT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DIERR_NOTACQUIRED);
    // Acquiring again must not bring back the key pressed in between.
    k->Acquire();
    n = 8;
    EXPECT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);
    k->Release();
}

TEST_F(DiFixture, DeviceSetUpRefusesWrongFormatsAndParameters)
{
    IDirectInputDevice7 *k = Create(GUID_SysKeyboard);
    // The refused mouse format must not count as a format, which the failing Acquire below
    // confirms.
    EXPECT_EQ(k->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    EXPECT_EQ(k->Acquire(), DIERR_INVALIDPARAM);  // no format yet
    EXPECT_EQ(k->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    k->Release();
    void *out = nullptr;
    // The fixture's version 0x700 is accepted, while an older and a newer number fail with
    // different codes.
    EXPECT_EQ(DirectInputCreateEx(nullptr, 0x500, IID_IDirectInput7, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInputCreateEx(nullptr, 0x800, IID_IDirectInput7, &out, nullptr), DIERR_BETADIRECTINPUTVERSION);
    // GUID_Sine names an effect, not a device.
    EXPECT_EQ(di->CreateDeviceEx(GUID_Sine, IID_IDirectInputDevice7, &out, nullptr), DIERR_DEVICENOTREG);
}

TEST_F(DiFixture, MouseStateSumsMotionSinceTheLastRead)
{
    IDirectInputDevice7 *m = Create(GUID_SysMouse);
    ASSERT_EQ(m->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(m->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(m->Acquire(), DI_OK);
    // The two moves add up to 3 + 4 = 7 across and -2 + 7 = 5 down.
    DiTestMouseMove(3, -2);
    DiTestMouseMove(4, 7);
    DiTestMouseWheel(120);
    DiTestMouseButton(1, true);
    DIMOUSESTATE s;
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 7);
    EXPECT_EQ(s.lY, 5);
    EXPECT_EQ(s.lZ, 120);
    EXPECT_EQ(s.rgbButtons[0], 0);
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    // A read sets the motion back to zero but leaves the buttons alone, so button 1 still reads as
    // held.
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.lY, 0);
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    // The size must match the data format exactly; one byte less is refused.
    EXPECT_EQ(m->GetDeviceState(sizeof s - 1, &s), DIERR_INVALIDPARAM);
    m->Release();
}

TEST_F(DiFixture, JoystickStateObjectsAndCapabilities)
{
    // Four axes, six buttons and one hat, without force feedback. The returned number identifies
    // the stick in the later DiTest calls.
    int n = DiTestJoystickAttach({"Stick", 4, 6, 1, false, DI_FAIL_NONE});
    auto list = Joysticks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].tszProductName, "Stick");
    IDirectInputDevice7 *j = Joystick(list[0].guidInstance);
    DIDEVCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(j->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 4u);
    EXPECT_EQ(caps.dwButtons, 6u);
    EXPECT_EQ(caps.dwFlags & DIDC_FORCEFEEDBACK, 0u);

    std::vector<DWORD> offsets;
    j->EnumObjects(
        [](const DIDEVICEOBJECTINSTANCE *o, void *ref) -> BOOL {
            ((std::vector<DWORD> *)ref)->push_back(o->dwOfs);
            return DIENUM_CONTINUE;
        },
        &offsets, DIDFT_ALL);
    // These are offsets into DIJOYSTATE. The four axes are 4 bytes apart from 0, the hat is at 32
    // after six axes and two sliders, and the buttons start at 48 after four hats of 4 bytes, one
    // byte per button.
    std::vector<DWORD> want = {0, 4, 8, 12, 32, 48, 49, 50, 51, 52, 53};
    EXPECT_EQ(offsets, want);

    DiTestJoystickAxis(n, 0, 84);
    DiTestJoystickAxis(n, 1, -1024);
    DiTestJoystickButton(n, 2, true);
    // Hats are measured in hundredths of a degree clockwise from north, so 9000 points right. A
    // hat that is absent or centred reads 0xFFFFFFFF.
    DiTestJoystickHat(n, 0, 9000);
    ASSERT_EQ(j->Poll(), DI_OK);
    DIJOYSTATE s;
    ASSERT_EQ(j->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 84);
    EXPECT_EQ(s.lY, -1024);
    EXPECT_EQ(s.lZ, 0);     // centred
    EXPECT_EQ(s.lRz, 0);    // absent axis
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    EXPECT_EQ(s.rgdwPOV[0], 9000u);
    EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);

    // A range set on one axis maps that axis alone.
    DIPROPRANGE r = {{sizeof r, sizeof r.diph, DIJOFS_X, DIPH_BYOFFSET}, 0, 100};
    // The range cannot be changed while the device is acquired.
    j->Unacquire();
    ASSERT_EQ(j->SetProperty(DIPROP_RANGE, &r.diph), DI_OK);
    EXPECT_EQ(j->Poll(), DIERR_NOTACQUIRED);
    j->Acquire();
    // The top of the injected scale, 1024, now maps to 100 on X, while Y still reads -1024.
    DiTestJoystickAxis(n, 0, 1024);
    ASSERT_EQ(j->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 100);
    EXPECT_EQ(s.lY, -1024);
    j->Release();
}

TEST_F(DiFixture, JoystickSetUpFailuresAtEachStep)
{
    // The four sticks fail at creation, data format, capabilities and range in turn, and the list
    // below keeps that order.
    DiTestJoystickAttach({"Bad create", 2, 2, 0, false, DI_FAIL_CREATE});
    DiTestJoystickAttach({"Bad format", 2, 2, 0, false, DI_FAIL_FORMAT});
    DiTestJoystickAttach({"Bad caps", 2, 2, 0, false, DI_FAIL_CAPABILITIES});
    DiTestJoystickAttach({"Bad range", 2, 2, 0, false, DI_FAIL_RANGE});
    auto list = Joysticks();
    ASSERT_EQ(list.size(), 4u);
    void *out = nullptr;
    // Called directly because the Create helper expects success.
    EXPECT_EQ(di->CreateDeviceEx(list[0].guidInstance, IID_IDirectInputDevice7, &out, nullptr), DIERR_DEVICENOTREG);
    IDirectInputDevice7 *d = Create(list[1].guidInstance);
    // Failure codes are negative as an HRESULT, so these checks accept whichever one is returned.
    EXPECT_LT(d->SetDataFormat(&c_dfDIJoystick), 0);
    d->Release();
    d = Create(list[2].guidInstance);
    DIDEVCAPS caps = {};
    caps.dwSize = sizeof caps;
    EXPECT_LT(d->GetCapabilities(&caps), 0);
    d->Release();
    d = Create(list[3].guidInstance);
    DIPROPRANGE r = {{sizeof r, sizeof r.diph, DIJOFS_X, DIPH_BYOFFSET}, -1024, 1024};
    EXPECT_LT(d->SetProperty(DIPROP_RANGE, &r.diph), 0);
    d->Release();
}

TEST_F(DiFixture, EffectsOnAForceFeedbackStickAndRefusalOnAPlainOne)
{
    int ff = DiTestJoystickAttach({"FF", 2, 4, 0, true, DI_FAIL_NONE});
    int plain = DiTestJoystickAttach({"Plain", 2, 4, 0, false, DI_FAIL_NONE});
    auto list = Joysticks();
    ASSERT_EQ(list.size(), 2u);
    IDirectInputDevice7 *j = Joystick(list[0].guidInstance);
    IDirectInputDevice7 *p = Joystick(list[1].guidInstance);

    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    // In polar form the first value is the direction in hundredths of a degree, here 90 degrees.
    LONG dir[2] = {9000, 0};
    // Magnitude 10000 is the full scale, and the period of 120000 microseconds is 0.12 s.
    DIPERIODIC per = {10000, 0, 0, 120000};
    DIEFFECT e = {};
    e.dwSize = sizeof e;
    e.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    e.dwDuration = INFINITE;
    e.dwGain = 10000;
    e.dwTriggerButton = DIEB_NOTRIGGER;
    e.cAxes = 2;
    e.rgdwAxes = axes;
    e.rglDirection = dir;
    e.cbTypeSpecificParams = sizeof per;
    e.lpvTypeSpecificParams = &per;
    IDirectInputEffect *fx = nullptr;
    ASSERT_EQ(j->CreateEffect(GUID_Sine, &e, &fx, nullptr), DI_OK);
    DiTestEffectInfo info = DiTestEffectQuery(fx);
    EXPECT_TRUE(info.sine);
    EXPECT_FALSE(info.playing);
    // Creating the effect on an acquired device downloads it at once, but does not start it.
    EXPECT_EQ(info.downloads, 1);
    EXPECT_EQ(info.direction[0], 9000);
    EXPECT_EQ(info.periodic.dwPeriod, 120000u);

    // A refused change keeps the old parameters; a good one with start plays.
    DIPERIODIC bad = {};
    // Three bytes cannot hold a DIPERIODIC, so the call is refused as a whole. The magnitude must
    // still read 10000 and not the 0 from the bad block.
    e.cbTypeSpecificParams = 3;
    e.lpvTypeSpecificParams = &bad;
    EXPECT_EQ(fx->SetParameters(&e, DIEP_TYPESPECIFICPARAMS | DIEP_START), DIERR_INVALIDPARAM);
    EXPECT_EQ(DiTestEffectQuery(fx).periodic.dwMagnitude, 10000u);
    per.dwMagnitude = 4500;
    e.cbTypeSpecificParams = sizeof per;
    e.lpvTypeSpecificParams = &per;
    ASSERT_EQ(fx->SetParameters(&e, DIEP_TYPESPECIFICPARAMS | DIEP_START), DI_OK);
    info = DiTestEffectQuery(fx);
    EXPECT_TRUE(info.playing);
    EXPECT_EQ(info.periodic.dwMagnitude, 4500u);
    EXPECT_EQ(fx->Stop(), DI_OK);
    EXPECT_FALSE(DiTestEffectQuery(fx).playing);

    // The trigger button is read back and starts the effect when pressed.
    e.dwTriggerButton = DIJOFS_BUTTON(2);
    ASSERT_EQ(fx->SetParameters(&e, DIEP_TRIGGERBUTTON), DI_OK);
    DIEFFECT q = {};
    q.dwSize = sizeof q;
    ASSERT_EQ(fx->GetParameters(&q, DIEP_TRIGGERBUTTON), DI_OK);
    // Button 2 is at offset 48 + 2 = 50 in the joystick state.
    EXPECT_EQ(q.dwTriggerButton, 50u);
    // The effect was stopped above, so only this press can have started it again.
    DiTestJoystickButton(ff, 2, true);
    EXPECT_TRUE(DiTestEffectQuery(fx).playing);

    EXPECT_EQ(j->SendForceFeedbackCommand(DISFFC_PAUSE), DI_OK);
    EXPECT_TRUE(DiTestJoystickPaused(ff));
    EXPECT_EQ(j->SendForceFeedbackCommand(DISFFC_CONTINUE), DI_OK);
    EXPECT_FALSE(DiTestJoystickPaused(ff));
    EXPECT_EQ(DiTestJoystickEffectCount(ff), 1);
    // The last reference goes here, and the device frees the effect's slot. The fill below
    // therefore starts from an empty device.
    fx->Release();
    EXPECT_EQ(DiTestJoystickEffectCount(ff), 0);

    // The device holds a bounded number of effects.
    std::vector<IDirectInputEffect *> many;
    HRESULT hr = DI_OK;
    // The limit of 64 ends the loop even if the device never reports that it is full. Sixteen
    // effects fit, and the seventeenth call gives DIERR_DEVICEFULL.
    while (many.size() < 64 && (hr = j->CreateEffect(GUID_Sine, &e, &fx, nullptr)) == DI_OK)
        many.push_back(fx);
    EXPECT_EQ(hr, DIERR_DEVICEFULL);
    EXPECT_EQ(many.size(), 16u);
    for (IDirectInputEffect *x : many)
        x->Release();

    // The refusal must also clear the output pointer, and the attempt is still counted for the
    // plain stick.
    EXPECT_EQ(p->CreateEffect(GUID_Sine, &e, &fx, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(fx, nullptr);
    EXPECT_EQ(DiTestJoystickCreateEffectCalls(plain), 1);
    j->Release();
    p->Release();
}

// The live path: SDL's keyboard and mouse events reach the devices as SDL queues them.
TEST(DiLive, SdlEventsReachTheKeyboardAndMouse)
{
    unsetenv("ZR4_INPUT");
    DiTestReset();
    // Live input is on for this test alone, and it is switched off again at the end.
    DiTestSetLiveDevices(true);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    void *out = nullptr;
    ASSERT_EQ(DirectInputCreateEx(nullptr, 0x700, IID_IDirectInput7, &out, nullptr), DI_OK);
    IDirectInput7 *di = (IDirectInput7 *)out;
    ASSERT_EQ(di->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7, &out, nullptr), DI_OK);
    IDirectInputDevice7 *k = (IDirectInputDevice7 *)out;
    k->SetDataFormat(&c_dfDIKeyboard);
    DIPROPDWORD p = {{sizeof p, sizeof p.diph, 0, DIPH_DEVICE}, 8};
    k->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
    k->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    k->Acquire();
    ASSERT_EQ(di->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7, &out, nullptr), DI_OK);
    IDirectInputDevice7 *m = (IDirectInputDevice7 *)out;
    m->SetDataFormat(&c_dfDIMouse);
    m->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    m->Acquire();

    SDL_Event ev = {};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = SDL_SCANCODE_UP;
    // SDL_PushEvent copies the event, so the same variable can be changed and pushed again.
    SDL_PushEvent(&ev);
    ev.key.repeat = 1;  // repeats are not keys
    SDL_PushEvent(&ev);
    ev.type = SDL_KEYUP;
    ev.key.repeat = 0;
    SDL_PushEvent(&ev);
    SDL_Event mv = {};
    mv.type = SDL_MOUSEMOTION;
    mv.motion.xrel = 4;
    mv.motion.yrel = -6;
    SDL_PushEvent(&mv);
    // Pushed twice, the motion sums to 4 + 4 = 8 and -6 - 6 = -12.
    SDL_PushEvent(&mv);
    SDL_Event wh = {};
    wh.type = SDL_MOUSEWHEEL;
    wh.wheel.y = 1;
    SDL_PushEvent(&wh);

    DIDEVICEOBJECTDATA items[8];
    DWORD n = 8;
    ASSERT_EQ(k->GetDeviceData(sizeof items[0], items, &n, 0), DI_OK);
    // Three key events were queued, but the repeat is dropped, which leaves the press and the
    // release.
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(items[0].dwOfs, 0xC8u);
    EXPECT_EQ(items[0].dwData, 0x80u);
    EXPECT_EQ(items[1].dwData, 0u);
    DIMOUSESTATE s;
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 8);
    EXPECT_EQ(s.lY, -12);
    // One wheel step in SDL becomes 120 in DirectInput.
    EXPECT_EQ(s.lZ, 120);
    k->Release();
    m->Release();
    di->Release();
    // Leftover events are dropped so that they cannot reach a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    DiTestSetLiveDevices(false);
}

TEST_F(DiFixture, ScriptDeliversEventsOnTheFramesItNames)
{
    std::string dir = TestTempDir("di_script");
    std::string path = dir + "/input.txt";
    // A line starts with its frame number, and the lines need not be in frame order. A key may be
    // given in hex, in decimal or by its SDL name: 0x11 and 17 are the same key, and Return is 28.
    // The unknown command and the unknown axis q are skipped without ending the script.
    ASSERT_TRUE(TestWriteFile(path,
                              "# comment\n"
                              "2 key down 0x11\n"
                              "2 key up 17\n"
                              "1 mouse 5 -3\n"
                              "3 joy x 512\n"
                              "3 button 4 down\n"
                              "4 key down Return\n"
                              "4 bogus line\n"
                              "5 joy q 1\n"));
    // SetUp has already reset the input state without a script, so the variable is set and the
    // state reset once more. The frame number also goes back to 0.
    setenv("ZR4_INPUT", path.c_str(), 1);
    DiTestReset();
    Win32FrameReset();
    IDirectInputDevice7 *k = Keyboard(8);
    IDirectInputDevice7 *m = Create(GUID_SysMouse);
    m->SetDataFormat(&c_dfDIMouse);
    m->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    m->Acquire();
    auto list = Joysticks();
    // No stick was attached by the test; the script itself provides this one.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].tszProductName, "ZR4 Scripted Joystick");
    IDirectInputDevice7 *j = Joystick(list[0].guidInstance);

    DIDEVICEOBJECTDATA items[8];
    DIMOUSESTATE ms;
    DIJOYSTATE js;
    std::vector<std::string> seen;
    // The devices are read before the frame advances, so the first pass sees frame 0, for which
    // the script has no events.
    for (int frame = 0; frame <= 5; frame++) {
        DWORD n = 8;
        k->GetDeviceData(sizeof items[0], items, &n, 0);
        // The press and release of key 17 both fall on frame 2. The buffer keeps them apart, where
        // a snapshot of the state would show nothing held.
        for (DWORD i = 0; i < n; i++)
            seen.push_back(std::to_string(frame) + (items[i].dwData ? " down " : " up ") +
                           std::to_string(items[i].dwOfs));
        m->GetDeviceState(sizeof ms, &ms);
        // Motion is cleared by the read, so it shows up on frame 1 alone.
        if (ms.lX || ms.lY)
            seen.push_back(std::to_string(frame) + " mouse " + std::to_string(ms.lX) + " " + std::to_string(ms.lY));
        j->GetDeviceState(sizeof js, &js);
        // The axis and the button keep their values until the script changes them, so both are
        // noted on frames 3, 4 and 5.
        if (js.lX != 0)
            seen.push_back(std::to_string(frame) + " x " + std::to_string(js.lX));
        if (js.rgbButtons[4])
            seen.push_back(std::to_string(frame) + " button 4");
        Win32FrameAdvance();
    }
    std::vector<std::string> want = {"1 mouse 5 -3", "2 down 17", "2 up 17", "3 x 512", "3 button 4",
                                     "4 down 28",    "4 x 512",   "4 button 4", "5 x 512", "5 button 4"};
    EXPECT_EQ(seen, want);
    k->Release();
    m->Release();
    j->Release();
    // The frame number belongs to the Win32 layer and is not reset by the fixture, so it is put
    // back here.
    Win32FrameReset();
}

}  // namespace
