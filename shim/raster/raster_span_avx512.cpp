// The AVX2 spans built once more for processors with AVX-512 (F, VL, BW, DQ). The source is
// the same and so are the pixels; still eight pixels per group (256-bit vectors, so the clock
// does not drop), but the compiler has 32 registers instead of 16, mask registers for the
// compares and blends, and three-input logic, which cuts spills and instructions from the
// inner loops. Everything in the included file lies in an anonymous namespace, so the two
// builds share no inline code; only the selection routine is renamed. This file holds the
// general routines; the build writes the files of the other row kinds.
#define RASTER_SPAN_SELECT RasterSpanSelectAvx512Rows0
#include "shim/raster/raster_span_avx2.cpp"
