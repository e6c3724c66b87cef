// Projectile table: gun rounds, flares and chaff in 100 fixed records, their launch from the
// guns and dispensers, their flight, the hit tests of the gun rounds with the damage and kills
// they do, the decoy draw of the missiles, and the two drawing passes.
#include "sim/projectiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cockpit/panel.h"
#include "cockpit/statusline.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "net/netreport.h"
#include "net/netslots.h"
#include "render/effects.h"
#include "render/glows.h"
#include "render/impactmarks.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/modelslot.h"
#include "render/rays.h"
#include "render/worldrender.h"
#include "sim/cheats.h"
#include "sim/collresp.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sound/effects.h"
#include "sound/forcefb.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/terrain.h"
#include "world/worlddata.h"

// A record is free while the active bit of its first flag byte is clear, and it keeps its index
// for its whole flight. DecoySeduce stores that index plus one in a missile, so records must not
// be moved or compacted while in use.
ProjectileRecord ProjectileTable[PROJECTILE_RECORDS];
// The unit is 16384 to 1. RoundToModelHit and TerrainHitTest write it just before they report a
// hit, and ProjectileStepOne reads it at once for the mark, so it describes the latest such hit
// and no particular record.
int32_t ProjectileHitNormal[3];

// Records and the tracer block keep a pointer to a row, not a copy, so the rows have to stay in
// place as long as rounds fly.
const float ProjectileColours[3][4] = {
    {0.96f, 0.50f, 0.0f, 1.0f},
    {0.96f, 0.687f, 0.0f, 1.0f},
    {0.687f, 0.687f, 0.687f, 1.0f},
};
enum : int { COLOUR_FIRST = 0, COLOUR_SECOND = 1, COLOUR_CHAFF = 2 };

