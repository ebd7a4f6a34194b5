// The X-strip: the active layer's frames as a column of thumbnails at the
// left edge, the current frame in the middle of the view's height. Tapping a
// cell goes to that frame; dragging a cell retimes the animation, by adding
// and removing clones of a drawing or by sliding a drawing earlier or later.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "functions/frame_jobs.h"
#include "settings/options.h"
#include "sheet/key_marks.h"
#include "sheet/paint_tables.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {
// Sentinel for XStripScroll meaning the strip follows the current frame instead of holding a
// scroll position; DrawXStrip also uses it as "no mark to draw".
constexpr i32 kFollow = -1000;
// Vertical pitch of one cell in pixels; cell tops, the frame lookup under the pointer and the
// seconds marks all step by this amount.
constexpr i32 kCell = 37;
constexpr i32 kStripWidth = 48;
// Drags add clones only while the layer holds at most this many frames.
constexpr u32 kMostFramesBeforeClone = 9998;

// Whole cells that fit above the current cell; for example, a viewHeight of 742 gives 740 / 74 =
// 10.
i32 Half() {
    return (i32(viewHeight) - 2) / 74;
}
// Screen y of the current frame's cell: the middle of the view, raised by 18. For example, viewY
// 12 and viewHeight 742 give 371 + 12 - 18 = 365.
i32 CurrentTop() {
    return i32(viewHeight) / 2 + i32(viewY) - 18;
}
// Rows of cells the strip holds.
i32 StripRows() {
    // Heights of 600 and 1200 get fixed counts; any other height gets the whole cells in the view,
    // for example (742 - 2) / 37 = 20.
    if (screenHeight == 600) return 15;
    if (screenHeight == 1200) return 32;
    return (i32(viewHeight) - 2) / kCell;
}
// Cells drawn after the first shown one.
i32 StripSpan() {
    // Same as StripRows except at height 600, where DrawXStrip draws one cell more than StripRows
    // counts.
    if (screenHeight == 600) return 16;
    if (screenHeight == 1200) return 32;
    return (i32(viewHeight) - 2) / kCell;
}
} // namespace

i32 CVEL::XStripFirstFrame() const {
    // A held scroll names the first shown frame directly.
    if (XStripScroll != kFollow) return XStripScroll;
    // While following, the first shown frame is Half() + 1 frames before the current one; for
    // example, current 30 and Half 10 give 19.
    return i32(currentFrame) - Half() - 1;
}

i32 CVEL::XStripCellTop(i32 f) const {
    const i32 cur = i32(currentFrame);
    // Top of the first shown cell: Half() cells and 39 more pixels above the current cell. With
    // CurrentTop 365 and Half 10 this is -44.
    i32 top = CurrentTop() - Half() * kCell - 39;
    // If that top lies more than a cell above the view, every cell is moved down one pitch. With
    // viewY 12 the test is -25 > -44, so top becomes -7.
    if (i32(viewY) - kCell > top) top += kCell;
    // A 2-pixel gap above and below the current frame's cell.
    return top + kCell * (f - XStripFirstFrame()) + (f >= cur ? 2 : 0) + (f > cur ? 2 : 0);
}

i32 CVEL::XStripFrameAt() const {
    const i32 VY = i32(viewY), VH = i32(viewHeight);
    // -1 means the pointer is not over the strip: it is at or right of the view's left edge, or
    // outside the view vertically.
    if (pointerX >= i32(viewX) || pointerY < VY || pointerY >= VY + VH) return -1;
    const i32 C = CurrentTop();
    i32 top = C - Half() * kCell - 39;
    // Same result as the shift in XStripCellTop, since -39 + 37 = -2, so hit testing and drawing
    // agree.
    if (VY - kCell > top) top = C - Half() * kCell - 2;
    i32 y = pointerY;
    // Removes the two 2-pixel gaps around the current cell, so y maps back onto evenly spaced
    // cells before dividing.
    if (y >= C) y -= 2;
    if (y >= C + kCell) y -= 2;
    const i32 f = (y - top) / kCell + XStripFirstFrame();
    const LayerRecord& r = layers[activeLayer];
    // Only a negative result becomes firstFrame; results from 0 up to firstFrame are returned
    // unchanged.
    if (f < 0) return i32(r.firstFrame);
    // Anything past the end reports lastFrame + 1, one slot past the layer's last frame.
    if (f > i32(r.lastFrame)) return i32(r.lastFrame) + 1;
    return f;
}

