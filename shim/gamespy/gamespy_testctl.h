// Test hooks of the server-list stand-in (tests only, never the system's code).
#pragma once
#include <cstdint>

// The millisecond clock that paces the rate limits and heartbeats; null: the tick count.
void QrTestClockSet(uint32_t (*clock)(void));
// The settings file read for the "[GameSpy]" section; null: "ZR4.INI" in the program's folder.
void QrTestIniSet(const char *path);
