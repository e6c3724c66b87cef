// Voice warnings and radio calls: one play routine without arguments for every wave of the
// cockpit voice ("m" waves, voices level) and of the radio ("w" waves, chatter level with the
// one-shot radio volume), generated from one table of routine, wave and primitive. A voice
// routine is Voice + the stem without its leading m (VoicePullup plays "mpullup.wav"), a radio
// routine Radio + the stem without its leading w (RadioGotlock plays "wgotlock.wav"); the
// time-compression voices keep their handle. RadioFox3 plays "mfox3.wav" on the radio, and
// VoiceEject plays the application folder's "meject.wav" three times through the script's
// primitive. Nothing plays once the player's seat has left the aircraft. Owns the routine
// table and VoiceTimeSuppression.
#pragma once
#include <cstdint>

// X(routine, wave, primitive): the primitive is one of SoundPlayVoice, SoundPlayRadioCall,
// SoundPlayTimeVoice, VoiceTimeUnsuppressed (the time voice while VoiceTimeSuppression is
// clear) and VoiceScriptThrice (the application folder's file, 3 times, centred).
#define SOUND_VOICE_ROUTINES(X)                                       \
    X(VoicePullup, "mpullup.wav", SoundPlayVoice)                     \
    X(VoiceEject, "meject.wav", VoiceScriptThrice)                    \
    X(VoiceCmpstal, "mcmpstal.wav", SoundPlayVoice)                   \
    X(VoiceStrcdmg, "mstrcdmg.wav", SoundPlayVoice)                   \
    X(VoiceNoord, "mnoord.wav", SoundPlayVoice)                       \
    X(VoiceAplton, "maplton.wav", SoundPlayVoice)                     \
    X(VoiceApltoff, "mapltoff.wav", SoundPlayVoice)                   \
    X(VoiceJameron, "mjameron.wav", SoundPlayVoice)                   \
    X(VoiceJamroff, "mjamroff.wav", SoundPlayVoice)                   \
    X(VoiceChafout, "mchafout.wav", SoundPlayVoice)                   \
    X(VoiceFlarout, "mflarout.wav", SoundPlayVoice)                   \
    X(VoiceAtorgon, "matorgon.wav", SoundPlayVoice)                   \
    X(VoiceAtorgof, "matorgof.wav", SoundPlayVoice)                   \
    X(VoiceHookdwn, "mhookdwn.wav", SoundPlayVoice)                   \
    X(VoiceHookup, "mhookup.wav", SoundPlayVoice)                     \
    X(VoiceLtravon, "mltravon.wav", SoundPlayVoice)                   \
    X(VoiceLtravof, "mltravof.wav", SoundPlayVoice)                   \
    X(VoiceTimcmp0, "mtimcmp0.wav", VoiceTimeUnsuppressed)            \
    X(VoiceTimcmp1, "mtimcmp1.wav", SoundPlayTimeVoice)               \
    X(VoiceTimcmp3, "mtimcmp3.wav", SoundPlayTimeVoice)               \
    X(VoiceTimcmp4, "mtimcmp4.wav", SoundPlayTimeVoice)               \
    X(VoiceRearmed, "mrearmed.wav", SoundPlayVoice)                   \
    X(VoiceStall, "mstall.wav", SoundPlayVoice)                       \
    X(VoiceGearup, "mgearup.wav", SoundPlayVoice)                     \
    X(VoiceGeardwn, "mgeardwn.wav", SoundPlayVoice)                   \
    X(VoiceEmiting, "memiting.wav", SoundPlayVoice)                   \
    X(VoiceBayopen, "mbayopen.wav", SoundPlayVoice)                   \
    X(VoiceBayclse, "mbayclse.wav", SoundPlayVoice)                   \
    X(VoiceLowfuel, "mlowfuel.wav", SoundPlayVoice)                   \
    X(VoiceBgofuel, "mbgofuel.wav", SoundPlayVoice)                   \
    X(VoiceFuelout, "mfuelout.wav", SoundPlayVoice)                   \
    X(VoiceHostile, "mhostile.wav", SoundPlayVoice)                   \
    X(VoiceIlsactv, "milsactv.wav", SoundPlayVoice)                   \
    X(VoiceEngfail, "mengfail.wav", SoundPlayVoice)                   \
    X(VoiceLftfail, "mlftfail.wav", SoundPlayVoice)                   \
    X(VoiceHydfail, "mhydfail.wav", SoundPlayVoice)                   \
    X(VoiceElcfail, "melcfail.wav", SoundPlayVoice)                   \
    X(VoiceWeapmlf, "mweapmlf.wav", SoundPlayVoice)                   \
    X(VoiceGerfail, "mgerfail.wav", SoundPlayVoice)                   \
    X(VoiceEnylock, "menylock.wav", SoundPlayVoice)                   \
    X(VoiceChaff, "mchaff.wav", SoundPlayVoice)                       \
    X(VoiceFlare, "mflare.wav", SoundPlayVoice)                       \
    X(VoiceColisin, "mcolisin.wav", SoundPlayVoice)                   \
    X(VoiceIrmisl, "mirmisl.wav", SoundPlayVoice)                     \
    X(VoiceRdrmisl, "mrdrmisl.wav", SoundPlayVoice)                   \
    X(VoiceIrsam, "mirsam.wav", SoundPlayVoice)                       \
    X(VoiceRadsam, "mradsam.wav", SoundPlayVoice)                     \
    X(VoiceFox1, "mfox1.wav", SoundPlayVoice)                         \
    X(VoiceFox2, "mfox2.wav", SoundPlayVoice)                         \
    X(VoiceMaverik, "mmaverik.wav", SoundPlayVoice)                   \
    X(VoiceBomb, "mbomb.wav", SoundPlayVoice)                         \
    X(VoiceGun, "mgun.wav", SoundPlayVoice)                           \
    X(VoiceWrncrsm, "mwrncrsm.wav", SoundPlayVoice)                   \
    X(VoiceMinrdmg, "mminrdmg.wav", SoundPlayVoice)                   \
    X(VoiceFueleak, "mfueleak.wav", SoundPlayVoice)                   \
    X(VoiceBrkinop, "mbrkinop.wav", SoundPlayVoice)                   \
    X(VoiceMaxalti, "mmaxalti.wav", SoundPlayVoice)                   \
    X(VoiceTgtorng, "mtgtorng.wav", SoundPlayVoice)                   \
    X(VoiceMach1, "mmach1.wav", SoundPlayVoice)                       \
    X(VoiceRdylnch, "mrdylnch.wav", SoundPlayVoice)                   \
    X(VoiceRdrrng1, "mrdrrng1.wav", SoundPlayVoice)                   \
    X(VoiceRdrrng2, "mrdrrng2.wav", SoundPlayVoice)                   \
    X(VoiceRdrrng5, "mrdrrng5.wav", SoundPlayVoice)                   \
    X(VoiceRdrng10, "mrdrng10.wav", SoundPlayVoice)                   \
    X(VoiceRdrng20, "mrdrng20.wav", SoundPlayVoice)                   \
    X(VoiceRdrng40, "mrdrng40.wav", SoundPlayVoice)                   \
    X(VoiceRdrng80, "mrdrng80.wav", SoundPlayVoice)                   \
    X(VoiceRdrg160, "mrdrg160.wav", SoundPlayVoice)                   \
    X(VoiceCrashon, "mcrashon.wav", SoundPlayVoice)                   \
    X(VoiceCrashof, "mcrashof.wav", SoundPlayVoice)                   \
    X(VoiceInvulnr, "minvulnr.wav", SoundPlayVoice)                   \
    X(VoiceVulnera, "mvulnera.wav", SoundPlayVoice)                   \
    X(VoiceLimfuel, "mlimfuel.wav", SoundPlayVoice)                   \
    X(VoiceUnlmful, "munlmful.wav", SoundPlayVoice)                   \
    X(RadioGotlock, "wgotlock.wav", SoundPlayRadioCall)               \
    X(RadioFox1, "wfox1.wav", SoundPlayRadioCall)                     \
    X(RadioFox2, "wfox2.wav", SoundPlayRadioCall)                     \
    X(RadioFox3, "mfox3.wav", SoundPlayRadioCall)                     \
    X(RadioMaverik, "wmaverik.wav", SoundPlayRadioCall)               \
    X(RadioBomb, "wbomb.wav", SoundPlayRadioCall)                     \
    X(RadioNicesht, "wnicesht.wav", SoundPlayRadioCall)               \
    X(RadioSplashd, "wsplashd.wav", SoundPlayRadioCall)               \
    X(RadioImhit, "wimhit.wav", SoundPlayRadioCall)                   \
    X(RadioTkngfre, "wtkngfre.wav", SoundPlayRadioCall)               \
    X(RadioGoingdn, "wgoingdn.wav", SoundPlayRadioCall)               \
    X(RadioEjectng, "wejectng.wav", SoundPlayRadioCall)               \
    X(RadioLstfrnd, "wlstfrnd.wav", SoundPlayRadioCall)               \
    X(RadioIgothim, "wigothim.wav", SoundPlayRadioCall)               \
    X(RadioIkiltrg, "wikiltrg.wav", SoundPlayRadioCall)               \
    X(RadioTrgdest, "wtrgdest.wav", SoundPlayRadioCall)               \
    X(RadioNoord, "wnoord.wav", SoundPlayRadioCall)                   \
    X(RadioImlockd, "wimlockd.wav", SoundPlayRadioCall)               \
    X(RadioSamsair, "wsamsair.wav", SoundPlayRadioCall)               \
    X(RadioNowing, "wnowing.wav", SoundPlayRadioCall)                 \
    X(RadioAtakair, "watakair.wav", SoundPlayRadioCall)               \
    X(RadioAtakgnd, "watakgnd.wav", SoundPlayRadioCall)               \
    X(RadioHolding, "wholding.wav", SoundPlayRadioCall)               \
    X(RadioForming, "wforming.wav", SoundPlayRadioCall)               \
    X(RadioFormed, "wformed.wav", SoundPlayRadioCall)                 \
    X(RadioCatchup, "wcatchup.wav", SoundPlayRadioCall)               \
    X(RadioNotargt, "wnotargt.wav", SoundPlayRadioCall)               \
    X(RadioTgtngme, "wtgtngme.wav", SoundPlayRadioCall)               \
    X(RadioImonit, "wimonit.wav", SoundPlayRadioCall)                 \
    X(RadioTgtdest, "wtgtdest.wav", SoundPlayRadioCall)               \
    X(RadioBdtdest, "wbdtdest.wav", SoundPlayRadioCall)               \
    X(RadioTgtfrnd, "wtgtfrnd.wav", SoundPlayRadioCall)               \
    X(RadioTgthit, "wtgthit.wav", SoundPlayRadioCall)                 \
    X(RadioBndthit, "wbndthit.wav", SoundPlayRadioCall)               \
    X(RadioBndtdet, "wbndtdet.wav", SoundPlayRadioCall)               \
    X(RadioTargdet, "wtargdet.wav", SoundPlayRadioCall)               \
    X(RadioShipdet, "wshipdet.wav", SoundPlayRadioCall)               \
    X(RadioKilfrnd, "wkilfrnd.wav", SoundPlayRadioCall)               \
    X(RadioFirfrnd, "wfirfrnd.wav", SoundPlayRadioCall)               \
    X(RadioLokfrnd, "wlokfrnd.wav", SoundPlayRadioCall)

