// The simulation's tables of operations (the world queries, the loop's steps): structs of
// function pointers, one slot each, filled with the owners' functions and installed whole.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/debuglog.h"

// The two uses of a table's list of slots X(name, result, arguments): a slot of the struct,
// and the owner's function of the same name in its filling.
#define SIM_OPS_SLOT(name, result, args) result(*name) args;
#define SIM_OPS_FILL(name, result, args) name,

// Installs `set` whole into `table` (null: the owners' set). A set with an empty slot is
// refused as an internal error and the table keeps what it held. Every member of an Ops
// struct is a function pointer, so its bytes are read as a row of pointer-sized slots.
template <typename Ops>
int SimOpsInstall(Ops &table, const Ops *set, const Ops &owners)
{
    if (!set) set = &owners;
    uintptr_t slots[sizeof(Ops) / sizeof(uintptr_t)];
    static_assert(sizeof(Ops) == sizeof slots, "an operations table holds only pointers");
    std::memcpy(slots, set, sizeof slots);
    for (uintptr_t slot : slots)
        if (!slot) {
            DebugTrap();
            return -1;
        }
    table = *set;
    return 0;
}
