// Build step for libglide2x.so: rewrites the dollar sign of its exported entry-point names
// ("_grGlideInit$0") to the at sign of the decorated names ("_grGlideInit@0") in the dynamic
// string table and rebuilds the SysV symbol hash to match. The linker cannot write such names
// itself because it reads an at sign as a symbol version. 64-bit little-endian ELF only.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Loads the whole library into memory, checks its headers, patches the names in place and threads
// every symbol after the first into new hash chains using ElfHash. Swapping one character for
// another leaves string offsets and table sizes alone, so nothing in the file moves. The renaming
// has to come before the hashing, since the bucket depends on the final name. The file at the
// given path stays untouched until the last rename.
static unsigned long ElfHash(const char *name)
{
    unsigned long h = 0;
    for (const unsigned char *p = (const unsigned char *)name; *p; ++p) {
        h = (h << 4) + *p;
        unsigned long g = h & 0xf0000000ul;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Returns 1 so that main can report and leave in one statement, with an exit status that stops the
// build.
static int Fail(const char *path, const char *why)
{
    std::fprintf(stderr, "glide2_elfnames: %s: %s\n", path, why);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return Fail("?", "usage: glide2_elfnames LIBRARY");
    const char *path = argv[1];
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return Fail(path, "cannot open");
    std::vector<unsigned char> b;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);

    Elf64_Ehdr eh;
    if (b.size() < sizeof eh)
        return Fail(path, "too short");
    std::memcpy(&eh, b.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
        return Fail(path, "not a 64-bit little-endian ELF file");
    // Dividing the remaining bytes avoids a sum or product that could wrap. With 1000 bytes and a
    // table at 900, 100 / 64 leaves room for one header, and a larger e_shnum is refused.
    if (eh.e_shoff > b.size() || (b.size() - eh.e_shoff) / sizeof(Elf64_Shdr) < eh.e_shnum)
        return Fail(path, "bad section table");
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), b.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    // The offset is tested first, so the subtraction can't wrap below zero.
    auto inside = [&b](const Elf64_Shdr &s) { return s.sh_offset <= b.size() && s.sh_size <= b.size() - s.sh_offset; };

    int dynsym = -1, hash = -1;
    for (int i = 0; i < eh.e_shnum; ++i) {
        if (sh[i].sh_type == SHT_DYNSYM)
            dynsym = i;
        else if (sh[i].sh_type == SHT_HASH)
            hash = i;
        else if (sh[i].sh_type == SHT_GNU_HASH)
            return Fail(path, "has a GNU hash table (link with --hash-style=sysv)");
    }
    if (dynsym < 0 || hash < 0 || sh[dynsym].sh_link >= eh.e_shnum)
        return Fail(path, "no dynamic symbols or no hash table");
    const Elf64_Shdr &sym = sh[dynsym], &str = sh[sym.sh_link], &hs = sh[hash];
    // The final zero byte ensures that a string starting at any offset inside the table also ends
    // inside it.
    if (!inside(sym) || !inside(str) || !inside(hs) || str.sh_size == 0 || b[str.sh_offset + str.sh_size - 1] != 0)
        return Fail(path, "bad dynamic sections");
    size_t count = sym.sh_size / sizeof(Elf64_Sym);

    // Rename: only our entry points carry a dollar sign.
    int renamed = 0;
    // These point into b, which must not be resized from here on.
    std::vector<const char *> names(count, "");
    for (size_t i = 0; i < count; ++i) {
        Elf64_Sym s;
        std::memcpy(&s, b.data() + sym.sh_offset + i * sizeof s, sizeof s);
        if (s.st_name >= str.sh_size)
            return Fail(path, "bad symbol name offset");
        char *name = (char *)b.data() + str.sh_offset + s.st_name;
        char *dollar = std::strchr(name, '$');
        if (dollar && std::strncmp(name, "_gr", 3) == 0) {
            *dollar = '@';
            ++renamed;
        }
        // Stored after the change, so the hash below sees the at sign.
        names[i] = name;
    }

    // The SysV hash: nbucket, nchain, buckets, chains (32-bit words).
    uint32_t head[2];
    if (hs.sh_size < sizeof head)
        return Fail(path, "bad hash table");
    std::memcpy(head, b.data() + hs.sh_offset, sizeof head);
    uint32_t nbucket = head[0], nchain = head[1];
    // Chains are indexed by symbol number, hence one per symbol; 2ull makes the size sum 64-bit.
    if (nbucket == 0 || nchain != count || hs.sh_size < (2ull + nbucket + nchain) * 4)
        return Fail(path, "hash table does not match the symbols");
    std::vector<uint32_t> bucket(nbucket, 0), chain(nchain, 0);
    // Symbol 0 is the reserved null symbol, and index 0 ends a chain.
    for (uint32_t i = 1; i < nchain; ++i) {
        uint32_t h = (uint32_t)(ElfHash(names[i]) % nbucket);
        // Each symbol goes to the front of its bucket. If 3 and then 5 fall into the same one, the
        // bucket holds 5, chain[5] is 3 and chain[3] is 0.
        chain[i] = bucket[h];
        bucket[h] = i;
    }
    std::memcpy(b.data() + hs.sh_offset + 8, bucket.data(), nbucket * 4);
    std::memcpy(b.data() + hs.sh_offset + 8 + nbucket * 4, chain.data(), nchain * 4);

    // Placed beside the library so the rename stays within one file system.
    std::string tmp = std::string(path) + ".tmp";
    f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0)
        return Fail(path, "cannot write");
    if (std::rename(tmp.c_str(), path) != 0)
        return Fail(path, "cannot replace");
    std::printf("glide2_elfnames: %d entry points named\n", renamed);
    return 0;
}
