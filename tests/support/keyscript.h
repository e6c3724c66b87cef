// Key scripts for ZR4_INPUT, typed as a player types them: each key a down event and, two
// frames later, its up event, the next key two frames after that. With the menus' key
// sequences: a free flight from a place of the take-off list, mission n through the preview
// pages, and the joystick calibration panel. Every run that reaches a flight uses them.
#pragma once
#include <map>
#include <string>

#include "tests/support/test_support.h"

// Scan codes the scripts type.
enum : int {
    KS_ESC = 0x01, KS_ENTER = 0x1C, KS_SPACE = 0x39, KS_UP = 0x48, KS_DOWN = 0x50, KS_LEFT = 0x4B,
    KS_RIGHT = 0x4D, KS_K = 0x25, KS_J = 0x24, KS_X = 0x2D, KS_Y = 0x15, KS_ALT = 0x38,
};
// The menu is open at the end of the start, some 15 frames after the driver opens; the scripts
// type their first key at this frame.
enum : int { KEY_SCRIPT_MENU_FRAME = 20, KEY_SCRIPT_KEY_FRAMES = 4, KEY_SCRIPT_UP_AFTER = 2 };

class KeyScript {
public:
    explicit KeyScript(int firstFrame = KEY_SCRIPT_MENU_FRAME) : frame_(firstFrame) {}
    // One key: down now, up two frames later; the next key four frames on.
    KeyScript &Key(int scanCode);
    // A key held down while another is typed (Alt+X).
    KeyScript &Chord(int held, int scanCode);
    KeyScript &Wait(int frames);
    // A key held down for `frames` frames (a stick deflection by the arrow keys); the next key
    // comes two frames after the release.
    KeyScript &Hold(int scanCode, int frames);
    // A joystick axis line at the frame of the next key (axis x, y, z, rx, ry, rz, s0, s1;
    // value -1024..1024); the script then brings a scripted joystick.
    KeyScript &Joy(const char *axis, int value);
    // The decimal digits of n (keys 0x02 .. 0x0B).
    KeyScript &Digits(int n);
    // At the menu: K, then Down `place` times and Enter: 0 the carrier, 1 KSFO_01R, 2 KTVL_18,
    // 3 KNFL_13R, 4 KSAC_02. The flight starts in game5() a few frames later.
    KeyScript &FreeFlight(int place = 1);
    // At the menu, with the "Game" tab selected (as in a fresh run): Enter, Down five times,
    // Enter (the preview pages), the number after 6 frames, Enter. The flow reaches
    // redoselect() and select1c() and shows the briefing page M of mission n; Enter or Space
    // then starts the flight.
    KeyScript &Mission(int n);
    // At the menu: J, the joystick calibration panel ("CALIBRATE JOYSTICK:"). Esc closes one
    // level.
    KeyScript &Calibration();
    // The frame of the next key, and the script's text.
    int Frame() const { return frame_; }
    const std::string &Text() const { return text_; }

private:
    void Event(int frame, bool down, int scanCode);
    int frame_;
    std::string text_;
};

// Installs a script in a run: the file "keys.txt" in the copied tree, ZR4_INPUT naming it.
void KeyScriptInstall(const KeyScript &script, SimRunExtras *extras, std::map<std::string, std::string> *env);
