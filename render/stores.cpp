// External stores: finds a class's station layout and draws what an object carries, one model
// a loaded station, through the scene's attached-model record placed at the station's body
// offset (turned with the carrier) or, for the viewed aircraft seen from its cockpit, around
// the cockpit eye. Main thread only.
#include "render/stores.h"

#include <cstring>

#include "cockpit/panel.h"
#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/stationlayouts.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/storemodels.h"
#include "world/modellib.h"

ObjectExtRecord SceneAttachedExt;

namespace {

enum : uint32_t {
    CLASS_CARRIER = 0x400, CLASS_WAKE = 0x401, CLASS_CANOPY = 0x500, CLASS_CREW = 0x506,
    CLASS_PARACHUTE = 0x50A, CLASS_SEAT = 0x50B, CLASS_PILOT = 0xA00, CLASS_BAY_AIRCRAFT = 0x203,
};
constexpr uint8_t kBayFlagDoorOpen = 1, kBayFlagFirstMissile = 2;
constexpr uint8_t kSelectedFirstMissile = 0x20;
constexpr int32_t kWakeLift = 0x800;
constexpr uint32_t kScaleOne = 0x10000;
constexpr int32_t kAttachedUnitLod = 7;

// Weapons and racks: classes 0x00..0xFF and those of the bombs (high byte 6 and 7).
bool IsWeaponClass(uint32_t cls)
{
    const uint32_t high = (cls >> 8) & 0xFF;
    return high == 0 || high == 6 || high == 7;
}

int32_t ModelLodByte(const uint8_t *model) { return model[MODEL_HDR_SCALE]; }

// The attached record from the carrier: active, its cells and terrain links, its height above
// the ground and its orientation in both forms.
void AttachedPrepare(MOBJ &rec, const MOBJ *carrier)
{
    std::memset(&rec, 0, sizeof rec);
    rec.Flags0 = FLAGS0_ACTIVE;
    rec.gridCellX = carrier->gridCellX;
    rec.gridCellZ = carrier->gridCellZ;
    std::memcpy(rec.terrainLinks, carrier->terrainLinks, sizeof rec.terrainLinks);
    rec.heightAboveGround = carrier->heightAboveGround;
    std::memcpy(rec.orientation, carrier->orientation, sizeof rec.orientation);
    std::memcpy(rec.orientation16, carrier->orientation16, sizeof rec.orientation16);
    std::memcpy(rec.attitudeF, carrier->attitudeF, sizeof rec.attitudeF);
    std::memcpy(rec.inverseF, carrier->inverseF, sizeof rec.inverseF);
}

void AttachedPlace(MOBJ &rec, uint32_t x, uint8_t zoneX, int32_t altitude, uint32_t z, uint8_t zoneZ)
{
    rec.positionX = x;
    rec.zoneX = zoneX;
    rec.altitude = altitude;
    rec.positionZ = z;
    rec.zoneZ = zoneZ;
    rec.worldX = ZoneToWorld((int32_t)x, zoneX);
    rec.worldZ = ZoneToWorld((int32_t)z, zoneZ);
    rec.worldAltitude = altitude >> 8;
}

// The attached-model offset of a body offset: the cockpit eye's offset (render/models.h) takes
// it in halves of the carrier's model units, which are world units for a carrier model of byte
// 7 and halves of world units for one of byte 8.
int32_t AttachedOffsetOf(int32_t bodyOffset, int32_t carrierLod)
{
    const int shift = carrierLod - kAttachedUnitLod;
    if (shift >= 0) return (int32_t)((uint32_t)bodyOffset << (shift > 8 ? 8 : shift));
    return bodyOffset >> (-shift > 16 ? 16 : -shift);
}

// Whether a loaded row of a class is drawn, after its model was found.
bool RowDrawn(uint32_t cls, const MOBJ *carrier, bool viewed)
{
    // Weapons and racks passed their own tests (the option and the bay flags) already.
    if (IsWeaponClass(cls)) return true;
    if (cls == CLASS_WAKE || cls == CLASS_PARACHUTE || cls == CLASS_CANOPY || cls == CLASS_CREW) return true;
    if (viewed && g_viewConeFlags.narrow) return false;
    if (cls == CLASS_SEAT) return true;
    return (carrier->Flags0 & FLAGS0_SMOKE_TRAIL) != 0;
}

}  // namespace

int TypeDescriptorFind(int32_t code, StationLayoutRow **layout)
{
    for (const StationClassRow *row = StationClassTable; row->code != -1; ++row)
        if (row->code == code) {
            *layout = row->layout;
            return 1;
        }
    *layout = nullptr;
    return 0;
}

int SceneStoresVisible(const MOBJ *obj)
{
    const uint32_t clock = (uint32_t)SimClock.elapsedMs;
    if ((obj->Flags1 & FLAGS1_EXPLODING) && clock > (uint32_t)obj->secondTimer) return 0;
    const uint32_t cls = obj->type;
    if (cls == CLASS_CARRIER) {
        if (obj->eyeDistance > STORES_DRAW_LIMIT_CARRIER) return 0;
    } else if (cls != CLASS_PILOT && obj->eyeDistance > STORES_DRAW_LIMIT) {
        return 0;
    }
    const bool inside = obj == g_viewCore.viewedObject && CameraSelectors.outsideView == 0;
    return inside && g_viewState.virtualCockpit ? 0 : 1;
}

