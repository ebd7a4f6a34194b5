#include "filereq/image_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"
#include "sheet/packed_frame.h"
#include "shell/app/globals.h"
#include "shell/platform/memory_reserve.h"

namespace {

// A packed frame of the n sheet pixels at src, or null when memory ran out.
FrameRef PackedFrom(const u8* src, u32 n) {
    CPackedFrame* f = new (std::nothrow) CPackedFrame;
    if (!f) return nullptr;
    if (!f->Pack(src, n)) {
        delete f;
        return nullptr;
    }
    return FrameRef(f);
}

} // namespace

SequenceImport::SequenceImport(std::vector<SequenceFile> list, u32 from, u32 through, u32 at,
                               bool fill)
    : files(std::move(list)), fromNumber(from), importAt(at ? at : 1), fillMissing(fill) {
    // Taken by their numbers (shot9 before shot10), within the chosen span.
    files.erase(std::remove_if(
                    files.begin(), files.end(),
                    [&](const SequenceFile& f) { return f.number < from || f.number > through; }),
                files.end());
    std::stable_sort(files.begin(), files.end(), [](const SequenceFile& a, const SequenceFile& b) {
        return a.number < b.number;
    });
}

SequenceImport::~SequenceImport() = default;

bool SequenceImport::Fail(const std::string& why) {
    error = why;
    return false;
}

// Makes the frames up to target - 1 that nothing was read for: frame 0 a
// blank original, any other a clone of the frame before it.
bool SequenceImport::FillTo(SheetState& s, u32 target) {
    for (; next < target; ++next) {
        if (next == 0) {
            FrameRef blank = PackedFrom(s.BlankSheet().data(), s.SheetBytes());
            if (!blank) return Fail("Out of memory.");
            layer->frames[0] = blank;
            layer->isClone[0] = 0;
        } else {
            layer->MakeClone(next);
        }
    }
    return true;
}

bool SequenceImport::Step(SheetState& s) {
    if (Failed() || done >= files.size()) return false;
    // Each picture takes memory: the import stops while the rest of the
    // program still has some.
    if (!memory_reserve::RoomToGoOn()) return Fail("Out of memory.");
    const u32 W = sheetWidth, H = sheetHeight, n = s.SheetBytes();
    if (!layer) {
        layer.reset(new (std::nothrow) LayerRecord());
        if (!layer) return Fail("Out of memory.");
        layer->ReleaseAll();
        try {
            canvas.resize(size_t(W) * H * 3);
        } catch (const std::bad_alloc&) {
            return Fail("Out of memory.");
        }
    }
    const SequenceFile& f = files[done];
    const long index = ImportFrameIndex(f.number, fromNumber, importAt, MaxFramesPerLayer);
    if (index < 0) {
        // Beyond the layer's last frame: the import ends with what it has.
        done = u32(files.size());
        return false;
    }
    const u8* p = theImageFile.Load(f.path.c_str());
    if (!p) return Fail(f.path + ": " + theImageFile.error);
    FitPictureToSheet(p, theImageFile.width, theImageFile.height, canvas.data(), W, H);
    std::vector<u8> sheetPixels;
    try {
        sheetPixels.resize(n);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory.");
    }
    BlueInkFromPicture(canvas.data(), n, sheetPixels.data());

    const u32 target = u32(index);
    // Numbers missing inside the sequence become clones, or the pictures
    // close up onto consecutive frames; frames before importAt are made
    // either way.
    if (target > next && (fillMissing || next < importAt - 1) && !FillTo(s, target)) return false;
    const u32 at = next;
    FrameRef frame = PackedFrom(sheetPixels.data(), n);
    if (!frame) return Fail("Out of memory.");
    layer->frames[at] = frame;
    layer->thumbs[at] = nullptr;
    layer->isClone[at] = 0;
    next = at + 1;
    any = true;
    ++done;
    return done < files.size();
}

bool SequenceImport::Finish(SheetState& s) {
    if (!layer || !any || Failed()) {
        if (!Failed()) error = "No picture could be read.";
        layer.reset();
        return false;
    }
    LayerRecord& r = s.Active();
    for (u32 i = 0; i < MaxFramesPerLayer; ++i) {
        std::swap(r.frames[i], layer->frames[i]);
        std::swap(r.thumbs[i], layer->thumbs[i]);
        std::swap(r.isClone[i], layer->isClone[i]);
    }
    layer.reset(); // the old frames go here
    r.firstFrame = 0;
    r.lastFrame = next - 1;
    r.rangeStart = 0;
    r.rangeEnd = r.lastFrame;
    // Thumbnails: each original gets its own, clones share the one before.
    for (u32 i = 0; i <= r.lastFrame; ++i) {
        if (r.isClone[i])
            r.thumbs[i] = r.thumbs[i - 1];
        else
            s.MakeThumbnail(i);
    }
    // The layer's own undo and redo copies belong to frames that are gone.
    s.DropUndoOfLayer(s.activeLayer);
    s.SetCurrentFrame(0);
    if (r.frames[0]) r.frames[0]->Unpack(s.sheet.data(), s.sheet.size());
    s.sheetChanged = 0;
    return true;
}

SequenceExport::SequenceExport(std::string f, std::string b, int d, std::string t, u32 from, u32 to,
                               u32 start, bool clones)
    : folder(std::move(f)), base(std::move(b)), type(std::move(t)), digits(d),
      frame(from ? from : 1), toFrame(to), number(start), exportClones(clones) {}

bool SequenceExport::Step(SheetState& s) {
    if (failed || frame > toFrame) return false;
    const u32 W = sheetWidth, H = sheetHeight, n = s.SheetBytes();
    if (!started) {
        started = true;
        // What is on the sheet goes into its frame first.
        if (!s.StoreCurrentFrame()) {
            failed = true;
            return false;
        }
        try {
            sheet.resize(n);
        } catch (const std::bad_alloc&) {
            failed = true;
            return false;
        }
    }
    const LayerRecord& r = s.Active();
    const u32 i = frame - 1;
    if (i > r.lastFrame) {
        frame = toFrame + 1;
        return false;
    }
    if (!r.isClone[i] || exportClones) {
        if (!r.frames[i] || !r.frames[i]->Unpack(sheet.data(), sheet.size())) {
            failed = true;
            return false;
        }
        const u8* palette = s.inverseDisplay ? s.inversePalette : s.normalPalette;
        const std::string path = SequenceFileName(folder, base, digits, number, type);
        std::printf("Going to save [%s]\n", path.c_str());
        std::fflush(stdout);
        if (!theImageFile.SaveSheet(path.c_str(), sheet.data(), W, H, palette, picture)) {
            failed = true;
            return false;
        }
        written.push_back(path);
    }
    ++number;
    ++frame;
    return frame <= toFrame;
}