const MuzzleRow MuzzleDefaultRow = {0, 1, 0, {0, 8, 0}, {0, 0, 0}, {0, 0, 0}};
// MuzzleRowOf walks the rows until the type of -1, so that row must stay last and a new type goes
// above it. The first match wins.
const MuzzleRow MuzzleTable[] = {
    {0x202, 0, 2, {0, 4, 100}, {0, -16, 0}, {0, -16, -112}},
    {0x203, 1, 2, {-12, 4, 64}, {0, -4, -48}, {0, -16, -112}},
    {0x200, 1, 2, {-8, -2, 99}, {0, -24, -92}, {0, -16, -96}},
    {0x210, 0, 1, {-8, -2, 104}, {0, -24, 0}, {0, -16, -112}},
    {0x211, 0, 1, {-8, -2, 104}, {0, -24, 0}, {0, -16, -112}},
    {0x212, 0, 1, {-8, -2, 104}, {0, -24, 0}, {0, -16, -112}},
    {0x209, 0, 2, {0, 4, 99}, {0, -16, 0}, {0, -16, -112}},
    {0x208, 0, 2, {0, 4, 99}, {0, -16, 0}, {0, -16, -112}},
    {0x400, 0, 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {-1, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};

// The result is never null, so callers use it unchecked: a type without a row gets the default
// one. Just the low 16 bits of the type are compared, so 0x30202 finds the row of 0x202.
const MuzzleRow *MuzzleRowOf(uint32_t type)
{
    for (const MuzzleRow *r = MuzzleTable; r->type != -1; r++)
        if ((uint32_t)r->type == (type & 0xFFFF)) return r;
    return &MuzzleDefaultRow;
}

// ---- Outside services --------------------------------------------------------------------------

static void DepthMaskOffOfDriver(void)
{
    // A driver may leave this entry empty; the call is then skipped.
    if (g_driverVect.DepthMaskOff) g_driverVect.DepthMaskOff();
}

// The services are matched to the struct's fields by position, so a service added or moved there
// has to be added or moved at the same place here.
const ProjectileOps ProjectileOpsOfOwners = {
    FindMarkedMissionObject,     GetTerrainCellPtr,          GetGroundHeightAndColour,
    KillAccount,                 MissionObjectScoreKill,     WreckMarkPlace,
    GroundTargetDestroyed,       BlastSoundCueSet,           NetReportPlayerDown,
    NetSendCollision,            NetClientKillRule,          SoundGunStart,
    SoundGunStop,                SoundHit,                   SoundFlare,
    SoundChaff,                  FFGunVibration,             FFGunVibrationStop,
    ViewSequenceEyeOffset,       LightAttachToProjectile,    LightAttachToProjectileAbs,
    LightFollowProjectile,       LightRemove,                TracerDraw,
    GlowDrawAtWorld,             ParticleStartProjectileFire, ParticleStartProjectileBurst,
    ParticleStartProjectileHit,  ParticleStartProjectileHitAlt, ParticlesOffForKey,
    MarkAddAtProjectile,         ProjectileSegmentQueries,   DepthMaskOffOfDriver,
};
ProjectileOps g_projectileOps = ProjectileOpsOfOwners;

int ProjectileOpsInstall(const ProjectileOps *ops)
{
    return SimOpsInstall(g_projectileOps, ops, ProjectileOpsOfOwners);
}

// ---- Positions ----------------------------------------------------------------------------------

enum : int32_t {
    // A cell is 0x400000 fractions wide, which is 16384 world units of 256 fractions. 360 cells
    // make a zone, so 5760 columns are 16 zones round the world and 2880 rows are 8 zones.
    CELL_FRACTION = 0x400000,
    GRID_COLUMNS = 5760,
    GRID_ROWS = 2880,
    ZONE_CELLS = 360,
};

// Wraps the local offset into its cell, carrying into the column (wrapping) or row (clamped).
static void CellCarry(int32_t *local, uint16_t *cell, bool wraps)
{
    int32_t c = *cell;
    const int32_t limit = wraps ? GRID_COLUMNS : GRID_ROWS;
    while (*local >= CELL_FRACTION) *local -= CELL_FRACTION, c++;
    while (*local < 0) *local += CELL_FRACTION, c--;
    // East-west the world closes on itself, north-south it ends. A local x of -1 in column 0
    // becomes 0x3FFFFF in column 5759, while a row past either end is held at 0 or 2879.
    if (wraps) {
        c %= limit;
        // The remainder keeps the sign of its left operand, so column -1 is still -1 here and
        // needs the full count added to become 5759.
        if (c < 0) c += limit;
    } else {
        c = std::clamp(c, 0, limit - 1);
    }
    *cell = (uint16_t)c;
}

// Any code that adds to a local offset has to come through here before the cell is used. The tile
// numbers are derived after both carries, because a carry can change the cell: column 725 gives
// tile 5 of zone 2.
static void PlaceNormalise(ProjectilePlace *p)
{
    CellCarry(&p->localX, &p->column, true);
    CellCarry(&p->localZ, &p->row, false);
    p->tileX = (int16_t)(p->column % ZONE_CELLS);
    p->tileZ = (int16_t)(p->row % ZONE_CELLS);
}

// The place is a copy, so a caller can move and normalise it freely; the record changes when
// PlaceStore writes it back. The near-eye place of the record is left out of both.
static ProjectilePlace PlaceOf(const ProjectileRecord *p)
{
    ProjectilePlace q;
    q.localX = p->localX, q.altitude = p->altitude, q.localZ = p->localZ;
    std::memcpy(q.velocity, p->velocity, sizeof q.velocity);
    q.column = p->column, q.row = p->row, q.tileX = p->tileX, q.tileZ = p->tileZ;
    return q;
}

static void PlaceStore(ProjectileRecord *p, const ProjectilePlace &q)
{
    p->localX = q.localX, p->altitude = q.altitude, p->localZ = q.localZ;
    std::memcpy(p->velocity, q.velocity, sizeof q.velocity);
    p->column = q.column, p->row = q.row, p->tileX = q.tileX, p->tileZ = q.tileZ;
}

// Global coordinates of a record: world units (cell << 14 + local >> 8) and global fractions.
static int32_t WorldX(const ProjectileRecord *p) { return ((int32_t)p->column << 14) + (p->localX >> 8); }
// Shifting by 14 turns a cell into its 16384 world units, and by 8 drops the fraction: row 2 with
// a local offset of 0x100 is 32769. The largest row and column still fit in 32 bits.
static int32_t WorldZ(const ProjectileRecord *p) { return ((int32_t)p->row << 14) + (p->localZ >> 8); }
// The sum must be 64 bits wide: 5760 columns of 0x400000 fractions come to about 24 thousand
// million.
static int64_t GlobalFractionX(const ProjectilePlace &q) { return (int64_t)q.column * CELL_FRACTION + q.localX; }
static int64_t GlobalFractionZ(const ProjectilePlace &q) { return (int64_t)q.row * CELL_FRACTION + q.localZ; }

// The record's zone bytes and its fractions inside the zone.
static void ZonePosition(const ProjectileRecord *p, int32_t *x, int32_t *z, uint8_t *zoneX, uint8_t *zoneZ)
{
    *zoneX = (uint8_t)(p->column / ZONE_CELLS);
    *zoneZ = (uint8_t)(p->row / ZONE_CELLS);
    *x = (int32_t)(((uint32_t)p->tileX << 22) + (uint32_t)p->localX);
    *z = (int32_t)(((uint32_t)p->tileZ << 22) + (uint32_t)p->localZ);
}

// The factor has 16 fraction bits, so 0x10000 leaves the value as it is and 0x8000 halves it.
static int32_t Scale16(int32_t v, uint32_t factor) { return (int32_t)(((int64_t)v * factor) >> 16); }
static int32_t FrameMove(int32_t v) { return (int32_t)(((int64_t)v * FrameFactor16) >> 16); }
// Lifetimes and shot timers count in this unit: a frame factor of 0x10000 is a step of 16 and one
// of 0x8000 a step of 8.
static int32_t StepLength(void) { return (int32_t)((16LL * FrameFactor16) >> 16); }

// The kind is read from the record's flags, so ProjectileLaunch calls this after it has set the
// flare or chaff bit; without either bit the gun's lifetime is returned.
static int32_t LifetimeOf(const ProjectileRecord *p)
{
    if (p->flags[1] & PROJ_FLAGS1_FLARE) return SimConst(SC_PROJ_LIFE_FLARE);
    if (p->flags[1] & PROJ_FLAGS1_CHAFF) return SimConst(SC_PROJ_LIFE_CHAFF);
    return SimConst(SC_PROJ_LIFE_GUN);
}

static bool OutsideView(void) { return CameraSelectors.outsideView != 0; }

// ---- Guns and dispensers -----------------------------------------------------------------------

// Launches at every second call while the shot timer has run out, then runs the timer down.
static void LaunchStep(MOBJ *obj)
{
    // The timer sets the pace and the toggle forces a gap of one call. A gun launch sets the timer
    // to 30, so with a step of 8 it goes 22, 14, 6, -2 and the fifth call launches again. With a
    // step of 32 the timer is already below zero after the launching call, and the toggle alone
    // holds back the next one.
    if (obj->shotTimer < 0 && !(obj->Flags8 & FLAGS8_GUN_FIRE_TOGGLE)) {
        ProjectileLaunch(obj, PROJ_LAUNCH_AIRCRAFT);
        obj->Flags8 |= FLAGS8_GUN_FIRE_TOGGLE;
    } else {
        obj->Flags8 &= (uint8_t)~FLAGS8_GUN_FIRE_TOGGLE;
    }
    // The step is capped at 128 so that the result fits the signed byte: the lowest case is 0 -
    // 128 = -128. A timer already below zero is left alone and cannot wrap round to a positive
    // wait.
    if (obj->shotTimer >= 0) obj->shotTimer = (int8_t)(obj->shotTimer - std::min(StepLength(), 128));
}

static bool GunReady(const MOBJ *obj)
{
    const int cat = ObjectCategoryOf(obj);
    return (obj->Flags3 & FLAGS3_GUN_TRIGGER) && !(obj->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) &&
           !(obj->Flags5 & FLAGS5_EXPLOSION_SHOWN) && obj->ejectionState == 0 && obj->gunRounds >= 1 &&
           (cat == OBJCAT_AIRCRAFT || cat == OBJCAT_HELICOPTER);
}

void GunsFireStep(void)
{
    if (SimPaused) return;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        // A null slot ends the whole pass, while an inactive object is merely passed over.
        if (!obj) return;
        if (!(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        const bool viewed = g_viewCore.viewedObject == obj;
        if (GunReady(obj)) {
            // The start is asked for while the gun flag is clear and the stop while it is set, so
            // a held trigger does not ask for the sound and the vibration anew while the flag
            // stands.
            if (viewed && !g_soundEffects.gunFlag) {
                g_projectileOps.ViewSequenceEyeOffset(obj);
                g_projectileOps.SoundGunStart(0x7FFF);
                g_projectileOps.FFGunVibration();
            }
            // A pending countermeasure request goes first even with the trigger held:
            // ProjectileLaunch looks at the request before the gun, so this call then drops a
            // decoy and uses no rounds.
            LaunchStep(obj);
        } else {
            if (viewed && g_soundEffects.gunFlag) {
                g_projectileOps.SoundGunStop();
                g_projectileOps.FFGunVibrationStop();
            }
            if (obj->countermeasureRequest) LaunchStep(obj);
        }
    }
}

// Despite its name this resolves no hits: it runs the guns and dispensers. Hits are found in
// ProjectileStepOne, right after each round has moved.
void ProjectileHitsResolve(void) { GunsFireStep(); }
// Hits and expiry are resolved inside the step: nothing is left for the frame's tidy step.
void ProjectileTableTidy(void) {}

// ---- Launch ------------------------------------------------------------------------------------

// The spread of the drawn-frame counter's two low bits: the aim term and the speed term (in
// units of the spread constant).
static const int32_t kSpreadAim[4] = {0, 3, -3, 5};
static const int32_t kSpreadSpeed[4] = {0, 1, 0, -1};

// The owner's position moved by the muzzle offset (carried through its orientation, shifted
// right by 8; x into fractions at the launch point's scale unless unscaled) and by `extra`.
static void Place(ProjectilePlace *q, const MOBJ *owner, const int16_t *offset, const int32_t *extra, bool scaled)
{
    // The matrix is stored by rows, so its three columns are the owner's own axes. Each world
    // component is one row times the offset, and ProjectileLaunch picks the second and third
    // columns as up and nose in the same way.
    const int32_t *m = owner->orientation;
    int32_t w[3];
    for (int r = 0; r < 3; r++)
        w[r] = (int32_t)(((int64_t)m[r * 3] * offset[0] + (int64_t)m[r * 3 + 1] * offset[1] +
                          (int64_t)m[r * 3 + 2] * offset[2]) >> 8);
    int32_t ex = extra[0];
    // A length east-west is widened into position fractions by the inverse scale; altitude and
    // north-south need none. The near-eye place asks for no scaling, and EyeRelative accordingly
    // does not scale it back.
    if (scaled) w[0] = Scale16(w[0], g_eastWestScale.inverse), ex = Scale16(ex, g_eastWestScale.inverse);
    q->column = owner->gridCellX;
    q->row = owner->gridCellZ;
    // The owner's position counts from its zone, so the mask keeps the part inside the cell and
    // the grid cell supplies the rest. The added offset may push the sum below zero or past the
    // cell, which PlaceNormalise carries over.
    q->localX = (int32_t)(owner->positionX & (CELL_FRACTION - 1)) + w[0] + ex;
    q->altitude = owner->altitude + w[1] + extra[1];
    q->localZ = (int32_t)(owner->positionZ & (CELL_FRACTION - 1)) + w[2] + extra[2];
    PlaceNormalise(q);
}

void ProjectileLaunch(MOBJ *owner, int mode)
{
    if (!owner) return;
    int index = 0;
    while (index < PROJECTILE_RECORDS && (ProjectileTable[index].flags[0] & PROJ_FLAGS0_ACTIVE)) index++;
    // With all records in use the launch is dropped before anything is spent: rounds, decoys,
    // timer and request stay as they were.
    if (index == PROJECTILE_RECORDS) return;
    const uint8_t request = owner->countermeasureRequest;
    // The low four bits of the request count chaff and the high four count flares, with chaff
    // served first. A request of 0x21 drops one chaff and becomes 0x20, then two flares take it
    // through 0x10 to 0.
    const bool chaff = (request & 0x0F) != 0, flare = !chaff && request != 0;
    if (!request && owner->gunRounds < 1) return;
    if (chaff && owner->chaffCount == 0) return;
    if (flare && owner->flareCount == 0) return;

    // The test keeps the unsigned byte from wrapping: a heat of 0x18 falls to 0x08 and stays
    // there.
    if (owner->gunHeat >= 0x10) owner->gunHeat = (uint8_t)(owner->gunHeat - 0x10);
    // The record is built in a local copy and stored once complete, so the return for a running
    // shot timer below leaves the table's record free.
    ProjectileRecord r{};
    r.flags[0] = PROJ_FLAGS0_ACTIVE;
    r.flags[1] = PROJ_FLAGS1_NEW | PROJ_FLAGS1_TRACER;
    r.ownerWord = owner->ownerRef;
    if (owner->Flags0 & FLAGS0_SIDE) r.flags[0] |= PROJ_FLAGS0_SIDE;
    const bool player = ObjectIsPlayer(owner), viewed = g_viewCore.viewedObject == owner;
    if (request) {
        if (owner->shotTimer > 0) return;
        owner->shotTimer = 64;
        if (chaff) {
            owner->chaffCount--;
            owner->countermeasureRequest = (uint8_t)(request - 1);
            if (player) RunResultWord(RES_CHAFF_EXPENDED)++;
            r.flags[1] |= PROJ_FLAGS1_CHAFF;
        } else {
            owner->flareCount--;
            owner->countermeasureRequest = (uint8_t)(request - 16);
            if (player) RunResultWord(RES_FLARES_EXPENDED)++;
            r.flags[1] |= PROJ_FLAGS1_FLARE;
        }
    } else {
        // Only the rounds the gun still held count as fired.
        const int16_t taken = std::min<int16_t>(3, owner->gunRounds);
        if (player) RunResultWord(RES_GUN_FIRED) += taken;
        // One gun record stands for up to three rounds: a store of 10 goes to 7, and a store of 2
        // fires its last two. ModelObjectHit adds three hits for a record on the same footing.
        owner->gunRounds = (int16_t)(owner->gunRounds - taken);
        if (viewed) GunFireIndication = 3;
        owner->shotTimer = 30;
    }
    if (mode == PROJ_LAUNCH_SITE) r.flags[0] |= PROJ_FLAGS0_SITE;

    // Direction and speed.
    const MuzzleRow *row = MuzzleRowOf(owner->type);
    const uint32_t spread = OverlayFrameCounter & 3;
    const int32_t *m = owner->orientation;
    const int32_t up[3] = {m[1], m[4], m[7]}, nose[3] = {m[2], m[5], m[8]};
    const bool decoy = request != 0;
    // Just the ratio of the two gains matters, as the vector is scaled to length afterwards. A gun
    // round leaves along the nose with a rise of 29 to 37 parts in 1024, depending on the frame
    // counter; a decoy leaves mainly downward and slightly backward.
    const int32_t upGain = decoy ? -64 + kSpreadAim[spread] : 32 + kSpreadAim[spread];
    const int32_t noseGain = decoy ? -16 : 1024;
    int32_t d[3];
    for (int i = 0; i < 3; i++) d[i] = (int32_t)(((int64_t)up[i] * upGain + (int64_t)nose[i] * noseGain) >> 4);
    int32_t speed;
    if (chaff) speed = SimConst(SC_PROJ_SPEED_CHAFF);
    else if (flare) speed = SimConst(SC_PROJ_SPEED_FLARE);
    else speed = SimConst(SC_PROJ_SPEED_GUN) + (owner->speed >> 6) + kSpreadSpeed[spread] * SimConst(SC_PROJ_SPREAD);
    // The same direction is needed at two lengths: the speed in fractions, 256 to a world unit,
    // for the flight, and 16384, which fits the record's 16-bit direction words.
    const Vec3i v = VectorScaleToLength(d[0], d[1], d[2], speed * 256);
    const Vec3i unit = VectorScaleToLength(d[0], d[1], d[2], 16384);
    r.direction[0] = (int16_t)unit.x, r.direction[1] = (int16_t)unit.y, r.direction[2] = (int16_t)unit.z;
    const int32_t own[3] = {v.x, v.y, v.z};
    const int32_t none[3] = {0, 0, 0};
    // The round leaves its muzzle an eighth of a frame's flight ahead.
    const int32_t ahead[3] = {own[0] >> 3, own[1] >> 3, own[2] >> 3};
    const int16_t *offset = chaff ? row->chaff : flare ? row->flare : row->gun;

    ProjectilePlace main;
    Place(&main, owner, offset, decoy ? none : ahead, true);
    // The owner's velocity carries 8 more fraction bits than the record's, hence the shift. The
    // round's own east-west part is widened by the inverse scale here, as its place is, while the
    // near-eye velocity below takes it unscaled.
    main.velocity[0] = Scale16(own[0], g_eastWestScale.inverse) + (owner->velocity[0] >> 8);
    main.velocity[1] = own[1] + (owner->velocity[1] >> 8);
    main.velocity[2] = own[2] + (owner->velocity[2] >> 8);
    PlaceStore(&r, main);
    const bool nearEye = viewed && !OutsideView() && !decoy;
    // The near-eye place serves the first drawing from inside the cockpit. ProjectilesDrawBand
    // uses it while the near-eye flag is set, and the first ProjectileStepOne clears that flag,
    // after which the ordinary place is drawn.
    if (viewed && !OutsideView()) {
        Place(&r.nearEye, owner, offset, decoy ? none : ahead, false);
        for (int i = 0; i < 3; i++) r.nearEye.velocity[i] = own[i] + (owner->velocity[i] >> 8);
    }
    r.ewScale = g_eastWestScale.scale;
    r.ewInverse = g_eastWestScale.inverse;
    int colour = COLOUR_FIRST;
    // Kind 1 takes the second colour for both sides. Kind 0 goes by side: the first colour with
    // the side bit, the second without. Other kinds keep the first, and chaff has its own row
    // whatever the kind.
    if (row->colourKind == 1 || (row->colourKind == 0 && !(r.flags[0] & PROJ_FLAGS0_SIDE))) colour = COLOUR_SECOND;
    r.colourKind = row->colourKind;
    r.colour = ProjectileColours[chaff ? COLOUR_CHAFF : colour];
    r.lifetime = (int16_t)LifetimeOf(&r);
    if (nearEye) {
        // The lit flag decides two things later: whether a gun round gets a light below, and
        // whether it is drawn in passes other than the renderer's. A near-eye round earns it
        // through the muzzle row and the cockpit setting; the others have it at once.
        r.flags[2] |= PROJ_FLAGS2_NEAR_EYE;
        if ((row->flags & 1) && g_simConfig.cockpitFlag) r.flags[0] |= PROJ_FLAGS0_LIT;
    } else {
        r.flags[0] |= PROJ_FLAGS0_LIT;
    }

    // The services below take the address of the table's record, so the copy has to be stored
    // first. RecordRemove later looks for the light in that same record, where one tied to the
    // local copy would be lost.
    ProjectileRecord *p = &ProjectileTable[index];
    *p = r;
    if (flare) g_projectileOps.LightAttachToProjectileAbs(p);
    if (!decoy && (p->flags[0] & PROJ_FLAGS0_LIT)) {
        int32_t x, z;
        uint8_t zx, zz;
        ZonePosition(p, &x, &z, &zx, &zz);
        const int32_t at[3] = {x, p->altitude, z};
        g_projectileOps.LightAttachToProjectile(p, at, p->colour);
    }
    if (decoy) DecoySeduce(owner, index, chaff ? 1 : 0);
    if (decoy && viewed) {
        if (chaff) g_projectileOps.SoundChaff(0x7FFF);
        else g_projectileOps.SoundFlare(0x7FFF);
        g_projectileOps.ViewSequenceEyeOffset(owner);
    }
    // In a fast turn, 160 or more of pitch or yaw in this frame, the round takes its first step at
    // once. That step clears the new and near-eye flags and may even end the record, which is why
    // the flare's fire below checks the active bit again.
    if (viewed && (std::abs(FrameMove(owner->pitchRate)) >= 160 || std::abs(FrameMove(owner->yawRate)) >= 160))
        ProjectileStepOne(p, StepLength());
    if (flare && (p->flags[0] & PROJ_FLAGS0_ACTIVE)) g_projectileOps.ParticleStartProjectileFire(p);
}

// ---- Decoys ------------------------------------------------------------------------------------

void DecoySeduce(MOBJ *owner, int index, int chaff)
{
    const int ownerSlot = ObjectSlotOf(owner);
    if (ownerSlot < 0) return;
    // Decoys of the marked mission object succeed without a draw; those of other owners depend on
    // the random number below.
    const bool wingman = g_projectileOps.FindMarkedMissionObject() == owner;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *m = SimObjectSlot(slot);
        if (!m) return;
        if (!(m->Flags0 & FLAGS0_ACTIVE) || ObjectCategoryOf(m) != OBJCAT_MISSILE) continue;
        if ((m->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) || (m->Flags5 & FLAGS5_DAMAGED)) continue;
        // A missile is drawn for once: the flag is set before the draw, so one that resists is
        // passed over when later decoys come. Missiles aimed at someone else are not marked and
        // stay open to a later test.
        if ((m->Flags8 & FLAGS8_DECOY_TESTED) || m->target != TargetOfSlot(ownerSlot)) continue;
        const int type = (int)(m->type & 0xFF);
        // Chaff works on types 1, 2, 4 and 6, flares on 0, 3 and 7. Other types, such as 5, ignore
        // both and are left unmarked.
        const bool tested = chaff ? (type == 1 || type == 2 || type == 4 || type == 6)
                                  : (type == 0 || type == 3 || type == 7);
        if (!tested) continue;
        m->Flags8 |= FLAGS8_DECOY_TESTED;
        bool seduced = wingman;
        if (!seduced) {
            const bool side = (m->Flags0 & FLAGS0_SIDE) != 0;
            // The chance is out of 16. With the side bit it is 4 for type 2 and 5 for the rest;
            // without it 11 and 13. A chance of 4 is met by the draws 0 to 3.
            const uint32_t chance = side ? (type == 2 ? 4 : 5) : (type == 2 ? 11 : 13);
            seduced = (RandomNext() & 15) < chance;
        }
        // The number stored is the record's index plus one, so record 0 is written as 1 and a
        // reader has to take the one off again.
        if (seduced) m->parentSlot = (uint16_t)(index + 1);
    }
}

// ---- Step --------------------------------------------------------------------------------------

// The step's previous position and the owner of the round being tested.
static ProjectilePlace s_previous;
static MOBJ *s_owner;
static bool s_ownerIsPlayer;

static void RecordRemove(ProjectileRecord *p)
{
    // The light and the particles are released before the record is zeroed, since both calls need
    // what it still holds. The removed flag keeps a light that is already gone from being removed
    // a second time.
    if (p->light && !(p->flags[2] & PROJ_FLAGS2_LIGHT_REMOVED)) g_projectileOps.LightRemove(p->light);
    if (p->flags[1] & PROJ_FLAGS1_FLARE) g_projectileOps.ParticlesOffForKey(p);
    *p = ProjectileRecord{};
}

void ProjectilesClear(void)
{
    // The records are simply zeroed; unlike RecordRemove, this makes no call to the light or
    // particle services.
    for (ProjectileRecord &p : ProjectileTable) p = ProjectileRecord{};
}

void ProjectilesStep(void)
{
    if (SimPaused) return;
    const int32_t step = StepLength();
    for (ProjectileRecord &p : ProjectileTable)
        if (p.flags[0] & PROJ_FLAGS0_ACTIVE) ProjectileStepOne(&p, step);
}

// A round that has hit keeps its record for this long, and the record is freed when the count
// falls below zero: with a step of 8, the 24 of an object hit runs through 16, 8 and 0 and ends on
// the fourth step.
static int32_t HitLifetime(uint8_t kind)
{
    if (kind == PROJ_HIT_WATER) return 192;
    if (kind == PROJ_HIT_LAND) return 256;
    return 24;
}

int ProjectileStepOne(ProjectileRecord *p, int32_t step)
{
    // The result is 0 when there is no live record, or none any more, and 1 while it stays in the
    // table. After 0 the caller must not use the record's contents.
    if (!p || !(p->flags[0] & PROJ_FLAGS0_ACTIVE)) return 0;
    p->flags[1] &= (uint8_t)~PROJ_FLAGS1_NEW;
    p->flags[2] &= (uint8_t)~PROJ_FLAGS2_NEAR_EYE;
    // The lifetime runs down before the hit flag is looked at, so rounds resting at their hit
    // point still expire.
    p->lifetime = (int16_t)(p->lifetime - step);
    if (p->lifetime < 0) {
        RecordRemove(p);
        return 0;
    }
    if (p->flags[0] & PROJ_FLAGS0_HIT) return 1;

    // The start of the step has to be saved before the move: StepSegmentOf and TerrainHitTest
    // build the flown segment from it. The velocity is changed after the move, so gravity and drag
    // act from the next step on.
    s_previous = PlaceOf(p);
    p->localX += FrameMove(p->velocity[0]);
    p->altitude += FrameMove(p->velocity[1]);
    p->localZ += FrameMove(p->velocity[2]);
    ProjectilePlace q = PlaceOf(p);
    PlaceNormalise(&q);
    PlaceStore(p, q);
    const bool flare = (p->flags[1] & PROJ_FLAGS1_FLARE) != 0, chaff = (p->flags[1] & PROJ_FLAGS1_CHAFF) != 0;
    // Chaff keeps three quarters of its vertical speed at each step, 1024 going to 768 and then
    // 576, and feels no gravity. Flares and gun rounds fall.
    if (chaff) p->velocity[1] = (int32_t)(((int64_t)p->velocity[1] * 3) / 4);
    else p->velocity[1] -= SimConst(SC_PROJ_GRAVITY);
    if (flare || chaff) {
        const int32_t rate = flare ? 4 : 128;
        p->velocity[0] = ApproachByFrameTime(p->velocity[0], 0, rate);
        p->velocity[2] = ApproachByFrameTime(p->velocity[2], 0, rate);
    }

    p->ewScale = g_eastWestScale.scale;
    p->ewInverse = g_eastWestScale.inverse;
    p->cell = g_projectileOps.GetTerrainCellPtr(p->column, p->row);
    // Without a terrain cell the round flies on untested, because TerrainHitTest hands this
    // pointer to the segment query.
    if (!p->cell) return 1;
    // The burst starts once, when the chaff has outlived the bloom margin. ProjectilesDrawBand
    // draws the glow while the lifetime is above the same limit, so the two expressions have to
    // agree.
    if (chaff && !(p->flags[2] & PROJ_FLAGS2_BLOOMED) &&
        p->lifetime < SimConst(SC_PROJ_LIFE_CHAFF) - SimConst(SC_PROJ_BLOOM_MARGIN)) {
        p->flags[2] |= PROJ_FLAGS2_BLOOMED;
        g_projectileOps.ParticleStartProjectileBurst(p);
    }
    // Decoys are not tested for hits; their lifetime alone ends them.
    if (flare || chaff) return 1;

    // The owner word names a slot, or a gun site for the site's rounds.
    s_owner = nullptr;
    s_ownerIsPlayer = false;
    if (!(p->flags[0] & PROJ_FLAGS0_SITE) && !(p->ownerWord & PROJ_OWNER_SITE)) {
        // The word is used as a slot index just below, so a value past the table is counted as an
        // error and the record dropped before the lookup.
        if (p->ownerWord >= OBJECT_TABLE_SLOTS) {
            DebugErrorCount();
            *p = ProjectileRecord{};
            return 0;
        }
        s_owner = SimObjectSlot(p->ownerWord);
        s_ownerIsPlayer = p->ownerWord == 0;
    }
    const int kind = ProjectileHitTest(p);
    if (kind) {
        // From here on the record neither moves nor is drawn as a tracer; it waits at the hit
        // point until the shorter or longer lifetime set below has run out.
        p->flags[0] |= PROJ_FLAGS0_HIT;
        p->hitKind = (uint8_t)kind;
        if (kind == PROJ_HIT_WATER) {
            g_projectileOps.ParticleStartProjectileHitAlt(p);
        } else {
            g_projectileOps.ParticleStartProjectileHit(p);
            if (!(kind & PROJ_HIT_NO_MARK)) {
                // The normal is reversed and brought from 16384 to 1.0: a component of 8192
                // becomes -0.5.
                const float n[3] = {-ProjectileHitNormal[0] / 16384.0f, -ProjectileHitNormal[1] / 16384.0f,
                                    -ProjectileHitNormal[2] / 16384.0f};
                g_projectileOps.MarkAddAtProjectile(p, n);
            }
        }
        p->lifetime = (int16_t)HitLifetime((uint8_t)kind);
    }
    return 1;
}

// ---- Hit tests ---------------------------------------------------------------------------------

static bool OwnerCountsAsPlayer(void)
{
    // Besides slot 0, an owner whose mission record is flagged as a network slot counts as a
    // player. Rounds of a gun site have no owner object and do not count.
    if (s_ownerIsPlayer) return true;
    if (!s_owner) return false;
    const MissionObjectRecord *rec = (const MissionObjectRecord *)ObjectMissionRecord(s_owner);
    return rec && (rec->flags & MREC_F_NET_SLOT);
}

static bool Destroyable(int cat)
{
    return cat == OBJCAT_MISSILE || cat == OBJCAT_AIRCRAFT || cat == OBJCAT_HELICOPTER || cat == OBJCAT_BOMB ||
           cat == OBJCAT_GUIDED_BOMB;
}

static void TargetKill(MOBJ *target)
{
    // A host or a game without network settles the kill here: account, score and flags. A client
    // merely sends the collision, and only when its own player is the target or the shooter; it
    // returns before the target is marked, so it does not decide the kill itself.
    const bool host = NetFlowFlags.hosting != 0, client = NetFlowFlags.client != 0;
    if (host) {
        if (ObjectIsPlayer(target)) RunResultWord(RES_END_CAUSE) = 9;
        g_projectileOps.NetReportPlayerDown(target, s_owner, 0x40, 0);
    }
    if (!client) g_projectileOps.KillAccount(target, s_owner, 0);
    if (client && (ObjectIsPlayer(target) || s_ownerIsPlayer)) g_projectileOps.NetSendCollision(target, s_owner, 0x40);
    if (client) return;
    g_projectileOps.MissionObjectScoreKill(target);
    target->Flags1 |= FLAGS1_DESTROYED;
    if (ObjectCategoryOf(target) != OBJCAT_MISSILE) target->Flags5 |= FLAGS5_DAMAGED;
}

// The objects' hit cubes around the record's world position.
static int ObjectsHitTest(const ProjectileRecord *p)
{
    // The test takes the round's new position and not the path flown. The box is a cube in world
    // units, so the altitude drops its 8 fraction bits to match.
    const int32_t x = WorldX(p), y = p->altitude >> 8, z = WorldZ(p);
    const bool site = (p->flags[0] & PROJ_FLAGS0_SITE) != 0;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj) return 0;
        if (!(obj->Flags0 & FLAGS0_ACTIVE) || obj == s_owner) continue;
        int32_t radius;
        if (ModelRadiusOf(obj->modelHandle, &radius) != 0) return 0;
        if (g_cheatFlags.easyHits == 1) radius -= radius / 4;
        else if (g_cheatFlags.easyHits >= 2) radius -= radius / 2;
        if (std::abs((int64_t)obj->worldX - x) > radius || std::abs((int64_t)obj->worldAltitude - y) > radius ||
            std::abs((int64_t)obj->worldZ - z) > radius)
            continue;
        // A damaged object still stops the round, but no hit is counted and no sound played.
        if (obj->Flags5 & FLAGS5_DAMAGED) return PROJ_HIT_OBJECT;
        const int cat = ObjectCategoryOf(obj);
        // The cube does not stop rounds at ships; the loop goes on, and the later tests may still
        // find a hit.
        if (cat == OBJCAT_SHIP) continue;
        // The player's gun hits count only the player's own rounds.
        if (s_ownerIsPlayer) RunResultWord(RES_GUN_HITS)++;
        if (g_viewCore.viewedObject == obj) g_projectileOps.SoundHit(OutsideView() ? 0x2000 : 0x4000);
        // Rounds of a gun site end here: the object stops them and the sound is played, but its
        // hit count does not grow.
        if (site) return PROJ_HIT_OBJECT;
        // The count stops at 255. If it wrapped to 0 it would climb to the threshold again and
        // meet the exact comparison below a second time.
        if (obj->projectileHits < 0xFF) obj->projectileHits++;
        const bool large = (obj->Flags0 & FLAGS0_LARGE) != 0;
        // A player needs 4 hits on an ordinary object and 35 on a large one; other shooters need 8
        // and 18.
        const int threshold = OwnerCountsAsPlayer() ? (large ? 35 : 4) : (large ? 18 : 8);
        if (!Destroyable(cat)) return PROJ_HIT_OBJECT;
        const bool network = NetFlowFlags.hosting || NetFlowFlags.client;
        const int rule = network ? g_projectileOps.NetClientKillRule(obj) : NET_KILL_RULE_ORDINARY;
        bool kill;
        if (rule == NET_KILL_RULE_PROTECTED) kill = false;
        else if (rule == NET_KILL_RULE_AT_OR_ABOVE) kill = obj->projectileHits >= threshold;
        else kill = obj->projectileHits == threshold;
        if (kill && !network && ObjectIsPlayer(obj) && g_cheatFlags.invulnerable) kill = false;
        if (kill) TargetKill(obj);
        return PROJ_HIT_OBJECT;
    }
    return 0;
}

