// The cutout store and the lasso: the outline drawn into the sheet mask and
// onto the screen, the fill that finds what the outline encloses, the
// pick-up of the enclosed pixels from one frame or from the range, the
// trimming of the picked frames to their ink, and the freeing of the store.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/options.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

namespace {
constexpr u8 kUndecided = 1, kOutline = 3, kOutside = 0;
} // namespace

// ---------------------------------------------------------------- the mask

void SheetTools::DrawMaskLine(u8* buffer, i32 pitch, i32 rows, i32 x0, i32 y0, i32 x1, i32 y1,
                              u8 value) {
    if (!buffer || pitch <= 0 || rows <= 0) return;
    auto set = [&](i32 x, i32 y) {
        if (x >= 0 && x < pitch && y >= 0 && y < rows)
            buffer[size_t(y) * size_t(pitch) + x] = value;
    };
    if (x0 == x1 && y0 == y1) {
        set(x0, y0);
        return;
    }
    if (x0 == x1) {
        if (y0 > y1) std::swap(y0, y1);
        for (i32 y = y0; y < y1; y++)
            set(x0, y);
        set(x1, y1);
        return;
    }
    if (y0 == y1) {
        if (x0 > x1) std::swap(x0, x1);
        for (i32 x = x0; x < x1; x++)
            set(x, y0);
        set(x1, y1);
        return;
    }
    f32 acc = 0.0f;
    const f32 s = std::fabs(f32(x0 - x1) / f32(y0 - y1));
    if (s < 1.0f) {
        // Steeper than 45 degrees: y is the major coordinate.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const i32 step = x0 < x1 ? 1 : -1;
        i32 x = x0;
        for (i32 y = y0; y < y1; y++) {
            set(x, y);
            acc += s;
            if (acc >= 1.0f) {
                acc -= 1.0f;
                x += step;
            }
        }
    } else {
        const f32 k = std::fabs(f32(y0 - y1) / f32(x0 - x1));
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const i32 step = y0 < y1 ? 1 : -1;
        i32 y = y0;
        for (i32 x = x0; x < x1; x++) {
            set(x, y);
            acc += k;
            if (acc >= 1.0f) {
                acc -= 1.0f;
                y += step;
            }
        }
    }
    set(x1, y1);
}

void SheetTools::FillMaskFromBorder(u8* mask, i32 width, i32 height, i32 seedX, i32 seedY,
                                    u8 value) {
    if (!mask || seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return;
    const size_t W = size_t(width);
    u8& seed = mask[size_t(seedY) * W + size_t(seedX)];
    if (seed == kOutline) return;
    seed = value;
    if (value == kUndecided) return; // nothing would change
    // A scanline fill: each popped run is widened over the cells of 1 on its
    // row, filled, and the runs of 1 touching it above and below are pushed.
    // Every cell is filled once, whatever shape the outline has.
    std::vector<std::pair<i32, i32>> stack;
    stack.emplace_back(seedX, seedY);
    bool first = true;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        u8* row = mask + size_t(y) * W;
        if (!first && row[x] != kUndecided) continue;
        first = false;
        i32 xl = x, xr = x;
        while (xl > 0 && row[xl - 1] == kUndecided)
            xl--;
        while (xr < width - 1 && row[xr + 1] == kUndecided)
            xr++;
        std::memset(row + xl, value, size_t(xr - xl + 1));
        for (i32 ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const u8* next = mask + size_t(ny) * W;
            bool inRun = false;
            for (i32 cx = xl; cx <= xr; cx++) {
                if (next[cx] == kUndecided) {
                    if (!inRun) stack.emplace_back(cx, ny);
                    inRun = true;
                } else {
                    inRun = false;
                }
            }
        }
    }
}

// --------------------------------------------------------------- the store

void SheetTools::FreeTransformedCutout() {
    previewFrameData = nullptr;
    CutoutTransformed = 0;
    for (FrameRef& f : CutoutTransformedFrames)
        f = nullptr;
}

void SheetTools::ReleaseCutoutStore() {
    previewFrameData = nullptr;
    CutoutTransformed = 0;
    for (u32 i = 0; i < kMaxCutoutFrames; i++) {
        CutoutStillFrames[i] = nullptr;
        CutoutTransformedFrames[i] = nullptr;
    }
    cutoutFrameScratch.clear();
    cutoutFrameScratch.shrink_to_fit();
    cutoutDrawScratch.clear();
    cutoutDrawScratch.shrink_to_fit();
}

