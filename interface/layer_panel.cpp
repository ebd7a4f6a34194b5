// The layer part of the right-hand column: the six layer buttons, the
// pointer handling that chooses, shows, hides, moves and merges layers, and
// the pop-out panel of layer cards that previews the layers' drawings.
#include "interface/layer_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "functions/function_table.h"
#include "gfx/regions.h"
#include "interface/layer_card_paths.h"
#include "interface/single_column.h"
#include "settings/options.h"
#include "sheet/paint_tables.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"

u32 LayerPanelPenWasDown = 0;
i32 LayerPressedRow = -1;
i32 LayerDragRow = -1;
i32 LayerPressOnToggle = -1;
i32 LayerDropTarget = -1;
u8 LayerMergeHover = 0;
u8 LayerDragActive = 0;
u8 LayerPanelOpen = 0;
u32 LayerCardStep = 0;
u32 LayerCardFrame = 0;

void ResetLayerPanel() {
    LayerPanelPenWasDown = 0;
    LayerPressedRow = LayerDragRow = LayerPressOnToggle = LayerDropTarget = -1;
    LayerMergeHover = LayerDragActive = LayerPanelOpen = 0;
    LayerCardStep = LayerCardFrame = 0;
    hideSheetCursor = 0;
}

namespace {

constexpr i32 kRows = i32(kLayerCount);
constexpr i32 kColumnWidth = 32;
constexpr u32 kCursorMove = 10, kCursorMerge = 9;

u8 ThumbnailScratch[kThumbBytes];

// Card slot i (0..6; slot 6 is the place after the last card).
i32 SlotX(i32 W, i32 i) {
    return W - 146 + 7 * i;
}
i32 SlotY(i32 i) {
    return 17 + 28 * i;
}

// Ticks of the clock (100 a second) from one frame of the cards to the next.
f64 CardFrameTicks(f32 framesPerSecond) {
    return 100.0 / f64(framesPerSecond > 0 ? framesPerSecond : 1);
}

bool LayerIsEmpty(const LayerRecord& r) {
    return r.lastFrame == 0 && (!r.frames[0] || r.frames[0]->packedSize < 40);
}

} // namespace

ScreenControl LayerButton(i32 W, u32 row, bool toggle) {
    const i32 top = kLayerRowTop + kLayerRowHeight * i32(row);
    if (toggle)
        return {"layer visibility",
                W - kLayerToggleWidth,
                top,
                W - 1,
                top + kLayerRowHeight - 1,
                false};
    return {"layer", W - kColumnWidth, top, W - kLayerToggleWidth - 1, top + kLayerRowHeight - 1,
            false};
}

i32 LayerButtonAt(i32 W, i32 x, i32 y, bool* toggle) {
    for (u32 row = 0; row < kLayerCount; row++)
        for (bool t : {false, true})
            if (LayerButton(W, row, t).Contains(x, y)) {
                if (toggle) *toggle = t;
                return i32(row);
            }
    return -1;
}

u32 LayerCardFrameDueIn(f32 framesPerSecond, u32 frames) {
    const CTickTimer& t = theTickTimer;
    if (t.interval == 0) return kTimedWorkWakeMs; // a clock not started counts nothing
    const f64 left = std::ceil(CardFrameTicks(framesPerSecond) * frames - t.panelTicks);
    if (left <= 0.0) return 0;
    // The clock counts whole ticks from lastTick on; the loop looks again
    // at least once a second.
    const u32 ms = u32(std::min(left, 100.0)) * t.interval,
              since = CTickTimer::clock() - t.lastTick;
    return ms > since ? ms - since : 0;
}

namespace {

// Whether layer L's card shows the drawing on the sheet at card frame n:
// the active layer's current frame and the clones that follow it.
bool CardShowsLive(const CVEL& v, u32 L, u32 n) {
    const u32 f = n % (v.layers[L].lastFrame + 1);
    return L == v.activeLayer && (f == v.currentFrame || v.IsSameDrawing(f, v.currentFrame));
}

// The thumbnail layer L's card shows at card frame n: the live one, or the
// stored one unpacked into scratch (paper where there is none).
const u8* CardPicture(const CVEL& v, u32 L, u32 n, u8* scratch) {
    if (CardShowsLive(v, L, n)) return v.liveThumb;
    const LayerRecord& r = v.layers[L];
    const u32 f = n % (r.lastFrame + 1);
    std::memset(scratch, BlankPaper, kThumbBytes);
    if (r.thumbs[f]) r.thumbs[f]->Unpack(scratch, kThumbBytes);
    return scratch;
}

bool CardShowsSame(const CVEL& v, u32 L, u32 a, u32 b) {
    const LayerRecord& r = v.layers[L];
    const u32 n = r.lastFrame + 1;
    const bool liveA = CardShowsLive(v, L, a), liveB = CardShowsLive(v, L, b);
    if (a % n == b % n || (liveA && liveB)) return true;
    if (!liveA && !liveB && r.thumbs[a % n] == r.thumbs[b % n]) return true;
    u8 pa[kThumbBytes], pb[kThumbBytes];
    return std::memcmp(CardPicture(v, L, a, pa), CardPicture(v, L, b, pb), kThumbBytes) == 0;
}

} // namespace

