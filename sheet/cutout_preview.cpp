// The held cutout on the screen and on the sheet: the preview drawn under
// the pointer every tick (following a scale, shear or rotate drag with a
// quick nearest-neighbour image and a readout), the paste through the paint
// table, and the pointer handling that shows the preview, the cursor of the
// cutout operation and its guides.
//
// The preview's image at the view's zoom can be far larger than the screen
// (a full-sheet cutout at zoom 8 is hundreds of megabytes), so it is never
// built whole: each screen pixel of the part that meets the view is traced
// back through the operation's image and the view to its cutout pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

namespace {

// The values CutoutOperation takes: 0 paste, 1 scale, 2 move the grab handle, 3 rotate, 4 shear.
constexpr u32 kOpPaste = 0, kOpScale = 1, kOpGrab = 2, kOpRotate = 3, kOpShear = 4;

// How an image pixel of the drawn picture is found in the cutout's box on
// the screen (the frame through the view).
enum class Trace { Box, Scale, Shear, Rotate };

// Finds the frame pixel behind a pixel of the cutout's on-screen box. minX and minY are the box's
// top-left in mapped coordinates, and i0 to i3 are the inverse view matrix. The frame position is
// truncated, so each box pixel takes its nearest frame pixel.
struct BoxSampler {
    const u8* frame;
    i32 w, h;
    i32 bw, bh;
    f64 minX, minY;
    f64 i0, i1, i2, i3;
    // Box pixel (c, r): the frame pixel it shows, 127 outside the frame.
    u8 At(i32 c, i32 r) const {
        if (c < 0 || r < 0 || c >= bw || r >= bh) return BlankPaper;
        const f64 X = c + minX, Y = r + minY;
        const f64 px = i0 * X + i1 * Y, py = i2 * X + i3 * Y;
        // Written as a negated range test so that NaN coordinates fail it too. The upper bounds
        // keep the truncated index inside the frame.
        if (!(px >= 0.0 && px <= w - 1 && py >= 0.0 && py <= h - 1)) return BlankPaper;
        return frame[size_t(py) * size_t(w) + size_t(px)];
    }
};

} // namespace

