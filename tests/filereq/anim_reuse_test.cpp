// One animation reader used for load after load, as the requester keeps
// its own: whatever the load before it did (failed while its pictures or
// thumbnails were read, was cancelled after one step or several, finished,
// was long or short, of the other kind), each load gives exactly what a
// reader of its own gives for that file.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "filereq/anim_states.h"
#include "filereq/state_kit.h"
#include "tests/filereq/anim_read.h"
#include "tests/filereq/file_bytes.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/harness/pencil_drawing.h"

namespace {

using filereq_test::Bytes;
using filereq_test::GetU32;
using filereq_test::ReadAll;
using filereq_test::ReadWhole;
using filereq_test::WriteAll;

Bytes Unpacked(const FrameRef& f, size_t n) {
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
Alone ReadAlone(const std::string& path, bool kel) {
    Alone a;
    a.error = ReadWhole(path, kel, &a.doc, 720, 576, kel ? 3 : 0);
    return a;
}

bool IsKel(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".KEL") == 0;
}

// Where two documents differ, or "".
std::string Differs(const AnimDocument& a, const AnimDocument& b) {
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
const std::vector<Sequence>& Sequences() {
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

TEST(ReusedReader, EveryLoadGivesWhatAReaderOfItsOwnGives) {
    const AnimSet& set = AnimSet::Get();
    AnimFileReader r; // one for every load, as the requester keeps it
    for (const Sequence& seq : Sequences()) {
        SCOPED_TRACE(seq.what);
        for (const Load& load : seq.loads) {
            SCOPED_TRACE(load.file);
            const std::string path = set.Path(load.file);
            const bool kel = IsKel(load.file);
            AnimReadTarget t;
            t.fitMode = kel ? 3 : 0;
            bool ok = r.Begin(path.c_str(), kel, t);
            for (int step = 0; ok && !r.Finished() && step != load.steps; step++)
                ok = r.Step(r.FramesPerTick());
            if (load.steps >= 0) {
                ASSERT_TRUE(ok && !r.Finished()) << "still loading when cancelled";
                r.Close();
                continue;
            }
            const Alone alone = ReadAlone(path, kel);
            EXPECT_EQ(ok ? "" : r.Error(), alone.error);
            if (ok && alone.error.empty()) {
                EXPECT_EQ(Differs(r.doc, alone.doc), "");
            }
            r.Close();
        }
    }
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

// The same through the requester, whose loading states keep their reader
// for as long as the program runs: Esc cancels a load midway, a damaged
// file ends on the error screen, and each good file ends in the animation
// as a reader of its own reads it.
struct RequesterLoads : filereq_test::Requester {
    struct OnePieceATick {
        OnePieceATick() { reqkit::FileJobSlice::workMs = 0; }
        ~OnePieceATick() { reqkit::FileJobSlice::workMs = 25; }
    } onePiece;

    void StartLoad(const char* name) {
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
        ASSERT_EQ(StateId(), 1u);
        ASSERT_NE(ClickRow(name), nullptr);
        Click(32, H() - 32);                      // Load
        if (StateId() == 66) Click(32, H() - 32); // Yes, over unsaved work
    }

    // The animation as a document: the six layers of a KEL load, the
    // active layer of a VEL load.
    std::string DiffersFromAnimation(const AnimDocument& doc) {
        const size_t n = vel->SheetBytes();
        if (doc.frameWidth != sheetWidth || doc.frameHeight != sheetHeight) return "the sheet size";
        if (Unpacked(doc.layout, n) != Bytes(vel->layoutSheet.data(), vel->layoutSheet.data() + n))
            return "the layout";
        if (vel->framesPerSecond != doc.frameRate) return "the frame rate";
        for (u32 k = 0; k < doc.layerCount; k++) {
            const LayerRecord& r = vel->layers[doc.kel ? k : vel->activeLayer];
            const AnimLayerData& d = doc.layers[k];
            if (r.lastFrame != d.lastFrame) return "layer " + std::to_string(k) + "'s length";
            for (u32 f = 0; f <= d.lastFrame; f++)
                if (r.isClone[f] != d.isClone[f] ||
                    Unpacked(r.frames[f], n) != Unpacked(d.frames[f], n) ||
                    Unpacked(r.thumbs[f], kThumbBytes) != Unpacked(d.thumbs[f], kThumbBytes))
                    return "layer " + std::to_string(k) + " frame " + std::to_string(f);
        }
        return "";
    }
};

TEST_F(RequesterLoads, EachLoadAfterAFailureOrACancelGivesTheFileAsItIs) {
    const AnimSet& set = AnimSet::Get();
    for (const char* name :
         {"long.KEL", "short.KEL", "one.VEL", "badpicture.KEL", "badthumb.KEL", "cut.KEL"})
        WriteAll(Scratch("anims") + "/" + name, ReadAll(set.Path(name)));
    for (const Sequence& seq : Sequences()) {
        SCOPED_TRACE(seq.what);
        for (const Load& load : seq.loads) {
            SCOPED_TRACE(load.file);
            if (std::string(load.file) == "none.KEL") continue; // not listed
            StartLoad(load.file);
            ASSERT_TRUE(StateId() == 3 || StateId() == 6) << "loading, state " << StateId();
            if (load.steps >= 0) {
                // Click took three ticks, a step each.
                Tick(std::max(0, load.steps - 3));
                ASSERT_TRUE(StateId() == 3 || StateId() == 6) << "still loading";
                session.KeyDown(SDLK_ESCAPE);
                Tick();
                session.KeyUp(SDLK_ESCAPE);
                Tick();
                ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "cancelled";
                continue;
            }
            for (int i = 0; i < 400 && (StateId() == 3 || StateId() == 6) &&
                            vel->AppMode == AppModeFileRequester;
                 i++)
                Tick();
            const Alone alone = ReadAlone(set.Path(load.file), IsKel(load.file));
            if (!alone.error.empty()) {
                EXPECT_EQ(StateId(), 5u) << "Error loading file!";
                Click(W() - 32, H() - 32); // OK
                for (int i = 0; i < 50 && vel->AppMode == AppModeFileRequester; i++)
                    Tick();
                ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
                continue;
            }
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing))
                << "loaded; state " << StateId() << ": " << FileErrorReason;
            EXPECT_EQ(DiffersFromAnimation(alone.doc), "");
        }
    }
}

} // namespace
