// Software driver: the first operation set of the driver table, drawing 8-bit palette
// indices through the 2D row table; its pixel, line and disc routines, the deferred pixel and
// line-run lists, and the frame's present step.
#pragma once
#include <cstdint>

// Installs the software set over the whole table (first thing at start-up).
void VectProcdures_Vga(void);
