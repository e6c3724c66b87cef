// The sample world's airfields at their approximate real positions.
#include "tools/mkworld/mkw_airfields.h"

// The runway table, one row per field; end1 matches the first designation, so 18/36 starts at its
// northern threshold, 38.9050. A missing row would leave null names.
const MkwAirfield MkwAirfields[MKW_AIRFIELDS] = {
    {"KSFO_01R", "San Francisco Int'l", "01R/19L", {37.6066, -122.3811}, {37.6275, -122.3671}, 200, 13},
    {"KSAC_02", "Sacremento", "02/20", {38.5120, -121.4918}, {38.5255, -121.4845}, 150, 24},
    {"KTVL_18", "Lake Tahoe", "18/36", {38.9050, -119.9957}, {38.8815, -119.9945}, 150, 6264},
    {"KNFL_13R", "Fallon", "13R/31L", {39.4289, -118.7200}, {39.4043, -118.6820}, 200, 3934},
};