// True when a equals b, or when the later frame and every frame between them are clones. For
// example, with isClone of frames 5, 6, 7 being 0, 1, 1, the pair (5, 7) is true, but (4, 7) is
// false because frame 5 is not a clone.
bool CVEL::IsSameDrawingAnyOrder(u32 a, u32 b) const {
    if (a == b) return true;
    const u32 later = std::max(a, b), earlier = std::min(a, b);
    const LayerRecord& r = layers[activeLayer];
    if (later > r.lastFrame || !r.isClone[later]) return false;
    for (u32 f = earlier + 1; f < later; f++)
        if (!r.isClone[f]) return false;
    return true;
}

void CVEL::XStripGoTo(i32 f) {
    // The sheet goes back into its own frame before another is shown; when
    // it cannot be kept the current frame stays.
    if (!StoreBeforeFrameChange()) return;
    // Clamping keeps the target inside the layer, so a lastFrame + 1 from XStripFrameAt lands on
    // the last frame.
    const LayerRecord& r = Active();
    f = std::clamp(f, i32(r.firstFrame), i32(r.lastFrame));
    // The new frame number is set before LoadCurrentFrame reads it.
    SetCurrentFrame(u32(f));
    LoadCurrentFrame(*this);
}

void CVEL::XStripPress(i32 f) {
    const LayerRecord& r = Active();
    // The pressed frame is both the tap target and the starting point that XStripTimingStep
    // measures drag steps from.
    StripPressFrame = StripLastFrame = f;
    i32 drawing = f;
    if (XStripMode == 0) {
        // Retiming mode walks back from a clone to the drawing it repeats. For example, with a
        // drawing at 5 and clones at 6 and 7, pressing 7 gives drawing 5. The walk stops at frame
        // 0.
        while (drawing > 0 && drawing <= i32(r.lastFrame) && r.isClone[drawing])
            drawing--;
    } else {
        // Slide mode stores the sheet instead; there the drawing is the pressed frame itself.
        StoreCurrentFrame();
    }
    StripDrawingFrame = drawing;
    // A press on -1 or on lastFrame + 1 leaves the strip unarmed, so dragging from there retimes
    // nothing.
    StripArmed = drawing >= 0 && drawing <= i32(r.lastFrame);
    // Freezes the scroll at what is shown now, so the strip stops following the current frame
    // during the drag.
    XStripScroll = XStripFirstFrame();
}

