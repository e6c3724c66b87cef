// Object step services. Not built yet: nothing rides on a parent, the network positions stay,
// the player gets no fuel or ground warnings and no caution, and the pod designates nothing.
// The flight state check answers by the object's category and flags alone; the ships' speed
// limit is whole, and so are the frame-time scaling and the two-rate approach.
#include "sim/stepsvc.h"

#include "core/approx.h"
#include "core/clockfactor.h"
#include "sim/mobj.h"

uint8_t CockpitWarningBits[2];

void AttachedPositionFromParent(MOBJ *) {}
void AttachedPlaceRigid(MOBJ *) {}
void DeckPlace(MOBJ *) {}
void AttachedAttitudeFollow(MOBJ *) {}
void DeckHeadingFollow(MOBJ *, MOBJ *) {}
void NetReportedPositionStep(MOBJ *) {}
void NetPositionErrorCheck(MOBJ *) {}
void FuelStateCheck(MOBJ *) {}
int GroundProximityCheck(MOBJ *) { return 0; }

int FlightStateCheck(MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER && category != OBJCAT_GROUND)
        return 0;
    return (obj->Flags1 & FLAGS1_FLYING) && !(obj->Flags6 & FLAGS6_FLIGHT_HOLD);
}

void PodDesignateAtSightLine(MOBJ *) {}

void VehicleSpeedLimit(MOBJ *obj)
{
    if (obj->commandedSpeed < -60) obj->commandedSpeed = -60;
    if (obj->commandedSpeed > 270) obj->commandedSpeed = 270;
}

int32_t FrameTimeScale(int32_t value)
{
    return (int32_t)((int64_t)value * FrameFactor16 / 65536);
}

int16_t ApproachWithTwoRates(int16_t word, int32_t threshold, int32_t rateA, int32_t rateB)
{
    return (int16_t)ApproachByFrameTime(word, 0, word < threshold ? rateA : rateB);
}