static int32_t ModelWordAt(const uint8_t *model, uint32_t at)
{
    int32_t v;
    // The words are copied out bytewise because model data need not be aligned for a direct 32-bit
    // read.
    std::memcpy(&v, model + at, sizeof v);
    return v;
}
static int16_t ModelShortAt(const uint8_t *model, uint32_t at)
{
    int16_t v;
    std::memcpy(&v, model + at, sizeof v);
    return v;
}

// The axis order of the ray tests: the largest component of the direction goes first (code 2
// keeps x, 1 swaps x and y, 0 swaps x and z).
static uint8_t AxisOf(const int32_t *d)
{
    // The magnitudes are taken in 64 bits because the lowest 32-bit value has no positive
    // counterpart. On a tie x goes before y, and y before z.
    const int64_t ax = std::abs((int64_t)d[0]), ay = std::abs((int64_t)d[1]), az = std::abs((int64_t)d[2]);
    if (ax >= ay && ax >= az) return 2;
    return ay >= az ? 1 : 0;
}
static void AxisSwap(int32_t *v, uint8_t axis)
{
    if (axis == 1) std::swap(v[0], v[1]);
    else if (axis == 0) std::swap(v[0], v[2]);
}

// The segment (model units, from `from` to `to`) against the model's solid faces: the nearest
// hit inside the segment, with its face normal; 0 none.
static int SolidFacesHit(const uint8_t *model, const int32_t *from, const int32_t *to, int32_t *hit, int16_t *normal)
{
    const uint32_t list = (uint32_t)ModelWordAt(model, MODEL_HDR_SOLID);
    const uint32_t lod = (uint32_t)ModelWordAt(model, MODEL_HDR_LOD_A);
    if (list == 0 || lod == 0) return 0;
    const uint8_t *block = model + (uint32_t)ModelWordAt(model, lod + MODEL_LOD_VERTICES);
    const int32_t count = ModelShortAt(block, 0);
    int32_t d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const int64_t length2 = (int64_t)d[0] * d[0] + (int64_t)d[1] * d[1] + (int64_t)d[2] * d[2];
    // A segment without length has no direction, and the halving and the ray test below would have
    // nothing to work with.
    if (length2 == 0) return 0;
    // Only the direction counts: kept short, the plane products stay inside 32 bits.
    int32_t n[3] = {d[0], d[1], d[2]};
    // A direction of (40000, 300, 0) is halved three times to (5000, 37, 0). The full difference
    // is kept in d, since the position along the segment is measured with it below.
    while (std::max({std::abs(n[0]), std::abs(n[1]), std::abs(n[2])}) > 0x2000)
        for (int32_t &c : n) c /= 2;
    RayTestBlock &b = g_rayTestBlock;
    b.axis = AxisOf(n);
    std::memcpy(b.point, from, sizeof b.point);
    std::memcpy(b.direction, n, sizeof b.direction);
    // The shared block holds the point and direction in swapped order together with the axis code,
    // while the face normal and the corners are passed in the model's own order. The hit is read
    // back in that same order.
    AxisSwap(b.point, b.axis);
    AxisSwap(b.direction, b.axis);
    int64_t best = -1;
    for (uint32_t at = list;; at += MODEL_COLLISION_BYTES) {
        const uint32_t face = (uint32_t)ModelWordAt(model, at);
        if (face == 0xFFFFFFFFu) break;
        const int32_t corners = ModelShortAt(model, face + MODEL_FACE_COUNT);
        if (corners < 3 || corners > MODEL_FACE_MAX_VERTICES) continue;
        // The polygon has a two-byte head with the corner count in its first byte, then 6 bytes
        // for each corner. The bound on the corners above is what keeps the copies inside it.
        uint8_t polygon[2 + 6 * (MODEL_FACE_MAX_VERTICES + 1)] = {};
        polygon[0] = (uint8_t)corners;
        bool valid = true;
        int64_t constant = 0;
        const int16_t faceNormal[3] = {ModelShortAt(model, face + MODEL_FACE_NORMAL),
                                       ModelShortAt(model, face + MODEL_FACE_NORMAL + 2),
                                       ModelShortAt(model, face + MODEL_FACE_NORMAL + 4)};
        for (int32_t k = 0; k < corners && valid; k++) {
            // The vertex index sits above the low bits of the word. An index outside the vertex
            // block drops the whole face, as a polygon short of a corner would have another
            // outline.
            const int32_t index = ModelWordAt(model, face + MODEL_FACE_VERTICES + 4 * (uint32_t)k) >> MODEL_VERTEX_SHIFT;
            if (index < 0 || index >= count) {
                valid = false;
                break;
            }
            const uint8_t *v = block + 2 + (size_t)index * MODEL_VERTEX_BYTES;
            // The three coordinates start two bytes into the vertex. From the first corner also
            // comes the plane's constant, minus the normal times the corner: a normal of (0,
            // 16384, 0) through y = 10 gives -163840.
            std::memcpy(polygon + 2 + 6 * k, v + 2, 6);
            if (k == 0)
                for (int i = 0; i < 3; i++) constant -= (int64_t)faceNormal[i] * ModelShortAt(v, 2 + 2 * (uint32_t)i);
        }
        if (!valid) continue;
        Vec3i h;
        if (!RayPolygonTest(faceNormal, (int32_t)std::clamp<int64_t>(constant, INT32_MIN, INT32_MAX), polygon, &h))
            continue;
        // The product with the full direction runs from 0 at the start to the squared length at
        // the end, so it orders the hits without a root or a division. On a segment of length 100
        // a hit halfway gives 5000 of 10000. With equal values the earlier face stays.
        const int64_t along = ((int64_t)h.x - from[0]) * d[0] + ((int64_t)h.y - from[1]) * d[1] + ((int64_t)h.z - from[2]) * d[2];
        if (along < 0 || along > length2 || (best >= 0 && along >= best)) continue;
        best = along;
        hit[0] = h.x, hit[1] = h.y, hit[2] = h.z;
        std::memcpy(normal, faceNormal, sizeof faceNormal);
    }
    return best >= 0;
}