void SheetTools::DropCutout() {
    ReleaseCutoutStore();
    cutoutPutAway = 0;
    transformHistory.Reset();
}

void SheetTools::TakeCutout(std::vector<FrameRef>& frames, u32 width, u32 height, i32 handleX,
                            i32 handleY, const u32* playMode) {
    // The old cutout goes whole, held or put away, including slots past
    // the new frame count that a put-away cutout of more frames filled.
    DropCutout();
    const u32 n = u32(std::min<size_t>(frames.size(), kMaxCutoutFrames));
    for (u32 i = 0; i < n; i++)
        CutoutStillFrames[i] = std::move(frames[i]);
    frames.clear();
    CutoutFrameCount = n;
    CutoutWidth = width;
    CutoutHeight = height;
    GrabHandleX = TransformedHandleX = handleX;
    GrabHandleY = TransformedHandleY = handleY;
    if (playMode) CutoutPlayMode = *playMode;
    CutoutFrame = 0;
    ToolState = ToolCutoutHeld;
}

void SheetTools::StartLasso(u32 cut, u32 count, const u32* playMode) {
    // A held cutout goes; a put-away one is kept whole (frames, size,
    // handle, history) so that a lasso given up leaves it to be fetched
    // back. The pick-up replaces it.
    if (ToolState == ToolCutoutHeld) DropCutout();
    PenWasDown = 0;
    CutoutCutMode = cut;
    ToolState = ToolLasso;
    FitScreenOutline();
    screenOutline.Fill(kUndecided);
    penBuffer.Fill(kUndecided);
    lassoFrameCount = std::max<u32>(1, std::min(count, kMaxCutoutFrames));
    lassoPlayMode = playMode ? *playMode : kNoLassoPlayMode;
}

CPackedFrame* SheetTools::CutoutFrameInUse(i32& w, i32& h) {
    if (CutoutFrame >= kMaxCutoutFrames) return nullptr;
    if (CutoutTransformed) {
        w = i32(CutoutTransformedWidth);
        h = i32(CutoutTransformedHeight);
        return CutoutTransformedFrames[CutoutFrame].get();
    }
    TransformedHandleX = GrabHandleX;
    TransformedHandleY = GrabHandleY;
    w = i32(CutoutWidth);
    h = i32(CutoutHeight);
    return CutoutStillFrames[CutoutFrame].get();
}

void SheetTools::CutoutCurrentSize(i32& w, i32& h) const {
    w = i32(CutoutTransformed ? CutoutTransformedWidth : CutoutWidth);
    h = i32(CutoutTransformed ? CutoutTransformedHeight : CutoutHeight);
}

