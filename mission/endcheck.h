// Mission end check and hit prompt: the verdict of the mission objects' end conditions that
// the world step asks for while a mission runs, and the "HAS BEEN HIT." line of the screen
// that tells the player the mission can no longer be achieved.
#pragma once
#include <cstdint>

struct MissionObjectRecord;

// End conditions: bits of record variable 0xD4.
enum : uint32_t {
    END_PROTECT = 0x1,  // the mission is lost when this object is lost
    END_DESTROY = 0x2,  // open until the object is destroyed
    END_DETECT = 0x4,   // open until the object is detected
    END_SCRIPT = 0x8,   // open until the object's script has ended
};

// -1 the mission is lost, 1 won, 0 still open (always 0 in free flight). A mission has goals
// when a record has a condition other than END_PROTECT; with goals and none open it is won.
// Every entry of the script list counts, its record marked invalid or not.
int MissionCheckEnd(void);
// The prompt line of the "MISSION CAN NO LONGER BE ACHIEVED." screen: the record's name (0 or
// empty gives "NO NAME"), cut to 28 characters, then " HAS BEEN HIT.", centred in 44 blanks.
enum : int { HIT_PROMPT_CHARS = 44, HIT_PROMPT_NAME_MAX = 28 };
void MissionHitPrompt(const MissionObjectRecord *rec);
// The prompt line all blanks.
void MissionHitPromptBlank(void);
