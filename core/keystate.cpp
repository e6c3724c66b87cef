// Storage of the keyboard values the subsystems read, the character table and the list test
// that the input step and the screen engine's text entry share.
#include "core/keystate.h"

#include <array>

// Holds the keyboard state that input and text entry share, and turns key codes into characters
// and list matches. The character table is built at compile time, so it is ready before any
// start-up code runs. Codes keep the key in bits 0-6; bit 7 selects the shifted half in the table
// but marks a release in the list test.
KeyFrameState KeyFrame;
uint8_t PlayerControlEnabled = 1;
KeyRingState KeyRing;

static constexpr std::array<char, 256> MakeCharTable()
{
    std::array<char, 256> t{};
    // Stores one character for both halves: 'E' is row1[2], so it goes to 0x12 and 0x92, and
    // letters come out upper case with or without Shift.
    auto both = [&t](int key, char c) {
        t[key] = c;
        t[0x80 + key] = c;
    };
    const char *digits = "1234567890";
    // A 0 means the shifted key gives no character, here for 4, 6 and 7.
    const char shifted[10] = {'!', '@', '#', 0, '%', 0, 0, '*', '(', ')'};
    for (int i = 0; i < 10; i++) {
        t[0x02 + i] = digits[i];
        t[0x82 + i] = shifted[i];
    }
    t[0x0c] = '-';
    t[0x8c] = '_';
    t[0x0d] = '=';
    t[0x8d] = '+';
    both(0x0e, 8);
    const char *row1 = "QWERTYUIOP", *row2 = "ASDFGHJKL", *row3 = "ZXCVBNM";
    for (int i = 0; row1[i]; i++)
        both(0x10 + i, row1[i]);
    for (int i = 0; row2[i]; i++)
        both(0x1e + i, row2[i]);
    for (int i = 0; row3[i]; i++)
        both(0x2c + i, row3[i]);
    t[0x1a] = '[';
    t[0x9a] = '{';
    t[0x1b] = ']';
    t[0x9b] = '}';
    t[0xa7] = ':';
    t[0x28] = '\'';
    t[0xa8] = '"';
    t[0x33] = ',';
    t[0xb3] = '<';
    t[0x34] = '.';
    t[0xb4] = '>';
    t[0x35] = '/';
    t[0xb5] = '?';
    both(0x39, ' ');
    return t;
}
static constexpr std::array<char, 256> kCharTable = MakeCharTable();
// Copies the constexpr array into the plain array the header declares, 32 rows of 8 entries.
const char ScanCodeCharTable[256] = {
#define ROW(i) kCharTable[i], kCharTable[i + 1], kCharTable[i + 2], kCharTable[i + 3], \
               kCharTable[i + 4], kCharTable[i + 5], kCharTable[i + 6], kCharTable[i + 7]
    ROW(0x00), ROW(0x08), ROW(0x10), ROW(0x18), ROW(0x20), ROW(0x28), ROW(0x30), ROW(0x38),
    ROW(0x40), ROW(0x48), ROW(0x50), ROW(0x58), ROW(0x60), ROW(0x68), ROW(0x70), ROW(0x78),
    ROW(0x80), ROW(0x88), ROW(0x90), ROW(0x98), ROW(0xa0), ROW(0xa8), ROW(0xb0), ROW(0xb8),
    ROW(0xc0), ROW(0xc8), ROW(0xd0), ROW(0xd8), ROW(0xe0), ROW(0xe8), ROW(0xf0), ROW(0xf8),
#undef ROW
};

static const uint8_t kNameSymbols[] = {0x5f};

bool KeyInList(uint8_t code, const uint8_t *list, int count)
{
    for (int i = 0; i < count; i++)
        if (list[i] == code)
            return true;
    // A release also matches its press code: 0x9e finds a listed 0x1e. The reverse fails, since
    // 0x1e does not find a listed 0x9e.
    uint8_t press = code & 0x7f;
    for (int i = 0; i < count; i++)
        if (list[i] == press)
            return true;
    return false;
}

bool KeyIsNameSymbol(char c)
{
    return KeyInList((uint8_t)c, kNameSymbols, (int)sizeof kNameSymbols);
}

