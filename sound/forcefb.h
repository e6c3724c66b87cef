// Force-feedback presets: the resume and pause of the stick's effects at start-up and
// shut-down, and the stall buffet. The other event presets come with the force-feedback issue.
#pragma once

void ForceFeedbackStart(void);
void ForceFeedbackStop(void);
// The buffeting of a stall (at 45), and its end.
void FFBuffetStart(void);
void FFBuffetStop(void);