void CVEL::XStripTimingStep(i32 f) {
    if (f == StripPressFrame) return;
    // Clearing this once the pen leaves the pressed cell makes XStripTap ignore the release.
    StripPressFrame = -1;
    if (StripDrawingFrame < 0 || f < 0) return;
    LayerRecord& r = Active();
    const u32 L = activeLayer;
    const i32 last = StripLastFrame, drawing = StripDrawingFrame;
    bool changed = false;

    if (XStripMode == 0) {
        // Dragging down past the last step adds clones of the drawing after the last step. For
        // example, drawing 5, last 5 and f 8 insert clones at 6, 7 and 8.
        if (f > last && last >= drawing) {
            // The sheet is committed into its own frame before any frame
            // moves, so that it cannot land in another one.
            if (!StoreCurrentFrame()) return;
            // The loop ends early if the frame limit is passed or an insertion fails.
            for (i32 i = last; i < f && FrameCount() <= kMostFramesBeforeClone; i++) {
                if (!InsertFrameSlots(L, u32(i) + 1, 1)) break;
                r.frames[i + 1] = r.frames[drawing];
                r.thumbs[i + 1] = r.thumbs[drawing];
                r.isClone[i + 1] = 1;
                // The range start moves only if it lies after the frame before the insertion; the
                // range end moves when it lies on that frame or later, so a range ending there
                // grows over the new clone.
                if (i32(r.rangeStart) > i) r.rangeStart++;
                if (i32(r.rangeEnd) >= i) r.rangeEnd++;
                changed = true;
            }
            // Undo copies are dropped here for the same reason as in slide mode below.
            if (changed) FreeUndoLists();
            // The cap covers the case where fewer clones were inserted than asked for.
            XStripGoTo(std::min(f, i32(r.lastFrame)));
        } else if (f < last && last > drawing) {
            if (!StoreCurrentFrame()) return;
            for (i32 i = last; i > f; i--) {
                if (i > i32(r.lastFrame) || !r.isClone[i]) break;
                const u32 oldLast = r.lastFrame;
                if (!RemoveFrameSlots(L, u32(i), 1)) break;
                if (i32(r.rangeStart) > i) r.rangeStart--;
                // The range end is not lowered below 0.
                if (i32(r.rangeEnd) >= i && r.rangeEnd != 0) r.rangeEnd--;
                // If the current frame was the old last frame, it moves back one to stay inside
                // the shrunken layer.
                if (currentFrame >= oldLast) SetCurrentFrame(currentFrame - 1);
                changed = true;
            }
            if (changed) FreeUndoLists();
            XStripGoTo(f);
        }
        // Updated even when nothing changed, so the next step is measured from where the pen now
        // is.
        StripLastFrame = f;
        return;
    }

    // Slide mode: the drawing at `last` moves one frame, taking the place of
    // the nearest clone on that side.
    if (last < 1 || last > i32(r.lastFrame) || r.isClone[last] || drawing == i32(r.firstFrame)) {
        // These cases do nothing; last here must be a drawing at frame 1 or later, and the pressed
        // drawing must not be the layer's first frame.
        StripLastFrame = f;
        return;
    }
    if (f > last) {
        // Nearest clone after the drawing; without one the drawing cannot move later.
        i32 j = last + 1;
        while (j <= i32(r.lastFrame) && !r.isClone[j])
            j++;
        if (j <= i32(r.lastFrame)) {
            if (!StoreCurrentFrame()) return;
            for (i32 k = j; k > last; k--) {
                // Frames last to j - 1 shift up one slot, overwriting the clone at j.
                r.frames[k] = r.frames[k - 1];
                r.thumbs[k] = r.thumbs[k - 1];
                r.isClone[k] = r.isClone[k - 1];
            }
            // The vacated slot repeats the previous frame. For example, with A at 4, B at 5 and a
            // clone at 6, B moves to 6 and frame 5 becomes a clone of A.
            r.frames[last] = r.frames[last - 1];
            r.thumbs[last] = r.thumbs[last - 1];
            r.isClone[last] = 1;
            changed = true;
        }
    } else if (f < last) {
        // Nearest clone before the drawing, not counting the layer's first frame.
        i32 j = last - 1;
        while (j > i32(r.firstFrame) && !r.isClone[j])
            j--;
        if (j > i32(r.firstFrame)) {
            if (!StoreCurrentFrame()) return;
            for (i32 k = j; k < last; k++) {
                // Frames j + 1 to last shift down one slot, overwriting the clone at j.
                r.frames[k] = r.frames[k + 1];
                r.thumbs[k] = r.thumbs[k + 1];
                r.isClone[k] = r.isClone[k + 1];
            }
            // After the shift, last - 1 holds the moved drawing, so last becomes its clone. For
            // example, with A at 3, a clone at 4 and B at 5, B moves to 4 and frame 5 repeats it.
            r.frames[last] = r.frames[last - 1];
            r.thumbs[last] = r.thumbs[last - 1];
            r.isClone[last] = 1;
            changed = true;
        }
    }
    if (changed) {
        // Undo copies are kept by frame number; after drawings moved between
        // frames they would restore into the wrong one.
        FreeUndoLists();
        XStripGoTo(f);
    }
    StripLastFrame = f;
}