// Builds no picture of the cutout. It walks the clipped screen rectangle and traces each pixel
// back through the operation's picture and the view to a frame pixel, which it writes unless it is
// blank paper, so the sheet shows through.
void SheetTools::DrawCutoutPreview() {
    // Draws into the render target when one is set, otherwise onto the program's graphics system.
    CAbstractGraphicsSystem& gs = renderTarget ? *renderTarget : theGraphicsSystem;
    u8* screen = gs.Lock();
    // Nothing is drawn when the surface cannot be locked. Past this point the guard unlocks it on
    // every one of the many early returns.
    if (!screen) return;
    struct Unlock {
        CAbstractGraphicsSystem& gs;
        ~Unlock() { gs.Unlock(); }
    } unlock{gs};

    i32 w = 0, h = 0;
    const CPackedFrame* frame = CutoutFrameInUse(w, h);
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    // The frame's raw size must equal w × h, or unpacking into the scratch buffer would disagree
    // with the sampling below.
    if (!frame || n == 0 || frame->rawSize != n) return;
    // The unpacked frame is kept while the same packed frame is on show.
    if (previewFrameData != frame->data || previewFrameBytes != frame->packedSize ||
        cutoutFrameScratch.size() != n) {
        cutoutFrameScratch.resize(n);
        // The key is cleared before unpacking, so a failed unpack leaves no key pointing at
        // half-filled scratch.
        previewFrameData = nullptr;
        if (!frame->Unpack(cutoutFrameScratch.data(), n)) return;
        previewFrameData = frame->data;
        previewFrameBytes = frame->packedSize;
    }

    // The frame's box through the view: its size on screen and its offset in mapped coordinates.
    const MappedBox box = MapBox(w, h);
    const i32 bw = box.bw, bh = box.bh;
    const BoxSampler sample{cutoutFrameScratch.data(),
                            w,
                            h,
                            bw,
                            bh,
                            box.minX,
                            box.minY,
                            inverseViewMatrix[0],
                            inverseViewMatrix[1],
                            inverseViewMatrix[2],
                            inverseViewMatrix[3]};

    // The handle's place in the box, and the box placed to put it under the
    // pointer (or where a grab-handle drag began).
    auto handleInBox = [&](i32 tx, i32 ty, i32& hx, i32& hy) {
        // The handle's offset from the frame centre is turned into a view vector and added to the
        // box centre. For example, a handle at the centre of a 100 × 60 frame lands at (bw/2,
        // bh/2).
        SheetToViewVector(tx - w / 2, ty - h / 2, hx, hy);
        hx += bw / 2;
        hy += bh / 2;
    };
    i32 hx, hy;
    handleInBox(TransformedHandleX, TransformedHandleY, hx, hy);
    // px and py become the box's top-left on screen, so the handle sits under the pointer.
    i64 px = i64(SheetPointerX) - hx, py = i64(SheetPointerY) - hy;
    // During a grab drag (pen down this tick and the last), the box stays anchored at the drag's
    // start so only the handle moves.
    if (CutoutOperation == kOpGrab && penDown && PenWasDown) {
        handleInBox(HandleDragStartX, HandleDragStartY, hx, hy);
        px = i64(DragAnchorX) - hx;
        py = i64(DragAnchorY) - hy;
    }

    Trace trace = Trace::Box;
    i64 iw = bw, ih = bh; // the drawn picture's size
    bool grow = true;     // the dirty rectangle is one pixel wider and higher
    std::vector<i32> colMap, rowMap, rowShift;
    f64 cosA = 1.0, sinA = 0.0, rminX = 0.0, rminY = 0.0;
    // Only scale, rotate and shear have a drag picture, and it is chosen from the previous tick's
    // pen state alone.
    const bool dragging = PenWasDown && CutoutOperation != kOpPaste && CutoutOperation != kOpGrab;
    auto viewRect = [&](i64 x, i64 y, i64 rw, i64 rh) {
        QueueViewRect(i32(x - viewX), i32(y - viewY), i32(rw), i32(rh));
    };

    if (!dragging) {
        if (CutoutOperation == kOpScale) {
            // An undragged scale preview puts the box's bottom-right corner at the pointer.
            px = i64(SheetPointerX) - bw;
            py = i64(SheetPointerY) - bh;
        }
        // Pasting at the origin: the box goes to the smallest view coordinates of the origin
        // rectangle's four mapped corners, shifted back onto the screen by viewX and viewY.
        if (CutoutPasteAtOrigin) {
            f64 mx = 1e300, my = 1e300;
            for (int k = 0; k < 4; k++) {
                const f64 cx = CutoutOriginX + ((k & 1) ? w : 0);
                const f64 cy = CutoutOriginY + ((k & 2) ? h : 0);
                f64 vx, vy;
                SheetToView(cx, cy, i32(sheetWidth), i32(sheetHeight), vx, vy);
                mx = std::min(mx, vx);
                my = std::min(my, vy);
            }
            px = i64(mx) + viewX;
            py = i64(my) + viewY;
        }
    } else if (CutoutOperation == kOpScale) {
        const u32 RW = CutoutResultWidth, RH = CutoutResultHeight;
        // A zero target size draws nothing, and it also keeps the step divisions below from
        // dividing by zero.
        if (RW == 0 || RH == 0) return;
        char text[32];
        // For example, RW = 150 with bw = 100 reads "Width 150%".
        std::snprintf(text, sizeof text, "Width %i%%", i32(RW * 100.0 / bw));
        DrawSheetText(text, SheetPointerX, SheetPointerY + 12);
        std::snprintf(text, sizeof text, "Height %i%%", i32(RH * 100.0 / bh));
        DrawSheetText(text, SheetPointerX, SheetPointerY + 24);
        viewRect(SheetPointerX, SheetPointerY + 12, 128, 32);
        // Nearest neighbour, columns then rows, stepping in single precision.
        colMap.resize(RW);
        // colMap sends target column c to box column trunc(c·bw/RW), accumulated in float. With bw
        // = 100 and RW = 200, column 3 gives 1.5, so box column 1. Equal sizes use the identity,
        // which avoids float drift.
        rowMap.resize(RH);
        f32 a = 0.0f;
        const f32 stepA = f32(bw) / f32(RW), stepB = f32(bh) / f32(RH);
        for (u32 c = 0; c < RW; c++, a += stepA)
            colMap[c] = RW == u32(bw) ? i32(c) : i32(a);
        a = 0.0f;
        for (u32 r = 0; r < RH; r++, a += stepB)
            rowMap[r] = RH == u32(bh) ? i32(r) : i32(a);
        trace = Trace::Scale;
        iw = RW;
        ih = RH;
        // Keeps the same offset from the anchor that the undragged preview keeps from the pointer,
        // so the picture grows from a fixed top-left.
        px = i64(DragAnchorX) - bw;
        py = i64(DragAnchorY) - bh;
    } else if (CutoutOperation == kOpShear) {
        const i32 s = CutoutShear;
        // With a negative s, the row shift grows from 0 at the top toward -s at the bottom. With a
        // positive s, it falls from s toward 0. For s = 10 and bh = 100, rows 0, 50 and 99 shift
        // by 10, 5 and 1. The picture is |s| wider than the box.
        CutoutResultWidth = u32(std::abs(s) + bw);
        rowShift.resize(size_t(bh));
        for (i32 r = 0; r < bh; r++) {
            const i32 off =
                s < 0 ? i32(f32(r) * f32(-s) / f32(bh)) : s - i32(f32(r) * f32(s) / f32(bh));
            rowShift[size_t(r)] = std::max(off, 0);
        }
        trace = Trace::Shear;
        iw = CutoutResultWidth;
        ih = bh;
        // A negative shear starts the picture |s| pixels left of the anchor.
        px = i64(DragAnchorX) + std::min(s, 0);
        py = DragAnchorY;
        grow = false;
    } else if (CutoutOperation == kOpRotate) {
        // A box under 4 pixels on a side gets no rotate preview.
        if (bw < 4 || bh < 4) return;
        // The folded angle is written back here. HandleSheetPointer restores the stored value
        // after this call.
        CutoutRotation = FoldDialAngle(CutoutRotation);
        const f64 a = CutoutRotation;
        // The angle is negated and turned into degrees from a full turn. For example, a = π/2
        // reads 270.0.
        f64 degrees = 360.0 + a * 180.0 / -3.14159265359;
        // Straight right is 0.0 degrees, never "-0.0".
        if (std::fabs(degrees) < 0.05) degrees = 0.0;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%c", degrees, 127);
        DrawSheetText(text, SheetPointerX, SheetPointerY + 12);
        viewRect(SheetPointerX, SheetPointerY + 12, 64, 16);
        cosA = std::cos(a);
        sinA = std::sin(a);
        const MatrixBox rb = MapCorners(bw, bh, {cosA, -sinA, sinA, cosA});
        rminX = rb.minX;
        rminY = rb.minY;
        // R and S are the rotated box's extent plus one pixel.
        const i32 R = i32(1.0 + rb.maxX - rb.minX), S = i32(1.0 + rb.maxY - rb.minY);
        CutoutResultWidth = u32(R);
        CutoutResultHeight = u32(S);
        i32 dx, dy;
        SheetToViewVector(TransformedHandleX - w / 2, TransformedHandleY - h / 2, dx, dy);
        // The handle's offset is rotated with the box. offX and offY centre the box in the larger
        // picture, so the rotated handle lands on the anchor.
        const i32 rx = i32(cosA * dx - sinA * dy), ry = i32(sinA * dx + cosA * dy);
        const i32 offX = (R - bw) / 2, offY = (S - bh) / 2;
        px = i64(DragAnchorX) - offX - rx - bw / 2;
        py = i64(DragAnchorY) - offY - ry - bh / 2;
        trace = Trace::Rotate;
        iw = R;
        ih = S;
        grow = false;
    } else {
        return;
    }

    // Only the part of the picture that meets the view (and the surface).
    const i64 pitch = gs.GetPitch();
    // Clipped to the view, the surface, the screen and the pitch, so no write leaves a row.
    const i64 right = std::min<i64>({i64(viewX) + viewWidth, gs.GetWidth(), screenWidth, pitch});
    const i64 bottom = std::min<i64>({i64(viewY) + viewHeight, gs.GetHeight(), screenHeight});
    const i64 x0 = std::max<i64>(px, viewX), y0 = std::max<i64>(py, viewY);
    const i64 x1 = std::min(px + iw, right), y1 = std::min(py + ih, bottom);
    if (x0 >= x1 || y0 >= y1) return;
    // Only the clipped part is queued for repaint, and for the box and scale pictures it is one
    // pixel larger each way.
    viewRect(x0, y0, x1 - x0 + (grow ? 1 : 0), y1 - y0 + (grow ? 1 : 0));

    // On a view without rotation each box column and each box row shows one
    // frame column and one frame row: two small tables replace the mapping.
    const bool aligned = inverseViewMatrix[1] == 0.0 && inverseViewMatrix[2] == 0.0;
    std::vector<i32> frameCol, frameRow;
    if (aligned) {
        frameCol.resize(size_t(std::max(bw, 0)));
        frameRow.resize(size_t(std::max(bh, 0)));
        for (i32 c = 0; c < bw; c++) {
            const f64 fx = sample.i0 * (c + box.minX);
            // -1 marks box columns that fall outside the frame and show nothing.
            frameCol[size_t(c)] = fx >= 0.0 && fx <= w - 1 ? i32(fx) : -1;
        }
        for (i32 r = 0; r < bh; r++) {
            const f64 fy = sample.i3 * (r + box.minY);
            frameRow[size_t(r)] = fy >= 0.0 && fy <= h - 1 ? i32(fy) : -1;
        }
    }
    const u8* pixels = cutoutFrameScratch.data();
    auto boxPixel = [&](i32 c, i32 r) -> u8 {
        if (!aligned) return sample.At(c, r);
        if (c < 0 || r < 0 || c >= bw || r >= bh) return BlankPaper;
        const i32 fx = frameCol[size_t(c)], fy = frameRow[size_t(r)];
        return fx < 0 || fy < 0 ? BlankPaper : pixels[size_t(fy) * size_t(w) + size_t(fx)];
    };

    // Used whenever the view is unrotated and no drag picture is drawn.
    if (aligned && trace == Trace::Box) {
        // The plain preview, every tick: one table lookup per pixel.
        std::vector<i32> cols(size_t(x1 - x0));
        for (i64 x = x0; x < x1; x++) {
            const i64 c = x - px;
            cols[size_t(x - x0)] = c >= 0 && c < bw ? frameCol[size_t(c)] : -1;
        }
        for (i64 y = y0; y < y1; y++) {
            const i64 r = y - py;
            const i32 fy = r >= 0 && r < bh ? frameRow[size_t(r)] : -1;
            // Rows outside the box or the frame are skipped whole.
            if (fy < 0) continue;
            const u8* src = pixels + size_t(fy) * size_t(w);
            u8* out = screen + y * pitch + x0;
            for (size_t k = 0; k < cols.size(); k++) {
                const i32 fx = cols[k];
                if (fx < 0) continue;
                const u8 v = src[fx];
                if (v != BlankPaper) out[k] = v;
            }
        }
        return;
    }
    for (i64 y = y0; y < y1; y++) {
        u8* out = screen + y * pitch;
        // r stays in 0 to ih-1, because y0 and y1 were clipped to py and py + ih.
        const i32 r = i32(y - py);
        switch (trace) {
        case Trace::Box:
        case Trace::Scale:
        case Trace::Shear: {
            const i32 br = trace == Trace::Scale ? rowMap[size_t(r)] : r;
            const i32 shift = trace == Trace::Shear ? rowShift[size_t(r)] : 0;
            for (i64 x = x0; x < x1; x++) {
                const i32 c = i32(x - px);
                // In a shear, columns left of the row's shift become negative and read as blank
                // paper.
                const i32 bc = trace == Trace::Scale ? colMap[size_t(c)] : c - shift;
                const u8 v = boxPixel(bc, br);
                if (v != BlankPaper) out[x] = v;
            }
            break;
        }
        case Trace::Rotate:
            for (i64 x = x0; x < x1; x++) {
                const f64 X = f64(x - px) + rminX, Y = r + rminY;
                // Undoes the rotation with the transposed matrix, starting from the picture's
                // offset plus the rotated box's minimum corner. Points that land outside the box
                // are skipped.
                const f64 bx = cosA * X + sinA * Y, by = -sinA * X + cosA * Y;
                if (!(bx >= 0.0 && bx <= bw - 1 && by >= 0.0 && by <= bh - 1)) continue;
                const u8 v = boxPixel(i32(bx), i32(by));
                if (v != BlankPaper) out[x] = v;
            }
            break;
        }
    }
}