// The model of a placed record's slot (once the scene has given it one), or null.
static const uint8_t *PlacedModel(const MissionObjectRecord *rec)
{
    if (!(rec->flags & MREC_F_SLOT_VALID) || rec->modelSlot >= MODEL_SLOTS) return nullptr;
    return ModelSlotTable.slots[rec->modelSlot].variants[0].model;
}

// This step's segment in world units (the altitude too), and its length.
struct StepSegment {
    int64_t from[3], to[3];
    int32_t length;
};
static StepSegment StepSegmentOf(const ProjectileRecord *p)
{
    StepSegment s;
    s.length = (int32_t)((((int64_t)ApproxDistance3D(p->velocity[0], p->velocity[1], p->velocity[2]) >> 10) *
                          FrameFactor16) >> 16);
    s.to[0] = WorldX(p), s.to[1] = p->altitude >> 8, s.to[2] = WorldZ(p);
    s.from[0] = GlobalFractionX(s_previous) >> 8, s.from[1] = s_previous.altitude >> 8;
    s.from[2] = GlobalFractionZ(s_previous) >> 8;
    return s;
}

// A hit on a model: the world point, the face normal turned into the world and the squared
// distance from the segment's start.
struct ModelHit {
    int64_t point[3];
    int32_t normal[3];
    int64_t distance2;
};

