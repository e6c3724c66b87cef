// Storage of the settings record and its small accessors.
#include "core/settingsrec.h"

#include <cstring>

// Holds the shared settings record, finds a sound level's field by index and resets a record to
// its defaults.
SettingsRecord g_settingsRecord = {};

int32_t *SettingsSoundLevel(SettingsRecord *rec, int index)
{
    switch (index) {
    case SOUND_MUSIC: return &rec->musicLevel;
    case SOUND_CHATTER: return &rec->chatterLevel;
    case SOUND_EFFECTS: return &rec->effectsLevel;
    case SOUND_WARNINGS: return &rec->warningsLevel;
    case SOUND_ENGINE: return &rec->engineLevel;
    // SOUND_VOICES comes here, as does any index out of range.
    default: return &rec->voicesLevel;
    }
}

void SettingsRecordDefault(SettingsRecord *rec)
{
    // Clears the reserved bytes too; a sound level of 0 means full volume, not mute.
    memset(rec, 0, sizeof *rec);
    rec->digitalSoundEnable = 1;
}
