// End of a mission: the outcome, crash-landing, bail-out and network game-over screens, what
// follows the player's death, the debrief wait, the pause screen and its resume, the return
// to the selection; the message line and the per-aircraft store names. Owns the outcome
// flags, the retry marker and the message-line buffer.
#pragma once
#include <cstddef>
#include <cstdint>

// 1 while the "objective achieved" choice is up (the chat code reads it).
extern uint8_t OutcomeChoicePending;
// Set by the key handler when it answered the quit prompt; the outcome choice waits again.
extern uint8_t QuitAnswerFlag;
// 1 while a landing retry starts; endzoom then ends the zoom at once.
extern uint8_t RestartAfterDeathMarker;

enum : int { MESSAGE_LINE_CHARS = 80 };
struct MessageLineRec {
    char text[MESSAGE_LINE_CHARS + 1];      // blank-padded, NUL after the 80 characters
    char lastSent[MESSAGE_LINE_CHARS + 1];  // the last local text sent to the network
    uint8_t kind;                           // 0 none, 1 local, 2 received
    int8_t drawCountdown;
    int32_t expiry;                         // whole-second clock
};
extern MessageLineRec MessageLineBuffer;

// The caller has written the text into MessageLineBuffer.text: posts it as a local line.
void MessageLinePost(void);
// A line received from another player: at most 80 of its characters are taken.
void MessageLinePostRemote(const char *text, size_t length);
// Draw countdown 3, expiry = whole-second clock + 5.
void MessageLineTimerArm(void);
// One draw of the overlay pass: 1 when the line is drawn this frame. The first draw of a
// local line sends it to the other players unless it is blank or was the last one sent.
int MessageLineDrawStep(void);
// The mission script step: clears the line once its expiry passed while the flight runs.
void MessageLineExpire(void);

// 0 when the player's aircraft type has a store-name list (copied over the weapon
// statistics lines), 1 otherwise or when the player's object is not active.
int StoresPageNamesSet(void);