// A model standing at `at` (world units) turned by `heading`: when the round's new position
// lies inside the box of `radius` plus the step length (twice that vertically) around it, the
// segment against its solid faces.
static int ModelSegmentHit(const uint8_t *model, const int64_t *at, int32_t heading, int64_t radius,
                           const StepSegment &s, ModelHit *out)
{
    // The step length widens the box because the tested point is the end of the segment: a fast
    // round may have crossed the model and already lie beyond its radius.
    const int64_t box = radius + s.length;
    if (std::abs(s.to[0] - at[0]) > box || std::abs(s.to[1] - at[1]) > 2 * box || std::abs(s.to[2] - at[2]) > box)
        return 0;
    // Into the model's frame: about its heading, in model units (2^shift a world unit).
    const int shift = model[MODEL_HDR_SCALE] & 0x1F;
    const FixedSinCos h = SinCosFixed(heading);
    int32_t a[3], b[3];
    for (int end = 0; end < 2; end++) {
        const int64_t *q = end ? s.to : s.from;
        const int64_t x = q[0] - at[0], y = q[1] - at[1], z = q[2] - at[2];
        int32_t *o = end ? b : a;
        // The sine and cosine are scaled by 16384, hence the shift by 14; the model's own shift
        // follows, so 5 world units become 20 with a shift of 2. The clamp at half the 32-bit
        // range lets SolidFacesHit subtract one end from the other without overflow.
        o[0] = (int32_t)std::clamp<int64_t>(((x * h.cosine - z * h.sine) >> 14) << shift, INT32_MIN / 2, INT32_MAX / 2);
        o[1] = (int32_t)std::clamp<int64_t>(y << shift, INT32_MIN / 2, INT32_MAX / 2);
        o[2] = (int32_t)std::clamp<int64_t>(((x * h.sine + z * h.cosine) >> 14) << shift, INT32_MIN / 2, INT32_MAX / 2);
    }
    int32_t hit[3];
    int16_t n[3];
    if (!SolidFacesHit(model, a, b, hit, n)) return 0;
    // Back to the world: the hit point and the face normal turned by the heading.
    const int64_t hx = hit[0] >> shift, hz = hit[2] >> shift;
    // This is the reverse turn, with the signs of the sine terms exchanged. The normal is turned
    // the same way but not moved, and its vertical part is untouched because the heading turns
    // about the vertical.
    out->point[0] = at[0] + ((hx * h.cosine + hz * h.sine) >> 14);
    out->point[1] = at[1] + (hit[1] >> shift);
    out->point[2] = at[2] + ((-hx * h.sine + hz * h.cosine) >> 14);
    out->normal[0] = (int32_t)(((int64_t)n[0] * h.cosine + (int64_t)n[2] * h.sine) >> 14);
    out->normal[1] = n[1];
    out->normal[2] = (int32_t)((-(int64_t)n[0] * h.sine + (int64_t)n[2] * h.cosine) >> 14);
    out->distance2 = 0;
    for (int i = 0; i < 3; i++) out->distance2 += (out->point[i] - s.from[i]) * (out->point[i] - s.from[i]);
    return 1;
}

