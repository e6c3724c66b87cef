// Moving-part animation and model part posing: the wrap of a rotating part, the linear mover,
// the wing sweep's schedule and stow, the gear-door jolt, the spinners, and the posing of a
// small model with a rotated, a translated, a scaled and a hidden part and with bad lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "render/modelformat.h"
#include "sim/mobj.h"
#include "sim/partanim.h"
#include "sim/parts.h"
#include "tests/support/objtable_fixture.h"

namespace {

// Kept at file scope because the hook below is a lambda without captures, which has no other place
// to count. SetUp resets it for each test.
int s_jolts = 0;

// Starts from the normal set of hooks and replaces only the jolt, so the other part operations
// behave as usual while jolts are counted.
SimPartOps JoltCounting()
{
    SimPartOps ops = SimPartOpsOfOwners;
    ops.FFJoltGearDoors = [] { s_jolts++; };
    return ops;
}

}  // namespace

// Installs the counting hooks and fixes the frame factor for each test, then puts both the hooks
// and the factor back.
class PartAnimTest : public ObjectTableFixture {
protected:
    int32_t savedFactor = 0;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        const SimPartOps ops = JoltCounting();
        ASSERT_EQ(SimPartOpsInstall(&ops), 0);
        s_jolts = 0;
        savedFactor = FrameFactor16;
        // 65536 is 1.0 with 16 fraction bits, so one step moves a part by exactly its rate. The
        // expected values in these tests depend on that.
        FrameFactor16 = 65536;
        ManualSweep = {};
    }
    void TearDown() override
    {
        SimPartOpsInstall(nullptr);
        FrameFactor16 = savedFactor;
        ObjectTableFixture::TearDown();
    }
};

// A full circle is 28,800 units and angles stay in 0 to 28,799. A positive rate turns upward to
// the on value and downward to the off value; a negative rate reverses both.
TEST_F(PartAnimTest, ARotatingPartPassesThroughTheWrapAndStopsExactlyAtItsTarget)
{
    struct Case {
        int16_t from;
        bool on;
        int32_t onValue, offValue, rate;
        int16_t expected;
    } cases[] = {
        {28100, true, 0, 9200, 224, 0},            // up through 28,800 to 0
        {28100, true, 28800, 20400, 224, 0},       // a target of 28,800 is kept as 0
        {0, false, 28800, 20400, 224, 20400},      // down from 0 through the wrap
        {100, true, 0, 9200, -224, 0},             // down to 0, not past it
        {9000, false, 0, 9200, -224, 9200},
    };
    for (const Case &c : cases) {
        PartRecord p{};
        p.state = c.on ? PART_STATE_DOWN : 0;
        p.angle = c.from;
        int arrivals = 0, steps = 0;
        // The bound of 200 steps keeps a part that never settles from hanging the test. The
        // longest way here, 8400 units at 224, needs 38 steps.
        while (!(p.state & PART_STATE_SETTLED) && steps++ < 200) {
            arrivals += PartRotateToward(&p, c.onValue, c.offValue, c.rate);
            ASSERT_GE(p.angle, 0) << c.from;
            ASSERT_LT(p.angle, 28800) << c.from;
        }
        EXPECT_EQ(p.angle, c.expected) << c.from << " toward " << c.expected;
        // The call returns true only on the step that arrives. Sounds hang on this result, so a
        // second true would play them twice.
        EXPECT_EQ(arrivals, 1);
        EXPECT_FALSE(PartRotateToward(&p, c.onValue, c.offValue, c.rate)) << "a settled part stays";
        EXPECT_EQ(p.angle, c.expected);
    }
}

TEST_F(PartAnimTest, TheLinearMoverGoesToItsFractionOfTheRangeOrJumpsThere)
{
    PartRecord p{};
    p.state = PART_STATE_SETTLED;
    // The target is a fraction of the range in 256ths: 0x80 is half, so -768 + 640 / 2 = -448. The
    // call also clears the settled bit, because the part has to move again.
    EXPECT_FALSE(PartMoveToward(&p, 0x80, -768, -128, 0x50));
    EXPECT_EQ(p.state & PART_STATE_SETTLED, 0);
    EXPECT_EQ(p.angle, -0x50);
    int steps = 0;
    while (!PartMoveToward(&p, 0x80, -768, -128, 0x50) && steps++ < 20) {}
    EXPECT_EQ(p.angle, -448);
    // A fraction of 0x100 selects the second end of the range, here -448. With the jump rate a
    // single call arrives and sets the settled bit.
    EXPECT_TRUE(PartMoveToward(&p, 0x100, 1408, -448, PART_RATE_JUMP));
    EXPECT_EQ(p.angle, -448);
    EXPECT_NE(p.state & PART_STATE_SETTLED, 0);
}