void SheetTools::TrimCutout() {
    if (ToolState != ToolCutoutHeld) return;
    const u32 w = CutoutWidth, h = CutoutHeight;
    const size_t n = size_t(w) * h;
    if (n == 0 || n > unpackBuffer.size() || n > workBuffer.size()) return;
    u32 left = w, top = h, right = 0, bottom = 0;
    for (u32 i = 0; i < CutoutFrameCount && i < kMaxCutoutFrames; i++) {
        const FrameRef& f = CutoutStillFrames[i];
        if (!f || !f->Unpack(unpackBuffer, n)) continue;
        const u8* p = unpackBuffer;
        for (u32 y = 0; y < h; y++) {
            const u8* row = p + size_t(y) * w;
            for (u32 x = 0; x < w; x++) {
                if (row[x] == BlankPaper) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (left == w) return; // no ink anywhere
    const u32 nw = right - left + 1, nh = bottom - top + 1;
    // Every trimmed frame is made aside first: the frames change together
    // or, when memory runs out, not at all.
    const u32 count = std::min(CutoutFrameCount, kMaxCutoutFrames);
    std::vector<FrameRef> trimmed(count);
    for (u32 i = 0; i < count; i++) {
        const FrameRef& f = CutoutStillFrames[i];
        if (!f) continue;
        f->Unpack(unpackBuffer, n);
        for (u32 y = 0; y < nh; y++)
            std::memcpy(workBuffer.data() + size_t(y) * nw,
                        unpackBuffer.data() + size_t(top + y) * w + left, nw);
        trimmed[i] = FrameRef::Make();
        if (!trimmed[i] || !trimmed[i]->Pack(workBuffer, nw * nh)) return;
    }
    for (u32 i = 0; i < count; i++)
        if (trimmed[i]) CutoutStillFrames[i]->TakePicture(*trimmed[i]);
    previewFrameData = nullptr;
    CutoutOriginX += i32(left);
    CutoutOriginY += i32(top);
    CutoutWidth = nw;
    CutoutHeight = nh;
    GrabHandleX = i32(nw / 2);
    GrabHandleY = i32(nh / 2);
}

void SheetTools::CutoutRedToBlue() {
    if (ToolState != ToolCutoutHeld || CutoutFrameCount != 1) return;
    previewFrameData = nullptr;
    auto convert = [&](const FrameRef& f, u32 w, u32 h) {
        const size_t n = size_t(w) * h;
        if (!f || n == 0) return;
        std::vector<u8> pixels(n);
        if (!f->Unpack(pixels.data(), n)) return;
        for (u8& p : pixels)
            if (p >= 192 && p <= 254) p = u8(p - 64);
        f->Pack(pixels.data(), u32(n));
    };
    convert(CutoutStillFrames[0], CutoutWidth, CutoutHeight);
    if (CutoutTransformed)
        convert(CutoutTransformedFrames[0], CutoutTransformedWidth, CutoutTransformedHeight);
    QueueViewRect(0, 0, i32(viewWidth), i32(viewHeight));
}

// ---------------------------------------------------------------- the lasso

namespace {

// A screen position clamped into the sheet view.
void ClampToView(i32& x, i32& y) {
    x = std::min(std::max(x, i32(viewX)), i32(viewX + viewWidth) - 1);
    y = std::min(std::max(y, i32(viewY)), i32(viewY + viewHeight) - 1);
}

// The sheet pixel under a view position, clamped to the sheet.
void SheetPointOf(i32 vx, i32 vy, i32& sx, i32& sy) {
    f64 x, y;
    ViewToSheet(vx, vy, i32(sheetWidth), i32(sheetHeight), x, y);
    x = std::min(std::max(x, 0.0), f64(sheetWidth) - 1);
    y = std::min(std::max(y, 0.0), f64(sheetHeight) - 1);
    sx = i32(x);
    sy = i32(y);
}

} // namespace

bool SheetTools::RunLasso() {
    if (ToolState != ToolLasso) return true;
    const i32 W = i32(sheetWidth), H = i32(sheetHeight);
    u8* mask = lassoMask;
    const bool maskUsable = mask && penBuffer.size() >= size_t(W + 2) * size_t(H + 2);
    auto grow = [&](i32 x, i32 y) {
        lassoMinX = std::min(lassoMinX, x);
        lassoMaxX = std::max(lassoMaxX, x);
        lassoMinY = std::min(lassoMinY, y);
        lassoMaxY = std::max(lassoMaxY, y);
    };
    // Lines on the screen take both ends clamped to the screen.
    auto screenLine = [&](i32 x0, i32 y0, i32 x1, i32 y1) {
        if (!FitScreenOutline()) return;
        const i32 sw = i32(screenOutlineWidth), sh = i32(screenOutlineHeight);
        auto clamp = [](i32 v, i32 hi) { return std::min(std::max(v, 0), hi - 1); };
        DrawMaskLine(screenOutline, sw, sh, clamp(x0, sw), clamp(y0, sh), clamp(x1, sw),
                     clamp(y1, sh), kOutline);
    };
    auto maskLine = [&](i32 x0, i32 y0, i32 x1, i32 y1) {
        if (maskUsable) DrawMaskLine(mask, W + 2, H + 2, x0 + 1, y0 + 1, x1 + 1, y1 + 1, kOutline);
    };

    if (!PenWasDown && penDown) {
        DragAnchorX = SheetPointerX;
        DragAnchorY = SheetPointerY;
        ClampToView(DragAnchorX, DragAnchorY);
        if (FitScreenOutline()) screenOutline.Fill(kUndecided);
        penBuffer.Fill(kUndecided);
        lassoStartX = DragAnchorX;
        lassoStartY = DragAnchorY;
        i32 sx, sy;
        SheetPointOf(DragAnchorX - i32(viewX), DragAnchorY - i32(viewY), sx, sy);
        lassoMinX = lassoMaxX = sx;
        lassoMinY = lassoMaxY = sy;
    }
    if (PenWasDown) {
        screenLine(SheetPointerX, SheetPointerY, DragAnchorX, DragAnchorY);
        i32 ax = DragAnchorX, ay = DragAnchorY, bx = SheetPointerX, by = SheetPointerY;
        ClampToView(ax, ay);
        ClampToView(bx, by);
        i32 sax, say, sbx, sby;
        SheetPointOf(ax - i32(viewX), ay - i32(viewY), sax, say);
        SheetPointOf(bx - i32(viewX), by - i32(viewY), sbx, sby);
        grow(sax, say);
        grow(sbx, sby);
        maskLine(sax, say, sbx, sby);
        DragAnchorX = SheetPointerX;
        DragAnchorY = SheetPointerY;
    }
    if (!(PenWasDown && !penDown)) return true;

    // Release: the outline is closed back to its first point and filled
    // from the mask's frame; what the fill does not reach is picked.
    screenLine(SheetPointerX, SheetPointerY, lassoStartX, lassoStartY);
    i32 px = SheetPointerX, py = SheetPointerY;
    ClampToView(px, py);
    i32 spx, spy, ssx, ssy;
    SheetPointOf(px - i32(viewX), py - i32(viewY), spx, spy);
    SheetPointOf(lassoStartX - i32(viewX), lassoStartY - i32(viewY), ssx, ssy);
    grow(spx, spy);
    grow(ssx, ssy);
    maskLine(spx, spy, ssx, ssy);
    if (maskUsable) FillMaskFromBorder(mask, W + 2, H + 2, 0, 0, kOutside);

    const u32 width = u32(lassoMaxX - lassoMinX + 1);
    const u32 height = u32(lassoMaxY - lassoMinY + 1);
    // Nothing picked: a put-away cutout is still there as it was.
    auto giveUp = [&]() {
        ToolState = ToolIdle;
        CutoutOperation = 0;
        PenWasDown = penDown;
    };
    if (width <= 3 || height <= 3 || !maskUsable) {
        giveUp();
        return false;
    }
    // The new cutout replaces whatever the store held, every slot of it.
    if (!PickUpLasso(width, height)) {
        // A refused cut picks nothing up either.
        giveUp();
        RedrawView();
        return false;
    }
    TrimCutout();
    RedrawView();
    return true;
}

bool SheetTools::PickUpLasso(u32 w, u32 h) {
    const u32 W = sheetWidth;
    const size_t boxBytes = size_t(w) * h;
    const bool cut = CutoutCutMode == 1;
    // Row y of the box: its cells in the mask, where it starts in an image.
    auto cellsOf = [&](u32 y) {
        return lassoMask + size_t(lassoMinY + i32(y) + 1) * (W + 2) + size_t(lassoMinX + 1);
    };
    auto rowAt = [&](u32 y) { return size_t(lassoMinY + i32(y)) * W + size_t(lassoMinX); };
    // A still of its own holding the enclosed pixels of a sheet image, paper
    // around them; null when memory ran out.
    auto pick = [&](const u8* image) {
        u8* box = workBuffer;
        for (u32 y = 0; y < h; y++) {
            const u8* cells = cellsOf(y);
            const u8* src = image + rowAt(y);
            u8* out = box + size_t(y) * w;
            for (u32 x = 0; x < w; x++)
                out[x] = cells[x] == kOutside ? BlankPaper : src[x];
        }
        FrameRef f = FrameRef::Make();
        if (f && !f->Pack(box, u32(boxBytes))) f = nullptr;
        return f;
    };
    // The cut: the enclosed pixels of a sheet image become paper.
    auto clear = [&](u8* image) {
        for (u32 y = 0; y < h; y++) {
            const u8* cells = cellsOf(y);
            u8* src = image + rowAt(y);
            for (u32 x = 0; x < w; x++)
                if (cells[x] != kOutside) src[x] = BlankPaper;
        }
    };
    auto refuse = [&]() {
        ShowNotice("Not cut", "Not enough memory to make the cut; nothing was cut.");
        return false;
    };
    std::vector<FrameRef> stills;
    // Holds the stills as the new cutout, replacing whatever the store held.
    auto hold = [&]() {
        TakeCutout(stills, w, h, i32(w / 2), i32(h / 2),
                   lassoPlayMode != kNoLassoPlayMode ? &lassoPlayMode : nullptr);
        CutoutOriginX = lassoMinX;
        CutoutOriginY = lassoMinY;
        return true;
    };

    if (layoutEditing) {
        stills.push_back(pick(layoutSheet));
        if (cut && !stills[0]) return refuse();
        if (cut) clear(layoutSheet);
        return hold();
    }

    // A copy takes the current frame from the sheet, stored or not; a cut
    // needs the drawing stored, as it cuts the stored frames.
    if (!cut)
        StoreCurrentFrame();
    else if (!StoreBeforeCut())
        return false;
    LayerRecord& r = Active();
    const u32 count = lassoFrameCount;
    u32 f = count == 1 ? currentFrame : std::min(std::max(currentFrame, r.rangeStart), r.rangeEnd);
    // An animated cut must not reach a drawing that the frame before the
    // range or the one after it shares: both become originals, with copies
    // made here and put in once the cut is ready. Until then the range's
    // first frame counts as the original it will be.
    CloneCopy before, after;
    if (cut && count > 1 &&
        (!CopyCloneDrawing(r.rangeStart, before) || !CopyCloneDrawing(r.rangeEnd + 1, after)))
        return refuse();
    auto isClone = [&](u32 g) { return g == r.rangeStart && before.frame ? 0u : r.isClone[g]; };
    // Each drawing the cut changes gets its new picture and thumbnail aside,
    // the last made for it counting; a later frame of the same drawing is
    // picked from that picture.
    struct CutDrawing {
        u32 frame;
        FrameRef picture, thumb;
    };
    std::vector<CutDrawing> cuts;
    std::unordered_map<const CPackedFrame*, size_t> cutOf;
    auto next = [&](u32 frame) { return frame + 1 > r.rangeEnd ? r.rangeStart : frame + 1; };
    const size_t image = SheetBytes();
    stills.reserve(count);
    for (u32 i = 0; i < count; i++) {
        if (f > r.lastFrame || !r.frames[f]) break;
        const auto made = cutOf.find(r.frames[f].get());
        const u8* source = unpackBuffer;
        if (made != cutOf.end())
            cuts[made->second].picture->Unpack(unpackBuffer, image);
        else if (!cut && f == currentFrame)
            source = sheet;
        else
            r.frames[f]->Unpack(unpackBuffer, image);
        stills.push_back(pick(source));
        if (cut && !stills.back()) return refuse();
        if (cut && (optDrawOnCloneKeepsClone || !isClone(f))) {
            clear(unpackBuffer);
            CutDrawing d{f, FrameRef::Make(), FrameRef::Make()};
            if (!d.picture || !d.thumb || !d.picture->Pack(unpackBuffer, u32(image)))
                return refuse();
            BuildFrameThumbnail(*d.picture, unpackBuffer);
            if (!d.thumb->Pack(thumbBuild, kThumbBytes)) return refuse();
            if (made != cutOf.end()) {
                cuts[made->second] = std::move(d);
            } else {
                cutOf.emplace(r.frames[f].get(), cuts.size());
                cuts.push_back(std::move(d));
            }
        }
        f = next(f);
        if (optSkipClonesWhenFlipping) {
            while (f <= r.lastFrame && isClone(f)) {
                f = next(f);
                if (++i >= count) break;
            }
        }
    }
    hold();
    if (!cut) return true;

    // Everything is made: nothing below can fail. The undo copies go on
    // without what memory cannot hold, as for a stroke.
    PushUndo();
    UncloneWith(before);
    UncloneWith(after);
    PushUndo();
    // Into the frames' own objects, so the clones sharing them show the cut.
    for (CutDrawing& d : cuts) {
        r.frames[d.frame]->TakePicture(*d.picture);
        if (r.thumbs[d.frame])
            r.thumbs[d.frame]->TakePicture(*d.thumb);
        else
            r.thumbs[d.frame] = d.thumb;
    }
    if (r.frames[currentFrame]) r.frames[currentFrame]->Unpack(sheet, image);
    if (lightOn) lightCacheFrame = kNoFrame;
    return true;
}
