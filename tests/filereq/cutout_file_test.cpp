// Cutout files through the requester: both versions round-trip, a table of
// damaged files is refused with the held cutout kept, loads replace a held
// or put-away cutout whole, and saves go through the safe writer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filereq/anim_states.h"
#include "filereq/cutout_file.h"
#include "filereq/file_req.h"
#include "shell/platform/files.h"
#include "tests/filereq/file_bytes.h"
#include "tests/filereq/requester_fixture.h"

namespace {

using filereq_test::Bytes;
using filereq_test::GetU32;
using filereq_test::ReadAll;
using filereq_test::WriteAll;

// Saves and loads cutout files through the requester and checks the bytes on disk, the state ids
// (800 to 802 for loading, 900 to 902 for saving) and the cutout held in vel. The helpers write a
// version 2 file by hand: four magic bytes, the file length at offset 4, then version, frame
// count, handle x, handle y, width, height and play direction as little-endian u32 at offsets 8 to
// 32, then one "FRME" chunk per frame from offset 36, each carrying a size and packed pixels. Hold
// fills vel's cutout store with frames that can be told apart, Take snapshots it, and
// ExpectSameCutout compares two snapshots. Save and Load tick through the writing and reading
// states and return how many ticks those took.
void PutU32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = u8(v >> (8 * i));
}

// A version 1 file with the same cutout as a version 2 file: no version
// field, no play direction.
Bytes AsVersion1(const Bytes& v2) {
    // Keeps the five fields at offsets 12 to 32 (frames, handle and size) and drops the version at
    // 8 and the play direction at 32, so the header shrinks from 36 to 28 bytes and the result is
    // 8 bytes shorter than the version 2 file.
    Bytes b = {'V', 'E', 'L', 'C', 0, 0, 0, 0};
    b.insert(b.end(), v2.begin() + 12, v2.begin() + 32);
    b.insert(b.end(), v2.begin() + 36, v2.end());
    PutU32(b, 4, u32(b.size()));
    return b;
}

// A well-formed version 2 file of n frames of ink, w x h, handle (hx, hy).
Bytes BlankFile(u32 n, u32 w, u32 h, i32 hx = 0, i32 hy = 0) {
    Bytes b(36, 0);
    std::memcpy(b.data(), "VECU", 4);
    // Negative handles are stored as their two's complement, and the play direction is 0.
    const u32 fields[] = {2, n, u32(hx), u32(hy), w, h, 0};
    for (size_t i = 0; i < 7; i++)
        PutU32(b, 8 + 4 * i, fields[i]);
    CPackedFrame p;
    const Bytes raw(size_t(w) * h, 64);
    // All n frames are the same w x h block of value 64, packed once and reused for every chunk.
    EXPECT_TRUE(p.Pack(raw.data(), u32(raw.size())));
    for (u32 f = 0; f < n; f++) {
        b.insert(b.end(), {'F', 'R', 'M', 'E', 0, 0, 0, 0});
        // Puts the packed size into the last four bytes of the chunk header just appended.
        PutU32(b, b.size() - 4, p.packedSize);
        b.insert(b.end(), p.data, p.data + p.packedSize);
    }
    // The length is written last, once the chunks are in place.
    PutU32(b, 4, u32(b.size()));
    return b;
}

struct CutoutFiles : filereq_test::Requester {
    std::string Cutouts() { return Scratch("cutouts"); }
    bool Open() { return vel->AppMode == AppModeFileRequester; }

    void ClickYes() { Click(128 + 32, H() - 96 + 32); }
    void ClickNo() { Click(W() - 192 + 32, H() - 96 + 32); }
    // Ticks while the requester stays in `state`; the ticks taken.
    int TickWhileIn(u32 state, int limit = 20000) {
        int ticks = 0;
        // The limit ends the loop if the state never moves on; in the 24-frame test the count is
        // 24, one tick per frame in each direction.
        while (ticks < limit && Open() && StateId() == state) {
            Tick();
            ticks++;
        }
        return ticks;
    }
    bool LabelShown(const char* text) {
        // Looks at every visible widget's text, so a message is found whatever its id.
        for (u32 i = 0; i < theFileReq->widgetCount; i++) {
            const Widget& w = theFileReq->widgets[i];
            if (w.visible && w.text && std::strcmp(w.text, text) == 0) return true;
        }
        return false;
    }