u32 CVEL::CardFramesToNextPicture() const {
    // A layer is looked at for this many frames ahead at most; the loop
    // then looks again.
    constexpr u32 kLookAhead = 64;
    u32 next = 0;
    for (u32 L = 0; L < kLayerCount; L++) {
        const u32 n = layers[L].lastFrame + 1;
        if (n < 2) continue;
        const u32 span = std::min(n - 1, kLookAhead);
        u32 k = 1;
        while (k <= span && CardShowsSame(*this, L, LayerCardFrame, LayerCardFrame + k))
            k++;
        // A whole round of the layer's frames shows one picture.
        if (k > span && span == n - 1) continue;
        k = std::min(k, span);
        next = next == 0 ? k : std::min(next, k);
    }
    return next;
}

bool CVEL::DrawLayerThumbnail(u32 layer, u32 frame, i32 x, i32 y, bool over) {
    if (layer >= kLayerCount) return false;
    const u8* src = CardPicture(*this, layer, frame, ThumbnailScratch);
    const i32 W = theGraphicsSystem.GetWidth(), H = theGraphicsSystem.GetHeight();
    i32 sx = 0, sy = 0, w = i32(kThumbWidth), h = i32(kThumbHeight);
    if (x <= -w || y <= -h || x >= W || y >= H) return false;
    if (x < 0) sx = -x, w += x, x = 0;
    if (y < 0) sy = -y, h += y, y = 0;
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
    u8* screen = theGraphicsSystem.Lock();
    if (!screen) return false;
    const i32 pitch = theGraphicsSystem.GetPitch();
    const u8* from = src + sy * i32(kThumbWidth) + sx;
    u8* to = screen + i64(y) * pitch + x;
    if (over)
        BlitBlendTable(from, to, h, w, kThumbWidth - u32(w), u32(pitch - w), PaintTable);
    else
        BlitCopy(from, to, h, w, kThumbWidth - u32(w), u32(pitch - w));
    theGraphicsSystem.Unlock();
    return true;
}

void CVEL::HandleLayerButtonsPointer() {
    const i32 W = i32(screenWidth);
    const i32 x = SheetPointerX, y = SheetPointerY;
    const bool inColumn = x >= W - kColumnWidth && x < W;
    bool onToggle = false;
    const i32 rowAt = LayerButtonAt(W, x, y, &onToggle);
    const bool onButtons = rowAt != -1 && IsCutoutIdle();
    const bool press = penDown && !LayerPanelPenWasDown;
    const bool release = !penDown && LayerPanelPenWasDown;

    if (press && onButtons) {
        LayerPressedRow = LayerDragRow = rowAt;
        LayerPressOnToggle = onToggle;
        LayerDropTarget = -1;
        LayerMergeHover = 0;
    } else if (penDown && !press && inColumn && IsCutoutIdle() && LayerDragRow != -1) {
        i32 d = y - kLayerRowTop;
        if (d < 0) d = 0;
        if (d > 6 * kLayerRowHeight) d = 6 * kLayerRowHeight;
        const i32 within = d % kLayerRowHeight;
        // Only a row's middle counts as a merge, and only a row that exists.
        LayerMergeHover = within >= 4 && within <= 11 && d / kLayerRowHeight < kRows;
        if (d / kLayerRowHeight != LayerPressedRow) {
            LayerDropTarget = (d + 4) / kLayerRowHeight;
            if (!LayerMergeHover &&
                (LayerDropTarget == LayerPressedRow || LayerDropTarget == LayerPressedRow + 1)) {
                LayerDropTarget = -1;
                LayerMergeHover = 0;
            }
        }
    } else if (release && inColumn && IsCutoutIdle() && LayerDragRow != -1) {
        if (LayerDropTarget == -1) {
            // A tap: the press and the release on the same part of the button.
            onToggle = x >= LayerButton(W, 0, true).left;
            if (onToggle && LayerPressOnToggle == 1)
                ExecuteFunction(FnToggleLayerA + u32(LayerPressedRow), 0);
            else if (!onToggle && LayerPressOnToggle == 0)
                GoToLayer(u32(LayerPressedRow));
            LayerPressOnToggle = -1;
            LayerDragRow = -1;
            LayerPanelOpen = 0;
        } else {
            LayerDragRow = LayerDropTarget = -1;
            LayerPanelOpen = 0;
            lightCacheFrame = layerCacheFrame = kNoFrame;
            if (!LayerMergeHover) {
                i32 t = y < kLayerRowTop ? 0 : (y - kLayerRowTop + 4) / kLayerRowHeight;
                if (t > kRows) t = kRows;
                MoveLayer(LayerPressedRow, t);
            } else {
                // The merge target is the row under the pen: always one of
                // the six layers, and never the dragged layer itself (a drop
                // back onto its own row merges nothing).
                i32 t = y < kLayerRowTop ? 0 : (y - kLayerRowTop) / kLayerRowHeight;
                if (t >= kRows) t = kRows - 1;
                if (t != LayerPressedRow) OpenMergeDialog(u32(LayerPressedRow), u32(t));
            }
        }
    } else if (!penDown && !onButtons) {
        LayerDropTarget = -1;
        LayerDragRow = -1;
        LayerPanelOpen = 0;
    } else if (!penDown && onButtons) {
        LayerPanelOpen = 1;
    }
    // LayerPanelPenWasDown follows the pen at the end of the whole column,
    // so that the pen settings box below sees the same press.
}

