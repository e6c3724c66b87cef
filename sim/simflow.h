// Flight state the game flow and the input layer share with the simulation. Not built yet
// beyond the flight bits and the object-table access.
#pragma once
#include <cstdint>

struct MOBJ;

// Bit 0x40: the flight runs; bit 0x10: a flight was started.
extern uint8_t FlightBits;
// The object record of a table slot (0 = the player); null while no table exists.
MOBJ *SimObjectSlot(int slot);