TEST_F(PartAnimTest, TheSwingWingFollowsItsSpeedScheduleAndStowsOnADeck)
{
    MOBJ *obj = Aircraft(1, 0x200);
    struct Case {
        int16_t airspeed;
        int16_t expected;
    } cases[] = {{0x672, 0}, {0x673, 0}, {0x673 + 0x100, 0x280}, {0x673 + 0x666, 0xFFF}, {0x673 + 0x667, 0x1000}, {0x7FFF, 0x1000}};
    for (const Case &c : cases) {
        obj->airspeed = c.airspeed;
        // Enough steps for the wing to travel to the new position before it is compared.
        for (int i = 0; i < 200; i++) ObjectPartsStep(obj);
        EXPECT_EQ(obj->wingSweep, c.expected) << "airspeed " << c.airspeed;
    }
    obj->Flags2 = FLAGS2_ON_GROUND;
    obj->Flags7 = FLAGS7_DECK_RIDING;
    ObjectPartsStep(obj);
    // The stowed position lies beyond the schedule's limit of 0x1000. Airspeed is still 0x7FFF
    // from the last case, so the catapult check below falls back to 0x1000.
    EXPECT_EQ(obj->wingSweep, 0x1100);
    // On the catapult it is not parked.
    obj->Flags4 = FLAGS4_CATAPULT_HOLD;
    ObjectPartsStep(obj);
    EXPECT_EQ(obj->wingSweep, 0x1000);
}

TEST_F(PartAnimTest, TheManualSweepAddsItsInputOnceAndTogglesBit15)
{
    MOBJ *player = Aircraft(0, 0x200);
    player->wingSweep = 0x800;
    ManualSweep.manual = 1;
    // The low 15 bits hold a signed amount, here 0x7F00, and bit 15 is a separate marker. The step
    // takes 0x800 down to 0x700, clears the amount and flips the marker, leaving 0x8000.
    ManualSweep.input = 0x7FFF & (uint16_t)-0x100;  // -256 in 15 bits
    ObjectPartsStep(player);
    EXPECT_EQ(player->wingSweep, 0x700);
    EXPECT_EQ(ManualSweep.input, 0x8000);
    ObjectPartsStep(player);
    EXPECT_EQ(player->wingSweep, 0x700) << "the input was consumed";
    EXPECT_EQ(ManualSweep.input, 0);
    // 0x700 + 0x2000 would be 0x2700, so the result is held at 0x1000.
    ManualSweep.input = 0x2000;
    ObjectPartsStep(player);
    EXPECT_EQ(player->wingSweep, 0x1000) << "held in 0..0x1000";
}

TEST_F(PartAnimTest, TheGearDoorJoltPlaysOnlyForThePlayerAndOnlyForJoltKindOne)
{
    // Type 0x203: kinds 0 and 2 carry jolt kind 1, kind 4 does not.
    MOBJ *player = Aircraft(0, 0x203);
    MOBJ *ai = Aircraft(5, 0x203);
    // Retracting and then lowering without a step in between leaves the gear parts commanded down
    // but not yet arrived.
    for (MOBJ *obj : {player, ai}) {
        GearRetract(obj);
        GearDown(obj);
    }
    player->parts[2].state |= PART_STATE_SETTLED;  // leaves only kind 0 to arrive
    for (int i = 0; i < 100; i++) {
        ObjectPartsStep(player);
        ObjectPartsStep(ai);
    }
    // The second aircraft's doors arrive as well but must not count, because it is not in the
    // player's slot. Only the player's kind 0 is left to jolt.
    EXPECT_EQ(s_jolts, 1);
    EXPECT_EQ(player->parts[0].angle, 0);
    EXPECT_EQ(player->parts[4].angle, 0);
    EXPECT_EQ(ai->parts[2].angle, 0);
    EXPECT_EQ(player->parts[0].state, PART_STATE_DOWN | PART_STATE_SETTLED);

    // The Russian types' sequence moves kind 0 only, whatever the gear commands set.
    MOBJ *mig = Aircraft(6, 0x208);
    GearRetract(mig);
    GearDown(mig);
    for (int i = 0; i < 100; i++) ObjectPartsStep(mig);
    EXPECT_EQ(mig->parts[0].angle, 0);
    // Kind 2 has its down bit from the command but no settled bit, and after 100 steps it still
    // stands at 9200.
    EXPECT_EQ(mig->parts[2].angle, 9200);
    EXPECT_EQ(mig->parts[2].state, PART_STATE_DOWN);
}