void CVEL::DrawLayerButtons() {
    const i32 W = i32(screenWidth);
    if (!gui) return;
    gui->SetPos(W - kColumnWidth, 12);
    gui->DrawRect(768, 476, 32, 112);
    for (i32 i = 0; i < kRows; i++) {
        const bool active = u32(i) == activeLayer;
        i32 v = layers[i].visible ? (active ? 28 : 12) : (active ? 44 : 60);
        if (i == LayerDragRow) v += 64;
        gui->SetPos(W - kColumnWidth, kLayerRowTop + kLayerRowHeight * i);
        gui->DrawRect(768, v, 32, 16);
    }
    if (SheetPointerY >= 120) LayerMergeHover = 0;
    if (LayerDropTarget == -1) return;
    const i32 t = LayerDropTarget;
    if (!LayerMergeHover) {
        gui->SetPos(W - kColumnWidth, kLayerRowTop + kLayerRowHeight * t - 1);
        gui->DrawRect(768, 157, 32, 2);
        ShowDragPointer(kCursorMove, gfxregion::kLayerMovePointer, 9);
    } else {
        gui->SetPos(W - kColumnWidth, kLayerRowTop + kLayerRowHeight * t);
        gui->DrawRect(768, 140, 32, 16);
        ShowDragPointer(kCursorMerge, gfxregion::kLayerMergePointer, 8);
    }
}

// A row drag's pointer: the system cursor of its kind in a window; in full
// screen its own sprite, centred across the pointer and `up` pixels above
// it, queued so that a later tick erases it.
void CVEL::ShowDragPointer(u32 kind, const gfxregion::Rect& sprite, i32 up) {
    if (!fullScreen) {
        DrawCursorSprite(kind);
        return;
    }
    theGraphicsSystem.HideCursor();
    const i32 x = SheetPointerX - sprite.w / 2, y = SheetPointerY - up;
    gui->SetPos(x, y);
    gui->DrawRect(sprite.x, sprite.y, sprite.w, sprite.h);
    AddDirtyRect(std::max(0, x - i32(viewX)), std::max(0, y - i32(viewY)), sprite.w, sprite.h,
                 false);
}

