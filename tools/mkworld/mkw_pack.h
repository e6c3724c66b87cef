// Simple pack writer: lays members out as the pack reader reads them (a 128-byte header with
// the entry count, 24-byte entries with upper-case names, the members' bytes plain). Other
// writers call it for the packs they make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkwPackMember {
    std::string name;  // file name with extension, at most 15 characters, no folder
    std::vector<uint8_t> bytes;
};

// The pack's bytes; false (and nothing in out) for a name that is empty, too long, has a
// folder, or repeats another member's name without regard to case.
bool MkwPackBuild(const std::vector<MkwPackMember> &members, std::vector<uint8_t> &out);
// Writes the pack to root-relative `name`; 0 on success.
int MkwPackWrite(const std::string &root, const std::string &name, const std::vector<MkwPackMember> &members);