TEST_F(PartAnimTest, SpinnersRunByTheirRuleAndWheelsTurnWhileTouching)
{
    MOBJ *heli = Aircraft(1, 0x300);
    ObjectPartsStep(heli);  // in the air and undamaged: the rotors jump to their rate
    EXPECT_EQ(heli->parts[18].netAngle, 1600);
    EXPECT_EQ(heli->parts[18].angle, 1600);
    // This rotor turns the other way, so its first step goes below 0 and wraps to 27200.
    EXPECT_EQ(heli->parts[32].angle, 28800 - 1600);
    heli->Flags2 = FLAGS2_ON_GROUND;  // parked without the key timer: they spin down
    ObjectPartsStep(heli);
    EXPECT_EQ(heli->parts[18].netAngle, 1600 - 16);
    heli->keyTimer = 5;
    ObjectPartsStep(heli);
    EXPECT_EQ(heli->parts[18].netAngle, 1600) << "spun up, no further than its rate";

    MOBJ *jet = Aircraft(2, 0x203);
    jet->Flags2 = FLAGS2_ON_GROUND;
    jet->speed = 0x100;
    // Only one model point exists, and it belongs to the nose leg. The left wheel has no touching
    // point and stays still.
    jet->modelPointCount = 1;
    jet->modelPoints[0][EFFECT_POINT_STATE] = EFFECT_POINT_TOUCHING;
    ObjectPartsStep(jet);
    EXPECT_EQ(jet->parts[PART_WHEEL_NOSE].netStep, -0x2000) << "rolling forward, at most 0x2000";
    // The step is limited to -0x2000, but the rolling rate gets only half of that in the first
    // frame. Once the point stops touching, the rate falls back toward 0 by 200 per frame.
    EXPECT_EQ(jet->parts[PART_WHEEL_NOSE].netAngle, -0x1000);
    EXPECT_EQ(jet->parts[PART_WHEEL_NOSE].angle, 28800 - 0x1000);
    EXPECT_EQ(jet->parts[PART_WHEEL_LEFT].netAngle, 0) << "its leg's point is not touching";
    jet->modelPoints[0][EFFECT_POINT_STATE] = 0;
    ObjectPartsStep(jet);
    EXPECT_EQ(jet->parts[PART_WHEEL_NOSE].netAngle, -0x1000 + 200);
}

// ---- Posing -------------------------------------------------------------------------------------

namespace {

// A model of one level with four vertices and a rest pose; part i poses vertex i.
struct PoseModel {
    // The vertex block is a 2-byte count and four 16-byte vertices, so it ends at 0xE2, just
    // before the rest pose. Moving one offset means checking its neighbours.
    static constexpr int32_t kLod = MODEL_HDR_BYTES, kVerts = 0xA0, kRest = 0xE4, kParts = 0x128;
    static constexpr int32_t kLists = kParts + 4 * MODEL_PART_BYTES, kSize = kLists + 4 * 16;
    std::vector<uint8_t> b = std::vector<uint8_t>(kSize);

