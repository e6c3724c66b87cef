// Ground detail: the detail grid around the viewed object that the world step moves on while
// a flight runs, and the hooks of the ground-detail drawing.
#pragma once

// Moves the detail grid with the viewed object (once per world step while the flight runs).
void GroundDetailGridStep(void);