// Unpacks into its own scratch buffer, so the preview's cached frame stays valid. Each sheet pixel
// is then replaced through the paint table.
void SheetTools::PasteCutout() {
    u8* target = layoutEditing ? layoutSheet.data() : sheet.data();
    i32 w = 0, h = 0;
    const CPackedFrame* frame = CutoutFrameInUse(w, h);
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    if (!target || !frame || n == 0 || frame->rawSize != n) return;
    cutoutDrawScratch.resize(n);
    u8* src = cutoutDrawScratch.data();
    if (!frame->Unpack(src, n)) return;
    // While editing a layout, every value below 192 other than blank paper moves into 192 to 255
    // by its value mod 64. For example, 70 becomes 198.
    if (layoutEditing)
        for (size_t k = 0; k < n; k++)
            if (src[k] < 192 && src[k] != BlankPaper) src[k] = u8(192 + src[k] % 64);

    const i64 W = sheetWidth, H = sheetHeight;
    f64 sx, sy;
    ViewToSheet(SheetPointerX - f64(viewX), SheetPointerY - f64(viewY), i32(W), i32(H), sx, sy);
    // The pointer in sheet coordinates, less the handle, gives the cutout's top-left on the sheet.
    i64 x = i64(sx) - TransformedHandleX, y = i64(sy) - TransformedHandleY;
    if (CutoutPasteAtOrigin) {
        x = CutoutOriginX;
        y = CutoutOriginY;
    }
    // The cutout must overlap the sheet by at least one pixel.
    if (!(x < W && y < H && x > -w && y > -h)) return;
    i64 cols = w, rows = h, srcX = 0, srcY = 0;
    // Clips the left edge. For example, x = -5 with w = 20 gives srcX = 5, cols = 15 and x = 0.
    if (x < 0) {
        srcX = -x;
        cols += x;
        x = 0;
    }
    if (y < 0) {
        srcY = -y;
        rows += y;
        y = 0;
    }
    cols = std::min(cols, W - x);
    rows = std::min(rows, H - y);
    // The view rectangle that shows the pasted pixels, at any zoom and turn.
    f64 minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // All four corners of the pasted area are mapped, so the repaint bounds hold under any zoom or
    // turn.
    for (int k = 0; k < 4; k++) {
        f64 vx, vy;
        SheetToView(f64(x + ((k & 1) ? cols : 0)), f64(y + ((k & 2) ? rows : 0)), i32(W), i32(H),
                    vx, vy);
        minX = std::min(minX, vx);
        maxX = std::max(maxX, vx);
        minY = std::min(minY, vy);
        maxY = std::max(maxY, vy);
    }
    const f64 lim = 1e6; // far beyond any view; keeps the conversion defined
    minX = std::max(minX, -lim);
    minY = std::max(minY, -lim);
    maxX = std::min(maxX, lim);
    maxY = std::min(maxY, lim);
    QueueViewRect(i32(std::floor(minX)) - 1, i32(std::floor(minY)) - 1,
                  i32(std::ceil(maxX) - std::floor(minX)) + 3,
                  i32(std::ceil(maxY) - std::floor(minY)) + 3);
    for (i64 r = 0; r < rows; r++) {
        const u8* s = src + (srcY + r) * w + srcX;
        u8* d = target + (y + r) * W + x;
        for (i64 c = 0; c < cols; c++)
            d[c] = PaintTable[size_t(d[c]) * 256 + s[c]];
    }
}