    // Holds a cutout of n frames, w x h, frame i told apart by its pixels.
    void Hold(u32 n, u32 w, u32 h, i32 hx, i32 hy, u32 play) {
        // The store is released first, so no frames are left over from an earlier cutout.
        vel->ReleaseCutoutStore();
        for (u32 i = 0; i < n; i++) {
            Bytes img(size_t(w) * h, BlankPaper);
            // The start (i % 7) and the step (5 + i % 3) depend on the frame, so frames differ:
            // frame 0 inks every 5th byte from 0, frame 1 every 6th byte from 1, with values from
            // 64 to 123.
            for (size_t k = i % 7; k < img.size(); k += 5 + i % 3)
                img[k] = u8(64 + (i + k) % 60);
            FrameRef f = FrameRef::Make();
            ASSERT_TRUE(f->Pack(img.data(), u32(img.size())));
            vel->CutoutStillFrames[i] = f;
        }
        vel->CutoutFrameCount = n;
        vel->CutoutWidth = w;
        vel->CutoutHeight = h;
        // The grab handle and the transformed handle are set together, as they are for an
        // untransformed cutout.
        vel->GrabHandleX = vel->TransformedHandleX = hx;
        vel->GrabHandleY = vel->TransformedHandleY = hy;
        vel->CutoutPlayMode = play;
        vel->CutoutFrame = 0;
        vel->ToolState = ToolCutoutHeld;
    }

    // Keeps the FrameRefs so that frame identity can be checked, and the unpacked pixels so that
    // content can be compared.
    struct Snapshot {
        std::vector<FrameRef> frames;
        std::vector<Bytes> pixels;
        u32 w, h, play, tool;
        i32 hx, hy;
    };
    Snapshot Take() {
        Snapshot s;
        s.w = vel->CutoutWidth;
        s.h = vel->CutoutHeight;
        s.play = vel->CutoutPlayMode;
        s.tool = vel->ToolState;
        s.hx = vel->GrabHandleX;
        s.hy = vel->GrabHandleY;
        for (u32 i = 0; i < vel->CutoutFrameCount; i++) {
            s.frames.push_back(vel->CutoutStillFrames[i]);
            Bytes b(size_t(s.w) * s.h);
            // An empty slot leaves its pixels all zero.
            if (s.frames.back()) s.frames.back()->Unpack(b.data(), b.size());
            s.pixels.push_back(b);
        }
        return s;
    }
    // Same size, handle and pixels (the play direction compared apart).
    void ExpectSameCutout(const Snapshot& a, const Snapshot& b) {
        EXPECT_EQ(a.w, b.w);
        EXPECT_EQ(a.h, b.h);
        EXPECT_EQ(a.hx, b.hx);
        EXPECT_EQ(a.hy, b.hy);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        for (size_t i = 0; i < a.pixels.size(); i++)
            EXPECT_TRUE(a.pixels[i] == b.pixels[i]) << "frame " << i;
    }

    // Opens Save Cutout, names the file (null keeps "Untitled.CUT") and
    // presses Save; returns with the requester in 901 or past it.
    void StartSave(const char* name) {
        vel->ExecuteFunction(FnSaveCutout, 0);
        Tick();
        ASSERT_TRUE(Open());
        ASSERT_EQ(StateId(), 900u);
        // Replaces only the text of field 5, at the position the requester gives it.
        if (name) theFileReq->AddTextField(5, 64, H() - 16, W() - 208, name);
        Click(32, H() - 32);
    }
    // The ticks the writing took.
    int Save(const char* name) {
        StartSave(name);
        return TickWhileIn(901);
    }
    // Load with the file's row clicked, or with the name typed when the
    // row is not a cutout file.
    void StartLoad(const char* name, bool clickRow) {
        vel->ExecuteFunction(FnLoadCutout, 0);
        Tick();
        ASSERT_TRUE(Open());
        ASSERT_EQ(StateId(), 800u);
        if (clickRow) {
            TreeNode* row = ClickRow(name);
            ASSERT_NE(row, nullptr);
            // fileKind 2 marks a cutout row; clicking it must select it and copy its name.
            ASSERT_EQ(row->data->fileKind, 2u);
            ASSERT_EQ(theFileReq->SelectedEntry, row);
            ASSERT_STREQ(theFileReq->FileName, name);
        } else {
            theFileReq->AddTextField(5, 64, H() - 16, W() - 208, name);
        }
        Click(32, H() - 32);
    }
    int Load(const char* name, bool clickRow = true) {
        StartLoad(name, clickRow);
        return TickWhileIn(801);
    }
};

