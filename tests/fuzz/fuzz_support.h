// Helpers the fuzz targets share: a private temporary folder for the bytes of readers that
// take a file name, the sample world the build wrote, and the system's two logs sent where
// every line is still formatted but none is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlArchive;

// The target's own temporary folder with a trailing '/', created at the first call and
// removed at exit. In memory (/dev/shm) where the machine has it, since some readers' writes
// are synced to disk.
const std::string &FuzzTempDir(void);
// Writes the bytes to FuzzTempDir() + name (folders created as needed); the full path.
std::string FuzzWriteFile(const std::string &name, const uint8_t *data, size_t size);
// The game tree the build wrote with tools/mkworld, with a trailing '/'.
const char *FuzzGameDir(void);
// Both logs ("debug.txt" and "PlDebug.txt") take every category but the allocation lines and
// format every line into /dev/null; with ZR4_FUZZ_LOG=1 in the environment, onto the console.
void FuzzLogsQuiet(void);
// Loads each named member of a mounted archive whole (zero-ended, as text readers take them)
// and frees it again.
void FuzzLoadMembers(PlArchive *archive, const std::vector<std::string> &names);
