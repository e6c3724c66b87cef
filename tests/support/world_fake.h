// A fake world for the simulation and mission tests: flat ground at a set height, and water
// wherever the world x reaches a set value. It installs its whole set of the simulation's
// world operations and puts the world's own set back when done.
#pragma once
#include <cstdint>

struct WorldFakeSettings {
    int32_t groundHeight = 0;             // altitude units
    int32_t waterFromWorldX = INT32_MAX;  // ground at this world x or beyond is water
};

void WorldFakeInstall(const WorldFakeSettings &settings);
void WorldFakeRestore(void);

// Installs the fake for the life of a test scope.
struct WorldFakeScope {
    explicit WorldFakeScope(const WorldFakeSettings &settings) { WorldFakeInstall(settings); }
    ~WorldFakeScope() { WorldFakeRestore(); }
    WorldFakeScope(const WorldFakeScope &) = delete;
    WorldFakeScope &operator=(const WorldFakeScope &) = delete;
};
