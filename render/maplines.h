// Map-view overlays of the world frame: the outlines of the areas the mission script declared,
// drawn as lines on the ground at sea level while the map view and its map-detail toggle are
// on, and the destination marker of the viewed object (a glow with its line to the ground).
// Main thread only, inside the frame.
#pragma once
#include <cstdint>

// The outline colour (r, g, b, a).
extern const float AreaOutlineColour[4];

// The area outlines: every ring of every area of the mission's list (at most 30), each point
// from thousandths of an arc-second to global coordinates, at sea level relative to the eye,
// turned into the camera frame and joined to the next as one 3D line, the last point to the
// first. A ring ends at its -1 mark and the area at a second one; either cut short by the end
// of the mission image ends there, with one error line, and the cut ring is not closed. Nothing
// unless both the map view and the map-detail toggle are on.
void ObjectListDraw(void);
// The destination marker: TerrainPointGlow at the zone fractions of the viewed object's
// destination. Nothing without a viewed object, or for a viewed object other than the
// player's that has no target.
void DestinationMarkerDraw(void);
