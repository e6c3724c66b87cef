// The sample missions of the game tree against the game tree's models: every dynamic object a
// sample mission creates finds a model of its own that carries control data, so its creation
// never logs the missing control data; and every type the vehicle table names, as a mission may
// create it, is found with the control data of its kind.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/flowstate.h"
#include "core/memory.h"
#include "core/simglobals.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "render/modelformat.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/vehicles.h"
#include "sim/vehicletable.h"
#include "tests/world/model_fixture.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "world/modellib.h"
#include "world/worlddata.h"

namespace {

class SampleMissions : public GameTreeModelTest {
protected:
    const char *Tag() const override { return "samplemissions"; }
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);

    void SetUp() override
    {
        GameTreeModelTest::SetUp();
        FlightKind = 13;  // a numbered mission: the header's vehicle is checked
        SimExitCode = 0;
    }
    void TearDown() override
    {
        FlightKind = 0;
        CarrierObject = nullptr;
        GameTreeModelTest::TearDown();
    }
    // The control data word of a model, or 0.
    static uint32_t Control(const uint8_t *m) { return m ? ModelRefWord(m + MODEL_HDR_CONTROL) : 0; }
};

// The control data kind of an object type's category: its first byte.
int KindOf(uint32_t type)
{
    switch (type >> 8) {
    case 1: return MKW_CONTROL_GUIDED;
    case 4: return MKW_CONTROL_SHIP;
    case 9: return MKW_CONTROL_VEHICLE;
    default: return MKW_CONTROL_AIRCRAFT;
    }
}

TEST_F(SampleMissions, EveryDynamicObjectOfEverySampleIsCreatedWithItsControlData)
{
    std::vector<std::string> names;
    for (const auto &d : std::filesystem::directory_iterator(ZR4_GAME_DIR "/samples/missions"))
        if (std::filesystem::exists(d.path() / "ZR4X10.DAT")) names.push_back(d.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 4u) << "the free flight, training, carrier and network samples at least";
    int carriers = 0;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = TestReadFile(ZR4_GAME_DIR "/samples/missions/" + name + "/ZR4X10.DAT");
        ASSERT_FALSE(bytes.empty());
        WorldDataFilesRec &f = WorldDataFiles;
        f.missionDataSize = (int32_t)bytes.size();
        f.missionData = static_cast<uint8_t *>(MemAlloc(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), f.missionData);
        f.missionDataEnd = f.missionData + f.missionDataSize;
        ObjectTableBase = table.data();
        ASSERT_EQ(AllocMisnObjVars(), 0);
        MissionResetGlobals();
        NewLog();

        // The dynamic objects the script list asks for: the first command's type with bit 31.
        int wanted = 0;
        ScriptListEntry e;
        for (int i = 0; MissionScriptEntryRead(MissionImage(), i, &e) == MISSION_ENTRY; i++) {
            int16_t op = 0;
            uint16_t offset = 0;
            uint32_t type = 0;
            MissionImageI16(MissionImage(), e.position, &op);
            if (e.id != 0 && op == OP_OBJVAR && MissionImageU16(MissionImage(), e.position + 4, &offset) &&
                offset == 0xC0 && MissionImageU32(MissionImage(), e.position + 8, &type) && (type & 0x80000000u))
                wanted++;
        }

        EXPECT_EQ(MissionCreateObjects(), 0);
        const std::string log = NewLog();
        EXPECT_EQ(log.find("NO CONTROL DATA"), std::string::npos) << log;
        EXPECT_EQ(log.find("DYNAMIC OBJ XREF"), std::string::npos) << log;
        EXPECT_EQ(g_missionInitCounters.dynamicObjects, wanted);
        int created = 0;
        for (int s = 0; s < OBJECT_TABLE_SLOTS; s++) {
            const MOBJ *obj = SimObjectSlot(s);
            if (!(obj->Flags0 & FLAGS0_ACTIVE)) continue;
            created++;
            const uint8_t *m = ModelFromHandle(obj->modelHandle);
            EXPECT_NE(m, DefaultBoxModel()) << "slot " << s << " type " << std::hex << obj->type;
            EXPECT_EQ(Control(m) ? m[Control(m)] : 0, KindOf(obj->type)) << "slot " << s << " type " << std::hex << obj->type;
        }
        EXPECT_EQ(created, wanted + 1) << "the player and every dynamic object";
        carriers += CarrierObject != nullptr;

        DeAllocMisnObjVars();
        MemFree(f.missionData);
        f.missionData = f.missionDataEnd = nullptr;
        f.missionDataSize = 0;
        ObjectTableBase = nullptr;
        CarrierObject = nullptr;
    }
    EXPECT_GE(carriers, 1) << "the carrier sample's carrier is a dynamic object";
}

// Any type of the vehicle table that has a model of its own in the generic list, found as a
// mission's creation finds it (by its type), carries control data of its category's kind; so do
// the vehicles of "GEN.MRF" (found by their id); the buildings and the wreck carry none.
TEST_F(SampleMissions, EveryVehicleTypesModelCarriesTheControlDataOfItsKind)
{
    int withModel = 0;
    for (const VehicleRow &row : VehicleTable) {
        if (row.id == VEHICLE_TABLE_END) break;
        const uint8_t *m = FindObjectModel(row.type, 0, nullptr);
        ASSERT_NE(m, nullptr) << row.name;
        if (m == DefaultBoxModel()) continue;
        withModel++;
        ASSERT_NE(Control(m), 0u) << row.name;
        EXPECT_EQ(m[Control(m)], KindOf(row.type)) << row.name;
    }
    EXPECT_GE(withModel, 30) << "aircraft, helicopters, ships and ground vehicles";
    // "GEN.MRF" also holds the stores and the crew, which no mission creates.
    const ModelRefList *gen = WorldDataFiles.genModelList;
    int vehicles = 0;
    for (int32_t i = 0; i < gen->count; i++) {
        const ModelRefEntry *e = ModelRefEntryAt(gen, i);
        const uint8_t *m = FindObjectModel(0x40000000 | ModelRefCode(e), 0, nullptr);
        const VehicleRow *row = VehicleRowFind(VehicleTable, ModelRefCode(e));
        vehicles += row != nullptr;
        if (row) EXPECT_EQ(Control(m) ? m[Control(m)] : 0, KindOf(row->type)) << ModelRefFileName(e);
        else EXPECT_EQ(Control(m), 0u) << ModelRefFileName(e);
    }
    EXPECT_GE(vehicles, 4);
    for (uint32_t building : {0x208001u, 0x220016u, 0x24803Au}) {
        int32_t found = -1;
        const uint8_t *m = LookupModelRef(building, GenericModelList, nullptr, 0, 0, &found);
        ASSERT_GE(found, 0);
        EXPECT_EQ(Control(m), 0u) << ModelRefDisplayName(ModelRefEntryAt(GenericModelList, found));
    }
}

}  // namespace
