// Voice warnings and radio calls: every routine of the table names its wave and hands it to
// its primitive; the primitives keep quiet while sound is off and once the player's seat has
// left the aircraft. Owns the routine table and VoiceTimeSuppression.
#include "sound/voices.h"

#include "sim/weapons.h"
#include "sound/effects.h"

uint8_t VoiceTimeSuppression;

// The time-compression-off voice, unless the time voices are held back.
static void VoiceTimeUnsuppressed(const char *name)
{
    if (VoiceTimeSuppression == 0)
        SoundPlayTimeVoice(name);
}

// The eject warning is the application folder's file, spoken three times, centred.
static void VoiceScriptThrice(const char *name)
{
    if (!SoundVoicesSilenced())
        SoundPlayScript(name, 3, 0.0f);
}

#define SOUND_VOICE_DEFINE(routine, wave, primitive) \
    void routine(void) { primitive(wave); }
SOUND_VOICE_ROUTINES(SOUND_VOICE_DEFINE)
#undef SOUND_VOICE_DEFINE

static constexpr VoicePrimitive VoicePrimitiveOf(void (*p)(const char *))
{
    return p == SoundPlayVoice       ? VOICE_PRIMITIVE_VOICE
           : p == SoundPlayRadioCall ? VOICE_PRIMITIVE_RADIO
           : p == VoiceScriptThrice  ? VOICE_PRIMITIVE_SCRIPT
                                     : VOICE_PRIMITIVE_TIME;
}

#define SOUND_VOICE_ROW(routine, wave, primitive) {#routine, routine, wave, VoicePrimitiveOf(primitive)},
const VoiceRoutineRec kVoiceRoutines[] = {SOUND_VOICE_ROUTINES(SOUND_VOICE_ROW)};
#undef SOUND_VOICE_ROW
const int kVoiceRoutineCount = (int)(sizeof kVoiceRoutines / sizeof kVoiceRoutines[0]);

void SoundRadioLaunchCall(int call)
{
    switch (call) {
    case RADIO_FOX1: RadioFox1(); break;
    case RADIO_FOX2: RadioFox2(); break;
    case RADIO_FOX3: RadioFox3(); break;
    case RADIO_MAVERICK: RadioMaverik(); break;
    case RADIO_BOMB: RadioBomb(); break;
    default: break;
    }
}