// The round moved onto a model hit, the face normal kept for the mark.
static void RoundToModelHit(ProjectileRecord *p, const ModelHit &m)
{
    std::memcpy(ProjectileHitNormal, m.normal, sizeof ProjectileHitNormal);
    ProjectilePlace q = PlaceOf(p);
    // The reverse of WorldX and WorldZ: world x 32769 is column 2 with one unit left over, a local
    // offset of 0x100. The velocity of the record is kept.
    q.column = (uint16_t)std::clamp<int64_t>(m.point[0] >> 14, 0, GRID_COLUMNS - 1);
    q.row = (uint16_t)std::clamp<int64_t>(m.point[2] >> 14, 0, GRID_ROWS - 1);
    q.localX = (int32_t)((m.point[0] & 0x3FFF) << 8);
    q.localZ = (int32_t)((m.point[2] & 0x3FFF) << 8);
    q.altitude = (int32_t)std::clamp<int64_t>(m.point[1] << 8, INT32_MIN, INT32_MAX);
    PlaceNormalise(&q);
    PlaceStore(p, q);
}

// The wreck of a destroyed object takes its position from this pseudo object.
static MOBJ s_hitPoint;

// An object that reached its model's hit limit falls: a wreck mark at the round (now on the
// hit point) and the blast sound, delayed by the distance from the eye.
static void ModelObjectFalls(const ProjectileRecord *p)
{
    s_hitPoint = MOBJ{};
    int32_t x, z;
    uint8_t zx, zz;
    ZonePosition(p, &x, &z, &zx, &zz);
    // Both forms of the position are filled, zone fractions and world units, since an object
    // record carries both and they must name the same point.
    s_hitPoint.positionX = (uint32_t)x, s_hitPoint.positionZ = (uint32_t)z;
    s_hitPoint.zoneX = zx, s_hitPoint.zoneZ = zz;
    s_hitPoint.altitude = p->altitude;
    s_hitPoint.worldX = WorldX(p), s_hitPoint.worldZ = WorldZ(p), s_hitPoint.worldAltitude = p->altitude >> 8;
    g_projectileOps.WreckMarkPlace(&s_hitPoint, 0);
    const int64_t eyeX = ZoneToWorld(g_viewCore.eyeEwOffset, g_viewCore.eyeEwZone);
    const int64_t eyeZ = ZoneToWorld(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone);
    const uint32_t distance =
        ApproxDistance3D((int32_t)std::clamp<int64_t>(WorldX(p) - eyeX, INT32_MIN / 4, INT32_MAX / 4),
                         (p->altitude - g_viewCore.eyeAltitude) >> 8,
                         (int32_t)std::clamp<int64_t>(WorldZ(p) - eyeZ, INT32_MIN / 4, INT32_MAX / 4));
    g_projectileOps.BlastSoundCueSet(0xC0, (int32_t)std::min<uint32_t>(distance, INT32_MAX));
}

// A model hit of step 2: the statistic, the hit count (saturating) and, when it reaches the
// model's hit limit, the fall. 1 when the object fell.
static int ModelObjectHit(ProjectileRecord *p, const uint8_t *model, const ModelHit &m, uint8_t *hits)
{
    // The round is moved first because ModelObjectFalls takes the place of the wreck and the
    // distance of the blast from the record.
    RoundToModelHit(p, m);
    if (s_ownerIsPlayer) RunResultWord(RES_GUN_HITS) += 3;
    if (*hits < 0xFF) (*hits)++;
    const int32_t limit = ModelWordAt(model, MODEL_HDR_HIT_LIMIT);
    // The match is exact: with a limit of 4 the fourth hit returns 1 and the fifth 0, so the fall
    // is not repeated.
    if (limit == MODEL_HIT_LIMIT_NONE || *hits != limit) return 0;
    ModelObjectFalls(p);
    return 1;
}

// ---- Scenery objects ----------------------------------------------------------------------------

// A scenery object as a hit candidate: its model, place (world units), heading and box radius.
struct SceneryCandidate {
    const uint8_t *model;
    int64_t at[3];
    int32_t heading;
    int64_t radius;
};

