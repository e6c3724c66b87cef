// The air-to-ground sample flown in-process: the mission file of the game tree loaded as the
// mission image, started, and the simulation pass repeated over the fake world until the
// controller ends the mission.
#include "render/modelslot.h"
#include "tests/sim/sample_flight.h"
#include "world/modellib.h"
#include "world/modelref.h"

namespace {

// The scene's first draw of a placed record gives it its model slot, through which the collision
// scan and the rounds find its faces. The run draws nothing, so each pass gives the records placed
// since their slots as the draw would: from the mission's own list for an id with bit 30.
enum : int { FIRST_TEST_SLOT = MODEL_SLOTS - 20 };
void PlacedRecordsBind(void)
{
    for (int i = 0; i < 20 && StaticObjectList[i]; i++) {
        MissionObjectRecord *r = StaticObjectList[i];
        if (r->flags & MREC_F_SLOT_VALID) continue;
        ModelSlot &entry = ModelSlotTable.slots[FIRST_TEST_SLOT + i].variants[0];
        ModelRefList *list = (r->flags & MREC_F_MODEL_BY_ID) ? WorldDataFiles.genModelList : GenericModelList;
        entry.model = LookupModelRef(r->typeIdCopy, list, &entry, 0, 0);
        r->modelSlot = (uint16_t)(FIRST_TEST_SLOT + i);
        r->flags |= MREC_F_SLOT_VALID;
    }
}
void PlacedRecordsUnbind(void)
{
    for (int i = 0; i < 20; i++) ModelSlotTable.slots[FIRST_TEST_SLOT + i].variants[0] = ModelSlot{};
}

class AirToGroundSample : public SampleFlightTest {
protected:
    const char *Tag() const override { return "groundsample"; }
};

// The SAM site launches at an aircraft in its band, the striker's AGM-65 destroys the bunker
// and the controller ends the mission won.
TEST_F(AirToGroundSample, TheSamSiteFiresAndTheStrikerDestroysTheBunker)
{
    SampleFlightLog f;
    std::string where;
    int32_t samStock = 3, bunkerDamage = 0, bunkerFlags = 0, endFlag = 0;
    int8_t outcome = 0;
    ASSERT_NO_FATAL_FAILURE(FlySample(
        {"groundsample-run", "m05-ground", MkwAirToGroundMission(), WorldFakeSettings{}, PlacedRecordsBind, PlacedRecordsUnbind},
        &f, [&] {
            // Where the player, the striker and the first SAM got to.
            for (int slot = 0; slot < 4; slot++)
                if (const MOBJ *o = SimObjectSlot(slot))
                    where += "slot " + std::to_string(slot) + " type " + std::to_string(o->type) + " x " +
                             std::to_string(o->worldX) + " alt " + std::to_string(o->worldAltitude) + " z " +
                             std::to_string(o->worldZ) + " speed " + std::to_string(o->speed) + " flags0 " +
                             std::to_string(o->Flags0) + "\n";
            samStock = MissionRecord(2)->stores[0].count;
            bunkerDamage = MissionRecord(1)->damage;
            bunkerFlags = MissionRecord(1)->flags;
            outcome = MissionOutcome;
            endFlag = RunResultWord(RES_END_FLAG);
        }));
    if (f.skipped) GTEST_SKIP() << "the sample world has no control data for the sample's aircraft types";
    const std::string &log = f.log, &lines = f.lines;
    // The SAM site (record 2) launched at an aircraft in its band (its stock of 3 went down; its
    // count of SAMs comes down again as they are removed); the bunker (record 1) took the
    // striker's AGM-65 and is destroyed; the controller ended the mission won.
    EXPECT_LT(samStock, 3) << where << log.substr(0, 20000);
    EXPECT_EQ(bunkerDamage, 0x20) << where << log.substr(0, 20000);
    EXPECT_TRUE(bunkerFlags & MREC_F_DESTROYED);
    EXPECT_NE(lines.find("TARGET DESTROYED"), std::string::npos) << lines;
    EXPECT_EQ(outcome, -1) << f.passes << "\n" << lines;
    EXPECT_EQ(endFlag, 1);
}

}  // namespace
