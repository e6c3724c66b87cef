// Far scene by altitude band: the per-frame far-view update that the view step runs between
// the eye set-up and the view matrices (the earth-centred eye, the globe's turn, the sun and
// moon, then the depth-clear request and the far band), and the far-scene pass of the world
// frame between the sky and the 3D scene, which brackets the global earth's sweep in its render
// state. Owns the far-view state the world frame reads.
#pragma once
#include <cstdint>

// Eye altitudes (world units) of the far bands, and the height above the ground up to which a
// view looking steeply down skips the far-scene pass.
enum : int32_t {
    FAR_BAND_HIGH_ALTITUDE = 0x6720000,  // above: band 1 (about 588,400 ft)
    FAR_BAND_LOW_ALTITUDE = 0x318000,    // below: band -1 (about 17,650 ft)
    FAR_SCENE_SKIP_HEIGHT = 11025000,    // about 60,000 ft
};

// What the far-view update and the far-scene pass leave for the world frame and the map grid.
struct FarViewStateRec {
    uint8_t depthClearRequest;  // 1 in every frame: the world frame clears the depth buffer
    int8_t farBand;             // 1 high, 0 middle, -1 (0xFF) low
    uint8_t earthDrawn;         // the last far-scene pass drew an earth cell
};
extern FarViewStateRec g_farView;

// The view step's far-view update, once per frame.
void FarViewUpdate(void);
// The far-scene pass of the world frame; with the depth test on.
void FarScenePass(void);
// The map view's latitude and longitude grid after the 3D scene, which would follow a drawn
// earth cell: none is ever drawn, so it draws nothing.
void MapGridPass(void);
