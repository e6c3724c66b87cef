// Sample-world builder: writes every file the simulator reads into a game tree. Each file
// format has one writer module that registers itself here; writers run in name order so the
// output is the same bytes on every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A writer gets the game tree's root folder (with a trailing '/') and returns 0 on success.
typedef int (*MkwWriterFn)(const std::string &root);

struct MkwRegistrar {
    MkwRegistrar(const char *name, MkwWriterFn fn);
};
#define MKW_WRITER(name, fn) static MkwRegistrar s_mkwReg_##fn(name, fn)

// Writes bytes to root-relative `name` (folders created as needed); 0 on success. A file that a
// person or the program changes (MkwIsPersonFile) is written only when it is missing; any other
// file only when its bytes differ from these, so a rebuild leaves the tree as it was.
int MkwWriteFile(const std::string &root, const std::string &name, const std::vector<uint8_t> &bytes);
bool MkwIsPersonFile(const std::string &name);
// What the writes of this process did, for the builder's summary line.
struct MkwWriteCounts {
    int written;    // new or changed
    int unchanged;  // already these bytes
    int kept;       // a person's file that was there
};
const MkwWriteCounts &MkwCounts(void);
int MkwWriteText(const std::string &root, const std::string &name, const std::string &text);

// The list of what a build wrote, "MKWORLD.SUM" at the tree's root: a line "<hash> <name>" for
// every file the writers made (a person's file with the bytes the build gave it), by name, the
// hash in 16 hex digits. Two builds that made the same bytes write the same list.
#define MKW_HASH_LIST "MKWORLD.SUM"
uint64_t MkwHash(const uint8_t *bytes, size_t size);

// Little-endian appenders for building file images.
void MkwPut8(std::vector<uint8_t> &b, uint32_t v);
void MkwPut16(std::vector<uint8_t> &b, uint32_t v);
void MkwPut32(std::vector<uint8_t> &b, uint32_t v);
void MkwPutBytes(std::vector<uint8_t> &b, const void *p, size_t n);

// Runs every registered writer on root; 0 when all succeeded.
int MkwRunAll(const std::string &root);
