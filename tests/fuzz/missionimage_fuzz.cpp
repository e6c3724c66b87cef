// Fuzz target: the mission image as every consumer reads it once "simdata\ZR4X10.DAT" is
// loaded: the header, the id cross tables, the navigation points with their texts, the scenery
// records, the network object list and every script of the list command by command with all
// of its arguments.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "world/worlddata.h"

static void ReadArguments(MissionImageRef img, const ScriptCommand &cmd)
{
    const ScriptOpcodeInfo &info = ScriptOpcodeTable[cmd.opcode];
    for (int i = 0; i < info.argCount; i++) {
        const ScriptArgLayout &a = info.args[i];
        uint16_t u16;
        uint32_t u32;
        switch (a.kind) {
        case SARG_I16:
        case SARG_U16:
            ScriptArgU16(img, cmd, a.offset, &u16);
            break;
        case SARG_TEXT:
            ScriptArgU32(img, cmd, a.offset, &u32);
            MissionImageText(img, u32, 64);
            break;
        case SARG_CHARS:
            MissionImageText(img, cmd.position + a.offset, SCRIPT_SOUND_NAME_CHARS - 1);
            break;
        default:
            ScriptArgU32(img, cmd, a.offset, &u32);
            break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A block exactly as long as the bytes, so any read past the image is a read past the block.
    static std::vector<uint8_t> records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *block = static_cast<uint8_t *>(std::malloc(size ? size : 1));
    if (!block) return 0;
    if (size) std::memcpy(block, data, size);
    WorldDataFilesRec saved = WorldDataFiles;
    WorldDataFiles.missionData = block;
    WorldDataFiles.missionDataSize = (int32_t)size;
    MissionObjectVars = records.data();
    MissionImageRef img = MissionImage();

    MissionHeader h;
    MissionHeaderRead(img, &h);
    InitObjectsXrefs();
    NavPointRecord n;
    for (int i = 0; MissionNavPointRead(img, i, &n) == MISSION_ENTRY; i++) {
        MissionImageText(img, n.nameOffset, NAV_NAME_CHARS);
        MissionImageText(img, n.textOffset, NAV_TEXT_CHARS);
    }
    SnRecord s;
    for (int i = 0; MissionSnRecordRead(img, i, &s) == MISSION_ENTRY; i++) MissionSnObject(i);
    int32_t netId;
    for (int i = 0; MissionNetObjectRead(img, i, &netId) == MISSION_ENTRY; i++) MissionObjectLookup(netId);
    ScriptListEntry e;
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &e) == MISSION_ENTRY; i++) {
        MissionLookup l = MissionObjectLookup(e.id);
        if (l.record) MissionImageText(img, l.record->varName, 64);
        uint32_t pos = e.position;
        for (int k = 0; k < 256; k++) {
            ScriptCommand cmd;
            if (ScriptCommandRead(img, pos, &cmd) != SCRIPT_CMD_OK) break;
            ReadArguments(img, cmd);
            pos += cmd.length;
        }
    }

    WorldDataFiles = saved;
    MissionObjectVars = nullptr;
    std::free(block);
    return 0;
}
