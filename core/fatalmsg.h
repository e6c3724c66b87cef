// Fatal texts: the errors that end a run, logged as they arrive and kept for the exit, where
// the shell shows each one to the person who started the program. Callable from every floor
// above core/. Owns the list of 100 kept texts.
#pragma once

enum : int { FATAL_MESSAGE_SLOTS = 100 };
// The kept texts in order of arrival; the first null entry is the next free one.
extern const char *FatalMessages[FATAL_MESSAGE_SLOTS];

// Logs a "$"-terminated fatal text exactly as stored (severity 0) and keeps the pointer, so the
// text must outlive the run (a literal). With all 100 entries used it is only logged.
void FatalMessage(const char *text);
// The same for a text made at run time (a file name in it): formatted into storage of the
// entry it takes, at most 255 characters.
void FatalMessageF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Empties the list (tests).
void FatalMessagesClear(void);
