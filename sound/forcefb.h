// Force-feedback presets: the resume and pause of the stick's effects at start-up and
// shut-down. The event presets come with the force-feedback issue.
#pragma once

void ForceFeedbackStart(void);
void ForceFeedbackStop(void);