void SheetTools::HandleSheetPointer() {
    ComputePointerOverSheet();
    // Acts only while a cutout is held, the pointer is over the sheet in the window, and the
    // operation is one of the five.
    if (!mouseInWindow || !PointerOverSheet || ToolState != ToolCutoutHeld ||
        CutoutOperation > kOpShear)
        return;
    constexpr u32 kHeld = 1, kRotate = 3, kScale = 4, kShear = 6;
    const bool dragging = penDown && PenWasDown;
    switch (CutoutOperation) {
    case kOpPaste:
    case kOpGrab:
        DrawCutoutPreview();
        ShowCursorKind(kHeld);
        break;
    case kOpScale: {
        DrawCutoutPreview();
        ShowCursorKind(kScale);
        const bool shift = keyState[kKeyLShift] || keyState[kKeyRShift];
        // Ctrl chooses squash and Shift chooses free. Only here is the override set, never
        // cleared, so after either key a scale follows ScaleKeyMode, which falls back to 1 with
        // neither key down.
        if (keyState[kKeyCtrl]) {
            ScaleKeyMode = 2;
            ScaleKeyOverride = 1;
        } else if (shift) {
            ScaleKeyMode = 0;
            ScaleKeyOverride = 1;
        } else {
            ScaleKeyMode = 1;
        }
        if (!dragging) break;
        const i32 opW = i32(OpBoxWidth), opH = i32(OpBoxHeight);
        const i32 rw = i32(CutoutResultWidth), rh = i32(CutoutResultHeight);
        // The dashed rectangle starts at the anchor less the operation box and spans the result
        // size.
        const i32 x0 = DragAnchorX - opW, y0 = DragAnchorY - opH;
        const i32 x1 = x0 + rw, y1 = y0 + rh;
        const u32 mode = ScaleKeyOverride ? ScaleKeyMode : CutoutScaleMode;
        auto viewRect = [&](i32 x, i32 y, i32 rwid, i32 rhgt) {
            QueueViewRect(x - i32(viewX), y - i32(viewY), rwid, rhgt);
        };
        if (mode == 1) {
            DrawDashedRect(x0, y0, x1, y1);
            DrawRisingDiagonalGuide(x1, y1);
        } else if (mode == 2) {
            DrawScaleGuideCurve(DragAnchorX, DragAnchorY, DragAnchorX + opW, DragAnchorY + opH);
            DrawDashedRect(x0, y0, x1, y1);
            DrawFallingDiagonalGuide(x1, y1);
            const i32 top = std::max(y0, i32(viewY)), left = std::max(x0, i32(viewX));
            // Queues strips along the rectangle's right and bottom edges and two bands out to the
            // view's far edges, covering the guides drawn in this mode.
            viewRect(x1 - 1, top, 2, rh);
            viewRect(left, y1 - 1, rw, 2);
            viewRect(x0, y0, i32(viewX + viewWidth) - x0, opH);
            viewRect(x0, y0, opW, i32(viewY + viewHeight) - y0);
        } else {
            DrawDashedRect(x0, y0, x1, y1);
            viewRect(x0, y0, rw + 4, rh + 4);
        }
        break;
    }
    case kOpRotate: {
        // The save and restore undo the fold that DrawCutoutPreview writes into CutoutRotation.
        const f64 rotation = CutoutRotation;
        DrawCutoutPreview();
        CutoutRotation = rotation;
        ShowCursorKind(kRotate);
        if (dragging) {
            const i64 dx = SheetPointerX - DragAnchorX, dy = SheetPointerY - DragAnchorY;
            // The line to the pointer appears only beyond the 62-pixel dial radius.
            if (std::sqrt(f64(dx * dx + dy * dy)) >= 62.0)
                DrawOverlayLine(DragAnchorX, DragAnchorY, SheetPointerX, SheetPointerY);
            DrawHandleCircle(DragAnchorX, DragAnchorY);
            DrawDashedLine(DragAnchorX, DragAnchorY, DragAnchorX + 62, DragAnchorY);
            DrawRotationArc(DragAnchorX, DragAnchorY, CutoutRotation, 62);
            // 126 covers the dial's 62-pixel radius on each side plus a pixel of margin.
            QueueViewRect(DragAnchorX - 62 - i32(viewX), DragAnchorY - 62 - i32(viewY), 126, 126);
        }
        QueueViewRect(SheetPointerX - i32(viewX), SheetPointerY - i32(viewY), 14, 11);
        break;
    }
    case kOpShear:
        DrawCutoutPreview();
        ShowCursorKind(kShear);
        break;
    default:
        break;
    }
}