void CVEL::DrawLayerCards() {
    if (!StoreCurrentFrame()) return;
    const i32 W = i32(screenWidth);
    if (menu) {
        menu->SetPos(W - 209, 12);
        menu->DrawRect(623, 0, 177, 197);
    }
    const bool merge = LayerDropTarget != -1 && LayerMergeHover;
    const bool move = LayerDropTarget != -1 && !LayerMergeHover;
    const i32 tgt = LayerDropTarget, src = LayerPressedRow;
    // The cards go by the clock, whether the loop ticked in between or
    // slept: the glide takes a step for every 4 ticks, the layers' pictures
    // a frame for every frame's worth of ticks.
    const u32 steps = u32(theTickTimer.panelStepTicks / 4.0);
    LayerCardStep += steps;
    theTickTimer.panelStepTicks -= 4.0 * steps;
    const f64 frameTicks = CardFrameTicks(framesPerSecond);
    const u32 frames = u32(theTickTimer.panelTicks / frameTicks);
    LayerCardFrame += frames;
    theTickTimer.panelTicks -= frameTicks * frames;
    // The previews glide along their eased paths, one step every 4 ticks,
    // over and over: in a move the neighbours of the gap draw apart and the
    // dragged card drops in between them; in a merge the dragged card flies
    // onto the target card, which rises to meet it.
    const u32 step = LayerCardStep % kCardPathSteps;
    auto at = [&](CardPathKind k, i32 x, i32 y, i32* px, i32* py) {
        const CardPoint& d = LayerCardPaths.p[k][step];
        *px = x + CardPathOffset(d.dx);
        *py = y + CardPathOffset(d.dy);
    };
    i32 cx[kLayerCount + 1], cy[kLayerCount + 1];
    for (i32 i = 0; i <= kRows; i++)
        cx[i] = SlotX(W, i), cy[i] = SlotY(i);
    i32 gx = 0, gy = 0;
    if (move) {
        const i32 ax = SlotX(W, tgt), ay = SlotY(tgt);
        if (tgt > 0) at(kPathUpper, ax - 31, ay - 76, &cx[tgt - 1], &cy[tgt - 1]);
        if (tgt < kRows) at(kPathLower, ax - 36, ay - 72, &cx[tgt], &cy[tgt]);
        at(kPathSource, ax - 32, ay - 70, &gx, &gy);
    } else if (merge) {
        at(kPathTarget, cx[tgt], cy[tgt], &cx[tgt], &cy[tgt]);
        at(kPathGhost, SlotX(W, tgt), SlotY(tgt), &gx, &gy);
        // Where the ghost flies clear of the cards it shows on paper.
        FillScreenRect(u32(gx + 3 > 0 ? gx + 3 : 0), gy + 3, i32(kThumbWidth), kThumbHeight,
                       BlankPaper);
    }
    auto card = [&](i32 x, i32 y, i32 sy) {
        if (!menu) return;
        menu->SetPos(x, y);
        menu->DrawRect(572, sy, 51, 42);
    };
    auto dragged = [&]() {
        if (merge) {
            // The dragged drawing laid over the target card's drawing.
            if (!LayerIsEmpty(layers[src]))
                DrawLayerThumbnail(u32(src), LayerCardFrame, gx + 3, gy + 3, true);
            return;
        }
        if (LayerIsEmpty(layers[src])) {
            card(gx, gy, 50);
        } else {
            card(gx, gy, 7);
            DrawLayerThumbnail(u32(src), LayerCardFrame, gx + 3, gy + 3, false);
        }
    };
    if (move && tgt == kRows) dragged();
    char text[16];
    for (i32 i = kRows - 1; i >= 0; i--) {
        const LayerRecord& r = layers[i];
        const bool active = u32(i) == activeLayer;
        const bool skip = move && i == src;
        const i32 tx = W - 185 + 7 * i, ty = 40 + 28 * i;
        if (optLayerPanelNumbers) {
            std::snprintf(text, sizeof text, "%i:", i + 1);
            DrawText2(text, tx, ty);
            if (LayerIsEmpty(r))
                std::snprintf(text, sizeof text, "     -");
            else
                std::snprintf(text, sizeof text, "  %4i", int(r.lastFrame + 1));
            DrawText(text, W - 188 + 7 * i, ty);
        }
        if (LayerIsEmpty(r)) {
            if (active)
                card(cx[i], cy[i], 136);
            else if (!skip)
                card(cx[i], cy[i], 50);
        } else {
            if (active)
                card(cx[i], cy[i], 93);
            else if (!skip)
                card(cx[i], cy[i], 7);
            if (!skip) DrawLayerThumbnail(u32(i), LayerCardFrame, cx[i] + 3, cy[i] + 3, false);
        }
        if ((move || merge) && i == tgt) dragged();
    }
    QueueViewRect(i32(viewWidth) - 177, 0, 177, 229);
}

void CVEL::HandleSidePanels() {
    LayerDragActive = LayerDropTarget != -1;
    hideSheetCursor = LayerDragActive;
    if (SheetPointerY >= 120) LayerMergeHover = 0;
    if (AppMode == AppModeDrawing) {
        HandleLayerButtonsPointer();
        if (LayerPanelOpen) DrawLayerCards();
    }
    DrawLayerButtons();

    // The single-functions column below: its scroll follows the screen
    // height every tick.
    ClampColumnScroll(*this, screenHeight);
    DrawSingleColumn();

    // The pen settings box, last: edited in the drawing mode only.
    if (AppMode == AppModeDrawing) HandlePenSettingsBox();
    DrawPenSettingsBox();
    LayerPanelPenWasDown = penDown;
}
