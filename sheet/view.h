// The view transform: how the sheet is zoomed, turned and panned inside the
// sheet view, the conversions between view and sheet positions, and the
// nearest-neighbour resampling that puts the sheet on the screen.
//
// View positions are relative to the sheet view's top-left corner (viewX,
// viewY); sheet positions are pixels of the sheet. The screen's y axis
// points down, so a positive angle turns the sheet clockwise. Matrices are
// row-major (m0 m1 / m2 m3) and map (x, y) to (m0 x + m1 y, m2 x + m3 y).
#pragma once
#include <cstddef>

#include "shell/types.h"

// One full turn as the view keeps it; angles are held in [0, kFullTurn).
constexpr f64 kFullTurn = 6.28318530718;

extern f64 viewZoom;     // screen pixels per sheet pixel
extern f64 viewRotation; // radians
// The sheet point at the view's centre minus the sheet's centre, in sheet
// pixels; kept within +-(sheetWidth div 2) and +-(sheetHeight div 2).
extern f64 viewPanX, viewPanY;

// Built by SetViewTransform and read by every conversion, together with the
// pan it captured (not the live viewPanX / viewPanY).
extern f64 viewMatrix[4];        // sheet to view
extern f64 inverseViewMatrix[4]; // view to sheet
extern f64 transformPanX, transformPanY;

// The zoom and pan dial: top-left of its picture on the screen, and the
// sheet point under its centre that zooming and turning keep in place.
extern i32 dialX, dialY;
extern f64 dialPivotX, dialPivotY;

// An angle brought into [0, kFullTurn); anything that is not a finite
// number becomes 0.
f64 ReduceAngle(f64 angle);

// Rebuilds the matrices from an angle (reduced on a copy), a zoom and a pan.
// A zoom of exactly 0 (or one that is not finite) leaves the previous
// matrices and pan in force.
void SetViewTransform(f64 angle, f64 zoom, f64 panX, f64 panY);

// The box that a w x h rectangle occupies after viewMatrix: the extremes of
// its four mapped corners (0..w, 0..h) and the box size trunc(1 + extent).
struct MappedBox {
    f64 minX, minY;
    i32 bw, bh;
};
MappedBox MapBox(i32 w, i32 h);
void ViewTransformedSize(i32 w, i32 h, i32& bw, i32& bh);

// View position to sheet position for a W x H sheet whose mapped box is
// centred in the view, and back. Results are not clamped.
void ViewToSheet(f64 viewX, f64 viewY, i32 W, i32 H, f64& sheetX, f64& sheetY);
void SheetToView(f64 sheetX, f64 sheetY, i32 W, i32 H, f64& viewX, f64& viewY);

// An integer vector through a matrix, truncated (no pan, no centring).
void ApplyViewMatrix(i32 x, i32 y, i32& outX, i32& outY);
void ApplyInverseViewMatrix(i32 x, i32 y, i32& outX, i32& outY);

// The sheet pixel the pen lands on at view position (vx, vy): the one whose
// centre lies nearest to ViewToSheet(vx - viewZoom / 2, vy - viewZoom / 2),
// each coordinate floor(value + 0.5). Unclamped (far values are held within
// +-2^40); the picture shows at every view pixel the sheet pixel this names.
void PenPixelAt(f64 vx, f64 vy, i32 W, i32 H, i64& px, i64& py);

// The same for a view without rotation, where a view column decides the sheet
// column alone and a view row the sheet row: out[i] is the sheet column of
// view column first + i (or the sheet row of view row first + i), computed
// with exactly the arithmetic of PenPixelAt.
void UnturnedPenColumns(i32 first, i32 count, i32 W, i32 H, i64* out);
void UnturnedPenRows(i32 first, i32 count, i32 W, i32 H, i64* out);

// Fills the view rectangle (x, y, w, h) of dst from the W x H image src so
// that every view pixel shows the sheet pixel PenPixelAt names, or
// interface colour 1 where that lies off the sheet. This is what the turned
// view draws.
void ResampleViewRectAsPen(const u8* src, i32 W, i32 H, i32 srcPitch, u8* dst, i32 x, i32 y, i32 w,
                           i32 h, i32 dstPitch);

// Keeps the pan inside the sheet: +-(sheetWidth div 2), +-(sheetHeight div 2).
void ClampViewPan();

// Sets the pan so that the sheet point (sheetX, sheetY) lies under the
// screen position (screenX, screenY) at the current zoom and rotation.
void KeepSheetPointAt(f64 screenX, f64 screenY, f64 sheetX, f64 sheetY);

// The dial's angle of a pointer offset (a = -(x offset), b = y offset).
f64 AngleOfVector(f64 a, f64 b);

inline i32 ClampNonNegative(i32 v) {
    return v < 0 ? 0 : v;
}
