// Keyboard frame and key routing. Owns the key lists; the keyboard frame with its joystick
// code queue, the key ring it fills and the character table are core/keystate.h.
#include "app/keyboard.h"

#include "app/frame.h"
#include "app/gameflow.h"
#include "app/input.h"
#include "app/joystick.h"
#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/mobjfields.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"

// Ctrl, Shift, Alt, grave accent, Esc, C, X, D, N: dispatched even while keys are consumed.
static const uint8_t kAlwaysDispatched[] = {0x1d, 0x9d, 0x2a, 0x36, 0x38, 0xb8, 0x29,
                                            0x01, 0x2e, 0x2d, 0x20, 0x00, 0x31};
// Takes at most one press until anyKey is cleared, which KeyInputFrame does at the start of a
// frame. Release codes are dropped except those of the two Shift keys, and these do not set
// anyKey.
void KeyRingStore(uint8_t code)
{
    if (KeyFrame.anyKey)
        return;
    if (code & 0x80) {
        if (code != 0xaa && code != 0xb6)
            return;
    } else {
        KeyFrame.anyKey = 1;
    }
    KeyRingState &r = KeyRing;
    // A full ring drops the code, but the text entry below still receives its character. The write
    // position is wrapped on the next store, so it may rest at KEY_RING_SIZE in between.
    if (r.count < KEY_RING_SIZE) {
        if (r.writePos < 0 || r.writePos >= KEY_RING_SIZE)
            r.writePos = 0;
        r.codes[r.writePos] = code;
        r.writePos++;
        r.count++;
    }
    // The entry position is the screen engine's; a position past the buffer writes nothing.
    if (r.entryMode > 0 && r.entryPos >= 0 && r.entryPos < KEY_ENTRY_SIZE)
        r.entry[r.entryPos] = ScanCodeCharTable[code];
}

// The joystick bindings by binding value: press code, release code (0 none), the modifier
// latch the press sets.
namespace {
enum BindLatch : uint8_t { LATCH_NONE, LATCH_ALT, LATCH_CTRL };
struct JoyBinding {
    uint8_t press;
    uint8_t release;
    BindLatch latch;
};
// The index is the value stored in the settings' button bindings, so reordering rows would change
// what saved bindings do. Binding 1 presses 0x77 and releases 0xb9; binding 32 presses 0x13 with
// the Alt latch set.
constexpr JoyBinding kBindings[37] = {
    {0, 0, LATCH_NONE},
    {0x77, 0xb9, LATCH_NONE}, {0x1c, 0, LATCH_NONE},    {0x74, 0, LATCH_NONE}, {0x14, 0, LATCH_NONE},
    {0x75, 0, LATCH_NONE},    {0x16, 0, LATCH_NONE},    {0x15, 0, LATCH_NONE}, {0x21, 0, LATCH_NONE},
    {0x2e, 0, LATCH_NONE},    {0x3b, 0, LATCH_NONE},    {0x3c, 0, LATCH_NONE}, {0x3d, 0, LATCH_NONE},
    {0x3e, 0, LATCH_NONE},    {0x3f, 0, LATCH_NONE},    {0x41, 0, LATCH_NONE}, {0x40, 0, LATCH_NONE},
    {0x42, 0, LATCH_NONE},    {0x2f, 0xaf, LATCH_NONE}, {0x19, 0, LATCH_NONE}, {0x28, 0xa8, LATCH_NONE},
    {0x4a, 0, LATCH_NONE},    {0x34, 0xb4, LATCH_NONE}, {0x33, 0xb3, LATCH_NONE}, {0x0e, 0, LATCH_NONE},
    {0x76, 0, LATCH_NONE},    {0x43, 0, LATCH_NONE},    {0x44, 0, LATCH_NONE}, {0x57, 0, LATCH_NONE},
    {0x32, 0, LATCH_NONE},    {0x30, 0, LATCH_NONE},    {0x26, 0, LATCH_NONE}, {0x13, 0, LATCH_ALT},
    {0x19, 0, LATCH_CTRL},    {0x21, 0, LATCH_ALT},     {0x22, 0, LATCH_ALT},  {0x23, 0, LATCH_ALT},
};

// The binding of a joystick button byte; buttons above 15 have no slot and no binding.
const JoyBinding *BindingOf(uint8_t buttonByte)
{
    // The button byte counts from 1 and 0 means no button, hence the minus one for the slot. The
    // hat uses the same bytes: EventPoll turns 9000 into 13, which is slot 12.
    if (buttonByte == 0 || buttonByte > JOY_BINDING_SLOTS)
        return nullptr;
    uint8_t value = g_settingsRecord.buttonBindings[buttonByte - 1];
    if (value == 0 || value > 36)
        return nullptr;
    return &kBindings[value];
}

// One slot stays empty so that equal head and tail can mean an empty queue.
void JoyQueuePut(uint8_t code)
{
    KeyFrameState &k = KeyFrame;
    uint8_t next = (uint8_t)((k.joyTail + 1) % JOY_QUEUE_SLOTS);
    if (next == k.joyHead)
        return;  // full: the new code is dropped
    k.joyQueue[k.joyTail] = code;
    k.joyTail = next;
}
}  // namespace