void SceneDrawStores(MOBJ *obj)
{
    if (!obj || !SceneStoresVisible(obj)) return;
    StationLayoutRow *layout;
    if (TypeDescriptorFind((int32_t)obj->type, &layout)) StoresDrawLayout(obj, layout);
}

void StoresDrawLayout(MOBJ *obj, StationLayoutRow *layout)
{
    const uint32_t cls = obj->type;
    const bool viewed = obj == g_viewCore.viewedObject;
    const bool inside = viewed && CameraSelectors.outsideView == 0;
    const int slot = ObjectSlotOf(obj);
    if (slot < 0) return;  // only objects of the table have station rows
    const uint8_t *stations = StationTable[slot];

    uint8_t bay = 0;
    if (cls == CLASS_BAY_AIRCRAFT) {
        int32_t xy[2 * STATION_BAY_ROWS];
        if (layout == StationLayout203 && PartBayRowOffsets(obj, xy) == 0)
            for (int k = 0; k < STATION_BAY_ROWS; k++) {
                layout[STATION_BAY_ROW_FIRST + k].offset[0] = xy[2 * k];
                layout[STATION_BAY_ROW_FIRST + k].offset[1] = xy[2 * k + 1];
            }
        if (obj->selectedWeaponClass == kSelectedFirstMissile) bay += kBayFlagFirstMissile;
        if (PartBayDoorOpen(obj)) bay += kBayFlagDoorOpen;
    }
    bay = (uint8_t)(bay + g_viewConeFlags.wide);

    // Every carrier's stores are drawn at the precision of its own model.
    const uint8_t *carrierModel = ModelFromHandle(obj->modelHandle);
    if (!carrierModel) return;
    const int32_t carrierLod = ModelLodByte(carrierModel);

    const uint32_t savedScale = g_eastWestScale.scale, savedInverse = g_eastWestScale.inverse;
    const int8_t savedOutside = CameraSelectors.outsideView;
    MOBJ *const savedViewed = g_viewCore.viewedObject;
    MOBJ &rec = SceneAttachedModel;

    for (StationLayoutRow *row = layout; row->station != -1; ++row) {
        if (row->station < 0 || row->station >= STATION_ROW_BYTES) {
            DebugTrap();
            continue;
        }
        if (stations[row->station] == 0) continue;
        const uint32_t storeClass = row->storeClass;
        if (IsWeaponClass(storeClass)) {
            if (!g_viewState.externalStores) continue;
            if (viewed && bay != 0 && !(storeClass == 0 && (bay & kBayFlagFirstMissile))) continue;
        }
        uint8_t *model = StoreModelOf(row->modelHolder);
        if (!model) continue;
        if (!RowDrawn(storeClass, obj, viewed)) continue;

        AttachedPrepare(rec, obj);
        if (inside) {
            // Drawn around the cockpit eye, in the carrier's frame: the record stands for the
            // viewed aircraft for the draw.
            g_eastWestScale.scale = g_eastWestScale.inverse = kScaleOne;
            rec.type = obj->type;
            rec.Flags7 = obj->Flags7 & FLAGS7_INSIDE_MODEL;
            g_viewCore.viewedObject = &rec;
        } else {
            CameraSelectors.outsideView = -1;
        }
        int32_t offset[3] = {row->offset[0], row->offset[1], row->offset[2]};
        if (storeClass == CLASS_WAKE) {
            AttachedPlace(rec, obj->positionX, obj->zoneX, obj->altitude - obj->heightAboveGround + kWakeLift,
                          obj->positionZ, obj->zoneZ);
            offset[0] = offset[1] = offset[2] = 0;
        } else {
            if (storeClass == CLASS_PARACHUTE || storeClass == CLASS_PILOT) {
                const uint8_t *ext = reinterpret_cast<const uint8_t *>(&ObjectExtRecords[slot]);
                const int at = STORES_EXT_COPY_AT + (row->station == 6 ? STORES_EXT_SECOND : 0);
                std::memcpy(reinterpret_cast<uint8_t *>(&SceneAttachedExt) + STORES_EXT_COPY_AT, ext + at,
                            STORES_EXT_COPY_BYTES);
            }
            ObjectBodyToWorld(obj, offset[0], offset[1], offset[2]);
            const BodyPointWorld &b = g_bodyPointWorld;
            AttachedPlace(rec, (uint32_t)b.ewOffset, b.ewZone, b.altitude, (uint32_t)b.nsOffset, b.nsZone);
        }
        const StoreModelRow *storeRow = StoreModelRowOf(row->modelHolder);
        rec.modelCode = storeRow ? storeRow->code : 0;
        rec.modelHandle = ModelHandleOf(model);
        rec.eyeDistance = obj->eyeDistance < STORES_NEAR_CARRIER ? SceneObjectEyeDistance(&rec) : obj->eyeDistance;

        g_modelDraw.lodAdjust = ModelLodByte(model) - carrierLod;
        for (int k = 0; k < 3; k++) g_modelDraw.attachedOffset[k] = AttachedOffsetOf(offset[k], carrierLod);
        SceneItemFromObject(&rec);
        g_sceneCalls.ModelDrawOwn();

        g_viewCore.viewedObject = savedViewed;
        CameraSelectors.outsideView = savedOutside;
        g_eastWestScale.scale = savedScale;
        g_eastWestScale.inverse = savedInverse;
    }
    // The carrier's own draw state again: its later draws (the near pass) set no offset.
    g_modelDraw.currentObject = obj;
    g_modelDraw.lodAdjust = 0;
    for (int32_t &w : g_modelDraw.attachedOffset) w = 0;
}