void CVEL::XStripTap() {
    // Only a release with no drag in between goes to the pressed frame.
    if (StripPressFrame == -1) return;
    XStripGoTo(StripPressFrame);
    StripPressFrame = -1;
}

bool CVEL::XStripScrollsByItself() const {
    // The strip scrolls on its own while the pen is held near its ends.
    if (!penDown || XStripScroll == kFollow) return false;
    // The zones are the top and bottom 48 pixels of the screen, matching the scroll tests in
    // DrawXStrip.
    return pointerY < 48 || pointerY > i32(screenHeight) - 48;
}

void CVEL::DrawXStripCell(u32 f, i32 x, i32 y) {
    const LayerRecord& r = layers[activeLayer];
    if (f > r.lastFrame) return;
    // A cell showing the sheet being drawn uses the live thumbnail. The option decides whether
    // clones before the current frame count, or only the current drawing's own run.
    const bool live = f == currentFrame ||
                      (optDrawOnCloneKeepsClone ? IsSameDrawingAnyOrder(f, currentFrame)
                                                : IsSameDrawing(f, currentFrame));
    if (!live) {
        // A stored frame without a thumbnail draws nothing.
        if (!r.thumbs[f]) return;
        r.thumbs[f]->Unpack(thumbBuild, kThumbBytes);
    }
    const u8* src = live ? liveThumb : thumbBuild;
    // Clip to the strip between the bars.
    const i32 top = std::max(y, 12), bottom = std::min(y + i32(kThumbHeight), i32(screenHeight) - 12);
    const i32 left = std::max(x, 0), right = std::min(x + i32(kThumbWidth), i32(screenWidth));
    if (top >= bottom || left >= right) return;
    u8* screen = theGraphicsSystem.Lock();
    if (!screen) return;
    const i64 pitch = theGraphicsSystem.GetPitch();
    // The source starts at the clipped corner inside the thumbnail; the skip values step each row
    // to the next line of thumbnail and screen.
    const u8* from = src + size_t(top - y) * kThumbWidth + size_t(left - x);
    u8* to = screen + i64(top) * pitch + left;
    const u32 skipSrc = kThumbWidth - u32(right - left), skipDst = u32(pitch - (right - left));
    // Clone cells are drawn through GuiShadeTable; drawings are copied as they are.
    if (r.isClone[f])
        BlitRemap(from, to, bottom - top, right - left, skipSrc, skipDst, GuiShadeTable);
    else
        BlitCopy(from, to, bottom - top, right - left, skipSrc, skipDst);
    theGraphicsSystem.Unlock();

    if (!r.isClone[f] && optXStripTiming) {
        // Counts the drawing plus the clones following it. For example, a drawing with two clones
        // after it shows "3"; a drawing held for one frame shows no number.
        u32 n = 1;
        while (f + n <= r.lastFrame && r.isClone[f + n])
            n++;
        if (n > 1) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(n));
            const i32 w = i32(TextWidth(text));
            // Four copies offset one pixel diagonally give an outline behind the centred text.
            DrawText3(text, x - w + 42, y + 25);
            DrawText3(text, x - w + 44, y + 25);
            DrawText3(text, x - w + 42, y + 27);
            DrawText3(text, x - w + 44, y + 27);
            DrawText(text, x - w + 43, y + 26);
        }
    }
}

