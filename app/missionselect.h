// Mission selection and network game start: redoselect, the mission load in select1c with
// the choice between a local flight, hosting and joining, the host's listen, the client's
// host search and its waits for the host's data, the network-failure wait and select1d,
// which picks the briefing or the direct road. Owns the reselect marker.
#pragma once
#include <cstdint>

// Set by FlowMenuMode and the start-view preview; redoselect then resets the view bytes.
extern uint8_t ReselectMarker;

// Steps, not states: the network failure and the start of a join.
void FlowNetFail(void);
void FlowJoinStart(void);
