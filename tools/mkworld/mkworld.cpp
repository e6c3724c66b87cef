// Sample-world builder core: the writer registry, the game tree's folders, the one file writer
// (a person's files only where missing, the rest only when their bytes change) and the byte
// helpers the format writers share.
#include "tools/mkworld/mkworld.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

struct MkwEntry {
    std::string name;
    MkwWriterFn fn;
};

static std::vector<MkwEntry> &MkwRegistry(void)
{
    static std::vector<MkwEntry> entries;
    return entries;
}

MkwRegistrar::MkwRegistrar(const char *name, MkwWriterFn fn) { MkwRegistry().push_back({name, fn}); }

static MkwWriteCounts s_counts;
// What this build made, by root-relative name, for the hash list.
static std::map<std::string, uint64_t> s_made;

uint64_t MkwHash(const uint8_t *bytes, size_t size)
{
    // FNV-1a, 64 bits: a change of any byte shows.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

const MkwWriteCounts &MkwCounts(void) { return s_counts; }

// The files a person or the program changes in a game tree: the settings, the editor's state
// and overrides, and the results of runs. The build writes them only where they are missing,
// so a rebuild never takes back what a person set.
static const char *const kPersonFiles[] = {
    "ZR4.CFG", "ZR4.INI", "EDIT.ENV", "MISSION.OVR", "ZR4.RES", "ZR3NET.RES",
};

bool MkwIsPersonFile(const std::string &name)
{
    size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    for (const char *p : kPersonFiles)
        if (strcasecmp(base.c_str(), p) == 0)
            return true;
    return false;
}

// Whether the file at p holds exactly these bytes.
static bool SameBytes(const fs::path &p, const std::vector<uint8_t> &bytes)
{
    std::error_code ec;
    if (fs::file_size(p, ec) != bytes.size() || ec)
        return false;
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> have(bytes.size());
    in.read((char *)have.data(), (std::streamsize)have.size());
    return in && have == bytes;
}

int MkwWriteFile(const std::string &root, const std::string &name, const std::vector<uint8_t> &bytes)
{
    fs::path p = fs::path(root) / name;
    s_made[fs::path(name).lexically_normal().generic_string()] = MkwHash(bytes.data(), bytes.size());
    std::error_code ec;
    if (fs::exists(p, ec)) {
        // Kept as found: a person's own file, or one whose bytes are already these (so its
        // time stays, and nothing that depends on it is rebuilt).
        if (MkwIsPersonFile(name)) {
            s_counts.kept++;
            return 0;
        }
        if (SameBytes(p, bytes)) {
            s_counts.unchanged++;
            return 0;
        }
    }
    fs::create_directories(p.parent_path(), ec);
    // Written beside and renamed, so an interrupted build never leaves half a file.
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return -1;
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
        if (!out)
            return -1;
    }
    fs::rename(tmp, p, ec);
    if (ec)
        return -1;
    s_counts.written++;
    return 0;
}

int MkwWriteText(const std::string &root, const std::string &name, const std::string &text)
{
    return MkwWriteFile(root, name, std::vector<uint8_t>(text.begin(), text.end()));
}

void MkwPut8(std::vector<uint8_t> &b, uint32_t v) { b.push_back((uint8_t)v); }
void MkwPut16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void MkwPut32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}
void MkwPutBytes(std::vector<uint8_t> &b, const void *p, size_t n)
{
    const uint8_t *s = (const uint8_t *)p;
    b.insert(b.end(), s, s + n);
}

int MkwRunAll(const std::string &root)
{
    std::string r = root;
    if (r.empty() || r.back() != '/')
        r += '/';
    std::error_code ec;
    fs::create_directories(r + "simdata", ec);
    fs::create_directories(r + "MdData", ec);
    auto entries = MkwRegistry();
    std::sort(entries.begin(), entries.end(),
              [](const MkwEntry &a, const MkwEntry &b) { return a.name < b.name; });
    int failed = 0;
    s_made.clear();
    for (const auto &e : entries) {
        if (e.fn(r) != 0) {
            fprintf(stderr, "mkworld: writer '%s' failed\n", e.name.c_str());
            failed++;
        }
    }
    std::string list;
    for (const auto &[name, hash] : s_made) {
        char line[32];
        snprintf(line, sizeof line, "%016llx ", (unsigned long long)hash);
        list += line + name + "\n";
    }
    s_made.clear();
    if (MkwWriteText(r, MKW_HASH_LIST, list) != 0) failed++;
    s_made.clear();
    return failed ? 1 : 0;
}