// The candidate of an object of the list of grid cell (column, row): false when it has no
// model known yet (a kind without one, or a record the model drawer has not given a slot).
static bool SceneryCandidateOf(const SceneryObject *o, int32_t column, int32_t row, SceneryCandidate *c)
{
    if (o->typeCode == 0) return false;
    // A typed object names its model slot directly by its code, 1 to 7. Otherwise the slot comes
    // from the record's runtime word, which counts only once the flag says it is known.
    const bool typed = (o->flags & SCENERY_TYPED) && !(o->flags & SCENERY_MISSION_MODELS);
    uint32_t slot;
    if (typed) {
        if (o->typeCode > 7) return false;
        slot = o->typeCode;
    } else if (o->flags & SCENERY_SLOT_KNOWN) {
        slot = o->runtime22;
    } else {
        return false;
    }
    if (slot >= (uint32_t)MODEL_SLOTS) return false;
    const ModelSlotRec &s = ModelSlotTable.slots[slot];
    // The second state byte picks the variant, with the remainder keeping it inside the table. A
    // variant without a model falls back to the first.
    c->model = s.variants[o->state[1] % MODEL_SLOT_VARIANTS].model;
    if (!c->model) c->model = s.variants[0].model;
    if (!c->model) return false;
    // Expanded records hold full zone offsets (their world position may be moved to the
    // footprint's centre, but the faces stand about the model's origin); others the offset in
    // the cell.
    int32_t zoneOffsetX, zoneOffsetZ;
    uint8_t zoneX, zoneZ;
    if (o->flags & SCENERY_FULL_OFFSETS) {
        zoneOffsetX = o->x, zoneOffsetZ = o->z, zoneX = o->zoneX, zoneZ = o->zoneZ;
    } else {
        // The offset in the cell is in world units and is shifted to fractions, then the cell's
        // place in its zone is added. For column 725 that is tile 5, so 5 times 0x400000 plus the
        // offset.
        zoneOffsetX = (column % ZONE_CELLS) * CELL_FRACTION + (o->x << 8);
        zoneOffsetZ = (row % ZONE_CELLS) * CELL_FRACTION + (o->z << 8);
        zoneX = (uint8_t)(column / ZONE_CELLS), zoneZ = (uint8_t)(row / ZONE_CELLS);
    }
    c->at[0] = ZoneToWorld(zoneOffsetX, zoneX), c->at[2] = ZoneToWorld(zoneOffsetZ, zoneZ);
    int32_t altitude = o->altitude;
    // An object not yet set on the ground stores a height above it, so the ground is looked up for
    // each test; where there is none, the height counts from 0.
    if (!(o->flags & SCENERY_ON_GROUND)) {
        const float *plane = nullptr;
        uint8_t r, g, b;
        const int32_t ground =
            g_projectileOps.GetGroundHeightAndColour(zoneOffsetX, zoneOffsetZ, zoneX, zoneZ, &plane, &r, &g, &b);
        altitude = (plane ? ground : 0) + o->heightAboveGround;
    }
    c->at[1] = altitude >> 8;
    c->heading = o->heading;
    // A box building is sized by its own height, width and depth words (model units).
    if (typed && o->typeCode == SCENERY_BOX_TYPE)
        c->radius = std::max({(int32_t)o->transform[0], (int32_t)o->transform[1], (int32_t)o->transform[2]}) >>
                    (c->model[MODEL_HDR_SCALE] & 0x1F);
    else
        c->radius = ModelWordAt(c->model, MODEL_HDR_RADIUS);
    return true;
}

// Each object of both lists of grid cell (column, row), while `visit` returns false; true when
// a visit did.
template <typename Visit>
static bool SceneryCellWalk(int32_t column, int32_t row, Visit visit)
{
    // The column is wrapped here, so a caller may pass -1 or 5760 for a neighbour across the seam.
    // The row is not, and callers have to keep it in range.
    column %= GRID_COLUMNS;
    if (column < 0) column += GRID_COLUMNS;
    RegionRecord *region = nullptr;
    int32_t cc = 0, cr = 0;
    // Cells of a region that is not loaded count as empty.
    if (!FindLoadedRegion(column, row, &region, &cc, &cr) || !region) return false;
    const int32_t index = cr * 8 + cc;
    uint8_t *lists[2] = {region->supplementalObjects, region->objects};
    const int32_t sizes[2] = {region->supplementalObjectsSize, region->objectsSize};
    for (int k = 0; k < 2; k++) {
        if (!lists[k]) continue;
        for (SceneryObject *o = SceneryFirstObject(lists[k], sizes[k], index); o;
             o = SceneryNextObject(lists[k], sizes[k], o))
            if (visit(o, column, row)) return true;
    }
    return false;
}

// The cells next to the record's own that an object standing across the edge may reach from:
// by the edges the record lies near (none, the low or the high edge), x first.
static const int8_t kNeighbourCells[3][3][3][2] = {
    {{{0, 0}, {0, 0}, {0, 0}}, {{0, -1}, {0, 0}, {0, 0}}, {{0, 1}, {0, 0}, {0, 0}}},
    {{{-1, 0}, {0, 0}, {0, 0}}, {{-1, 0}, {0, -1}, {-1, -1}}, {{-1, 0}, {0, 1}, {-1, 1}}},
    {{{1, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, -1}, {1, -1}}, {{1, 0}, {0, 1}, {1, 1}}},
};
// The margin is 128 of the cell's 16384 world units.
constexpr int32_t EDGE_NEAR = 0x8000;

static int EdgeOf(int32_t local)
{
    // The codes index the neighbour table: 1 for the low edge, 2 for the high one, 0 for neither.
    if (local < EDGE_NEAR) return 1;
    return local >= CELL_FRACTION - EDGE_NEAR ? 2 : 0;
}

// The scenery objects of the record's cell and of the cells across the edges it lies near.
static int SceneryObjectsHitTest(ProjectileRecord *p, const StepSegment &s)
{
    auto test = [&](SceneryObject *o, int32_t column, int32_t row) {
        SceneryCandidate c;
        ModelHit m;
        if (!SceneryCandidateOf(o, column, row, &c) || !ModelSegmentHit(c.model, c.at, c.heading, c.radius, s, &m))
            return false;
        // The first (damage) state byte is the object's hit count.
        ModelObjectHit(p, c.model, m, &o->state[0]);
        return true;
    };
    const int32_t column = p->column, row = p->row;
    // The round's own cell is searched first, and the first object hit ends the search, whether or
    // not another lies nearer. That hit has already moved the record, so no other test may follow
    // it.
    if (SceneryCellWalk(column, row, test)) return PROJ_HIT_MODEL;
    const int8_t(*near)[2] = kNeighbourCells[EdgeOf(p->localX)][EdgeOf(p->localZ)];
    // An entry of (0, 0) ends the list. Near the high x edge and the low z edge the cells are (1,
    // 0), (0, -1) and (1, -1).
    for (int k = 0; k < 3 && (near[k][0] || near[k][1]); k++) {
        const int32_t r = row + near[k][1];
        if (r < 0 || r >= GRID_ROWS) continue;
        if (SceneryCellWalk(column + near[k][0], r, test)) return PROJ_HIT_MODEL;
    }
    return 0;
}

// The placed record-only objects of the static list.
static int PlacedObjectsHitTest(ProjectileRecord *p, const StepSegment &s)
{
    // The list ends with a null entry. The first placed record hit stops the round, and it is
    // reported as destroyed on the hit that reaches its model's limit.
    for (MissionObjectRecord **entry = StaticObjectList; *entry; entry++) {
        MissionObjectRecord *rec = *entry;
        if (rec->objectRef != MREC_OBJECT_PLACED) continue;
        const uint8_t *model = PlacedModel(rec);
        if (!model) continue;
        const int64_t at[3] = {rec->worldX, rec->altitude >> 8, rec->worldZ};
        ModelHit m;
        if (!ModelSegmentHit(model, at, rec->modelWord, ModelWordAt(model, MODEL_HDR_RADIUS), s, &m)) continue;
        if (ModelObjectHit(p, model, m, &rec->projectileHits)) g_projectileOps.GroundTargetDestroyed(rec, s_owner);
        return PROJ_HIT_MODEL;
    }
    return 0;
}

// Static and scenery objects, only below the ceiling: scenery first, then the placed records.
static int StaticObjectsHitTest(ProjectileRecord *p)
{
    // The ceiling is 32767 world units, written in fractions.
    if (p->altitude >= 0x7FFF00) return 0;
    const StepSegment s = StepSegmentOf(p);
    const int kind = SceneryObjectsHitTest(p, s);
    return kind ? kind : PlacedObjectsHitTest(p, s);
}