#define SOUND_VOICE_DECLARE(routine, wave, primitive) void routine(void);
SOUND_VOICE_ROUTINES(SOUND_VOICE_DECLARE)
#undef SOUND_VOICE_DECLARE

// The routine table itself, for the sound pack's checks: each routine with its wave and the
// primitive that plays it.
enum VoicePrimitive : uint8_t {
    VOICE_PRIMITIVE_VOICE,   // SoundPlayVoice: the pack's wave at the voices level
    VOICE_PRIMITIVE_RADIO,   // SoundPlayRadioCall: the pack's wave at the chatter level
    VOICE_PRIMITIVE_TIME,    // SoundPlayTimeVoice (also while suppression is off): handle kept
    VOICE_PRIMITIVE_SCRIPT,  // the application folder's file through SoundPlayScript
};
struct VoiceRoutineRec {
    const char *routine;
    void (*play)(void);
    const char *wave;
    VoicePrimitive primitive;
};
extern const VoiceRoutineRec kVoiceRoutines[];
extern const int kVoiceRoutineCount;

// While non-zero the time-compression-off voice (VoiceTimcmp0) says nothing.
extern uint8_t VoiceTimeSuppression;

// The radio call of a friendly launch by its kind (sim/weapons.h: RADIO_FOX1 .. RADIO_BOMB):
// RadioFox1, RadioFox2, RadioFox3, RadioMaverik or RadioBomb; any other kind says nothing.
void SoundRadioLaunchCall(int call);