TEST_F(CutoutFiles, BothVersionsRoundTripThroughTheRequester) {
    Hold(3, 40, 30, 5, -7, 2);
    vel->CutoutFrame = 2;
    const Snapshot held = Take();
    Save(nullptr);
    EXPECT_FALSE(Open());
    // Frame 2 was showing before the save; after it, frame 0 shows.
    EXPECT_EQ(vel->CutoutFrame, 0u) << "the first frame shows again after a save";
    const Bytes file = ReadAll(Cutouts() + "/Untitled.CUT");
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VECU");
    EXPECT_EQ(GetU32(file, 4), file.size()) << "the length field holds the file's size";
    // In the order BlankFile writes them: version, frames, handle x and y, width, height, play.
    const u32 header[] = {2, 3, 5, u32(-7), 40, 30, 2};
    for (size_t i = 0; i < 7; i++)
        EXPECT_EQ(GetU32(file, 8 + 4 * i), header[i]) << "field at " << 8 + 4 * i;
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "FRME");

    // Version 2 back over another cutout: its play direction comes back.
    Hold(1, 8, 8, 0, 0, 1);
    Load("Untitled.CUT");
    EXPECT_FALSE(Open());
    Snapshot loaded = Take();
    ExpectSameCutout(held, loaded);
    EXPECT_EQ(loaded.play, 2u);
    EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->CutoutFrameCount, 3u);
    EXPECT_EQ(vel->CutoutFrame, 0u);

    // Version 1 of the same cutout: the play direction stays as it was.
    WriteAll(Cutouts() + "/old.CUT", AsVersion1(file));
    // Version 1 carries no play direction, so the 3 set here stays.
    Hold(1, 8, 8, 0, 0, 3);
    Load("old.CUT");
    EXPECT_FALSE(Open());
    loaded = Take();
    ExpectSameCutout(held, loaded);
    EXPECT_EQ(loaded.play, 3u);

    // From a folder typed into the path field, the name typed without its
    // extension.
    harness::TempDir other;
    WriteAll(other.File("elsewhere.CUT"), file);
    Hold(1, 8, 8, 0, 0, 0);
    vel->ExecuteFunction(FnLoadCutout, 0);
    Tick();
    theFileReq->AddTextField(4, 64, H() - 48, W() - 128, other.path().c_str());
    // The name is typed without .CUT and looked for in the typed folder.
    theFileReq->AddTextField(5, 64, H() - 16, W() - 208, "elsewhere");
    Click(32, H() - 32);
    TickWhileIn(801);
    EXPECT_FALSE(Open());
    ExpectSameCutout(held, Take());
}

TEST_F(CutoutFiles, TwentyFourFramesTakeTwentyFourTicksEachWay) {
    Hold(24, 16, 16, 8, 8, 0);
    const Snapshot held = Take();
    EXPECT_EQ(Save("walk"), 24);
    EXPECT_FALSE(Open());
    // With the store empty and the tool idle, the load starts from nothing.
    vel->ReleaseCutoutStore();
    vel->ToolState = ToolIdle;
    EXPECT_EQ(Load("walk.CUT"), 24);
    EXPECT_FALSE(Open());
    ExpectSameCutout(held, Take());
}

