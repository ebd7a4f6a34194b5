// The document the sheet benchmarks run on: the sheet and the screen set to
// one of two sizes on SDL's dummy video driver, and every layer filled with
// pencil drawings that differ frame by frame.
#pragma once
#include <cstdlib>
#include <memory>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/sheet_state.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/pencil_drawing.h"

// Sheet width and height, screen width and height. Size 0 is a 720 x 576
// sheet on 800 x 600, size 1 is 4096 x 1744 on 3000 x 2500.
constexpr u32 kBenchSheets[2][4] = {{720, 576, 800, 600}, {4096, 1744, 3000, 2500}};

// Sets the sheet's size and brings the screen to the matching size.
inline void UseBenchGeometry(const u32* geometry) {
    sheetWidth = geometry[0];
    sheetHeight = geometry[1];
    SetScreenGeometry(geometry[2], geometry[3]);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    static bool started = theGraphicsSystem.Init() == 1;
    if (!started || theGraphicsSystem.GetWidth() != i32(geometry[2]) ||
        theGraphicsSystem.GetHeight() != i32(geometry[3]))
        theGraphicsSystem.SetVideoMode(i32(geometry[2]), i32(geometry[3]), 8);
}

// Gives the document its pixel buffers and every layer `frames` visible
// frames, frame f of layer L drawn from seed seedStep * L + f; with
// `thumbnails` each frame also gets its thumbnail. False when memory ran out.
inline bool DrawBenchLayers(SheetState& s, u32 frames, u32 seedStep, bool thumbnails) {
    if (!s.ResizePixelBuffers()) return false;
    s.sheet.Fill(BlankPaper);
    s.layoutSheet.Fill(BlankPaper);
    for (u32 L = 0; L < kLayerCount; L++) {
        if (!s.ResetLayer(L)) return false;
        ClearKeys(L);
        LayerRecord& r = s.layers[L];
        for (u32 f = 0; f < frames; f++) {
            const std::vector<u8> img =
                PencilDrawingOfDensity(sheetWidth, sheetHeight, 10000, seedStep * L + f);
            r.frames[f] = FrameRef::Make();
            if (!r.frames[f] || !r.frames[f]->Pack(img.data(), u32(img.size()))) return false;
        }
        r.lastFrame = r.rangeEnd = frames - 1;
        r.visible = 1;
        if (!thumbnails) continue;
        s.activeLayer = L;
        for (u32 f = 0; f < frames; f++)
            if (!s.MakeThumbnail(f)) return false;
    }
    return true;
}

// Presentation: the view is the whole screen and the whole sheet fits in it.
inline void FitSheetToScreen() {
    viewX = viewY = 0;
    viewWidth = screenWidth;
    viewHeight = screenHeight;
    const f64 across = f64(screenWidth) / sheetWidth, down = f64(screenHeight) / sheetHeight;
    viewZoom = across < down ? across : down;
}

// One document per size, built the first time that size is asked for.
struct BenchScene {
    std::unique_ptr<SheetState> doc;
    bool ok = false; // false when memory ran out while building it
};

// Brings the sheet and the screen to `size` and gives its scene, built by
// `build` (which says whether it succeeded) when it does not exist yet.
template <typename Build>
BenchScene& BenchSceneFor(BenchScene (&scenes)[2], int size, Build build) {
    UseBenchGeometry(kBenchSheets[size]);
    BenchScene& scene = scenes[size];
    if (scene.doc) return scene;
    scene.doc = std::make_unique<SheetState>();
    scene.ok = build(*scene.doc);
    return scene;
}
