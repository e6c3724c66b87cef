// Storage of the configuration variables, the network game block and the switch flags. The
// configuration reader gives every key its default, so only the switch flags need start values.
#include "core/simconfig.h"

#include "core/netgamedata.h"

SimConfig g_simConfig = {};
NetGameData g_netGameData = {};
SwitchFlags g_switchFlags = SwitchFlagsStart();

SwitchFlags SwitchFlagsStart(void)
{
    SwitchFlags f = {};
    f.joystickAllowed = 1;
    f.vidResCap = -1;
    return f;
}