TEST_F(CutoutFiles, DamagedFilesAreRefusedAndTheHeldCutoutStays) {
    Hold(3, 40, 30, 5, 6, 1);
    Save("good");
    const Bytes good = ReadAll(Cutouts() + "/good.CUT");
    ASSERT_GT(good.size(), 60u);
    const struct Case {
        const char* name;
        Bytes (*make)(Bytes);
    } cases[] = {
        {"other magic", [](Bytes b) { return b[3] = 'X', b; }},
        {"empty", [](Bytes) { return Bytes(); }},
        {"header cut short", [](Bytes b) { return b.resize(30), b; }},
        {"no frames", [](Bytes b) { return PutU32(b, 12, 0), b; }},
        {"10000 frames", [](Bytes) { return BlankFile(10000, 1, 1); }},
        {"more frames than chunks", [](Bytes b) { return PutU32(b, 12, 4), b; }},
        {"zero width", [](Bytes b) { return PutU32(b, 24, 0), b; }},
        {"a column wider than the sheet", [](Bytes) { return BlankFile(1, 721, 576); }},
        {"size overflowing 32 bits",
         [](Bytes b) { return PutU32(b, 24, 65536), PutU32(b, 28, 65536), b; }},
        {"chunks of another size", [](Bytes b) { return PutU32(b, 24, 41), b; }},
        {"wrong chunk tag", [](Bytes b) { return b[36 + 3] = 'X', b; }},
        {"last chunk cut short", [](Bytes b) { return b.resize(b.size() - 3), b; }},
        {"chunk size past the end", [](Bytes b) { return PutU32(b, 40, 0x7fffffff), b; }},
        {"unknown play direction", [](Bytes b) { return PutU32(b, 32, 7), b; }},
        {"handle far off", [](Bytes b) { return PutU32(b, 16, 0x80000000u), b; }},
        {"version 1 without frames",
         [](Bytes b) {
             Bytes v1 = AsVersion1(b);
             return PutU32(v1, 8, 0), v1;
         }},
    };
    // The held cutout is another one than the file's, put somewhere.
    Hold(2, 10, 12, 1, 2, 3);
    vel->CutoutFrame = 1;
    const Snapshot before = Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Cutouts() + "/bad.CUT", c.make(good));
        testing::internal::CaptureStdout();
        // Loaded by typed name rather than by clicking its row.
        Load("bad.CUT", false);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Open());
        EXPECT_EQ(StateId(), 802u);
        EXPECT_TRUE(LabelShown("Error loading file!"));
        EXPECT_FALSE(FileErrorReason.empty());
        Click(W() - 32, H() - 32); // OK
        EXPECT_FALSE(Open());
        const Snapshot after = Take();
        ExpectSameCutout(before, after);
        // The FrameRefs must be the same objects, not copies with equal pixels.
        EXPECT_TRUE(after.frames == before.frames) << "the very same frames";
        EXPECT_EQ(after.play, before.play);
        EXPECT_EQ(after.tool, u32(ToolCutoutHeld));
        EXPECT_EQ(vel->CutoutFrame, 1u);
    }
    // The limits themselves load, and the cutout is shown and pasted
    // (clipped to the sheet) without reaching outside any buffer.
    const i32 far = kMaxCutoutHandleOffset;
    const struct {
        u32 n, w, h;
        i32 hx, hy;
    } limits[] = {{9999, 1, 1, 0, 0},
                  {1, 720, 576, 360, 288},
                  {2, 1, 576, 0, -5},
                  {1, 1000, 10, 999, 9},
                  {1, 30, 30, far, -far}};
    for (const auto& l : limits) {
        SCOPED_TRACE(testing::Message() << l.n << " frames " << l.w << " x " << l.h);
        WriteAll(Cutouts() + "/edge.CUT", BlankFile(l.n, l.w, l.h, l.hx, l.hy));
        Load("edge.CUT");
        EXPECT_FALSE(Open());
        EXPECT_EQ(vel->CutoutFrameCount, l.n);
        EXPECT_EQ(vel->CutoutWidth, l.w);
        EXPECT_EQ(vel->CutoutHeight, l.h);
        EXPECT_EQ(vel->GrabHandleX, l.hx);
        EXPECT_EQ(vel->GrabHandleY, l.hy);
        // The sheet is cleared first, so any ink found comes from the paste at the view's centre.
        vel->sheet.Fill(BlankPaper);
        Click(i32(viewWidth) / 2, i32(viewHeight) / 2);
        Tick(2);
        EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld)) << "held after the paste";
        const u8* sheet = vel->sheet.data();
        const bool inked =
            std::any_of(sheet, sheet + vel->sheet.size(), [](u8 p) { return p != BlankPaper; });
        // Only the far handle puts the pasted cutout wholly off the sheet.
        EXPECT_EQ(inked, l.hx != far) << "pasted unless the handle puts it off the sheet";
    }
    // A file that is not there at all.
    Load("missing.CUT", false);
    // A missing file also ends in 802, with "open" in the reason.
    EXPECT_EQ(StateId(), 802u);
    EXPECT_NE(FileErrorReason.find("open"), std::string::npos) << FileErrorReason;
}

TEST_F(CutoutFiles, ALoadReplacesAHeldOrPutAwayCutoutWhole) {
    Hold(2, 20, 20, 3, 3, 0);
    Save("two");
    for (const bool putAway : {false, true}) {
        SCOPED_TRACE(putAway ? "put away" : "held");
        Hold(5, 30, 10, 1, 1, 0);
        // The test's copy and the store each hold the last frame, hence a use count of 2; a count
        // of 1 after the load shows the store let it go.
        FrameRef last = vel->CutoutStillFrames[4];
        FrameRef transformed = FrameRef::Make();
        vel->CutoutTransformedFrames[4] = transformed;
        vel->CutoutTransformed = 1;
        // A rotation in the history, which the load must not carry over.
        transformHistory.Rotate(0.5);
        ASSERT_EQ(last.UseCount(), 2u);
        if (putAway) {
            vel->ToolState = ToolIdle;
            vel->cutoutPutAway = 1;
        }
        Load("two.CUT");
        EXPECT_FALSE(Open());
        EXPECT_EQ(last.UseCount(), 1u) << "the old frames are let go";
        EXPECT_EQ(transformed.UseCount(), 1u);
        // The new cutout has two frames, so slots 2 to 4 must be empty.
        for (u32 i = 2; i < 5; i++)
            EXPECT_FALSE(vel->CutoutStillFrames[i]) << "slot " << i;
        EXPECT_EQ(vel->CutoutFrameCount, 2u);
        EXPECT_EQ(vel->CutoutTransformed, 0u);
        EXPECT_EQ(transformHistory.CurrentIndex(), 0u) << "no transform carried over";
        EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));
        EXPECT_EQ(vel->cutoutPutAway, 0u);
    }
}

