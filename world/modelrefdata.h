// Model reference lists and the model library as bytes: the entry layout of a list, the
// library's index records, the single model file's header, and the rows of the built-in
// generic list. Inline and free of state, so that the sample-world builder, which links no
// subsystem, writes its lists and its library with the same table the simulator reads.
#pragma once
#include <cstdint>

// A list: a u16 header, entries back to back (no alignment), then the u32 end marker in the
// place of a type code. An entry: u32 type code, u32 flags, u32 alternate code, u32 spare,
// three u32 words that the file leaves 0 (model, size, expiry: in memory they live beside the
// list), then the file name and the display name, each NUL-terminated.
enum : uint32_t {
    MODEL_REF_END = 0xFFFFFFFFu,
    MODEL_REF_DELETED = 0x5555,          // the type code of a deleted entry
    MODEL_REF_CLASS_MASK = 0x1FFFE000,   // the class of a type code
    MODEL_REF_LOAD_REQUESTED = 0x2,      // flags: set once, at the first lookup without a model
    MODEL_REF_PREVIOUS = 0xFF,           // a file name's first byte: the previous entry's model
};
enum : int32_t {
    MODEL_REF_HEADER_BYTES = 2,
    MODEL_REF_FIXED_BYTES = 28,          // the words before the file name
    MODEL_REF_CODE_AT = 0,
    MODEL_REF_FLAGS_AT = 4,
    MODEL_REF_ALT_CODE_AT = 8,
    MODEL_REF_NAME_AT = 28,
};

// The library "simdata\ZR3X06.DAT": the index of 12-byte records (u32 not used, u32 offset of
// the model from the start of the file, u32 size), record i for entry i of the generic list,
// then the models. The index's length is record 0's offset, where the first model begins.
enum : int32_t {
    MODEL_LIB_RECORD_BYTES = 12,
    MODEL_LIB_OFFSET_AT = 4,
    MODEL_LIB_SIZE_AT = 8,
    MODEL_FILE_HEADER_BYTES = 32,        // a single model file (".BIN") starts with this header
};

// One row of the built-in generic list.
struct ModelGenericRow {
    uint32_t code;
    uint32_t flags;
    uint32_t altCode;
    const char *file;   // "\xFF": the model of the nearest earlier entry with a name of its own
    const char *name;
};

enum : int32_t { MODEL_GENERIC_ENTRIES = 142 };
enum : uint16_t { MODEL_GENERIC_HEADER = 25 };

