// Sample-world builder core: the writer registry, the game tree's folders and the byte
// helpers the format writers share.
#include "tools/mkworld/mkworld.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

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

int MkwWriteFile(const std::string &root, const std::string &name, const std::vector<uint8_t> &bytes)
{
    fs::path p = fs::path(root) / name;
    std::error_code ec;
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
    return ec ? -1 : 0;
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
    for (const auto &e : entries) {
        if (e.fn(r) != 0) {
            fprintf(stderr, "mkworld: writer '%s' failed\n", e.name.c_str());
            failed++;
        }
    }
    return failed ? 1 : 0;
}
