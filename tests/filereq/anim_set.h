// The files the tests of a reader used load after load read, the sequences
// they are read in, and how what was read is compared with what a reader
// of the file's own reads.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "sheet/sheet_state.h"
#include "tests/filereq/anim_read.h"
#include "tests/filereq/file_bytes.h"
#include "tests/harness/harness.h"
#include "tests/harness/pencil_drawing.h"

namespace anim_set {

using filereq_test::Bytes;
using filereq_test::GetU32;
using filereq_test::ReadAll;
using filereq_test::ReadWhole;
using filereq_test::WriteAll;

inline Bytes Unpacked(const FrameRef& f, size_t n) {
    Bytes b(n);
    if (f) f->Unpack(b.data(), b.size());
    return b;
}

// The files the sequences load, written once for the process at 720 x 576:
// long.KEL holds 45 pictures of noise on layer A (about 18 MB, more than a
// span, read in several steps), short.KEL three drawings a layer, one.VEL
// four drawings; the damaged ones are long.KEL with a picture past the
// first span, or a thumbnail, decoding to nothing, or cut short.
struct AnimSet {
    std::string folder;
    std::string Path(const char* name) const { return folder + name; }

    static const AnimSet& Get() {
        static AnimSet set;
        if (set.folder.empty()) set.Write();
        return set;
    }

  private:
    void Write() {
        folder = harness::ProcessTempDir() + "reuse-";
        const u32 W = 720, H = 576;
        SheetState s;
        s.ResizePixelBuffers();
        s.layoutSheet.Fill(BlankPaper);
        std::mt19937 rng(11);
        auto frame = [&](const Bytes& img, FrameRef* pic, FrameRef* thumb) {
            u8 t[kThumbBytes];
            BuildThumbnail(img.data(), W, H, t);
            *pic = FrameRef::Make();
            *thumb = FrameRef::Make();
            (*pic)->Pack(img.data(), u32(img.size()));
            (*thumb)->Pack(t, kThumbBytes);
        };
        auto save = [&](const char* name, bool kel, u32 active) {
            s.activeLayer = active;
            AnimFileWriter w;
            AnimSaveSource src;
            src.sheet = &s;
            src.frameRate = kel ? 24.0f : 8.0f;
            EXPECT_TRUE(w.Begin(Path(name).c_str(), kel, src));
            while (!w.AllFramesWritten())
                EXPECT_TRUE(w.Step(64));
            EXPECT_TRUE(w.Finish());
        };
        auto layer = [&](u32 L, u32 n, bool noise, u32 seed) {
            LayerRecord& r = s.layers[L];
            r.lastFrame = r.rangeEnd = n - 1;
            for (u32 f = 0; f < n; f++) {
                Bytes img(size_t(W) * H);
                if (noise)
                    for (u8& v : img)
                        v = u8(64 + rng() % 120);
                else
                    img = PencilDrawingOfDensity(W, H, 2000, seed + f);
                frame(img, &r.frames[f], &r.thumbs[f]);
                r.isClone[f] = 0;
            }
        };
        for (u32 L = 0; L < kLayerCount; L++)
            layer(L, 3, false, 100 * L);
        save("short.KEL", true, 0);
        layer(2, 4, false, 900);
        save("one.VEL", false, 2);
        layer(0, 45, true, 0);
        for (u32 L = 1; L < kLayerCount; L++)
            layer(L, 1, false, 50 + L);
        save("long.KEL", true, 0);

        const Bytes good = ReadAll(Path("long.KEL"));
        // The layout's chunk is the file's first; the clone flags follow it.
        size_t at = kPreviewBytes;
        while (std::memcmp(&good[at], "FRME", 4) != 0)
            at++;
        at += 8 + GetU32(good, at + 4) + 50 * 4;
        std::vector<size_t> chunks;
        for (u32 k = 0; k < 100; k++) {
            chunks.push_back(at);
            at += 8 + GetU32(good, at + 4);
        }
        auto empty = [&](const char* name, size_t chunk) {
            Bytes b = good;
            std::fill(b.begin() + long(chunk + 8),
                      b.begin() + long(chunk + 8 + GetU32(b, chunk + 4)), u8(128));
            WriteAll(Path(name), b);
        };
        empty("badpicture.KEL", chunks[42]);
        empty("badthumb.KEL", chunks[50 + 44]);
        WriteAll(Path("cut.KEL"), Bytes(good.begin(), good.begin() + long(chunks[44] + 100)));
    }
};

// What a reader of its own makes of a file: "" and the document, or the
// error.
struct Alone {
    std::string error;
    AnimDocument doc;
};
inline Alone ReadAlone(const std::string& path, bool kel) {
    Alone a;
    a.error = ReadWhole(path, kel, &a.doc, 720, 576, kel ? 3 : 0);
    return a;
}

inline bool IsKel(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".KEL") == 0;
}

// Where two documents differ, or "".
inline std::string Differs(const AnimDocument& a, const AnimDocument& b) {
    if (a.layerCount != b.layerCount || a.frameRate != b.frameRate || a.width != b.width ||
        a.height != b.height)
        return "the header";
    const size_t n = size_t(a.frameWidth) * a.frameHeight;
    if (Unpacked(a.layout, n) != Unpacked(b.layout, n)) return "the layout";
    for (u32 L = 0; L < a.layerCount; L++) {
        const AnimLayerData &x = a.layers[L], &y = b.layers[L];
        if (x.lastFrame != y.lastFrame || x.isClone != y.isClone)
            return "layer " + std::to_string(L) + "'s frames";
        for (u32 f = 0; f <= x.lastFrame; f++)
            if (Unpacked(x.frames[f], n) != Unpacked(y.frames[f], n) ||
                Unpacked(x.thumbs[f], kThumbBytes) != Unpacked(y.thumbs[f], kThumbBytes))
                return "layer " + std::to_string(L) + " frame " + std::to_string(f);
    }
    return "";
}

// A sequence: each load a file, stopped (as a cancel stops it) after `steps`
// steps, or read to its end (-1).
struct Load {
    const char* file;
    int steps;
};
struct Sequence {
    const char* what;
    std::vector<Load> loads;
};
inline const std::vector<Sequence>& Sequences() {
    static const std::vector<Sequence> sequences = {
        {"damaged picture, then good", {{"badpicture.KEL", -1}, {"long.KEL", -1}}},
        {"damaged thumbnail, then good", {{"badthumb.KEL", -1}, {"short.KEL", -1}}},
        {"cut short, then whole", {{"cut.KEL", -1}, {"long.KEL", -1}}},
        {"cancelled after one step, then good", {{"long.KEL", 1}, {"short.KEL", -1}}},
        {"cancelled after several steps, then good",
         {{"long.KEL", 4}, {"long.KEL", -1}, {"one.VEL", 1}, {"short.KEL", -1}}},
        {"long, short, long", {{"long.KEL", -1}, {"short.KEL", -1}, {"long.KEL", -1}}},
        {"KEL then VEL",
         {{"long.KEL", -1}, {"one.VEL", -1}, {"badpicture.KEL", -1}, {"one.VEL", -1}}},
        {"missing file, then good", {{"none.KEL", -1}, {"short.KEL", -1}}},
    };
    return sequences;
}

} // namespace anim_set