inline constexpr ModelGenericRow ModelGenericRows[MODEL_GENERIC_ENTRIES] = {
    {0x1C0001, 1, 0x200, "F14", "F-14"},  // 0
    {0x501, 1, 0x501, "F14CNPY", "F-14 CANOPY"},  // 1
    {0x1C0002, 1, 0x201, "F16", "F-16"},  // 2
    {0x503, 1, 0x503, "F16CNPY", "F-16 CANOPY"},  // 3
    {0x1C0003, 1, 0x202, "F18", "F/A-18"},  // 4
    {0x504, 1, 0x504, "F18CNPY", "F/A-18 CANOPY"},  // 5
    {0x1C0004, 1, 0x203, "F22", "F-22"},  // 6
    {0x505, 1, 0x505, "F22CNPY", "F-22 CANOPY"},  // 7
    {0x5555, 0, 0x5555, "F111", "F-111"},  // 8
    {0x5555, 0, 0x5555, "MIR2000", "MIRAGE 2000"},  // 9
    {0x1C0005, 1, 0x207, "MIG25", "MiG-25"},  // 10
    {0x1C0006, 1, 0x208, "MIG29", "MiG-29"},  // 11
    {0x1C0007, 1, 0x209, "SU27", "SU-27"},  // 12
    {0x1C000D, 1, 0x210, "MIG42", "MiG-42"},  // 13
    {0x508, 1, 0x508, "M42CNPY", "MiG-42 CANOPY"},  // 14
    {0x1C000A, 1, 0x20C, "E3SENTRY", "E3-SENTRY (AWACS)"},  // 15
    {0x1C000B, 1, 0x20D, "B707", "B-707"},  // 16
    {0x5555, 0, 0x5555, "IL76", "IL-76"},  // 17
    {0x1A0022, 1, 0x304, "SEAKING", "SEA KING"},  // 18
    {0x1A001E, 1, 0x300, "HIND", "Mi-24 HIND"},  // 19
    {0x1A001F, 1, 0x301, "APACHE", "AH-64 APACHE"},  // 20
    {0x1A0020, 1, 0x302, "BLKHWK", "UH-60 BLACKHAWK"},  // 21
    {0x1A0021, 1, 0x303, "COMANCHE", "RAH-66 COMMANCHE"},  // 22
    {0x1A0024, 1, 0x305, "HABALOON", "HOT AIR BALOON"},  // 23
    {0x100, 1, 0x100, "OCM", "CRUISE MISSILE"},  // 24
    {0x102, 1, 0x102, "OCM", "EXOCET"},  // 25
    {0x0, 1, 0x0, "OSW", "SIDEWINDER MISSILE"},  // 26
    {0x1, 1, 0x1, "AMRAAM", "AMRAAM MISSILE"},  // 27
    {0x5, 1, 0x5, "MAVERICK", "MAVERICK MISSILE"},  // 28
    {0x101, 1, 0x101, "OAM", "SCUD MISSILE"},  // 29
    {0x2, 1, 0x2, "PHOENIX", "PHOENIX MISSILE"},  // 30
    {0x600, 1, 0x600, "O82", "MARK-82 500LB BOMB"},  // 31
    {0x601, 1, 0x601, "O84", "MARK-84 2000LB BOMB"},  // 32
    {0x700, 1, 0x700, "GBU15", "GBU-15 LASER GUIDED BOMB"},  // 33
    {0x5555, 0, 0x0, "OSAM", "MOBILE SAM LAUNCER"},  // 34
    {0x5555, 0, 0x0, "OAAA", "MOBILE AAA VEHICLE"},  // 35
    {0x14805C, 1, 0x902, "M1A1", "M1A1 ABRAMS TANK"},  // 36
    {0x14805D, 0, 0x903, "LEOPARD", "LEOPARD TANK"},  // 37
    {0x14805E, 1, 0x904, "M35A", "M-35A TRUCK"},  // 38
    {0x14805F, 1, 0x905, "JEEP", "JEEP"},  // 39
    {0x148060, 1, 0x906, "OAPC", "ARMORED PERSONNEL CARRIER"},  // 40
    {0x148061, 1, 0x907, "HUMVEE", "HUMVEE"},  // 41
    {0x5555, 0, 0x5555, "CAR1", "CIVILIAN CAR 1"},  // 42
    {0x5555, 0, 0x5555, "CAR2", "CIVILIAN CAR 2"},  // 43
    {0x5555, 0, 0x5555, "TRUCK1", "CIVILIAN TRUCK 1"},  // 44
    {0x5555, 0, 0x5555, "TRUCK2", "CIVILIAN TRUCK 2"},  // 45
    {0x5555, 0, 0x5555, "TRAINENG", "TRAIN ENGINE"},  // 46
    {0x5555, 0, 0x5555, "TRAINBOX", "TRAIN BOXCAR"},  // 47
    {0x5555, 0, 0x5555, "TRAINFLT", "TRAIN FLATBED"},  // 48
    {0x5555, 0, 0x5555, "TRAINCAB", "TRAIN CABOOSE"},  // 49
    {0x130032, 1, 0x400, "O64", "AIRCRAFT CARRIER"},  // 50
    {0x130034, 1, 0x403, "MISLCRUS", "MISSILE CRUISER"},  // 51
    {0x130043, 1, 0x404, "BATTLSHP", "BATTLESHIP"},  // 52
    {0x130044, 1, 0x40B, "FRIGATE1", "FRIGATE 1"},  // 53
    {0x128045, 1, 0x40E, "TANKER1", "TANKER 1"},  // 54
    {0x130035, 1, 0x405, "OREPL", "REPLENTISH"},  // 55
    {0x130036, 1, 0x406, "OTRANS", "TRANSPORT SHIP"},  // 56
    {0x130037, 1, 0x407, "ONAUX", "N AUXILIARY"},  // 57
    {0x130038, 1, 0x408, "OESCORT", "ESCORT SHIP"},  // 58
    {0x130039, 1, 0x409, "OSUB", "SUBMARINE"},  // 59
    {0x13003A, 1, 0x40A, "OATAK", "FASTATTACK SHIP"},  // 60
    {0x128041, 0, 0x410, "CARGOSHP", "CARGO SHIP"},  // 61
    {0x128041, 0, 0x410, "CARGOSHP", "CARGO SHIP - DESTRUCT 1"},  // 62
    {0x12803D, 1, 0x40F, "BARGE", "BARGE"},  // 63
    {0x130046, 1, 0x413, "HOVRCRFT", "HOVERCRAFT"},  // 64
    {0x12803E, 1, 0x414, "TUGBOAT", "TUGBOAT"},  // 65
    {0x12803B, 0, 0x415, "SAILBOAT", "SAIL BOAT"},  // 66
    {0x5555, 0, 0x0, "na", ""},  // 67
    {0x128040, 0, 0x412, "FISHBOAT", "FISHING BOAT"},  // 68
    {0x13003F, 1, 0x411, "AMPHI", "AMPHIBIOUS ASAULT"},  // 69
    {0x5555, 1, 0x5555, "OPATROL", "PATROL BOAT"},  // 70
    {0x14805B, 0, 0x0, "FIXAAA", "AAA GUN"},  // 71
    {0x2283EF, 0, 0x0, "BARN1", "BARN 1"},  // 72
    {0x220022, 0, 0x0, "BARRACK1", "BARRACKS - MILITARY"},  // 73
    {0x23801E, 0, 0x0, "BRDGFLOA", "BRIDGE SECTION (FLOAT)"},  // 74
    {0x208001, 0, 0x0, "BLDNG1", "BUILDING 1"},  // 75
    {0x208002, 0, 0x0, "BLDNG2", "BUILDING 2"},  // 76
    {0x208003, 0, 0x0, "BLDNG3", "BUILDING 3"},  // 77
    {0x208004, 0, 0x0, "BLDNG4", "BUILDING 4"},  // 78
    {0x208005, 0, 0x0, "BLDNG5", "BUILDING 5"},  // 79
    {0x220017, 0, 0x0, "BUNKER1", "BUNKER 1"},  // 80
    {0x220017, 0, 0x0, "BUNKER1D1", "BUNKER 1 - DESTRUCT 1"},  // 81
    {0x220018, 0, 0x0, "BUNKER2", "BUNKER 2"},  // 82
    {0x220018, 0, 0x0, "BUNKER2D1", "BUNKER 2 - DESTRUCT 1"},  // 83
    {0x210000, 0, 0x0, "OTWR", "OLD CONTROL TOWER"},  // 84
    {0x210000, 0, 0x0, "OTWRD1", "OLD CTRL TWR - DESTRUCT 1"},  // 85
    {0x21001D, 0, 0x0, "CTOWER1", "CONTROL TOWER 1"},  // 86
    {0x248020, 0, 0x0, "CRANE1", "CRANE, LARGE T-SHAPED"},  // 87
    {0x210002, 0, 0x0, "ETOWER", "ELECTRICAL TOWER"},  // 88
    {0x248014, 0, 0x0, "FACTORY1", "FACTORY 1"},  // 89
    {0x248014, 0, 0x0, "FACTORY1D1", "FACTORY 1 - DESTRUCT 1"},  // 90
    {0x248015, 0, 0x0, "FACTORY2", "FACTORY 2"},  // 91
    {0x248015, 0, 0x0, "FACTORY2D1", "FACTORY 2 - DESTRUCT 1"},  // 92
    {0x220016, 0, 0x0, "HANGAR1", "HANGAR 1"},  // 93
    {0x220016, 0, 0x0, "HANGAR1D1", "HANGAR 1 - DESTRUCT 1"},  // 94
    {0x5555, 0, 0x5555, "HOUSE1", "HOUSE 1"},  // 95
    {0x5555, 0, 0x5555, "ICEBERG1", "ICEBERG 1"},  // 96
    {0x5555, 0, 0x5555, "ICEBERG2", "ICEBERG 2"},  // 97
    {0x5555, 0, 0x5555, "ICEBERG3", "ICEBERG 3"},  // 98
    {0x5555, 0, 0x5555, "ICEBERG4", "ICEBERG 4"},  // 99
    {0x210021, 0, 0x0, "LITHOUS1", "LIGHTHOUSE 1"},  // 100
    {0x220023, 0, 0x0, "TENTPERS", "TENT - MILITARY PERSONNEL"},  // 101
    {0x220024, 0, 0x0, "TENTCMD", "TENT - MILITARY COMMAND"},  // 102
    {0x24803A, 0, 0x0, "OILRIG", "OFFSHORE OIL RIG"},  // 103
    {0x24803A, 0, 0x0, "OILRIGD1", "OFFSHORE OIL RIG - DESTRUCT 1"},  // 104
    {0x248028, 0, 0x0, "TANKDOME", "OIL TANK - DOME"},  // 105
    {0x248027, 0, 0x0, "TANKBERM", "OIL TANK - BERM"},  // 106
    {0x24801F, 0, 0x0, "PIER1", "PIER 1"},  // 107
    {0x248029, 0, 0x0, "TANKPROP", "PROPANE TANK ON SUPPORTS"},  // 108
    {0x210025, 0, 0x0, "RADSTA1", "RADAR STATION 1"},  // 109
    {0x5555, 1, 0x0, "OSL", "SAM LAUNCHER"},  // 110
    {0x14805A, 0, 0x0, "FIXSAM", "SAM LAUNCHER"},  // 111
    {0x220026, 0, 0x0, "SATDISH1", "SATELLITE DISH 1"},  // 112
    {0x21001A, 0, 0x0, "TRNSTWR1", "TRANSMITTER TOWER 1"},  // 113
    {0x21001B, 0, 0x0, "TRNSTWR2", "TRANSMITTER TOWER 2"},  // 114
    {0x21001C, 0, 0x0, "TRNSTWR3", "TRANSMITTER TOWER 3"},  // 115
    {0x14805E, 0, 0x0, "MILTRUCK", "TRUCK: M-35A"},  // 116
    {0x24802A, 0, 0x0, "WAREHSE1", "WAREHOUSE 1"},  // 117
    {0x240019, 0, 0x0, "WTRTWR1", "WTRTWR 1"},  // 118
    {0x240019, 0, 0x0, "WTRTWR1D1", "WTRTWR 1 - DESTRUCT 1"},  // 119
    {0x5555, 0, 0x5555, "SHARD0", "SHARD 0"},  // 120
    {0x5555, 0, 0x5555, "SHARD1", "SHARD 1"},  // 121
    {0x5555, 0, 0x5555, "SHARD2", "SHARD 2"},  // 122
    {0x50A, 1, 0x0, "EJCHUTE", "EJECTION CHUTE"},  // 123
    {0x50B, 1, 0x0, "EJSEAT", "EJECTION SEAT"},  // 124
    {0x1000000, 0, 0x0, "EXPL1", "EXPLOSION 1"},  // 125
    {0x1000001, 0, 0x0, "EXPL2", "EXPLOSION 2"},  // 126
    {0x1000002, 0, 0x0, "EXPL3", "EXPLOSION 3"},  // 127
    {0x1000003, 0, 0x0, "EXPL4", "EXPLOSION 4"},  // 128
    {0xA00, 1, 0x0, "PILOT", "PILOT"},  // 129
    {0xA01, 1, 0x0, "\xFF", "DECK PLANE DIRECTOR"},  // 130
    {0xA02, 1, 0x0, "\xFF", "DECK SHOOTER"},  // 131
    {0xA03, 1, 0x0, "\xFF", "DECK CATAPULT OFFICER"},  // 132
    {0xA04, 1, 0x0, "\xFF", "DECK CATAPULT CREWMEMBER"},  // 133
    {0x5555, 1, 0x0, "OWB", "WTHR BALLOON"},  // 134
    {0x401, 1, 0x401, "CARWAKE", "CARRIER WAKE"},  // 135
    {0x507, 1, 0x507, "F14CKPT", "F-14 COCKPIT"},  // 136
    {0x6, 1, 0x6, "ADDER", "ADDER MISSILE: AA-12/R-77"},  // 137
    {0x7, 1, 0x7, "ARCHER", "ARCHER MISSILE: AA-11/R-73M2"},  // 138
    {0x8, 1, 0x8, "KEDGE", "KEDGE MISSILE: AS-14/X-29L"},  // 139
    {0x602, 1, 0x602, "FAB250", "FAB-250 BOMB"},  // 140
    {0x603, 1, 0x603, "FAB500", "FAB-500 BOMB"},  // 141
};
