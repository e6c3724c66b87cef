// The current view as the drivers and the 2D layer read it: the view window values and the
// projection constants of the 2D projections and the view-space clipper, the viewport of the
// 3D pipeline (clip bounds, screen centre, depth constant, projection bounds, zoom ratio), and
// the camera the eye and view set-up builds every frame (view angles, head angles, eye fields,
// zoom base and the family of view matrices). The view window set-up stores the window, the
// renderer's ViewportSetup derives the viewport, the view set-up writes the camera; the camera
// values the core's math reads (viewed object, eye position, the zoomed 32-bit view matrix and
// the three zoom factors) are in core/viewcore.h, and the zoomed 16-bit view matrix is the
// renderer's ViewMatrix16 (render/worldrender.h).
#pragma once
#include <cstdint>

#include "core/fixmat.h"
#include "core/vecmath.h"

struct ViewParams {
    // View window (stored by the view window set-up).
    int32_t width, height;      // W, H
    int32_t left, right;        // right = left + W, minus 1 with the software driver
    int32_t top, bottom;        // bottom = top + H - 1
    int32_t aspect;             // (H << 16) / W
    // View-space polygon clipper: screen x = F x / z + F + centreOffsetX, screen y = offsetY -
    // (F y / z + F - centreY); the planes |x| = z and |y| = z clipAspect.
    int32_t focal;              // F, pixels
    int32_t centreOffsetX;      // horizontal centre offset
    int32_t centreY;            // vertical centre
    int32_t offsetY;            // vertical offset
    int32_t clipAspect;         // vertical aspect factor, 16.16
    int32_t vertexShift;        // s: the exponent applied to z
    // Viewport of the 3D pipeline.
    float clipLeft, clipRight, clipTop, clipBottom;      // the window's pixels, inclusive
    float innerLeft, innerTop, innerRight, innerBottom;  // one pixel in, right and bottom >= 0
    int32_t screenCentreX, screenCentreY;                // half width + left, half height + top
    float depthConstant;        // 1 / half width: w = z times it
    float projBounds[4];        // -half width, +half width, -half height, +half height
    float zoomRatio;            // reference zoom / current zoom

    // Eye fields beside the position of core/viewcore.h, written by the eye update.
    uint32_t eyeXUnscaled;      // x before the east-west scaling (outside views), else eyeX
    int32_t eyeAltitudeHigh;    // the high word of the 64-bit eye altitude
    int32_t eyeGlobalX, eyeGlobalZ;          // fraction >> 8 plus zone x 0x5A0000
    int16_t eyeColumnX, eyeColumnZ;          // zone x 360 plus fraction >> 22
    int16_t eyeZoneColumnX, eyeZoneColumnZ;  // fraction >> 22
    int32_t eyeCellOffsetX, eyeCellOffsetZ;  // minus the fraction's low 22 bits
    int32_t eyeNegAltitude, eyeNegAltitude8; // minus the altitude, and that >> 8
    uint8_t eyeValid;                        // 1 once the eye position was non-zero
    // View angles (AngleUnits 0 .. 28,799): pitch, heading, roll.
    uint16_t outsideViewAngles[3];  // the outside cameras; roll 0xFFFF marks a roll not yet set
    uint16_t insideViewAngles[3];   // the cockpit view: the head's world attitude
    uint32_t viewPitchRoll[2];      // pitch and roll of the view in use
    // Head angles relative to the viewed object's body, their snapped copies, and the shake
    // and sag offsets of the head movement.
    uint16_t headPitch, headHeading;
    uint16_t headHeadingSnapped, headPitchSnapped;
    int16_t viewShakeHeading, viewShakePitch, viewSagPitch;
    int32_t zoomZBase;          // 8.8 magnification without the view-sequence preset
    uint8_t panelFillsView;     // the cockpit panel fills the view
    uint8_t steepLookDown;      // the cockpit view looks down more than 42 degrees
    // View matrices, rebuilt every frame from the angles of the path in use; a matrix only one
    // path builds keeps its value while the other path is in use. Fix16 and Fix32 are 2.14
    // (the builders' own forms where those are 8.8), the float matrices 4 x 4 with a zero
    // translation row (the scene is drawn eye-relative).
    Mat4f viewMatrixF;          // zoomed: the pipeline and every world-space drawing
    Mat4f viewMatrixFUnzoomed;  // the editor's pick ray
    Mat32 viewMatrixFix32;      // unzoomed: radar scope, sun glare
    Mat16 viewInverseFix16;     // 8.8, columns divided by the zoom factors
    Mat32 viewInverseFix32;     // the same widened: terrain cells
    Mat4f horizonMatrixF;       // pitch and roll only, zoomed
    Mat32 horizonMatrixFix32;   // head-up display, sky
    Mat16 headingMatrixFix16;   // about the vertical by the view heading: screen tint
    Mat16 headingInverse8_8;    // by minus the view heading: runways
    Mat32 objectHeading8_8;     // by the viewed object's heading: radar scope
    Mat16 objectPitchRollFix16; // the viewed object's pitch and roll (cockpit views): sky
    Mat4f headMatrixF;          // head pitch and heading on the body (cockpit views), zoomed
    Mat4f cockpitViewMatrixF;   // the cockpit view, zoomed
    Mat32 cockpitViewMatrixFix32;
    Mat16 viewMatrixAltFix16;   // the other product order (cockpit views), unzoomed
    Mat32 viewMatrixAltFix32;
};
extern ViewParams g_viewParams;

// Indices of the projection bounds.
enum : int { PROJ_LEFT = 0, PROJ_RIGHT = 1, PROJ_LOW = 2, PROJ_HIGH = 3 };
