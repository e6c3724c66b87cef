// Simple pack writer: entry table first, then every member's bytes in the order given.
#include "tools/mkworld/mkw_pack.h"

#include <cstdio>
#include <set>

#include "tools/mkworld/mkworld.h"

// An entry is 16 bytes of name, a 4-byte offset and a 4-byte size, 24 in all.
enum : uint32_t { MKW_PACK_HEADER = 128, MKW_PACK_ENTRY = 24, MKW_PACK_NAME = 16 };

bool MkwPackBuild(const std::vector<MkwPackMember> &members, std::vector<uint8_t> &out)
{
    out.clear();
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const MkwPackMember &m : members) {
        std::string upper = m.name;
        for (char &c : upper)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        // Fifteen characters at most, so the 16-byte field keeps its closing zero. Names are
        // compared in upper case, so "a.pcx" and "A.PCX" clash.
        if (upper.empty() || upper.size() >= MKW_PACK_NAME ||
            upper.find_first_of("/\\:") != std::string::npos || !seen.insert(upper).second) {
            fprintf(stderr, "mkworld: bad pack member name '%s'\n", m.name.c_str());
            return false;
        }
        names.push_back(upper);
    }
    std::vector<uint8_t> b;
    MkwPut32(b, (uint32_t)members.size());
    b.resize(MKW_PACK_HEADER, 0);
    // Offsets count from the start of the pack: with two members the first one's bytes begin at
    // 128 + 48 = 176. The 64-bit sum lets the check below see an overflow.
    uint64_t offset = MKW_PACK_HEADER + (uint64_t)MKW_PACK_ENTRY * members.size();
    for (size_t i = 0; i < members.size(); i++) {
        char name[MKW_PACK_NAME] = {};
        snprintf(name, sizeof name, "%s", names[i].c_str());
        MkwPutBytes(b, name, sizeof name);
        MkwPut32(b, (uint32_t)offset);
        MkwPut32(b, (uint32_t)members[i].bytes.size());
        offset += members[i].bytes.size();
        // Tested after each addition, so a size or offset cut to 32 bits above never reaches the
        // caller; out stays empty.
        if (offset > UINT32_MAX)
            return false;
    }
    // Must follow the table's order, which the offsets were summed in.
    for (const MkwPackMember &m : members)
        MkwPutBytes(b, m.bytes.data(), m.bytes.size());
    out.swap(b);
    return true;
}

int MkwPackWrite(const std::string &root, const std::string &name, const std::vector<MkwPackMember> &members)
{
    std::vector<uint8_t> bytes;
    if (!MkwPackBuild(members, bytes))
        return -1;
    return MkwWriteFile(root, name, bytes);
}