int JoyButtonStep(void)
{
    KeyFrameState &k = KeyFrame;
    uint8_t b = InputEventState.joyButton;
    // Without custom bindings the low bit alone decides: byte 1 gives 0x77, while 0 and 2 give
    // 0xb9. An unchanged byte gives nothing, so a held button does not repeat.
    if (!g_simConfig.joyCustomBindings) {
        if (b == k.prevJoyButton)
            return -1;
        k.prevJoyButton = b;
        return (b & 1) ? 0x77 : 0xb9;
    }
    if (b != k.prevJoyButton) {
        uint8_t p = k.prevJoyButton;
        // The change is recorded even while an open menu page ignores it, so a button held when
        // the page closes is not taken as a new press.
        k.prevJoyButton = b;
        if (!(InFlightMenuActive && g_menuState.pageOpen)) {
            const JoyBinding *old = BindingOf(p);
            // The old button's release is queued before the new press. Going from binding 1 to
            // binding 18 queues 0xb9 and then 0x2f.
            if (old && old->release)
                JoyQueuePut(old->release);
            const JoyBinding *now = BindingOf(b);
            if (now && now->press) {
                if (now->latch == LATCH_ALT)
                    KeyModifierLatches.alt = 1;
                else if (now->latch == LATCH_CTRL)
                    KeyModifierLatches.ctrl = 1;
                JoyQueuePut(now->press);
                k.joyMapped = 1;
            }
            // Set for unbound buttons too. While it is set, KeyInputFrame dispatches the key
            // although the menu consumes keys.
            k.joyKey = 1;
        }
    }
    // Hands out one code per call; the rest wait for later frames.
    if (k.joyHead == k.joyTail)
        return -1;
    uint8_t code = k.joyQueue[k.joyHead];
    k.joyHead = (uint8_t)((k.joyHead + 1) % JOY_QUEUE_SLOTS);
    return code;
}

// The joystick step: flight controls, then a joystick code in place of the polled key.
static uint8_t KeyJoystickStep(uint8_t polled)
{
    // Runs in a positive pause, or unpaused in flight with player control. A negative SimPaused,
    // as FlowOutcomeWait sets it, leaves the polled key as it is. A joystick code replaces the key
    // polled in the same frame.
    if (SimPaused > 0 || (SimPaused == 0 && FlowMode == 1 && PlayerControlEnabled == 1)) {
        JoyStickToControls();
        int code = JoyButtonStep();
        if (code >= 0)
            return (uint8_t)code;
    }
    return polled;
}

