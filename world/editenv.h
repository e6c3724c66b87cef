// The editor's two small files in the application folder: "EDIT.ENV", where the editor's viewer
// stood and looked, and "MISSION.OVR", the mission objects moved or changed in the editor and
// the objects of its buffer, with its one ".BAK" backup a run; and the snapshot of the mission
// data the override file's words and names refer to. Owns the snapshot's size and the flag of
// the run's first save. (SaveEditEnv and SaveMissionOverride are declared in world/world.h.)
#pragma once
#include <cstdint>

enum : uint32_t { MISSION_OVR_MAGIC = 7221999 };
enum : int32_t {
    EDIT_ENV_BYTES = 24,
    MISSION_OVR_HEADER_BYTES = 12,
    MISSION_OVR_ENTRY_BYTES = 72,
    MISSION_OVR_NAME_BYTES = 32,
    MISSION_OVR_BUFFER_BYTES = 500000,
    MISSION_OVR_MAX_ENTRIES = (MISSION_OVR_BUFFER_BYTES - MISSION_OVR_HEADER_BYTES) / MISSION_OVR_ENTRY_BYTES,
    MISSION_SNAPSHOT_SPARE = 256,
};
static_assert(MISSION_OVR_MAX_ENTRIES == 6944);
// Byte offsets in "EDIT.ENV" and in an override entry.
enum : int32_t {
    EDIT_ENV_LATITUDE_AT = 0, EDIT_ENV_LONGITUDE_AT = 4, EDIT_ENV_ALTITUDE_AT = 8,
    EDIT_ENV_PITCH_AT = 12, EDIT_ENV_HEADING_AT = 16, EDIT_ENV_MAP_VIEW_AT = 20,
    OVR_ENTRY_INDEX_AT = 0, OVR_ENTRY_WORD_AT = 4, OVR_ENTRY_NAME_AT = 8, OVR_ENTRY_LATITUDE_AT = 40,
    OVR_ENTRY_LONGITUDE_AT = 44, OVR_ENTRY_ALTITUDE_AT = 48, OVR_ENTRY_HEADING_AT = 52,
    OVR_ENTRY_STATE_A_AT = 56, OVR_ENTRY_STATE_B_AT = 60,
};
// The index of an entry for an object of the editor's buffer.
enum : int32_t { OVR_ENTRY_SUPPLEMENTAL = -1 };
// The set-position command's fields, from the command's first byte.
enum : uint32_t {
    SETPOS_LATITUDE_AT = 4, SETPOS_LONGITUDE_AT = 8, SETPOS_ALTITUDE_AT = 12, SETPOS_HEADING_AT = 16,
    SETPOS_COMMAND_BYTES = 20,
};
// The object's data word: the third 32-bit word from its first command.
enum : uint32_t { MISSION_OBJECT_WORD_AT = 8 };

// ---- "EDIT.ENV" -------------------------------------------------------------------------------
// SaveEditEnv (world/world.h) writes it only while the editor environment is active, logging
// "FILE WRITE ERROR: " and the path on failure. LoadEditEnv reopens the editor environment at
// the place it holds: 0, or 1 when nothing was read (no file, one shorter than 24 bytes, or a
// latitude or longitude that is no finite number on the globe).
int LoadEditEnv(void);

// ---- Mission data snapshot -------------------------------------------------------------------
// Copies the mission data block into the snapshot (its size + 256 bytes, allocated the first
// time), when the block has a size. The snapshot is freed with the world data files.
// Its bytes are WorldDataFiles.missionSnapshotSize (world/worlddata.h).
void SnapshotMissionData(void);

// ---- "MISSION.OVR" --------------------------------------------------------------------------
// Reads "MISSION.OVR" whole and applies it (no report of a missing file): 0 applied, 1 refused
// or nothing read.
int LoadMissionOverride(void);
// Applies an override image of `size` bytes: 0 applied, 1 refused (another magic or mission).
// Only entries that lie wholly inside the image are taken; a count beyond them logs an error.
int ApplyMissionOverride(const uint8_t *image, int32_t size);
// SaveMissionOverride (world/world.h) acts only while the override-changed flag is set (it is
// cleared): the run's first save renames the old file to "MISSION.BAK" (BackupMissionOverride),
// then the objects' positions are written back to their commands, the file is written and the
// menu sound plays.
int BackupMissionOverride(void);
// Builds the file into a 500,000-byte buffer and saves it through the core's replacing save:
// 0, or 1 when the buffer could not be had.
int WriteMissionOverride(void);
// The header and the entries (at most as many as `capacity` holds, and at most 6,944): bytes.
int32_t BuildMissionOverride(uint8_t *buffer, int32_t capacity);
// Whether this run has saved the override file (and so made its backup) already.
extern uint8_t MissionOverrideSaved;
