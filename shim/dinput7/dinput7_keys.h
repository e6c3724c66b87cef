// DirectInput key codes (scan-code set 1, extended keys at 0x80 and above) and the table
// that turns SDL scancodes into them.
#pragma once
#include <cstdint>

enum : uint8_t {
    DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_0 = 0x0B, DIK_MINUS = 0x0C, DIK_EQUALS = 0x0D,
    DIK_BACK = 0x0E, DIK_TAB = 0x0F, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13,
    DIK_T = 0x14, DIK_P = 0x19, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D, DIK_A = 0x1E,
    DIK_LSHIFT = 0x2A, DIK_Z = 0x2C, DIK_RSHIFT = 0x36, DIK_LMENU = 0x38, DIK_SPACE = 0x39,
    DIK_F1 = 0x3B, DIK_NUMPAD8 = 0x48, DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D,
    DIK_RMENU = 0xB8, DIK_HOME = 0xC7, DIK_UP = 0xC8, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
    DIK_DOWN = 0xD0,
};

// The DirectInput code of an SDL scancode; 0 for a key DirectInput has no code for.
uint8_t DiKeyFromSdlScancode(int scancode);