static uint8_t KeyRemap(uint8_t key)
{
    // Releases are not remapped, so a remapped press is followed by the release of the original
    // key.
    if (key & 0x80)
        return key;
    if (CameraSelectors.outsideView != 0 && KeyShiftPressLatch) {
        static const uint8_t kFrom[9] = {0x49, 0x4d, 0x51, 0x50, 0x4f, 0x4b, 0x47, 0x48, 0x11};
        static const uint8_t kTo[9] = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x71};
        for (int i = 0; i < 9; i++)
            if (key == kFrom[i]) {
                key = kTo[i];
                // The latch is used up by one remap, so the next view key needs a new Shift press.
                KeyShiftPressLatch = 0;
                break;
            }
    }
    if (KeyModifierLatches.shiftLeft || KeyModifierLatches.shiftRight) {
        if (key == 0x1c)
            key = 0x74;
        else if (key == 0x14)
            key = 0x75;
        else if (key == 0x23)
            key = 0x72;
    }
    if (KeyModifierLatches.ctrl && key == 0x12) {
        key = 0x70;
        KeyModifierLatches.ctrl = 0;
    }
    return key;
}

// Paused: resume keys end the pause unless refused; the result is the key to deliver.
static uint8_t KeyPausedStep(uint8_t key, bool *resumed)
{
    *resumed = false;
    bool resume = key == 0x19 ||
                  ((key == 0x1c || key == 0x7e) && InFlightMenuActive == 0 && NetFlowFlags.chatState == 0);
    if (!resume)
        return key;
    // Refused resumes return 0, so the key is not delivered and the pause stays.
    if ((CameraSelectors.sceneMode != 0 && g_simConfig.mapPause) || (InFlightMenuActive && LocalPlay == 1)) {
        MenuSoundPlay();
        return 0;
    }
    if (NetFlowFlags.client) {
        MenuClickFeedback();
        MenuSoundPlay();
        return 0;
    }
    if (NetFlowFlags.replayMode == 6) {
        MenuClickFeedback();
        NetFlowFlags.replayMode = 0;
        if (MOBJ *player = SimObjectSlot(0)) {
            uint8_t flags;
            MobjRead(player, 8, &flags, 1);
            // Clears the top two bits and sets 0x20, so 0xc1 becomes 0x21.
            flags = (uint8_t)((flags & 0x3f) | 0x20);
            MobjWrite(player, 8, &flags, 1);
        }
    }
    // The resume key is used up here. The joystick step then runs again with the pause lifted, and
    // its code, if there is one, is what gets delivered.
    InputEventState.keyCode = 0;
    SimPaused = 0;
    ScreenRefreshCount = 3;
    if (g_settingsRecord.soundMode != 0)
        MusicResume();
    *resumed = true;
    return KeyJoystickStep(InputEventState.keyCode);
}

void KeyInputFrame(void)
{
    FlowKey = -1;
    KeyFrame.anyKey = 0;
    // EventPoll writes the key code just for key events, so without this reset the last key would
    // repeat on mouse or empty frames.
    InputEventState.keyCode = 0;
    InputEventState.keyState = 0;
    uint8_t polled = 0, state = 0;
    EventPoll(&polled, &state);
    KeyFrame.lastKey = InputEventState.keyCode;

    uint8_t key = KeyJoystickStep(InputEventState.keyCode);
    bool running = NetFlowFlags.chatEntryOpen || SimPaused == 0;
    if (!running && SimPaused > 0) {
        bool resumed;
        key = KeyPausedStep(key, &resumed);
        running = resumed;
    }
    if (running && (FlightBits & 0x40) && key != 0x01 && key != 0x19 && key != 0x29)
        key = KeyRemap(key);

    if (key == 0)
        return;
    // The signed cast makes release codes negative, 0x9c becoming -100, so flow states that test
    // FlowKey <= 0 ignore releases.
    FlowKey = (int8_t)key;
    KeyRingStore(key);
    // Under the quit prompt its yes key and R answer it even where the menu consumes keys.
    bool promptAnswer = SimExitCode == 2 && (key == KeyQuitYesCode() || key == 0x13);
    if (KeyInList(key, kAlwaysDispatched, (int)sizeof kAlwaysDispatched) || KeyFrame.joyKey ||
        KeyFrame.keyConsumed == 0 || promptAnswer) {
        if (PlayerControlEnabled == 1)
            KeyCommand(key);
        else if (key == 0x01)
            SimExitCode = -1;
    }
}
