// External stores: the station layout of a carrying class (the class table and its rows live
// in render/stationlayouts.h, which the weapon code reads too) and the drawing of every loaded
// store of an object as a model of its own at its station, turned with the carrier. Owns the
// store draw's use of the attached-model record and its extension record.
#pragma once
#include <cstdint>

#include "sim/objtable.h"

struct MOBJ;
struct StationLayoutRow;

// The layout of a class code: 1 with the layout (its rows end with station -1), 0 with null
// when the class table has no row for the code.
int TypeDescriptorFind(int32_t code, StationLayoutRow **layout);

// The external stores of one object, drawn right after its own model (the scene driver's
// object passes call it). Stores are drawn only near the eye (0x300 global units; 0x3000 for
// class 0x400, any distance for class 0xA00) and never for an object past its expiry time.
void SceneDrawStores(MOBJ *obj);
// Its steps: whether the object's stores are drawn at all (1) by its expiry, its distance and,
// for the viewed aircraft, the virtual cockpit; and the drawing of a layout's loaded rows.
int SceneStoresVisible(const MOBJ *obj);
void StoresDrawLayout(MOBJ *obj, StationLayoutRow *layout);

// Store distance limits by the carrier's class.
enum : uint32_t { STORES_DRAW_LIMIT = 0x300, STORES_DRAW_LIMIT_CARRIER = 0x3000, STORES_NEAR_CARRIER = 0x30 };
// The attached record's extension record: classes 0x50A and 0xA00 take 560 bytes of their
// carrier's from byte 32 on (0x250 bytes further for station 6), the crew figures' parts.
enum : int { STORES_EXT_COPY_AT = 32, STORES_EXT_COPY_BYTES = 560, STORES_EXT_SECOND = 0x250 };
static_assert(STORES_EXT_COPY_AT + STORES_EXT_SECOND + STORES_EXT_COPY_BYTES == sizeof(ObjectExtRecord),
              "the second crew figure's copy ends exactly at the record's end");
extern ObjectExtRecord SceneAttachedExt;
