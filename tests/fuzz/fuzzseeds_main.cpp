// fuzzseeds OUTDIR: writes the fuzz seeds that the sample world holds only inside
// larger files, each into OUTDIR/<reader>/: small packs and single waves of the sound pack's
// shortest members (the sample world's own sound and pack writers), the "ZR4.INI" that
// the simulator writes back after a run on the defaults, and the editor's two files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mkworld/mkw_editenv.h"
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

    // The editor's two files, which a fresh sample tree does not hold: a viewer at 45 N, 6 E,
    // and an override of the fuzz target's mission with a moved object and a buffer object.
    ok = ok && Put(out, "editenv", "EDIT.ENV", MkwEditEnvImage(45.0, 6.0, 200000, -1200, 9000, 1));
    ok = ok && Put(out, "missionovr", "MISSION.OVR",
                   MkwMissionOverrideImage(7221999, 7,
                                           {{1, 0x80000002, "Object 1", 137000000.0f, -441000000.0f, 6000.0f,
                                             180.0f, 0x80, 1},
                                            {-1, 0x220016, "", 162000000.0f, 21600000.0f, 2048.0f, 7200.0f, 0, 0}}));
    if (!ok)
        fprintf(stderr, "fuzzseeds: could not write the seeds into %s\n", out.c_str());
    return ok ? 0 : 1;
}