TEST_F(CutoutFiles, CancelWhileReadingOrWritingLeavesEverythingAsItWas) {
    Hold(24, 16, 16, 0, 0, 0);
    Save("long");
    const Bytes saved = ReadAll(Cutouts() + "/long.CUT");
    Hold(3, 10, 10, 0, 0, 0);
    const Snapshot held = Take();
    StartLoad("long.CUT", true);
    // After three ticks the 24-frame file is still being read; Escape then closes the requester,
    // and the held frames stay the same objects.
    Tick(3);
    ASSERT_EQ(StateId(), 801u);
    session.Tap(SDLK_ESCAPE);
    Tick();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Take().frames == held.frames);
    EXPECT_EQ(vel->CutoutFrameCount, 3u);

    // A save stopped half way: the old file stays, no temporary file.
    Hold(24, 16, 16, 1, 1, 1);
    vel->ExecuteFunction(FnSaveCutout, 0);
    Tick();
    theFileReq->AddTextField(5, 64, H() - 16, W() - 208, "long");
    Click(32, H() - 32);
    // long.CUT exists, so the save first asks whether to replace it.
    ASSERT_EQ(StateId(), 902u) << "File exists, overwrite?";
    ClickYes();
    Tick(2);
    ASSERT_EQ(StateId(), 901u);
    session.Tap(SDLK_ESCAPE);
    Tick();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(ReadAll(Cutouts() + "/long.CUT") == saved);
    CLinuxDir lister;
    // Only long.CUT may remain in the folder, with its old bytes intact.
    for (const char* n = lister.FindFirstFile((Cutouts() + "/").c_str()); n;
         n = lister.FindNextFile())
        EXPECT_STREQ(n, "long.CUT") << "left behind";
    // The next opening starts at the choice again.
    vel->ExecuteFunction(FnLoadCutout, 0);
    Tick();
    EXPECT_EQ(StateId(), 800u);
}

TEST_F(CutoutFiles, SavingOverAFileAsksAndAFailedSaveKeepsTheOldFile) {
    Hold(1, 12, 12, 0, 0, 0);
    Save("same");
    const std::string path = Cutouts() + "/same.CUT";
    const Bytes first = ReadAll(path);

    Hold(2, 12, 12, 0, 0, 0);
    StartSave("same");
    EXPECT_EQ(StateId(), 902u);
    EXPECT_TRUE(LabelShown("File exists, overwrite?"));
    ClickNo();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(ReadAll(path) == first) << "No writes nothing";

    // A read-only file is refused, shown, and left as it was.
    chmod(path.c_str(), 0444);
    // Typed with its extension, the name reaches the same file as "same".
    StartSave("same.CUT");
    ClickYes();
    TickWhileIn(901);
    EXPECT_EQ(StateId(), 902u);
    EXPECT_TRUE(LabelShown("Error saving file!"));
    EXPECT_NE(FileErrorReason.find("ermission"), std::string::npos) << FileErrorReason;
    EXPECT_TRUE(ReadAll(path) == first);
    Click(W() - 32, H() - 32); // OK
    EXPECT_FALSE(Open());
    // Write permission is restored so the Yes case below can replace the file.
    chmod(path.c_str(), 0644);

    // Yes writes the new cutout.
    StartSave("same");
    ClickYes();
    TickWhileIn(901);
    EXPECT_FALSE(Open());
    // The frame count at offset 12 reads 2, so the new cutout was written.
    EXPECT_EQ(GetU32(ReadAll(path), 12), 2u);

    // A folder that cannot be written.
    harness::WriteFile(Cutouts() + "/blocked", "x");
    vel->ExecuteFunction(FnSaveCutout, 0);
    Tick();
    theFileReq->AddTextField(4, 64, H() - 48, W() - 128, (Cutouts() + "/blocked").c_str());
    Click(32, H() - 32);
    TickWhileIn(901);
    EXPECT_EQ(StateId(), 902u);
    EXPECT_NE(FileErrorReason.find("blocked"), std::string::npos) << FileErrorReason;
}

} // namespace
