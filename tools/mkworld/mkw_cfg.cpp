// Sample-world writer of the settings record "ZR4.CFG": the default record (digital sound
// enabled, everything else zero; the configuration file supplies the rest), written from the
// simulator's own record layout so the two cannot drift apart.
#include "tools/mkworld/mkw_cfg.h"

#include "core/settingsrec.h"
#include "tools/mkworld/mkworld.h"

int MkwWriteCfg(const std::string &root)
{
    SettingsRecord rec;
    SettingsRecordDefault(&rec);
    std::vector<uint8_t> bytes;
    MkwPutBytes(bytes, &rec, sizeof rec);
    return MkwWriteFile(root, "ZR4.CFG", bytes);
}
MKW_WRITER("cfg", MkwWriteCfg);
