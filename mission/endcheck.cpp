// Mission end check and hit prompt: walks the end conditions of every scripted mission object
// for the world step's verdict, and writes the lost object's name into the prompt line of the
// "MISSION CAN NO LONGER BE ACHIEVED." screen.
#include "mission/endcheck.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cockpit/screentable.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "mission/scriptops.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

// MissionCheckEnd walks the script list once, adding up lost objects and open conditions, and
// draws the verdict only after the walk. Objects of the table are judged by their MOBJ flags, the
// others by flags in their record. Each lost protected object goes through MissionHitPrompt, which
// blanks and rewrites the same screen field, so with several losses the last one in list order is
// the one named.
static const char kHitText[] = " HAS BEEN HIT.";
enum : int { HIT_TEXT_CHARS = sizeof kHitText - 1 };
// 44 - 14 - 2 = 28: the longest name still leaves one blank at either end of the line.
static_assert((int)HIT_PROMPT_NAME_MAX == (int)HIT_PROMPT_CHARS - (int)HIT_TEXT_CHARS - 2);

void MissionHitPromptBlank(void)
{
    int length = 0;
    char *line = ScreenFieldText(SCREEN_FIELD_HIT_PROMPT, &length);
    if (line && length > 0) std::memset(line, ' ', (size_t)length);
}

void MissionHitPrompt(const MissionObjectRecord *rec)
{
    std::string name = rec && rec->varName ? MissionImageText(MissionImage(), rec->varName, HIT_PROMPT_CHARS)
                                           : std::string();
    if (name.empty()) name = "NO NAME";
    MissionHitPromptBlank();
    int length = 0;
    char *line = ScreenFieldText(SCREEN_FIELD_HIT_PROMPT, &length);
    // The copies below do no checking of their own, so a field shorter than the full 44 characters
    // stays blank.
    if (!line || length < HIT_PROMPT_CHARS) return;
    const int n = std::min((int)name.size(), (int)HIT_PROMPT_NAME_MAX);
    // A name of 6 characters gives (44 - 20) / 2 = 12, so the text fills columns 12 to 31. With an
    // odd total the spare blank falls on the right.
    const int start = (HIT_PROMPT_CHARS - (n + HIT_TEXT_CHARS)) / 2;
    std::memcpy(line + start, name.data(), (size_t)n);
    std::memcpy(line + start + n, kHitText, HIT_TEXT_CHARS);
}

static bool PositionZero(const MOBJ *obj) { return obj->positionX == 0 && obj->altitude == 0 && obj->positionZ == 0; }

int MissionCheckEnd(void)
{
    if (FlightKind == 2) return 0;
    MissionImageRef img = MissionImage();
    bool goals = false;
    int open = 0, lost = 0;
    ScriptListEntry entry;
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &entry) == MISSION_ENTRY; i++) {
        MissionObjectRecord *rec = MissionObjectLookup(entry.id).record;
        if (!rec) continue;
        const uint32_t c = rec->varEndConditions;
        if (c & ~END_PROTECT) goals = true;
        int16_t word = 0;
        // A command word that cannot be read counts as a script still running, which holds back
        // the win.
        const bool scriptOpen = (c & END_SCRIPT) && (!MissionImageI16(img, entry.position, &word) || word != OP_END);
        MOBJ *obj = nullptr;
        switch (ScriptRecordRef(rec, &obj)) {
        case SCRIPT_REF_TABLE: {
            const bool active = (obj->Flags0 & FLAGS0_ACTIVE) != 0;
            const bool destroyed = (obj->Flags5 & FLAGS5_DAMAGED) != 0;
            if (c & END_PROTECT) {
                // The position is tested before the flags: a protected object at all zeros counts
                // as open, not lost, even when it is inactive.
                if (PositionZero(obj)) {
                    open++;
                } else if (!active || destroyed) {
                    lost++;
                    MissionHitPrompt(rec);
                }
            }
            // Here too an object at all zeros stays open whatever its flags say. One object may
            // add several to the count, which does no harm because only zero or not zero matters.
            if ((c & END_DESTROY) && (PositionZero(obj) || (active && !destroyed))) open++;
            if ((c & END_DETECT) && !(obj->Flags5 & FLAGS5_RADAR_SEEN)) open++;
            break;
        }
        case SCRIPT_REF_NONE:
        case SCRIPT_REF_PLACED: {
            const bool destroyed = (rec->flags & MREC_F_DESTROYED) != 0;
            if ((c & END_PROTECT) && destroyed) {
                lost++;
                MissionHitPrompt(rec);
            }
            if ((c & END_DESTROY) && !destroyed) open++;
            if ((c & END_DETECT) && !(rec->markFlags & (MREC_M_NAV_TARGET | MREC_M_SPECIAL_TARGET))) open++;
            break;
        }
        case SCRIPT_REF_OTHER:
            // The continue belongs to the for loop, so the script condition of such an entry is
            // not counted either.
            DebugTrap();
            continue;
        }
        if (scriptOpen) open++;
    }
    // A loss outranks everything: the result is -1 even when every goal has been met.
    if (lost > 0) return -1;
    return goals && open == 0 ? 1 : 0;
}
