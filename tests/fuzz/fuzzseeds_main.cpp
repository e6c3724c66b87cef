// fuzzseeds OUTDIR: writes the fuzz seeds that the sample world holds only inside
// larger files, each into OUTDIR/<reader>/: small packs and single waves of the sound pack's
// shortest members (the sample world's own sound and pack writers), the "ZR4.INI" that
// the simulator writes back after a run on the defaults, the editor's two files, and a
// mission whose scripts loop through variables, waits, jumps and areas.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mkworld/mkw_editenv.h"
#include "tools/mkworld/mkw_mission.h"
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
    // Scripts of every command the interpreter runs itself: a loop of variables, a delay, a
    // jump and a wait on a second object, and areas with a length stored and one to walk.
    MkwMission script = MkwFreeFlightMission();
    const std::vector<std::vector<std::array<int32_t, 2>>> areas = {
        {{135000000, -440000000}, {135000000, -439000000}, {136000000, -439000000}}, {{0, 0}, {1, 1}}};
    MkwScript loop, other;
    loop.id = 1;
    loop.commands = {MkwCmd(OP_OBJVAR, 1, {0xC0, 0x100001}), MkwCmd(OP_SYSVAR, 0, {-1}),
                     MkwCmd(OP_ADDVC, 1, {0xD4, 1}, "top"), MkwCmd(OP_DELAY, 1, {20}),
                     MkwCkBounds(1, 0xEC, 0, areas, false), MkwCkBounds(0, 0xEC, 1, areas, true),
                     MkwCmd(OP_JVLC, 1, {0xD4, 3, MkwLabel("top")}), MkwCmd(OP_OBJVAR, 2, {0xD8, 4})};
    other.id = 2;
    other.commands = {MkwCmd(OP_OBJVAR, 2, {0xC0, 0xA01C0005}), MkwCmd(OP_OBJVAR, 2, {0xFC, 1}),
                      MkwCmd(OP_WAIT_MASK_SET, 2, {0xD8, 4}), MkwCmd(OP_WAITVGC, 1, {0xD4, 2}),
                      MkwCmd(OP_JUMP, 2, {MkwLabel("top2")}), MkwCmd(OP_OBJVAR, 2, {0xC4, 60}, "top2")};
    script.scripts.push_back(loop);
    script.scripts.push_back(other);
    std::vector<uint8_t> mission;
    std::string error;
    ok = ok && MkwMissionImage(script, &mission, &error) && Put(out, "missionscript", "ZR4X10.DAT", mission);
    // The training sample: messages, the waypoint loops of the tower and its script's end; and
    // the object, scenery, sound and end commands on a record-only object and scenery records.
    std::vector<uint8_t> training;
    ok = ok && MkwMissionImage(MkwTrainingMission(), &training, &error) &&
         Put(out, "missionscript", "TRAINING.DAT", training);
    MkwMission objects = MkwFreeFlightMission();
    objects.scenery = {SnRecord{135000000, -440000000, 7, 0, 3}};
    MkwScript site;
    site.id = 1;
    site.commands = {MkwCmd(OP_OBJVAR, 1, {0xC0, 0x100001}), MkwCmd(OP_OBJVAR, 1, {0xE0, MkwText("SITE")}),
                     MkwCmd(OP_SETPOS, 1, {135000000, -440000000, 500}), MkwCmd(OP_MESSAGE, 1, {MkwText("HELLO")}),
                     MkwCmd(OP_SETORD, 1, {0x150, 2002, 4}), MkwCmd(OP_SET_SN_STATE, 1, {0, 5}),
                     MkwCmd(OP_WAIT_SN_OBJ_EC, 1, {0, 5}), MkwCmd(OP_PLAYSND, 1, {MkwText("mradio.wav"), 0}),
                     MkwCmd(OP_START_A_FIRE, 1, {0, 1, 0, 0}), MkwCmd(OP_DESTRUCT, 1),
                     MkwCmd(OP_CLEAR_DESTROYED, 1), MkwCmd(OP_REMOVE, 1), MkwCmd(OP_END_MISSION, 1, {2})};
    objects.scripts.push_back(site);
    std::vector<uint8_t> objectsImage;
    ok = ok && MkwMissionImage(objects, &objectsImage, &error) &&
         Put(out, "missionscript", "OBJECTS.DAT", objectsImage);
    if (!ok)
        fprintf(stderr, "fuzzseeds: could not write the seeds into %s\n", out.c_str());
    return ok ? 0 : 1;
}
