// Server-list registration and query replies: while a node hosts with useGameSpy on, the
// query service of shim/gamespy runs on gameSpyPort, answers server browsers from the four
// reply callbacks below and reports to the master. Owns the service's handle and the players
// reply's call count.
#pragma once

// The host's start: starts the service (only with useGameSpy on and hosting).
void GsInit(void);
// Every 100 ms of a network game: the service answers its waiting queries. With useGameSpy
// off a host builds the players reply into a scratch buffer for its log lines only.
void GsProcess(void);
// The game channel's close: stops the service when it runs.
void GsShutdown(void);

// The reply parts: each appends its backslash key/value text to the zero-terminated text in
// outbuf (maxlen bytes in all), cut at the buffer's end. Values have '\' turned into '/' and
// are cut to 63 characters, so a name cannot add keys of its own.
void GsBasicCallback(char *outbuf, int maxlen, void *userdata);
void GsInfoCallback(char *outbuf, int maxlen, void *userdata);
void GsRulesCallback(char *outbuf, int maxlen, void *userdata);
void GsPlayersCallback(char *outbuf, int maxlen, void *userdata);
// Calls of the players reply since start (its log lines come on the 1st and the 800th).
extern int GsPlayersCalls;