    // Values are written byte by byte, low byte first, so fields may sit at any offset in the
    // buffer.
    void Put16(int32_t at, int32_t v) { b[at] = (uint8_t)v, b[at + 1] = (uint8_t)(v >> 8); }
    void Put32(int32_t at, uint32_t v) { for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i)); }
    int16_t Get16(int32_t at) const { return (int16_t)(b[at] | b[at + 1] << 8); }

    PoseModel()
    {
        Put32(MODEL_HDR_LOD_A, kLod);
        Put32(kLod + MODEL_LOD_VERTICES, kVerts);
        Put32(kLod + MODEL_LOD_REST_POSE, kRest);
        Put32(kLod + MODEL_LOD_PARTS, kParts);
        Put32(kLod + MODEL_LOD_PARTS_END, kParts + 4 * MODEL_PART_BYTES);
        Put32(kLod + MODEL_LOD_BYTES, 0xFFFFFFFF);
        Put16(kVerts, 4);
        const int16_t rest[4][3] = {{100, 200, 300}, {1, 2, 3}, {400, -200, 50}, {7, 8, 9}};
        for (int i = 0; i < 4; i++)
            for (int k = 0; k < 3; k++) {
                Put16(kRest + 16 * i + 2 + 2 * k, rest[i][k]);
                // The 999 is a filler that differs from every rest coordinate, so a vertex that
                // was not posed is easy to spot.
                Put16(kVerts + 2 + 16 * i + 2 + 2 * k, 999);
            }
        // kind, motion, axis, pivot of each part
        const int32_t parts[4][6] = {{1, 1, 2, 10, 20, 30}, {2, 2, 1, 5, 5, 5}, {3, 3, 3, 5, 5, 5}, {4, 1, 1, 0, 0, 0}};
        for (int i = 0; i < 4; i++) {
            const int32_t p = kParts + i * MODEL_PART_BYTES, list = kLists + 16 * i;
            Put16(p + MODEL_PART_KIND, parts[i][0]);
            // The list offset is stored relative to the start of the parts block and not to the
            // start of the model.
            Put32(p + MODEL_PART_REFS, list - kParts);
            Put16(p + MODEL_PART_MOTION, parts[i][1]);
            b[p + MODEL_PART_AXIS] = (uint8_t)parts[i][2];
            for (int k = 0; k < 3; k++) Put16(p + MODEL_PART_PIVOT + 2 * k, parts[i][3 + k]);
            // One list entry is a pair of words: the source offset in the rest pose, then the
            // target offset in the vertex block with a flag. For part 3 both offsets are 48. The
            // -1 after the pair ends the list.
            Put32(list, 16 * i);
            Put32(list + 4, (uint32_t)(16 * i) | MODEL_PART_FROM_REST);
            Put16(list + 8, -1);
        }
    }
    // Passes the buffer's present size as the limit, so a test can shorten the model just by
    // resizing b. The result is 0 when posed and 1 when refused.
    int Pose(const PartRecord *records) { return ModelPartsPoseLevel(b.data(), (int32_t)b.size(), kLod, records); }
    std::vector<int> Vertex(int i) const
    {
        const int32_t at = kVerts + 2 + 16 * i + 2;
        return {Get16(at), Get16(at + 2), Get16(at + 4)};
    }
};

}  // namespace

TEST(ModelPartsPose, RotatedTranslatedScaledAndHiddenPartsLandWhereTheFormulasSay)
{
    PoseModel m;
    // Records are indexed by part kind, which is why entries 1 to 4 are set; 70 is the number of
    // records.
    PartRecord parts[70] = {};
    parts[1].angle = 7200;   // a quarter turn about y, then the pivot
    parts[2].angle = 100;    // along x; the pivot is not added
    parts[3].angle = 0x800;  // x and y scaled by 1.5 about z
    parts[4].angle = -1;     // hidden
    ASSERT_EQ(m.Pose(parts), 0);
    const std::vector<int> rotated = m.Vertex(0);
    // The quarter turn takes (100, 200, 300) to (300, 200, -100) before the pivot is added. The
    // turned coordinates may be off by one from rounding, while y is not part of the turn and must
    // be exact.
    EXPECT_NEAR(rotated[0], 300 + 10, 1);
    EXPECT_EQ(rotated[1], 200 + 20);
    EXPECT_NEAR(rotated[2], -100 + 30, 1);
    EXPECT_EQ(m.Vertex(1), (std::vector<int>{101, 2, 3}));
    // The scale is 1 + 0x800 / 0x1000 = 1.5, so 400 becomes 600 and -200 becomes -300. The z value
    // is left alone, and the pivot of 5 is not added.
    EXPECT_EQ(m.Vertex(2), (std::vector<int>{600, -300, 50}));
    EXPECT_EQ(m.Vertex(3), (std::vector<int>{0, 0, 0}));

    // A negative angle of a motion-0 part rotates; it hides only motion 1.
    m.Put16(PoseModel::kParts + 3 * MODEL_PART_BYTES + MODEL_PART_MOTION, 0);
    parts[4].angle = -7200;
    // Posing starts from the rest pose each time, so the zeros from the first call do not matter:
    // (7, 8, 9) now turns about x to (7, -9, 8).
    ASSERT_EQ(m.Pose(parts), 0);
    EXPECT_EQ(m.Vertex(3)[0], 7);
    EXPECT_NEAR(m.Vertex(3)[1], -9, 1);
    EXPECT_NEAR(m.Vertex(3)[2], 8, 1);
}

