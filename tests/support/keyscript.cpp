// Key scripts for ZR4_INPUT: key events by frame and the menus' key sequences.
#include "tests/support/keyscript.h"

#include <cstdio>

// Lines are appended in call order and not sorted by frame, so callers emit their events in rising
// frames. Event(20, true, 0x1C) adds "20 key down 0x1c".
void KeyScript::Event(int frame, bool down, int scanCode)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d key %s 0x%02x\n", frame, down ? "down" : "up", scanCode);
    text_ += line;
}

KeyScript &KeyScript::Key(int scanCode)
{
    Event(frame_, true, scanCode);
    Event(frame_ + KEY_SCRIPT_UP_AFTER, false, scanCode);
    frame_ += KEY_SCRIPT_KEY_FRAMES;
    return *this;
}

KeyScript &KeyScript::Chord(int held, int scanCode)
{
    // Starting at frame 20, the held key goes down at 20, the other is down at 22 and up at 24,
    // the held one is released at 26, and the next key falls at 28.
    Event(frame_, true, held);
    Event(frame_ + KEY_SCRIPT_UP_AFTER, true, scanCode);
    Event(frame_ + 2 * KEY_SCRIPT_UP_AFTER, false, scanCode);
    Event(frame_ + 3 * KEY_SCRIPT_UP_AFTER, false, held);
    frame_ += 2 * KEY_SCRIPT_KEY_FRAMES;
    return *this;
}

KeyScript &KeyScript::Wait(int frames)
{
    frame_ += frames;
    return *this;
}

KeyScript &KeyScript::Hold(int scanCode, int frames)
{
    Event(frame_, true, scanCode);
    Event(frame_ + frames, false, scanCode);
    frame_ += frames + KEY_SCRIPT_UP_AFTER;
    return *this;
}

KeyScript &KeyScript::Joy(const char *axis, int value)
{
    // The frame does not advance, so several axes can be set on the same frame as the next key.
    char line[64];
    std::snprintf(line, sizeof line, "%d joy %s %d\n", frame_, axis, value);
    text_ += line;
    return *this;
}

KeyScript &KeyScript::Digits(int n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    // The 0 key's code follows that of 9, so it is not 0x02 - 1: 105 types 0x02, 0x0B, 0x06.
    for (char c : digits) Key(c == '0' ? 0x0B : 0x02 + (c - '1'));
    return *this;
}

KeyScript &KeyScript::FreeFlight(int place)
{
    Key(KS_K);
    for (int i = 0; i < place; ++i) Key(KS_DOWN);
    return Key(KS_ENTER);
}

KeyScript &KeyScript::Mission(int n)
{
    Key(KS_ENTER);
    for (int i = 0; i < 5; ++i) Key(KS_DOWN);
    Key(KS_ENTER);
    // From frame 20, the seven keys take 28 frames, and this wait puts the first digit at 54.
    Wait(6);
    Digits(n);
    return Key(KS_ENTER);
}

KeyScript &KeyScript::Calibration() { return Key(KS_J); }

void KeyScriptInstall(const KeyScript &script, SimRunExtras *extras, std::map<std::string, std::string> *env)
{
    extras->files["keys.txt"] = script.Text();
    (*env)["ZR4_INPUT"] = "keys.txt";
}