// The terrain of the record's cell and the models standing on it, only close above the
// ground: the nearer crossing of this step's segment moves the record to the hit point.
static int TerrainHitTest(ProjectileRecord *p)
{
    int32_t x, z;
    uint8_t zoneX, zoneZ;
    ZonePosition(p, &x, &z, &zoneX, &zoneZ);
    const float *plane = nullptr;
    uint8_t c[3][3] = {};
    const int32_t ground = g_projectileOps.GetGroundHeightAndColour(x, z, zoneX, zoneZ, &plane, c[0], c[1], c[2]);
    // The limit is 16 world units. A round already below the ground gives a negative difference
    // and passes, so a step that went through the surface is still tested.
    if (!plane || (int64_t)p->altitude - ground > 0x1000) return 0;
    ProjectileSegmentRec &s = ProjectileSegment;
    const ProjectilePlace now = PlaceOf(p);
    s.to[0] = x, s.to[1] = p->altitude, s.to[2] = z;
    // The previous point is placed by its distance from the new one, so both ends count from the
    // same zone even if the step crossed an edge. From local 0x3FFFF0 in one column to 0x10 in the
    // next, it lies 0x20 before the new x.
    s.from[0] = (int32_t)(x + (GlobalFractionX(s_previous) - GlobalFractionX(now)));
    s.from[1] = s_previous.altitude;
    s.from[2] = (int32_t)(z + (GlobalFractionZ(s_previous) - GlobalFractionZ(now)));
    s.zoneX = zoneX, s.zoneZ = zoneZ;
    bool terrain = g_projectileOps.ProjectileSegmentQueries(p->cell) != 0;
    // Only a hit between the previous and the new position counts.
    for (int i = 0; i < 3 && terrain; i++)
        if (((int64_t)s.hit[i] - s.from[i]) * ((int64_t)s.hit[i] - s.to[i]) > 0) terrain = false;
    int64_t terrain2 = INT64_MAX;
    if (terrain) {
        terrain2 = 0;
        // The differences are cut to world units before squaring, to be comparable with the
        // squared distance of a model hit.
        for (int i = 0; i < 3; i++) terrain2 += (((int64_t)s.hit[i] - s.from[i]) >> 8) * (((int64_t)s.hit[i] - s.from[i]) >> 8);
    }
    // The models standing on the cell: the nearest of their hits.
    const StepSegment step = StepSegmentOf(p);
    ModelHit nearest{};
    nearest.distance2 = INT64_MAX;
    // The visit returns false even on a hit, so the walk goes through the whole cell and the
    // nearest model is found, not the first.
    SceneryCellWalk(p->column, p->row, [&](SceneryObject *o, int32_t column, int32_t row) {
        SceneryCandidate cand;
        ModelHit m;
        if (SceneryCandidateOf(o, column, row, &cand) &&
            ModelSegmentHit(cand.model, cand.at, cand.heading, cand.radius, step, &m) && m.distance2 < nearest.distance2)
            nearest = m;
        return false;
    });
    // With equal distances the model wins over the terrain.
    if (nearest.distance2 != INT64_MAX && nearest.distance2 <= terrain2) {
        RoundToModelHit(p, nearest);
        return PROJ_HIT_MODEL;
    }
    if (!terrain) return 0;
    std::memcpy(ProjectileHitNormal, s.normal, sizeof ProjectileHitNormal);
    ProjectilePlace q = now;
    // The hit counts from the zone and the place from its cell, so the difference to the round's
    // new x is added to its local offset; PlaceNormalise then carries it over a cell edge.
    q.localX += s.hit[0] - x;
    q.altitude = s.hit[1];
    q.localZ += s.hit[2] - z;
    PlaceNormalise(&q);
    PlaceStore(p, q);
    // The colour of the ground under the round decides between water and land, and with it the
    // effect and the lifetime in ProjectileStepOne.
    return CheckColourRanges(c[0], c[1], c[2]) ? PROJ_HIT_WATER : PROJ_HIT_LAND;
}

int ProjectileHitTest(ProjectileRecord *p)
{
    // The tests share what ProjectileStepOne prepares: the previous place, the owner and the
    // terrain cell. They have to run within that step, and the first to report a hit keeps the
    // later ones from moving the round again.
    if (SimPaused || !p) return 0;
    int kind = ObjectsHitTest(p);
    if (!kind) kind = StaticObjectsHitTest(p);
    if (!kind) kind = TerrainHitTest(p);
    return kind;
}

void ProjectilesFramePass(int32_t eyeAltitude)
{
    // The band reaches 4096 world units above and below the eye. The sums are made in 64 bits and
    // held to the 32-bit range, so an extreme altitude does not wrap.
    const int64_t band = 0x100000;
    ProjectilesDrawBand((int32_t)std::min<int64_t>((int64_t)eyeAltitude + band, INT32_MAX),
                        (int32_t)std::max<int64_t>((int64_t)eyeAltitude - band, INT32_MIN), PROJ_PASS_FRAME);
}

// ---- Drawing -----------------------------------------------------------------------------------

// An eye-relative point of a record's place, east-west scaled unless near the eye.
static void EyeRelative(const ProjectilePlace &q, const int32_t *back, bool scaled, uint32_t scale, int32_t *out)
{
    // A zone is 360 cells of 0x400000 fractions, 0x5A000000 in all. Two zones already pass 32
    // bits, so the difference is formed in 64 bits and narrowed at the end.
    const int64_t eyeX = (int64_t)g_viewCore.eyeEwZone * 0x5A000000LL + g_viewCore.eyeEwOffset;
    const int64_t eyeZ = (int64_t)g_viewCore.eyeNsZone * 0x5A000000LL + g_viewCore.eyeNsOffset;
    int64_t d[3] = {GlobalFractionX(q) - eyeX - back[0], (int64_t)q.altitude - g_viewCore.eyeAltitude - back[1],
                    GlobalFractionZ(q) - eyeZ - back[2]};
    if (scaled) d[0] = (d[0] * scale) >> 16;
    for (int i = 0; i < 3; i++) out[i] = (int32_t)std::clamp<int64_t>(d[i], INT32_MIN, INT32_MAX);
}

void ProjectilesDrawBand(int32_t upper, int32_t lower, int pass)
{
    if (MapViewFlags.mapView) return;
    if (pass == PROJ_PASS_RENDERER) g_projectileOps.DepthMaskOff();
    const int32_t puffUntil = SimConst(SC_PROJ_LIFE_CHAFF) - SimConst(SC_PROJ_BLOOM_MARGIN);
    for (ProjectileRecord &r : ProjectileTable) {
        ProjectileRecord *p = &r;
        if (!(p->flags[0] & PROJ_FLAGS0_ACTIVE) || (p->flags[0] & PROJ_FLAGS0_HIT)) continue;
        // The lower limit belongs to the band and the upper one does not, so bands that share a
        // limit do not draw a round twice.
        if (p->altitude < lower || p->altitude >= upper) continue;
        const bool isNew = (p->flags[1] & PROJ_FLAGS1_NEW) != 0;
        // From inside the cockpit the light of a new flare stays put until its first step has
        // cleared the new flag.
        if ((p->flags[1] & PROJ_FLAGS1_FLARE) && pass == PROJ_PASS_RENDERER && (OutsideView() || !isNew))
            g_projectileOps.LightFollowProjectile(p);
        const bool nearEye = (p->flags[2] & PROJ_FLAGS2_NEAR_EYE) != 0;
        const ProjectilePlace q = nearEye ? p->nearEye : PlaceOf(p);
        if ((p->flags[1] & PROJ_FLAGS1_CHAFF) && pass == PROJ_PASS_RENDERER && p->lifetime > puffUntil) {
            int32_t x, z;
            uint8_t zx, zz;
            ZonePosition(p, &x, &z, &zx, &zz);
            const float point[4] = {(float)x, (float)p->altitude, (float)z, 1.0f};
            g_projectileOps.GlowDrawAtWorld(point, 0, ProjectileColours[COLOUR_CHAFF]);
        }
        if (!(p->flags[1] & PROJ_FLAGS1_TRACER)) continue;
        if (pass != PROJ_PASS_RENDERER && !(p->flags[0] & PROJ_FLAGS0_LIT)) continue;
        // A new round trails an eighth of its velocity, the share by which ProjectileLaunch set it
        // ahead, so its tail starts about at the muzzle. Later the trail is a quarter: a velocity
        // of 8000 draws 1000 and then 2000.
        const int shift = isNew ? 3 : 2;
        const int32_t back[3] = {q.velocity[0] >> shift, q.velocity[1] >> shift, q.velocity[2] >> shift};
        const int32_t none[3] = {0, 0, 0};
        // Both points and the colour go into one shared block that is refilled for each round, so
        // it has to be complete before TracerDraw is called.
        EyeRelative(q, back, !nearEye, p->ewScale, TracerPoints.tail);
        EyeRelative(q, none, !nearEye, p->ewScale, TracerPoints.head);
        TracerPoints.colour = p->colour;
        g_projectileOps.TracerDraw(p, pass, (p->flags[0] & PROJ_FLAGS0_SITE) ? 1 : 0);
    }
}