TEST(ModelPartsPose, AListOutsideTheVertexBlockIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char *what;
        int32_t at;
        uint32_t value;
    } cases[] = {
        {"a target past the vertex block", PoseModel::kLists + 16 * 3 + 4, 64 | MODEL_PART_FROM_REST},
        {"a target between two vertices", PoseModel::kLists + 16 * 3 + 4, 8 | MODEL_PART_FROM_REST},
        {"a rest source past the model", PoseModel::kLists + 16 * 3, PoseModel::kSize},
        {"a list past the model", PoseModel::kParts + 3 * MODEL_PART_BYTES + MODEL_PART_REFS, 0x7FFFFFF0},
        {"a part kind past the records", PoseModel::kParts, 70},
        {"parts past the model", PoseModel::kLod + MODEL_LOD_PARTS_END, PoseModel::kSize + 32},
        {"a vertex count past the model", PoseModel::kVerts, 0x7FFF},
    };
    PartRecord parts[70] = {};
    for (const Case &c : cases) {
        PoseModel m;
        // The vertex count and the part kind are 16-bit fields; a 32-bit write would spill into
        // the bytes after them.
        if (c.at == PoseModel::kVerts || c.at == PoseModel::kParts) m.Put16(c.at, (int32_t)c.value);
        else m.Put32(c.at, c.value);
        const std::vector<uint8_t> before = m.b;
        const uint32_t errors = DebugInternalErrors();
        EXPECT_EQ(m.Pose(parts), 1) << c.what;
        EXPECT_EQ(m.b, before) << c.what;
        EXPECT_EQ(DebugInternalErrors(), errors + 1) << c.what;
    }
}

TEST(ModelPartsPose, AListWithoutItsEndMarkerEndsAtTheModelsEnd)
{
    PoseModel m;
    // The last list keeps its source and target pair but not the marker at +8. The pair must still
    // be applied before the end of the buffer stops the walk.
    m.b.resize(PoseModel::kLists + 16 * 3 + 8);  // the last list loses its end marker
    PartRecord parts[70] = {};
    parts[4].angle = -1;
    EXPECT_EQ(m.Pose(parts), 0);
    EXPECT_EQ(m.Vertex(3), (std::vector<int>{0, 0, 0}));
}

TEST_F(PartAnimTest, TheBayTrapezeOfTheReadyMissileSwingsOutAndTheStoresSeeItsPlace)
{
    // Static, so that the lambda can read it without a capture and still serve as a plain hook
    // function.
    static int s_hardpoint;
    SimPartOps ops = JoltCounting();
    ops.FirstMissileReady = [](const MOBJ *, int *hardpoint) {
        *hardpoint = s_hardpoint;
        return 1;
    };
    ASSERT_EQ(SimPartOpsInstall(&ops), 0);
    MOBJ *obj = Aircraft(2, 0x203);
    ObjectPartsReset(obj);
    for (int i = 0; i < 20; i++) ObjectPartsStep(obj);
    // Two pairs: xy[0] and xy[1] belong to bay 7, xy[2] and xy[3] to bay 8.
    int32_t xy[4];
    ASSERT_EQ(PartBayRowOffsets(obj, xy), 0);
    EXPECT_EQ(xy[0], -768) << "shut without the missile selected";
    EXPECT_EQ(xy[3], -128);
    EXPECT_EQ(PartBayDoorOpen(obj), 1) << "the doors shut and settled hide the bay's stores";

    // The hook reports a ready missile on every call, so it is the selected class that starts the
    // motion. Seven steps and then one more pin the arrival to the eighth.
    obj->selectedWeaponClass = 0x20;
    s_hardpoint = 8;
    for (int i = 0; i < 7; i++) ObjectPartsStep(obj);
    ASSERT_EQ(PartBayRowOffsets(obj, xy), 0);
    EXPECT_NE(xy[2], 1408) << "still on its way";
    ObjectPartsStep(obj);
    ASSERT_EQ(PartBayRowOffsets(obj, xy), 0);
    EXPECT_EQ(std::vector<int32_t>(xy, xy + 4), (std::vector<int32_t>{-768, -128, 1408, -448}))
        << "bay 8 out and down in eight frames, bay 7 shut";

    PartPairAOpen(obj);
    // The result runs against the name: 1 was returned while the doors were shut and settled, and
    // 0 comes back once they are told to open.
    EXPECT_EQ(PartBayDoorOpen(obj), 0);
}
