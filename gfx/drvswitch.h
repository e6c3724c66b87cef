// Driver selection and switching: which hardware driver fills the driver table, opening it
// and closing the other, the fade gate of a switch in flight and the fallback between
// Direct3D and Glide. Owns DriverSwitchState.
#pragma once
#include <cstdint>

enum DriverKind : uint8_t {
    DRIVER_SOFTWARE = 0,
    DRIVER_GLIDE = 1,
    DRIVER_D3D = 2,
};

struct DriverSwitchState {
    uint8_t currentDriver;    // DriverKind whose set is in the table
    uint8_t requestedDriver;  // DriverKind the next switch installs
    uint8_t changePending;    // 1: the next DriverSelectAndStart runs a switch
    uint8_t openRequest;      // 1: the next switch opens its driver
    uint8_t driverOpen;       // 1 while a hardware driver is open
    uint8_t DriverModeSet;    // 1 while the driver's display context exists
    uint8_t DriverReopen;     // 1 asks the driver's SetMode to re-create the context
    uint32_t started;         // 1 once a switch ran; cleared when a driver is closed
};
extern DriverSwitchState g_driverSwitch;

// Once per frame from the renderer's mode check and after every mode set.
int DriverStart(void);
// Runs a pending switch (through the fade gate after the first); 0 in every case.
int DriverSelectAndStart(void);
// Each leaves the table holding the set of the driver that ended up open; 0. When neither
// driver opens, the run ends with exit code -3.
int DriverSetD3D(void);
int DriverSetGlide(void);

// The driver entries the switch calls; the drivers' own by default. A test may put its own
// in place; null restores the drivers'.
struct DriverSwitchOps {
    int (*openD3D)(int displayMode);
    void (*closeD3D)(void);
    void (*switchToD3D)(int displayMode);
    int (*openGlide)(int displayMode);
    void (*closeGlide)(void);
    void (*switchToGlide)(int displayMode);
};
void DriverSwitchOpsSet(const DriverSwitchOps *ops);

// The driver debug switch (Ctrl+B): a flag the driver routines may test; nothing reads it yet.
extern uint8_t DriverDebugSwitch;
