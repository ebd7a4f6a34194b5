// The six layers: which one is active, which are shown beside it, and
// moving a layer to another place in the stack.
//
// Undo copies and key marks name their layer by index. Moving a layer
// renumbers layers, so both follow the move: an undo copy keeps pointing at
// the drawing it was taken from, and a layer keeps its own keys.
#include <cstdio>
#include <cstring>
#include <utility>

#include "functions/frame_jobs.h"
#include "functions/function_cases.h"
#include "functions/function_table.h"
#include "sheet/key_marks.h"
#include "shell/app/cvel.h"

namespace {

void InvalidateLayers(CVEL& v) {
    v.lightCacheFrame = kNoFrame;
    v.layerCacheFrame = kNoFrame;
}

// Steps 4 to 6 of going to a layer: the document's current frame within
// the layer, its range end within its frames, the frame loaded.
void EnterActiveLayer(CVEL& v) {
    LayerRecord& r = v.Active();
    v.currentFrame = r.currentFrame < r.lastFrame ? r.currentFrame : r.lastFrame;
    if (r.rangeEnd > r.lastFrame) r.rangeEnd = r.lastFrame;
    LoadCurrentFrame(v);
    InvalidateLayers(v);
}

// Old index -> new index of every layer for a move of `from` to `to`
// (the records between shift by one toward from).
void MovePermutation(u32 from, u32 to, u32 out[kLayerCount]) {
    for (u32 i = 0; i < kLayerCount; i++) {
        u32 n = i;
        if (i == from)
            n = to;
        else if (from < to && i > from && i <= to)
            n = i - 1;
        else if (from > to && i >= to && i < from)
            n = i + 1;
        out[i] = n;
    }
}

} // namespace

void CVEL::GoToLayer(u32 layerIndex) {
    ExecuteFunction(FnGoToLayerA + layerIndex % kLayerCount, 0);
}

void CVEL::MoveLayer(i32 from, i32 before) {
    std::printf("moving layer %i before layer %i\n", from, before);
    if (from < 0 || from >= i32(kLayerCount) || before < 0 || before > i32(kLayerCount)) return;
    i32 to;
    if (from < before) {
        to = before - 1;
        if (from >= to) return;
    } else if (from > before) {
        to = before;
    } else {
        return;
    }
    const u32 f = u32(from), t = u32(to);
    u32 newIndex[kLayerCount];
    MovePermutation(f, t, newIndex);

    // The records (they hold counted references: moving them frees nothing).
    LayerRecord* moved = new LayerRecord;
    *moved = std::move(layers[f]);
    if (f < t)
        for (u32 i = f; i < t; i++)
            layers[i] = std::move(layers[i + 1]);
    else
        for (u32 i = f; i > t; i--)
            layers[i] = std::move(layers[i - 1]);
    layers[t] = std::move(*moved);
    delete moved;
    // Each layer's fade is built by index: it follows its record.
    BuildLightTables();

    // Key marks go with their layer.
    static u8 marks[kLayerCount][MaxFramesPerLayer];
    std::memcpy(marks, KeyMarks, sizeof marks);
    for (u32 i = 0; i < kLayerCount; i++)
        std::memcpy(KeyMarks[newIndex[i]], marks[i], sizeof marks[i]);

    // Undo and redo copies keep pointing at the layer they were taken from.
    for (UndoRecord* list : {undoHead, redoHead})
        for (UndoRecord* r = list; r; r = r->next)
            if (r->kind == 1 && r->layer < kLayerCount) r->layer = newIndex[r->layer];

    const u32 a = activeLayer;
    if (a == f)
        GoToLayer(t);
    else if (newIndex[a] != a)
        GoToLayer(newIndex[a]);
}

void LayerFunction(CVEL& v, u32 fn) {
    if (fn >= FnGoToLayerA && fn <= FnGoToLayerF) {
        const u32 L = fn - FnGoToLayerA;
        if (!v.StoreCurrentFrame()) return; // the drawing stays where it is
        if (v.activeLayer != L) v.lastActiveLayer = v.activeLayer;
        v.activeLayer = L;
        EnterActiveLayer(v);
        return;
    }
    if (fn >= FnToggleLayerA && fn <= FnToggleLayerF) {
        LayerRecord& r = v.layers[fn - FnToggleLayerA];
        r.visible = u8(1 - (r.visible ? 1 : 0));
        v.ClearDirtyRects();
        v.RedrawView();
        InvalidateLayers(v);
        return;
    }
    switch (fn) {
    case FnLastActiveLayer: {
        if (!v.StoreCurrentFrame()) return;
        const u32 last = v.lastActiveLayer % kLayerCount;
        v.lastActiveLayer = v.activeLayer;
        v.activeLayer = last;
        EnterActiveLayer(v);
        break;
    }
    case FnToggleLayers: {
        bool any = false;
        for (const LayerRecord& r : v.layers)
            any = any || r.visible;
        for (u32 L = 0; L < kLayerCount; L++) {
            if (any) {
                v.savedLayerVisible[L] = v.layers[L].visible;
                v.layers[L].visible = 0;
            } else {
                v.layers[L].visible = v.savedLayerVisible[L];
            }
        }
        InvalidateLayers(v);
        v.ClearDirtyRects();
        v.RedrawView();
        break;
    }
    case FnMoveLayerUp:
        if (v.activeLayer == 0 || !v.StoreCurrentFrame()) return;
        v.MoveLayer(i32(v.activeLayer), i32(v.activeLayer) - 1);
        InvalidateLayers(v);
        break;
    case FnMoveLayerDown:
        if (v.activeLayer > 4 || !v.StoreCurrentFrame()) return;
        v.MoveLayer(i32(v.activeLayer), i32(v.activeLayer) + 2);
        InvalidateLayers(v);
        break;
    case FnGoToLayerAbove:
        if (v.activeLayer > 0) v.GoToLayer(v.activeLayer - 1);
        break;
    case FnGoToLayerBelow:
        if (v.activeLayer <= 4) v.GoToLayer(v.activeLayer + 1);
        break;
    default:
        break;
    }
}