void CVEL::DrawXStrip() {
    const i32 H = i32(screenHeight);
    const i32 VY = i32(viewY), VH = i32(viewHeight);
    const LayerRecord& r = layers[activeLayer];
    // Clears the strip's bottom corner above the bottom bar.
    FillScreenRect(0, H - 24, kStripWidth, 12, 7);
    if (gui) {
        auto piece = [&](i32 sx, i32 sy, i32 w, i32 h, i32 x, i32 y) {
            // Pieces are cut to the strip between VY and VY + VH.
            if (y < VY) {
                sy += VY - y;
                h -= VY - y;
                y = VY;
            }
            if (y + h > VY + VH) h = VY + VH - y;
            if (h <= 0) return;
            gui->SetPos(x, y);
            gui->DrawRect(sx, sy, w, h);
        };
        const i32 F0 = XStripFirstFrame(), cur = i32(currentFrame);
        i32 startMark = kFollow, endMark = kFollow, rangeStartY = kFollow, rangeEndY = kFollow;
        // Draws StripSpan() + 1 cells, from the first shown frame downward.
        for (i32 f = F0; f <= F0 + StripSpan(); f++) {
            const i32 y = XStripCellTop(f);
            // Rows before the layer's first frame are blanked; the frame just before it carries
            // the start mark.
            if (f < i32(r.firstFrame)) {
                const i32 from = std::max(y, VY);
                FillScreenRect(0, from, kStripWidth, u32(std::max(0, y + kCell - from)), 7);
                if (f == i32(r.firstFrame) - 1) startMark = y + 26;
                continue;
            }
            if (f > i32(r.lastFrame)) {
                if (y < H - 12) FillScreenRect(0, y, kStripWidth, u32(H - 12 - y), 7);
                // The end mark sits 2 pixels higher when the last frame is current, following the
                // 2-pixel gap below the current cell.
                if (f == i32(r.lastFrame) + 1) endMark = cur == i32(r.lastFrame) ? y - 10 : y - 8;
                continue;
            }
            if (f == i32(r.rangeStart)) rangeStartY = y - 6;
            if (f == i32(r.rangeEnd)) rangeEndY = y + 27;
            DrawXStripCell(u32(f), 0, y);
            // The current cell and the one above it get taller separators, which cover the 2-pixel
            // gaps around the current cell.
            const bool nearCurrent = f == cur || f == cur - 1;
            const i32 h = nearCurrent ? 39 : kCell;
            piece(549, 272, 3, h, 45, y);
            piece(504, 308, kStripWidth, nearCurrent ? 3 : 1, 0, y + 36);
            // A frame's key mark appears at the cell's right side.
            if (KeyMarks[activeLayer][f]) piece(205, 415, 6, 10, 38, y + 2);
            if (IsFrameInRange(u32(f))) {
                piece(555, 272, 2, kCell, 0, y);
                if (nearCurrent) piece(555, 272, 2, 2, 0, y + kCell);
            }
        }
        if (startMark != kFollow) piece(640, 291, 48, 18, 0, startMark);
        if (endMark != kFollow) piece(640, 311, 48, 18, 0, endMark);
        if (rangeStartY != kFollow) piece(562, FrameDragMode == 3 ? 292 : 264, 24, 15, 0, rangeStartY);
        if (rangeEndY != kFollow && rangeEndY < H - 14)
            piece(562, FrameDragMode == 4 ? 308 : 281, 24, 14, 0, rangeEndY);
        // A mark at every whole second of playback time down the strip.
        const i32 curTop = XStripCellTop(cur);
        const bool curShown = curTop >= VY && curTop < VY + VH;
        const f64 fps = f64(framesPerSecond);
        // Removes the gap offset, giving F0's position on the evenly spaced grid.
        const i32 firstTop = XStripCellTop(F0) - (F0 >= cur ? 2 : 0) - (F0 > cur ? 2 : 0);
        // Playback time at the view's top edge. For example, at 24 frames per second with F0 24
        // and firstTop equal to VY, this is 1.0 second.
        const f64 t0 = f64(f32(F0) / framesPerSecond) + f64(VY - firstTop) / kCell / fps;
        // A rate that is no rate draws no marks, and neither does one so slow
        // that the marks would be closer than a pixel; the loop counts marks
        // so that huge times cannot stall it.
        const f64 span = fps > 0 ? f64(StripRows()) / fps : 0.0;
        const bool marks = std::isfinite(fps) && std::isfinite(t0) && fps > 0 && span < VH;
        // Enough marks for the seconds the rows span, plus two for partial seconds at each end.
        const i32 markCount = marks ? i32(span) + 2 : 0;
        for (i32 k = 0; k < markCount; k++) {
            const f64 sec = std::floor(t0) + k;
            if (sec < 0) continue;
            // For example, at 12 frames per second with t0 1.5, the mark for second 2 lies 37 ×
            // 0.5 × 12 = 222 pixels below VY.
            f64 y = kCell * (sec - t0) * fps + VY;
            if (curShown && y >= curTop) y += 2;
            if (curShown && y >= curTop + kCell) y += 2;
            if (y < VY || y > VY + VH - 1) continue;
            // No marks are drawn below the end of the layer.
            if (endMark != kFollow && y > endMark) continue;
            piece(684, 285, 4, 3, 44, i32(y) - 2);
        }
        if (curShown) piece(640, 265, 48, 16, 0, curTop + 10);
    }

    // Pointer handling: timing drags and taps.
    if (!IsCutoutIdle()) {
        // While a cutout is busy, only the pen state is tracked, so a press still reads as new
        // once the cutout is idle.
        StripPenWasDown = penDown;
        return;
    }
    // The strip's height excludes the 12-pixel bars at the top and bottom.
    const bool inStrip = pointerX < kStripWidth && pointerY > 11 && pointerY < H - 12;
    const bool press = penDown && !StripPenWasDown;
    const i32 y = pointerY;
    const i32 startMarkY = XStripCellTop(i32(r.rangeStart)) - 6;
    const i32 endMarkY = XStripCellTop(i32(r.rangeEnd)) + 27;
    // A marker is grabbed within 10 pixels below its top.
    auto onMark = [&](i32 markY) { return y >= markY && y <= markY + 10; };
    auto inLayer = [&](i32 f) { return f >= i32(r.firstFrame) && f <= i32(r.lastFrame); };
    LayerRecord& layer = Active();

    // The eraser end selects a range: from the frame pressed to the one
    // under the pen.
    const bool eraser = (penButtons & 8) != 0;
    // An eraser press not on a marker starts range selection, with both bounds on the pressed
    // frame, which becomes the anchor.
    if (inStrip && eraser && press && FrameDragMode == 0 && !RulerScrubbing &&
        !onMark(startMarkY) && !onMark(endMarkY)) {
        const i32 f = XStripFrameAt();
        if (inLayer(f)) {
            FrameDragMode = 5;
            XStripScroll = XStripFirstFrame();
            layer.rangeStart = layer.rangeEnd = u32(f);
            StripRangeAnchor = f;
            XStripGoTo(f);
        }
    } else if (inStrip && eraser && penDown && StripPenWasDown && FrameDragMode == 5) {
        const i32 f = XStripFrameAt();
        if (inLayer(f)) {
            // The range always runs between the anchor and the frame under the pen, in either
            // order.
            layer.rangeStart = u32(std::min(f, StripRangeAnchor));
            layer.rangeEnd = u32(std::max(f, StripRangeAnchor));
            XStripGoTo(f);
        }
    }
    if (FrameDragMode == 5 && penDown && inStrip) {
        // Scrolling stops 8 frames before the first frame, and going down stops at lastFrame -
        // StripRows(). For example, lastFrame 100 with 20 rows stops at 80; a scroll already past
        // that limit is kept.
        if (y < 48) XStripScroll = std::max(XStripScroll - 1, i32(r.firstFrame) - 8);
        else if (y > H - 48) XStripScroll = std::min(XStripScroll + 1, std::max(i32(r.lastFrame) - StripRows(), XStripScroll));
    }

    // The range markers: grabbed within 10 pixels below their tops, then
    // dragged wherever the pen goes, the strip scrolling near its ends.
    if (pointerX < 33 && y > 11 && y < H - 12 && FrameDragMode == 0 && !RulerScrubbing && press &&
        FrameCount() >= 2) {
        if (onMark(startMarkY)) FrameDragMode = 3;
        if (onMark(endMarkY)) FrameDragMode = 4;
        // Freezes the scroll so the strip does not chase the frame the marker drags to.
        if (FrameDragMode != 0) XStripScroll = XStripFirstFrame();
    } else if ((FrameDragMode == 3 || FrameDragMode == 4) && penDown && XStripScroll != kFollow &&
               FrameCount() >= 2) {
        // Marker drags scroll up to at most one frame before the first frame.
        if (y < 48) XStripScroll = std::max(XStripScroll - 1, i32(r.firstFrame) - 1);
        else if (y > H - 48) XStripScroll = std::min(XStripScroll + 1, std::max(i32(r.lastFrame) - StripRows(), XStripScroll));
        // Off the strip sideways the frame is read at the strip's edge.
        const i32 savedX = pointerX;
        pointerX = 0;
        i32 f = XStripFrameAt();
        pointerX = savedX;
        // -1 means the pen is above or below the view; the markers then stay put.
        if (f >= 0) {
            f = std::clamp(f, i32(r.firstFrame), i32(r.lastFrame));
            if (FrameDragMode == 3) {
                layer.rangeStart = u32(f);
                // Pushing the other bound along keeps rangeStart at or before rangeEnd.
                if (layer.rangeStart > layer.rangeEnd) layer.rangeEnd = layer.rangeStart;
            } else {
                layer.rangeEnd = u32(f);
                if (layer.rangeStart > layer.rangeEnd) layer.rangeStart = layer.rangeEnd;
            }
            if (f != i32(currentFrame)) XStripGoTo(f);
        }
    }

    if (inStrip && penDown && !StripPenWasDown && FrameDragMode == 0 && !RulerScrubbing &&
        !(penButtons & 8)) {
        // A plain press, not the eraser, starts a tap or a retiming drag.
        XStripPress(XStripFrameAt());
    } else if (inStrip && StripArmed && penDown && StripPenWasDown && FrameDragMode == 0) {
        const i32 f = XStripFrameAt();
        // Scrolling waits until the pen has left the pressed cell, unless the press landed on a
        // clone and its drawing lies elsewhere.
        if (StripPressFrame != StripDrawingFrame) {
            // Held near an end, the strip scrolls by a frame each tick.
            i32 d = 0;
            // In retiming mode the bottom scroll zone is moved down by d at three screen heights;
            // at other heights d is 0.
            if (XStripMode == 0) d = H == 600 ? 27 : H == 768 ? 20 : H == 1200 ? 24 : 0;
            const i32 lowest = i32(r.lastFrame) - StripRows();
            if (pointerY < 48) XStripScroll = std::max(XStripScroll - 1, i32(r.firstFrame) - 8);
            else if (pointerY > H + d - 48) XStripScroll = std::min(XStripScroll + 1, std::max(lowest, XStripScroll));
        }
        XStripTimingStep(f);
    }
    // A release after a held pen goes to XStripTap, which acts only if no drag happened.
    if (!penDown && StripPenWasDown) XStripTap();
    if (!penDown) {
        // Modes 3 and above cover both marker drags and eraser range selection, and all of them
        // end on release.
        if (FrameDragMode >= 3) FrameDragMode = 0;
        XStripScroll = kFollow;
        StripArmed = 0;
        StripPressFrame = -1;
    }
    StripPenWasDown = penDown;
}
