// The sample world's model shapes: builders by kind of object (fighters, large aircraft,
// helicopters, weapons, vehicles, ships and the carrier, buildings and towers, explosions,
// crew), each sized in feet from a small table, and the models of the single model files.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkworld/mkw_model.h"

// The kind byte that starts a model's control data: the objects a mission creates and moves
// carry it (aircraft and helicopters, guided weapons, ships, ground vehicles); others have none.
enum MkwControlKind : uint8_t {
    MKW_CONTROL_NONE, MKW_CONTROL_AIRCRAFT, MKW_CONTROL_GUIDED, MKW_CONTROL_SHIP, MKW_CONTROL_VEHICLE
};

// The model of entry i of the built-in generic list; deleted entries get a small box.
MkwModel MkwGenericModel(int32_t index);

// A model written as a single file: its list entry (the name is the file's path relative to
// the application folder) and its shape.
struct MkwSingleModel {
    MkwRefEntry entry;
    MkwModel model;
};
// The extra vehicles and ships of "GEN.MRF", and the models of the mission-placed bunker and SAM
// launcher.
std::vector<MkwSingleModel> MkwGenListModels(void);
// The airfield buildings of the regions' model lists.
std::vector<MkwSingleModel> MkwBuildingModels(void);
