// Animation files for the end-to-end scripts, written and read through the
// program's own writer and reader (720 x 576 frames).
//
// "clones FILE N" writes a VEL file whose frame 1 is a drawing in black ink
// and whose other N - 1 frames are clones of it; "drawings FILE N" one of N
// different dense drawings in blue ink.
//
// "compare FILE ORIGINAL" prints how each frame of FILE (its layer A when
// it is a KEL file) stands to the same frame of the VEL file ORIGINAL, as
// runs of kinds in frame order ("blank 120 same 9879", say): same (the
// original's picture), blank (paper only), black (the original's with its
// blue turned black), blue (its black turned blue) or other; then, on a
// line of its own, how many frames are clones ("clones 9878").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "sheet/sheet_state.h"
#include "tests/filereq/anim_read.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 W = 720, H = 576;

// Every ink pixel of a drawing turned to one ink: black (64..126) or blue
// (128..191), keeping its shade.
std::vector<u8> InOneInk(std::vector<u8> img, bool blue) {
    for (u8& p : img) {
        if (blue && p >= 64 && p <= 126) p = u8(p + 64);
        if (!blue && p >= 128 && p <= 191) p = u8(p - 64);
    }
    return img;
}

bool Put(const std::vector<u8>& img, FrameRef* pic, FrameRef* thumb) {
    u8 t[kThumbBytes];
    BuildThumbnail(img.data(), W, H, t);
    *pic = FrameRef::Make();
    *thumb = FrameRef::Make();
    return *pic && *thumb && (*pic)->Pack(img.data(), u32(img.size())) &&
           (*thumb)->Pack(t, kThumbBytes);
}

int Write(const char* path, u32 n, bool clones) {
    if (n < 1 || n > MaxFramesPerLayer) {
        std::fprintf(stderr, "frames: 1 to %u\n", unsigned(MaxFramesPerLayer));
        return 2;
    }
    auto s = std::make_unique<SheetState>();
    if (!s->ResizePixelBuffers()) return 1;
    s->layoutSheet.Fill(BlankPaper);
    LayerRecord& r = s->layers[0];
    r.lastFrame = r.rangeEnd = n - 1;
    for (u32 f = 0; f < n; f++) {
        if (clones && f > 0) {
            r.MakeClone(f);
            continue;
        }
        // The drawing the clones share has a dozen strokes; each of the
        // different drawings 250, some 180 KB packed, so that every picture
        // is an allocation of its own.
        const std::vector<u8> img =
            InOneInk(PencilDrawing(W, H, 1000 + f, clones ? 12 : 250), !clones);
        if (f == 0) std::memcpy(s->sheet.data(), img.data(), img.size());
        if (!Put(img, &r.frames[f], &r.thumbs[f])) return 1;
        r.isClone[f] = 0;
    }
    AnimFileWriter w;
    AnimSaveSource src;
    src.sheet = s.get();
    if (!w.Begin(path, false, src)) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    while (!w.AllFramesWritten())
        if (!w.Step(64)) {
            std::fprintf(stderr, "%s\n", w.Error().c_str());
            return 1;
        }
    if (!w.Finish()) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    return 0;
}

int Compare(const char* path, const char* originalPath) {
    auto file = std::make_unique<AnimDocument>(), original = std::make_unique<AnimDocument>();
    for (auto [p, doc] : {std::pair{path, file.get()}, std::pair{originalPath, original.get()}}) {
        const size_t n = std::strlen(p);
        const bool kel = n > 4 && !std::strcmp(p + n - 4, ".KEL");
        const std::string error = filereq_test::ReadWhole(p, kel, doc, W, H, kel ? 3 : 0);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", p, error.c_str());
            return 1;
        }
    }
    const AnimLayerData &a = file->layers[0], &b = original->layers[0];
    if (a.lastFrame != b.lastFrame) {
        std::printf("frames %u, the original %u\n", unsigned(a.FrameCount()),
                    unsigned(b.FrameCount()));
        return 0;
    }
    std::vector<u8> x(size_t(W) * H), y(x.size());
    std::string last;
    u32 run = 0, clones = 0;
    for (u32 f = 0; f <= a.lastFrame; f++) {
        clones += a.isClone[f] ? 1 : 0;
        std::string kind = "other";
        if (a.frames[f] && b.frames[f] && a.frames[f]->Unpack(x.data(), x.size()) &&
            b.frames[f]->Unpack(y.data(), y.size())) {
            bool paper = true;
            for (u8 p : x)
                paper = paper && p == BlankPaper;
            if (x == y)
                kind = "same";
            else if (paper)
                kind = "blank";
            else if (x == InOneInk(y, false))
                kind = "black";
            else if (x == InOneInk(y, true))
                kind = "blue";
        }
        if (kind != last && run) {
            std::printf("%s %u ", last.c_str(), unsigned(run));
            run = 0;
        }
        last = kind;
        run++;
    }
    std::printf("%s %u\nclones %u\n", last.c_str(), unsigned(run), unsigned(clones));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "clones"))
        return Write(argv[2], u32(std::strtoul(argv[3], nullptr, 10)), true);
    if (argc == 4 && !std::strcmp(argv[1], "drawings"))
        return Write(argv[2], u32(std::strtoul(argv[3], nullptr, 10)), false);
    if (argc == 4 && !std::strcmp(argv[1], "compare")) return Compare(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s clones|drawings FILE N, or compare FILE ORIGINAL\n", argv[0]);
    return 2;
}
