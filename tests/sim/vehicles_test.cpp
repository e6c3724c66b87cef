// Vehicle lookups: the telling rows of the vehicle table, ids with their selector and dynamic
// bits, unknown ids, the first row of an id, and the table's own consistency.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "sim/vehicles.h"
#include "sim/vehicletable.h"

TEST(Vehicles, TellingRowsAndIdsWithTheirHighBits)
{
    const struct {
        uint32_t id;
        int32_t type;
        const char *name;
    } cases[] = {
        {0x1C0001, 0x200, "F14"},      {0x1C0002, 0x201, "F16"},     {0x1C0003, 0x202, "F18"},
        {0x1C0004, 0x203, "F22"},      {0x1C000D, 0x210, "MIG42"},   {0x130032, 0x400, "NIMITZ"},
        {0x14805A, 0x900, "SAM"},      {0x14805B, 0x901, "AAA"},     {0x1E0030, 0x100, "CRUISEMSL"},
        {0x1C0006, 0x208, "MIG29"},    // named like the generic model list's entry
        {0x801C0004, 0x203, "F22"},    // a dynamic mission object: bit 31
        {0xE01C0004, 0x203, "F22"},    // with both selector bits
        {0x0C0004, -1, nullptr},       // another category
        {0x1C7777, -1, nullptr},
        {0, -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        uint32_t type = 0xDEAD;
        EXPECT_EQ(GetVehicleTypeOfId(c.id, &type), c.type < 0 ? 1 : 0);
        if (c.type >= 0) {
            EXPECT_EQ(type, (uint32_t)c.type);
        }
        EXPECT_EQ(GetVehicleTypeOfId_C(c.id), c.type);
        const VehicleRow *row = VehicleRowFind(VehicleTable, c.id);
        if (c.name) {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->name, c.name);
        } else {
            EXPECT_EQ(row, nullptr);
        }
    }
}

TEST(Vehicles, TheFirstRowOfAnIdWins)
{
    const VehicleRow table[] = {
        {0x1C0010, 0x211, 0, 0, -1, "FIRST"},
        {0x1C0011, 0x212, 0, 0, -1, "OTHER"},
        {0x1C0010, 0x204, 0, 0, -1, "SECOND"},
        {VEHICLE_TABLE_END, 0, 0, 0, -1, ""},
    };
    const VehicleRow *row = VehicleRowFind(table, 0x801C0010);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "FIRST");
    EXPECT_EQ(VehicleRowFind(table + 3, 0x1C0010), nullptr);  // an empty table
}

TEST(Vehicles, MissionStartLookupAlwaysFails)
{
    uint32_t result = 7;
    EXPECT_EQ(VehicleLookupStub(0x1C0004, &result), 1);
    EXPECT_EQ(result, 0u);
}

// Every row: a terminated name, an id without selector bits, a type of the id's category,
// one id per name; the table ends with its end row.
TEST(Vehicles, TableRowsAreConsistent)
{
    struct Family {
        uint32_t idCategory;
        uint32_t typeCategory;
    };
    const Family families[] = {{0x1C0000, 2}, {0x1A0000, 3}, {0x1E0000, 1},
                               {0x130000, 4}, {0x128000, 4}, {0x148000, 9}};
    EXPECT_GT(VEHICLE_TABLE_ROWS, 170);
    EXPECT_EQ(VehicleTable[VEHICLE_TABLE_ROWS].id, VEHICLE_TABLE_END);
    std::set<std::string> names;
    for (int i = 0; i < VEHICLE_TABLE_ROWS; i++) {
        const VehicleRow &r = VehicleTable[i];
        SCOPED_TRACE(r.name);
        EXPECT_NE(std::memchr(r.name, 0, sizeof r.name), nullptr);
        EXPECT_EQ(r.id & 0xE0000000, 0u);
        EXPECT_EQ(r.marker, -1);
        bool known = false;
        for (const Family &f : families)
            if ((r.id & 0x1FFFE000) == f.idCategory) {
                known = true;
                EXPECT_EQ(r.type >> 8, f.typeCategory);
            }
        EXPECT_TRUE(known);
        // A name met again maps to the id it had the first time.
        if (!names.insert(r.name).second) {
            EXPECT_STREQ(VehicleRowFind(VehicleTable, r.id)->name, r.name);
        }
    }
}
