// The longest layer there is: 9999 frames of the sheet's size, every
// `every`-th an original pencil drawing (black and blue ink), the frames
// between them its clones; the current frame is 5000. Shared by the large
// jobs' test and their benchmark.
#pragma once
#include <vector>

#include "functions/frame_jobs.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "tests/harness/pencil_drawing.h"

inline void LayLongLayer(CVEL& vel, u32 every) {
    LayerRecord& r = vel.Active();
    const u32 n = sheetWidth * sheetHeight;
    std::vector<u8> thumb(kThumbBytes);
    for (u32 i = 0; i < MaxFramesPerLayer; i++) {
        if (i % every) {
            r.MakeClone(i);
            continue;
        }
        auto img = PencilDrawingOfDensity(sheetWidth, sheetHeight, 20000, 7 + i);
        r.frames[i] = FrameRef::Make();
        r.thumbs[i] = FrameRef::Make();
        r.frames[i]->Pack(img.data(), n);
        BuildThumbnail(img.data(), sheetWidth, sheetHeight, thumb.data());
        r.thumbs[i]->Pack(thumb.data(), kThumbBytes);
        r.isClone[i] = 0;
    }
    r.lastFrame = MaxFramesPerLayer - 1;
    r.rangeStart = 0;
    r.rangeEnd = r.lastFrame;
    vel.SetCurrentFrame(5000);
    LoadCurrentFrame(vel, true);
}
