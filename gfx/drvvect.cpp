// Graphics driver vector table: the table itself, the empty operations that fill every slot a
// driver leaves without routine, and the whole-set installer.
#include "gfx/drvvect.h"

#include <cstddef>

#include "core/debuglog.h"

// Slots are numbered by their place in the table: the order of the list is the contract.
#define DRIVER_VECT_ORDER(no, name, ret, args) \
    static_assert(offsetof(DriverVect, name) == offsetof(DriverVect, DriverOpen) + (no) * sizeof(void *), \
                  "slot " #name " out of order");
DRIVER_VECT_SLOTS(DRIVER_VECT_ORDER)
#undef DRIVER_VECT_ORDER
static_assert(sizeof(DriverVect) == offsetof(DriverVect, DriverOpen) + DRIVER_VECT_SLOT_COUNT * sizeof(void *),
              "DriverVect has 116 slots");

DriverVect g_driverVect;

// The empty operation of each slot: returns at once, 0 where the slot has a result.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define DRIVER_VECT_NOOP(no, name, ret, args) \
    static ret Noop_##name args { return ret(); }
DRIVER_VECT_SLOTS(DRIVER_VECT_NOOP)
#undef DRIVER_VECT_NOOP
#pragma GCC diagnostic pop

static constexpr DriverVect DriverNoopSetBuild(void) {
    DriverVect set = {};
    set.version = DRIVER_VECT_VERSION;
#define DRIVER_VECT_NOOP_FILL(no, name, ret, args) set.name = Noop_##name;
    DRIVER_VECT_SLOTS(DRIVER_VECT_NOOP_FILL)
#undef DRIVER_VECT_NOOP_FILL
    set.Spare5 = nullptr;  // never written by any set
    return set;
}
constinit const DriverVect g_driverNoopSet = DriverNoopSetBuild();

int DriverVectInstall(const DriverVect *set) {
    if (!set || set->version != DRIVER_VECT_VERSION) {
        SimLog(LOG_ERROR, "ERROR: driver operation set of version %u refused (table version %u)\n",
               set ? set->version : 0u, (unsigned)DRIVER_VECT_VERSION);
        return -1;
    }
    g_driverVect.version = DRIVER_VECT_VERSION;
#define DRIVER_VECT_COPY(no, name, ret, args) \
    if (set->name) g_driverVect.name = set->name;
    DRIVER_VECT_SLOTS(DRIVER_VECT_COPY)
#undef DRIVER_VECT_COPY
    return 0;
}

const void *DriverVectSlot(const DriverVect *table, int slot) {
    switch (slot) {
#define DRIVER_VECT_CASE(no, name, ret, args) \
    case no: return reinterpret_cast<const void *>(table->name);
        DRIVER_VECT_SLOTS(DRIVER_VECT_CASE)
#undef DRIVER_VECT_CASE
    default: return reinterpret_cast<const void *>(-1);
    }
}
