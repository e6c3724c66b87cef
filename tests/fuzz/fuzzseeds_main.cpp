// fuzzseeds OUTDIR: writes the fuzz seeds that the sample world holds only inside
// larger files, each into OUTDIR/<reader>/: small packs and single waves of the sound pack's
// shortest members (the sample world's own sound and pack writers), and the "ZR4.INI" that
// the simulator writes back after a run on the defaults.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mkworld/mkw_pack.h"
#include "tools/mkworld/mkw_sound.h"
#include "tools/mkworld/mkworld.h"

static bool Put(const std::string &out, const std::string &reader, const std::string &name,
                const std::vector<uint8_t> &bytes)
{
    return MkwWriteFile(out, reader + "/" + name, bytes) == 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzzseeds OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    FuzzLogsQuiet();
    bool ok = true;

    // The shortest waves, alone and packed: whole files that stay small inputs.
    std::vector<MkwPackMember> members = MkwSoundMembers();
    std::sort(members.begin(), members.end(),
              [](const MkwPackMember &a, const MkwPackMember &b) { return a.bytes.size() < b.bytes.size(); });
    members.resize(std::min<size_t>(members.size(), 3));
    std::vector<uint8_t> pack;
    for (size_t n : {(size_t)0, (size_t)1, members.size()}) {
        std::vector<MkwPackMember> some(members.begin(), members.begin() + (long)n);
        ok = ok && MkwPackBuild(some, pack) && Put(out, "pack", "pack" + std::to_string(n) + ".lib", pack);
    }
    for (const MkwPackMember &m : members)
        ok = ok && Put(out, "wav", m.name, m.bytes) && Put(out, "wavstream", m.name, m.bytes);

    // The configuration written back on the defaults: every key the reader knows, as written.
    AppPathSet(FuzzTempDir().c_str());
    ConfigRead();
    ConfigWrite();
    ConfigWriteExitState();
    std::ifstream ini(FuzzTempDir() + "ZR4.INI", std::ios::binary);
    std::vector<uint8_t> text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    ok = ok && !text.empty() && Put(out, "ini", "ZR4.INI", text) && Put(out, "profile", "ZR4.INI", text);

    if (!ok)
        fprintf(stderr, "fuzzseeds: could not write the seeds into %s\n", out.c_str());
    return ok ? 0 : 1;
}
