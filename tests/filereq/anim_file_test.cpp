// The animation files: round trips through the requester, older versions
// built byte by byte, a table of damaged files, the preview, and the
// writer's behaviour on failing disks.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "functions/frame_jobs.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/sound.h"
#include "shell/platform/wav.h"
#include "shell/screen/widgets.h"
#include "tests/filereq/anim_read.h"
#include "tests/filereq/file_bytes.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/filereq/small_sheet_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"
#include "tests/harness/pencil_drawing.h"

namespace {

using filereq_test::Bytes;
using filereq_test::GetU32;
using filereq_test::ReadAll;
using filereq_test::ReadWhole;
using filereq_test::WriteAll;

void PutU32(Bytes& b, u32 v) {
    for (int i = 0; i < 4; i++)
        b.push_back(u8(v >> (8 * i)));
}
void PutF32(Bytes& b, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    PutU32(b, bits);
}
void PutChunk(Bytes& b, const Bytes& raw) {
    CPackedFrame p;
    p.Pack(raw.data(), u32(raw.size()));
    b.insert(b.end(), {'F', 'R', 'M', 'E'});
    PutU32(b, p.packedSize);
    b.insert(b.end(), p.data, p.data + p.packedSize);
}

Bytes Unpacked(const FrameRef& f, size_t n) {
    Bytes b(n);
    if (f) f->Unpack(b.data(), b.size());
    return b;
}

struct Requester : filereq_test::Requester {
    std::string Anims() { return Scratch("anims"); }

    // Ticks until the requester has closed (or limit).
    bool TickUntilClosed(int limit = 2000) {
        for (int i = 0; i < limit; i++) {
            if (vel->AppMode != AppModeFileRequester) return true;
            Tick();
        }
        return vel->AppMode != AppModeFileRequester;
    }

    // Save as through the requester: name typed into the name field, the
    // type ticked, the Save button pressed. Returns with the requester
    // closed or showing its question or error.
    void SaveAs(const char* name, bool vel1 = false) {
        vel->ExecuteFunction(FnSaveAs, 0);
        Tick();
        ASSERT_EQ(StateId(), 100u);
        theFileReq->AddTextField(5, 64, H() - 16, W() - 128, name);
        if (vel1) Click(W() - 265, H() - 103);
        ASSERT_STREQ(SaveFileType, vel1 ? "VEL" : "KEL");
        Click(32, H() - 32);
        for (int i = 0; i < 2000 && vel->AppMode == AppModeFileRequester && StateId() == 101; i++)
            Tick();
    }

    // Save as over the file of that name in the folder the requester opens
    // in: the name typed, Yes to the question whether to replace it, and
    // ticks while it is written.
    void SaveOver(const char* name) {
        vel->ExecuteFunction(FnSaveAs, 0);
        Tick();
        theFileReq->AddTextField(5, 64, H() - 16, W() - 128, name);
        Click(32, H() - 32);
        EXPECT_EQ(StateId(), 102u) << "File exists, overwrite?";
        Click(128 + 32, H() - 96 + 32); // Yes, overwrite
        for (int i = 0; i < 200 && StateId() == 101; i++)
            Tick();
    }

    // Load through the requester: the file's row clicked, then Load.
    void Load(const char* name, std::function<void()> options = nullptr) {
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
        ASSERT_EQ(StateId(), 1u);
        TreeNode* row = ClickRow(name);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(theFileReq->SelectedEntry, row);
        if (options) options();
        Click(32, H() - 32);
        for (int i = 0;
             i < 4000 && vel->AppMode == AppModeFileRequester && (StateId() == 3 || StateId() == 6);
             i++)
            Tick();
    }

    // Six layers of different lengths with clones, a layout drawing, a
    // frame rate, layer fields and a sound starting at frame 3.
    void BuildAnimation() {
        const char* patterns[6] = {"ococo", "o",  "occcccccco",
                                   "oo",    "oc", "ooooooooooooooooooooooooooooooooooooooooo"};
        for (u32 L = 0; L < kLayerCount; L++) {
            vel->activeLayer = L;
            Layer(patterns[L]);
            LayerRecord& r = vel->layers[L];
            r.rangeStart = r.lastFrame > 0 ? 1 : 0;
            r.rangeEnd = r.lastFrame;
            r.tintMode = L & 1;
            r.playMode = u8(L % 4);
            r.visible = L != 3;
            r.opacity = 0.25f * f32(L % 4);
        }
        vel->activeLayer = 2;
        vel->SetCurrentFrame(0);
        LoadCurrentFrame(*vel);
        for (u32 i = 0; i < 500; i++)
            vel->layoutSheet[i * 37 % vel->SheetBytes()] = u8(192 + i % 60);
        vel->framesPerSecond = 24.0f;
        Bytes block;
        PutU32(block, 400);
        PutU32(block, 8);
        block.push_back(1);
        for (int i = 0; i < 400; i++)
            block.push_back(u8(i * 7));
        FILE* f = fmemopen(block.data(), block.size(), "rb");
        CAbstractSound* s = theSoundSystem.CreateSound();
        ASSERT_TRUE(s->Load(f));
        std::fclose(f);
        vel->ReleaseSound();
        vel->loadedSound = s;
        vel->SoundOffset = 3;
        vel->modified = 1;
    }

    struct Snapshot {
        std::vector<Bytes> frames[kLayerCount], thumbs[kLayerCount];
        std::vector<u32> clones[kLayerCount];
        u32 fields[kLayerCount][6];
        f32 opacity[kLayerCount];
        Bytes layout;
        f32 fps;
    };
    Snapshot Take() {
        Snapshot s;
        for (u32 L = 0; L < kLayerCount; L++) {
            const LayerRecord& r = vel->layers[L];
            for (u32 f = 0; f <= r.lastFrame; f++) {
                s.frames[L].push_back(Unpacked(r.frames[f], vel->SheetBytes()));
                s.thumbs[L].push_back(Unpacked(r.thumbs[f], kThumbBytes));
                s.clones[L].push_back(r.isClone[f]);
                if (r.isClone[f]) {
                    EXPECT_EQ(r.frames[f], r.frames[f - 1]) << "a clone shares its frame";
                }
            }
            u32 v[6] = {r.lastFrame, r.rangeStart, r.rangeEnd, r.visible, r.tintMode, r.playMode};
            std::memcpy(s.fields[L], v, sizeof v);
            s.opacity[L] = r.opacity;
        }
        s.layout.assign(vel->layoutSheet.data(), vel->layoutSheet.data() + vel->SheetBytes());
        s.fps = vel->framesPerSecond;
        return s;
    }
    void ExpectSame(const Snapshot& a, const Snapshot& b, u32 layers = kLayerCount) {
        for (u32 L = 0; L < layers; L++) {
            EXPECT_EQ(a.clones[L], b.clones[L]) << "layer " << L;
            EXPECT_TRUE(a.frames[L] == b.frames[L]) << "layer " << L;
            EXPECT_TRUE(a.thumbs[L] == b.thumbs[L]) << "layer " << L;
            EXPECT_EQ(0, std::memcmp(a.fields[L], b.fields[L], sizeof a.fields[L]))
                << "layer " << L;
            EXPECT_EQ(a.opacity[L], b.opacity[L]);
        }
        EXPECT_TRUE(a.layout == b.layout);
        EXPECT_EQ(a.fps, b.fps);
    }
};

TEST_F(Requester, ASixLayerAnimationSavesAndLoadsBackFrameForFrame) {
    BuildAnimation();
    const Snapshot before = Take();
    SaveAs("walk");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
    const std::string path = Anims() + "/walk.KEL";
    const Bytes file = ReadAll(path);
    ASSERT_GT(file.size(), 6646u);
    EXPECT_EQ(GetU32(file, 4), file.size()) << "the length field";
    EXPECT_EQ(GetU32(file, 162), 3u) << "the sound keeps its start frame";
    EXPECT_EQ(vel->modified, 0);
    EXPECT_EQ(vel->QuickSaveReady, 1);
    EXPECT_STREQ(vel->QuickSavePath, path.c_str());
    EXPECT_STREQ(vel->animationTitle, "walk");

    // Something else in memory, then the file back.
    vel->NewAnimation();
    vel->framesPerSecond = 5.0f;
    Load("walk.KEL");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
    ExpectSame(before, Take());
    ASSERT_NE(vel->loadedSound, nullptr);
    EXPECT_EQ(vel->loadedSound->GetLength(), 400u);
    EXPECT_EQ(vel->SoundOffset, 3);
    EXPECT_EQ(playSlot.position, 8u);
    EXPECT_EQ(playSlot.loop, 1);
    EXPECT_EQ(playSlot.data[399], u8(399 * 7));
    EXPECT_EQ(vel->activeLayer, 0u);
    EXPECT_EQ(vel->currentFrame, 0u);
    EXPECT_EQ(vel->modified, 0);
    EXPECT_STREQ(vel->animationTitle, "walk.KEL");
}

// The other layers fade by the opacities the file gave them, not by those
// in force before the load.
TEST_F(Requester, LoadedOpacitiesFadeTheOtherLayersOnScreen) {
    const f32 kOpacity[] = {0.0f, 0.5f, 1.0f}; // layers B, C, D
    const u32 kBandTop[] = {100, 250, 400};    // each layer's ink in its own rows
    const u32 W = sheetWidth;
    for (u32 L = 0; L < kLayerCount; L++) {
        vel->activeLayer = L;
        Layer("o");
        LayerRecord& r = vel->layers[L];
        r.visible = L >= 1 && L <= 3;
        r.tintMode = 0;
        if (!r.visible) continue;
        std::vector<u8> image(vel->SheetBytes(), BlankPaper);
        std::fill(image.begin() + kBandTop[L - 1] * W, image.begin() + (kBandTop[L - 1] + 50) * W,
                  u8(64));
        ASSERT_TRUE(r.frames[0]->Pack(image.data(), u32(image.size())));
        r.opacity = kOpacity[L - 1];
    }
    vel->activeLayer = 0;
    LoadCurrentFrame(*vel);
    SaveAs("fades");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();

    vel->NewAnimation(); // every layer back to its start-up opacity
    Load("fades.KEL");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
    vel->RedrawView();
    Tick(3);

    u8 tables[sizeof vel->LayerTintTable];
    std::memcpy(tables, vel->LayerTintTable, sizeof tables);
    vel->BuildLightTables();
    EXPECT_EQ(std::memcmp(tables, vel->LayerTintTable, sizeof tables), 0)
        << "the tables were built from the loaded opacities";
    SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);
    for (u32 L = 1; L <= 3; L++) {
        SCOPED_TRACE("layer " + std::to_string(L));
        EXPECT_EQ(vel->layers[L].opacity, kOpacity[L - 1]);
        f64 vx = 0, vy = 0;
        SheetToView(360.0, f64(kBandTop[L - 1] + 25), i32(W), i32(sheetHeight), vx, vy);
        const u8 want = u8(i32(64 + kOpacity[L - 1] * 63.0));
        EXPECT_EQ(vel->LayerTintTable[0][L][64], want);
        EXPECT_EQ(session.PixelAt(i32(viewX) + i32(vx), i32(viewY) + i32(vy)), want);
    }
}

TEST_F(Requester, EscDuringTheLoadOfALargeFileIsAnsweredAtTheNextTick) {
    // Six layers of 1000 frames of pencil drawings, written as a save would.
    FrameRef drawings[4], thumbs[4];
    for (u32 i = 0; i < 4; i++) {
        const std::vector<u8> img = PencilDrawingOfDensity(720, 576, 3000, 11 + i);
        u8 thumb[kThumbBytes];
        BuildThumbnail(img.data(), 720, 576, thumb);
        drawings[i] = FrameRef::Make();
        thumbs[i] = FrameRef::Make();
        ASSERT_TRUE(drawings[i]->Pack(img.data(), u32(img.size())));
        ASSERT_TRUE(thumbs[i]->Pack(thumb, kThumbBytes));
    }
    SheetState big;
    big.ResizePixelBuffers();
    big.layoutSheet.Fill(BlankPaper);
    for (u32 L = 0; L < kLayerCount; L++) {
        LayerRecord& r = big.layers[L];
        r.lastFrame = r.rangeEnd = 999;
        for (u32 f = 0; f < 1000; f++) {
            r.frames[f] = drawings[(f + L) % 4];
            r.thumbs[f] = thumbs[(f + L) % 4];
        }
    }
    AnimFileWriter w;
    AnimSaveSource src;
    src.sheet = &big;
    ASSERT_TRUE(w.Begin((Anims() + "/big.KEL").c_str(), true, src));
    while (!w.AllFramesWritten())
        ASSERT_TRUE(w.Step(500));
    ASSERT_TRUE(w.Finish());

    BuildAnimation();
    vel->modified = 0;
    const Snapshot before = Take();
    vel->ExecuteFunction(FnLoad, 0);
    Tick();
    ASSERT_NE(ClickRow("big.KEL"), nullptr);
    Click(32, H() - 32); // Load
    ASSERT_EQ(StateId(), 6u);
    Tick(); // reads a slice
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester)) << "a tick reads for a bounded time";

    // The key arrives between ticks; the tick that takes it closes the
    // requester and drops what was read.
    session.KeyDown(SDLK_ESCAPE);
    Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    ExpectSame(before, Take());
    session.KeyUp(SDLK_ESCAPE);
    Tick();
}

TEST_F(Requester, ASixLayerFileOverUnsavedWorkAsksFirst) {
    BuildAnimation();
    SaveAs("ask");
    vel->NewAnimation();
    vel->modified = 1;
    Load("ask.KEL");
    ASSERT_EQ(StateId(), 66u) << "the warning before the animation is replaced";
    Click(W() - 32, H() - 32); // No
    EXPECT_TRUE(TickUntilClosed());
    EXPECT_EQ(vel->layers[0].lastFrame, 0u) << "nothing loaded";
    EXPECT_EQ(vel->modified, 1);
    Load("ask.KEL");
    ASSERT_EQ(StateId(), 66u);
    Click(32, H() - 32); // Yes
    EXPECT_TRUE(TickUntilClosed());
    EXPECT_EQ(vel->layers[0].lastFrame, 4u);
    EXPECT_EQ(vel->modified, 0);
}

TEST_F(Requester, AOneLayerFileSavesAndLoadsBackAndLeavesTheOtherLayersModified) {
    BuildAnimation();
    const Snapshot before = Take();
    vel->modified = 0;
    SaveAs("step", true);
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->QuickSaveReady, 0) << "a one-layer save does not arm the quick save";
    EXPECT_EQ(vel->modified, 0);
    const Bytes file = ReadAll(Anims() + "/step.VEL");
    EXPECT_EQ(GetU32(file, 8), 949u);
    EXPECT_EQ(GetU32(file, 20), 9u) << "the active layer (C) was written";

    vel->activeLayer = 5;
    Load("step.VEL");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
    Snapshot after = Take();
    EXPECT_EQ(after.clones[5], before.clones[2]);
    EXPECT_TRUE(after.frames[5] == before.frames[2]);
    EXPECT_TRUE(after.thumbs[5] == before.thumbs[2]);
    for (u32 L = 0; L < 5; L++)
        EXPECT_TRUE(after.frames[L] == before.frames[L]) << "layer " << L << " untouched";
    EXPECT_EQ(vel->modified, 1) << "the other layers may hold unsaved work";

    // Append adds the file's frames after the layer's last frame.
    vel->activeLayer = 1; // one frame
    Load("step.VEL", [&] { Click(9, H() - 119); });
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->layers[1].lastFrame, 10u);
    EXPECT_TRUE(Unpacked(vel->layers[1].frames[1], vel->SheetBytes()) == before.frames[2][0]);
    EXPECT_EQ(vel->layers[1].isClone[2], 1u);
}

TEST_F(Requester, AppendingPastTheFrameLimitIsRefusedWithAMessage) {
    BuildAnimation();
    SaveAs("ten", true);
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    vel->activeLayer = 0;
    ASSERT_TRUE(vel->InsertFrameSlots(0, 5, 9999 - 5 - 5));
    for (u32 f = 5; f < 9994; f++)
        vel->layers[0].MakeClone(f);
    ASSERT_EQ(vel->layers[0].lastFrame, 9993u);
    Load("ten.VEL", [&] { Click(9, H() - 119); });
    EXPECT_EQ(StateId(), 5u) << "Error loading file!";
    EXPECT_NE(FileErrorReason.find("9999"), std::string::npos) << FileErrorReason;
    EXPECT_EQ(vel->layers[0].lastFrame, 9993u);
    session.Tap(SDLK_ESCAPE);
    EXPECT_TRUE(TickUntilClosed());
}

TEST_F(Requester, TheOverwriteQuestionLooksAtThePathThatWillBeWritten) {
    BuildAnimation();
    // A file in another folder than the one on show, named by the path field.
    harness::TempDir other;
    WriteAll(other.File("keep.KEL"), Bytes{'o', 'l', 'd'});
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    theFileReq->AddTextField(4, 64, H() - 48, W() - 128, other.path().c_str());
    theFileReq->AddTextField(5, 64, H() - 16, W() - 128, "keep");
    Click(32, H() - 32);
    EXPECT_EQ(StateId(), 102u) << "File exists, overwrite?";
    Click(128 + 32, H() - 96 + 32); // Yes
    EXPECT_TRUE(TickUntilClosed());
    EXPECT_EQ(ReadAll(other.File("keep.KEL")).size() > 100, true) << "overwritten after Yes";
}

TEST_F(Requester, AFailedSaveLeavesThePreviousFileAndModifiedAndSaysSo) {
    BuildAnimation();
    SaveAs("safe");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    const std::string path = Anims() + "/safe.KEL";
    const Bytes good = ReadAll(path);
    vel->modified = 1;

    // The disk fills up during the save: a file size limit makes every
    // write past it fail as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    ASSERT_GT(good.size(), 7000u);
    small.rlim_cur = 7000; // past the header, before the frames
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    SaveOver("safe");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(StateId(), 102u) << "Error saving file!";
    EXPECT_FALSE(FileErrorReason.empty());
    EXPECT_TRUE(ReadAll(path) == good) << "the previous file byte for byte";
    EXPECT_EQ(vel->modified, 1);
    session.Tap(SDLK_ESCAPE);
    EXPECT_TRUE(TickUntilClosed());

    // A folder that cannot be written (a file stands where it should be).
    harness::WriteFile(Anims() + "/blocked", "x");
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    theFileReq->AddTextField(4, 64, H() - 48, W() - 128, (Anims() + "/blocked").c_str());
    theFileReq->AddTextField(5, 64, H() - 16, W() - 128, "walk");
    Click(32, H() - 32);
    Tick();
    EXPECT_EQ(StateId(), 102u);
    EXPECT_NE(FileErrorReason.find("blocked"), std::string::npos) << FileErrorReason;
    EXPECT_EQ(vel->modified, 1);
}

TEST_F(Requester, CancelDuringASaveDiscardsTheTemporaryFileAndTheNextOpeningStartsAfresh) {
    BuildAnimation();
    // A long layer, written a frame a tick.
    vel->activeLayer = 0;
    ASSERT_TRUE(vel->InsertFrameSlots(0, 5, 300));
    filereq_test::OnePieceATick slices;
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    theFileReq->AddTextField(5, 64, H() - 16, W() - 128, "half");
    Click(32, H() - 32);
    ASSERT_EQ(StateId(), 101u);
    session.Tap(SDLK_ESCAPE);
    ASSERT_TRUE(TickUntilClosed());
    CLinuxDir lister;
    for (const char* n = lister.FindFirstFile((Anims() + "/").c_str()); n;
         n = lister.FindNextFile())
        ADD_FAILURE() << "left behind: " << n;
    // Next opening: the save state, not the half-done writer.
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    EXPECT_EQ(StateId(), 100u);
}

TEST_F(Requester, AQuickSaveWritesTheSameFileAndShowsItsFailures) {
    BuildAnimation();
    SaveAs("quick");
    ASSERT_EQ(vel->QuickSaveReady, 1);
    const std::string path = Anims() + "/quick.KEL";
    const Bytes first = ReadAll(path);
    vel->modified = 1;
    vel->ExecuteFunction(FnSave, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    for (int i = 0; i < 100 && vel->AppMode == AppModeLongJob; i++)
        Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_TRUE(ReadAll(path) == first) << "the same bytes as the requester's save";
    EXPECT_EQ(vel->modified, 0) << "what was saved is no longer unsaved work";

    // The target made read-only: refused, shown, the file untouched, the
    // work still unsaved.
    chmod(path.c_str(), 0444);
    vel->modified = 1;
    vel->ExecuteFunction(FnSave, 0);
    for (int i = 0; i < 100 && vel->AppMode == AppModeLongJob; i++)
        Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeSaveFailed));
    EXPECT_NE(std::string(vel->saveFailureText).find("Permission"), std::string::npos)
        << vel->saveFailureText;
    EXPECT_TRUE(ReadAll(path) == first);
    EXPECT_EQ(vel->modified, 1);
    chmod(path.c_str(), 0644);
}

TEST_F(Requester, APictureNotOfTheSheetSizeIsRefusedBeforeAnythingIsWritten) {
    // A file the reader would refuse is never written: a picture of another
    // size than the header's, or a thumbnail of another size, refuses the
    // save through the requester and the quick save alike, and the old file
    // stays byte for byte.
    BuildAnimation();
    SaveAs("sized");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    const std::string path = Anims() + "/sized.KEL";
    const Bytes good = ReadAll(path);
    struct Case {
        u32 layer, frame;
        bool thumb;
        u32 bytes; // the odd picture's size
        const char* says;
    };
    const Case cases[] = {
        {2, 9, false, sheetWidth * sheetHeight / 2, "the picture of frame 10 of layer C"},
        {5, 0, false, sheetWidth * sheetHeight + 1, "the picture of frame 1 of layer F"},
        {0, 2, true, kThumbBytes - 45, "the thumbnail of frame 3 of layer A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        LayerRecord& r = vel->layers[c.layer];
        FrameRef& entry = c.thumb ? r.thumbs[c.frame] : r.frames[c.frame];
        const FrameRef kept = entry;
        FrameRef odd = FrameRef::Make();
        const Bytes paper(c.bytes, BlankPaper);
        ASSERT_TRUE(odd && odd->Pack(paper.data(), c.bytes));
        entry = odd;
        const std::string refusal = std::string("Not saved: ") + c.says +
                                    " is not of the sheet's size; the file was not written.";

        SaveOver("sized");
        EXPECT_EQ(FileErrorReason, refusal);
        EXPECT_TRUE(ReadAll(path) == good);
        session.Tap(SDLK_ESCAPE);
        EXPECT_TRUE(TickUntilClosed());

        vel->QuickSaveReady = 1;
        std::snprintf(vel->QuickSavePath, sizeof vel->QuickSavePath, "%s", path.c_str());
        vel->ExecuteFunction(FnSave, 0);
        for (int i = 0; i < 100 && vel->AppMode == AppModeLongJob; i++)
            Tick();
        EXPECT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        EXPECT_EQ(std::string(vel->saveFailureText), refusal);
        EXPECT_TRUE(ReadAll(path) == good);
        session.Tap(SDLK_SPACE);
        Tick();
        entry = kept;
    }
    // With every picture of the sheet's size the same save writes the file.
    SaveOver("sized");
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_TRUE(ReadAll(path) == good);
}

TEST_F(Requester, ASaveThatCannotStoreTheDrawingWritesNothingAndKeepsTheWork) {
    BuildAnimation();
    SaveAs("kept");
    ASSERT_EQ(vel->QuickSaveReady, 1);
    const std::string path = Anims() + "/kept.KEL";
    const Bytes first = ReadAll(path);
    // A stroke on the sheet, not yet stored in its frame.
    for (u32 i = 0; i < 300; i++)
        vel->sheet[i * 61 % vel->SheetBytes()] = 5;
    const std::vector<u8> drawn(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
    vel->sheetChanged = 1;
    vel->modified = 1;

    for (u32 fn : {FnSave, FnSaveAs}) {
        SCOPED_TRACE(fn == FnSave ? "Ctrl S" : "Save as");
        {
            // Memory runs out as the drawing is packed into its frame.
            harness::MemoryShortage shortage(vel->SheetBytes());
            vel->ExecuteFunction(fn, 0);
            for (int i = 0; i < 100 && vel->AppMode == AppModeLongJob; i++)
                Tick();
        }
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        EXPECT_NE(std::string(vel->saveFailureText).find("Not enough memory to store the drawing"),
                  std::string::npos)
            << vel->saveFailureText;
        EXPECT_TRUE(ReadAll(path) == first) << "the old file byte for byte";
        EXPECT_EQ(vel->modified, 1);
        EXPECT_EQ(vel->sheetChanged, 1) << "the drawing is still to be stored";
        session.Tap(SDLK_SPACE);
        Tick();
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()))
            << "the drawing stays on the sheet";
    }

    {
        // Another requester stays shut too, and says so: closing, it would
        // put the frame back over the drawing.
        harness::MemoryShortage shortage(vel->SheetBytes());
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
    }
    EXPECT_EQ(vel->AppMode, u32(AppModeSaveFailed));
    EXPECT_NE(std::string(vel->saveFailureText).find("the requester was not opened"),
              std::string::npos)
        << vel->saveFailureText;
    session.Tap(SDLK_SPACE);
    Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()));

    // With the memory back the save stores the drawing and writes it.
    SaveOver("kept");
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->modified, 0);
    EXPECT_FALSE(ReadAll(path) == first);
    vel->StoreCurrentFrame();
    LoadCurrentFrame(*vel);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()));
}

TEST_F(Requester, ADamagedFileIsRefusedAndTheAnimationStaysAsItWas) {
    BuildAnimation();
    SaveAs("whole");
    const Bytes good = ReadAll(Anims() + "/whole.KEL");
    Bytes bad = good;
    bad.resize(bad.size() - 500);
    WriteAll(Anims() + "/cut.KEL", bad);
    vel->NewAnimation();
    vel->activeLayer = 0;
    Layer("ooc");
    const Snapshot before = Take();
    Load("cut.KEL");
    ASSERT_EQ(StateId(), 5u);
    const Widget* heading = FindShownWidget(*theFileReq, WidgetLabel, 1102);
    ASSERT_NE(heading, nullptr);
    EXPECT_STREQ(heading->text, "Error loading file!");
    Click(W() - 32, H() - 32); // OK
    EXPECT_TRUE(TickUntilClosed());
    ExpectSame(before, Take());
}

// A damaged sound costs only the sound, a damaged frame rate only the rate
// (the factory's is taken): the drawings load, and the screen says that
// the file loaded and what was left out.
TEST_F(Requester, AFileWithADamagedSoundOrFrameRateLoadsItsDrawingsAndSaysWhatWasLeftOut) {
    BuildAnimation();
    const Snapshot saved = Take();
    SaveAs("whole");
    const Bytes whole = ReadAll(Anims() + "/whole.KEL");
    const f32 nan = std::nanf("");
    const struct {
        const char* what;
        bool cutSound, noRate;
        const char* said;
    } cases[] = {
        {"sound", true, false, kSoundLeftOut},
        {"frame rate", false, true, kFrameRateLeftOut},
        {"both", true, true, kSoundAndFrameRateLeftOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = whole;
        if (c.cutSound) file.resize(file.size() - 100); // inside the sound's samples
        if (c.noRate) std::memcpy(&file[12], &nan, 4);
        WriteAll(Anims() + "/damaged.KEL", file);
        vel->NewAnimation();
        BuildAnimation(); // a sound of its own, which the load replaces
        vel->framesPerSecond = 5.0f;
        vel->modified = 0;
        Load("damaged.KEL");
        EXPECT_EQ(StateId(), 5u) << "the screen that says why";
        EXPECT_EQ(FileErrorReason, c.said);
        const Widget* heading = FindShownWidget(*theFileReq, WidgetLabel, 1102);
        ASSERT_NE(heading, nullptr);
        EXPECT_STREQ(heading->text, "File loaded!");
        Click(W() - 32, H() - 32); // OK
        EXPECT_TRUE(TickUntilClosed());
        Snapshot loaded = Take();
        EXPECT_EQ(loaded.fps, c.noRate ? kFactoryFrameRate : saved.fps);
        loaded.fps = saved.fps;
        ExpectSame(saved, loaded);
        EXPECT_EQ(vel->loadedSound == nullptr, c.cutSound) << "no sound, not the one held before";
    }
}

TEST_F(Requester, ASixLayerFileOfAnotherSizeResizesTheSheetOrIsCropped) {
    BuildAnimation();
    const Snapshot saved = Take();
    SaveAs("big");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    for (int crop = 0; crop < 2; crop++) {
        SCOPED_TRACE(crop ? "Crop/Center" : "Resize sheet to file size");
        sheetWidth = 640;
        sheetHeight = 480;
        vel->NewAnimation();
        ASSERT_EQ(vel->SheetBytes(), 640u * 480u);
        Load("big.KEL", [&] {
            if (crop) Click(209, H() - 87);
        });
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
        if (!crop) {
            EXPECT_EQ(sheetWidth, 720u);
            EXPECT_EQ(sheetHeight, 576u);
            ExpectSame(saved, Take());
        } else {
            EXPECT_EQ(sheetWidth, 640u);
            EXPECT_EQ(vel->layers[5].lastFrame, 40u);
            // Centred: the file's pixel (40, 48) lands on the sheet's (0, 0).
            EXPECT_EQ(Unpacked(vel->layers[5].frames[3], 640 * 480)[0],
                      saved.frames[5][3][48 * 720 + 40]);
            u8 thumb[kThumbBytes];
            BuildThumbnail(Unpacked(vel->layers[5].frames[3], 640 * 480).data(), 640, 480, thumb);
            EXPECT_TRUE(Unpacked(vel->layers[5].thumbs[3], kThumbBytes) ==
                        Bytes(thumb, thumb + kThumbBytes))
                << "thumbnails of cropped frames are rebuilt";
        }
    }
    sheetWidth = 720;
    sheetHeight = 576;
}

// A load that changes the sheet size lays the sheet and the layout sheet
// itself rather than clearing them first: the screen afterwards shows the
// other layers, the layout and the current frame as they were saved, and
// the layout sheet not taken from the file is the old one centred.
TEST_F(Requester, AFileOfAnotherSizeShowsOnScreenAsItWasSaved) {
    BuildAnimation();
    vel->activeLayer = 0;
    vel->SetCurrentFrame(0);
    LoadCurrentFrame(*vel);
    const Snapshot saved = Take();
    SaveAs("sized");
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    auto ShowView = [&] {
        vel->layoutShown = 1;
        vel->RedrawView();
        Tick(3);
        return session.Area(i32(viewX), i32(viewY), i32(viewWidth), i32(viewHeight));
    };
    const std::vector<u8> before = ShowView();
    for (int importLayout = 1; importLayout >= 0; importLayout--) {
        SCOPED_TRACE(importLayout ? "layout from the file" : "the old layout centred");
        sheetWidth = 640;
        sheetHeight = 480;
        vel->NewAnimation();
        vel->layoutSheet[size_t(10) * 640 + 20] = 230;
        Load("sized.KEL", [&] {
            if (!importLayout) Click(9, H() - 103);
        });
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << "state " << StateId();
        ASSERT_EQ(vel->SheetBytes(), 720u * 576u);
        const Bytes sheet(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
        EXPECT_TRUE(sheet == saved.frames[0][0]) << "the sheet shows frame 0";
        if (importLayout) {
            ExpectSame(saved, Take());
            EXPECT_TRUE(ShowView() == before) << "the view is as it was saved";
        } else {
            Bytes layout(720 * 576, BlankPaper);
            layout[size_t(10 + 48) * 720 + 20 + 40] = 230;
            EXPECT_TRUE(Bytes(vel->layoutSheet.data(), vel->layoutSheet.data() + 720 * 576) ==
                        layout);
        }
    }
}

TEST_F(Requester, ASaveKilledMidwayLeavesThePreviousFileAndItsLeftoverGoesLater) {
    BuildAnimation();
    SaveAs("kill");
    const std::string path = Anims() + "/kill.KEL";
    const Bytes good = ReadAll(path);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        AnimFileWriter w;
        AnimSaveSource src;
        src.sheet = vel.get();
        src.sheetWidth = sheetWidth;
        src.sheetHeight = sheetHeight;
        if (w.Begin(path.c_str(), true, src)) w.Step(8);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(ReadAll(path) == good) << "the previous file intact";
    int leftovers = 0;
    CLinuxDir lister;
    for (const char* n = lister.FindFirstFile((Anims() + "/").c_str()); n;
         n = lister.FindNextFile())
        leftovers += IsSafeWriterTemporary(n);
    EXPECT_EQ(leftovers, 1) << "what the killed save wrote";
    SaveAs("kill");
    Click(128 + 32, H() - 96 + 32); // Yes, overwrite
    EXPECT_TRUE(TickUntilClosed());
    leftovers = 0;
    for (const char* n = lister.FindFirstFile((Anims() + "/").c_str()); n;
         n = lister.FindNextFile())
        leftovers += IsSafeWriterTemporary(n);
    EXPECT_EQ(leftovers, 0) << "removed by the next save into the folder";
}

// ------------------------------------------------------------------ reader

struct Files : ::testing::Test {
    harness::TempDir dir;
    std::string path = dir.File("a.KEL");
    u32 W = 64, H = 48;

    // A KEL file's header, preview and blank layout sheet: `first` frames
    // on layer A, `others` on each other layer.
    Bytes KelHead(u32 first, u32 others, u32 soundMarker) {
        Bytes b = {'V', '6', 'L', 'A'};
        PutU32(b, 0);
        PutU32(b, 969);
        PutF32(b, 12.0f);
        for (u32 L = 0; L < 6; L++) {
            const u32 last = (L == 0 ? first : others) - 1;
            PutU32(b, 0);
            PutU32(b, last);
            PutU32(b, 0);
            PutU32(b, last);
            b.insert(b.end(), {1, 0, 0});
            PutF32(b, 1.0f);
        }
        PutU32(b, W);
        PutU32(b, H);
        PutU32(b, soundMarker);
        b.insert(b.end(), kPreviewBytes, 127);
        PutChunk(b, Bytes(W * H, 127));
        return b;
    }

    // A KEL file as the writer writes it: layer A three frames (frame 1 a
    // clone), the others one frame each, a sound block when sound is set.
    Bytes Kel(bool sound) {
        Bytes b = KelHead(3, 1, sound ? 0x80000001u : 0);
        for (u32 L = 0; L < 6; L++) {
            PutU32(b, 0);
            if (L == 0) {
                PutU32(b, 1);
                PutU32(b, 0);
            }
        }
        for (int i = 0; i < 7; i++)
            PutChunk(b, Bytes(W * H, u8(64 + i)));
        for (int i = 0; i < 7; i++)
            PutChunk(b, Bytes(kThumbBytes, u8(64 + i)));
        if (sound) {
            PutU32(b, 8);
            PutU32(b, 0);
            b.push_back(0);
            for (int i = 0; i < 8; i++)
                b.push_back(u8(i));
        }
        return b;
    }
};

TEST_F(Files, EveryDamagedFileIsRefused) {
    const Bytes good = Kel(true);
    WriteAll(path, good);
    ASSERT_EQ(ReadWhole(path, true, nullptr, W, H), "");
    const size_t layers = 16, size = 154, layout = 6646;
    const size_t layoutEnd = layout + 8 + GetU32(good, layout + 4);
    const size_t pictures = layoutEnd + 8 * 4; // after the clone flags
    ASSERT_EQ(GetU32(good, pictures + 4), 3u);
    ASSERT_EQ(GetU32(good, pictures + 11 * 13 + 4), 3u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"magic", [](Bytes& b) { b[1] = 'X'; }},
        {"version 970", [](Bytes& b) { b[8] = 970 & 255; }},
        {"version 968", [](Bytes& b) { b[8] = 968 & 255; }},
        {"first frame 1", [&](Bytes& b) { b[layers] = 1; }},
        {"last frame 9999",
         [&](Bytes& b) { b[layers + 4] = 9999 & 255, b[layers + 5] = 9999 >> 8; }},
        {"width 31", [&](Bytes& b) { b[size] = 31; }},
        {"width 4097", [&](Bytes& b) { b[size] = 1, b[size + 1] = 16; }},
        {"height 1745", [&](Bytes& b) { b[size + 4] = 1745 & 255, b[size + 5] = 1745 >> 8; }},
        {"huge width", [&](Bytes& b) { b[size + 3] = 0x80; }},
        {"clone flag on frame 0", [&](Bytes& b) { b[layoutEnd] = 1; }},
        {"clone flag 2", [&](Bytes& b) { b[layoutEnd + 4] = 2; }},
        {"layout tag", [&](Bytes& b) { b[layout] = 'X'; }},
        {"layout unpacks short", [&](Bytes& b) { b[layout + 8 + 1] ^= 1; }},
        {"chunk size past the end", [&](Bytes& b) { b[layoutEnd + 48 + 7] = 0x7f; }},
        // Each picture and thumbnail is a single run record of 11 bytes
        // with its chunk; the run's count is changed.
        {"picture 5 decodes short", [&](Bytes& b) { b[pictures + 11 * 4 + 8] -= 1; }},
        {"first picture decodes long", [&](Bytes& b) { b[pictures + 9] += 1; }},
        {"last thumbnail decodes long", [&](Bytes& b) { b[pictures + 11 * 13 + 9] += 1; }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        WriteAll(path, b);
        EXPECT_NE(ReadWhole(path, true, nullptr, W, H), "") << c.what;
        EXPECT_EQ(FrameBlock::Live(), 0u) << c.what << ": what was read is gone";
    }
    // Every truncation before the sound block.
    for (size_t n = 0; n < good.size() - 17; n += (n < 200 ? 1 : 97)) {
        WriteAll(path, Bytes(good.begin(), good.begin() + long(n)));
        EXPECT_NE(ReadWhole(path, true, nullptr, W, H), "") << "cut at " << n;
    }
    // Not a regular file: refused without blocking.
    const std::string fifo = dir.File("pipe.KEL");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_NE(ReadWhole(fifo, true), "");
}

// A file whose pictures take several of the reader's batches and spans: a
// batch is checked on the workers while they read the next span and the
// next batch is found. Pictures of noise barely pack (about 48 KB each), so
// 400 of them make 19 MB: three batches, two spans.
class ManyBatches : public filereq_test::SmallSheetTest<256, 192> {
  protected:
    static constexpr u32 kFrames = 400;
    harness::TempDir dir;
    std::string path = dir.File("batches.KEL");
    std::vector<Bytes> pictures;
    Bytes file;
    std::vector<size_t> chunkAt; // each picture chunk's offset

    void SetUp() override {
        SmallSheetTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        std::mt19937 rng(3);
        s->layoutSheet.Fill(BlankPaper);
        LayerRecord& r = s->layers[0];
        r.lastFrame = r.rangeEnd = kFrames - 1;
        for (u32 f = 0; f < kFrames; f++) {
            Bytes img(256 * 192);
            for (u8& v : img)
                v = u8(64 + rng() % 120);
            u8 thumb[kThumbBytes];
            BuildThumbnail(img.data(), 256, 192, thumb);
            r.frames[f] = FrameRef::Make();
            r.thumbs[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f]->Pack(img.data(), u32(img.size())));
            ASSERT_TRUE(r.thumbs[f]->Pack(thumb, kThumbBytes));
            pictures.push_back(img);
        }
        const Bytes blank(256 * 192, BlankPaper), blankThumb(kThumbBytes, BlankPaper);
        for (u32 L = 1; L < kLayerCount; L++) {
            s->layers[L].frames[0] = FrameRef::Make();
            s->layers[L].thumbs[0] = FrameRef::Make();
            ASSERT_TRUE(s->layers[L].frames[0]->Pack(blank.data(), u32(blank.size())));
            ASSERT_TRUE(s->layers[L].thumbs[0]->Pack(blankThumb.data(), kThumbBytes));
        }
        AnimFileWriter w;
        AnimSaveSource src;
        src.sheet = s.get();
        src.sheetWidth = 256;
        src.sheetHeight = 192;
        ASSERT_TRUE(w.Begin(path.c_str(), true, src));
        while (!w.AllFramesWritten())
            ASSERT_TRUE(w.Step(64));
        ASSERT_TRUE(w.Finish());
        file = ReadAll(path);
        // The layout's chunk, the clone flags (one a frame of each layer:
        // kFrames of layer A, one of each other), then the pictures.
        size_t at = kPreviewBytes;
        while (at + 4 < file.size() && std::memcmp(&file[at], "FRME", 4) != 0)
            at++;
        at += 8 + GetU32(file, at + 4) + (kFrames + 5) * 4;
        for (u32 f = 0; f < kFrames + 5; f++) {
            ASSERT_EQ(std::memcmp(&file[at], "FRME", 4), 0) << f;
            chunkAt.push_back(at);
            at += 8 + GetU32(file, at + 4);
        }
    }
};

TEST_F(ManyBatches, EveryPictureComesBackAndADamagedOneInAnyBatchIsRefused) {
    AnimDocument doc;
    ASSERT_EQ(ReadWhole(path, true, &doc, 256, 192), "");
    for (u32 f = 0; f < kFrames; f++)
        ASSERT_EQ(Unpacked(doc.layers[0].frames[f], 256 * 192), pictures[f]) << f;
    doc = AnimDocument();
    EXPECT_EQ(FrameBlock::Live(), 0u);

    // One picture's stream made of empty literals: it decodes to nothing.
    for (u32 f : {0u, 170u, 250u, kFrames - 1}) {
        SCOPED_TRACE("picture " + std::to_string(f));
        Bytes b = file;
        std::fill(b.begin() + long(chunkAt[f] + 8),
                  b.begin() + long(chunkAt[f] + 8 + GetU32(b, chunkAt[f] + 4)), u8(128));
        WriteAll(path, b);
        EXPECT_EQ(ReadWhole(path, true, nullptr, 256, 192), "bad picture");
        EXPECT_EQ(FrameBlock::Live(), 0u) << "what was read is gone";
    }
}

// Pictures fitted to another sheet are repacked as they are read: the bytes
// read are let go at once, and the blocks the load leaves hold only what
// its frames keep (the thumbnails here), not the file's pictures behind
// them.
TEST_F(ManyBatches, FittedPicturesLeaveNoBlockOfReadBytesBehindTheThumbnails) {
    for (u32 fit : {0u, 1u, 2u}) {
        SCOPED_TRACE(fit);
        AnimDocument doc;
        ASSERT_EQ(ReadWhole(path, true, &doc, 128, 96, fit), "");
        for (u32 f = 0; f < kFrames; f++)
            ASSERT_EQ(doc.layers[0].frames[f]->Block(), nullptr) << f;
        // 400 thumbnails of noise, about 1.7 KB each (rebuilt, and so none
        // of them in a block, for cropped frames).
        EXPECT_LE(FrameBlock::LiveBytes(), size_t(2) << 20);
    }
}

// The reads by position that the reader's spans go through, made to fail
// from an offset on: with an error, or with no bytes where the file's
// length promised some.
std::atomic<i64> failFrom{-1};
std::atomic<int> failWith{0};
long FailingRead(int fd, void* dst, size_t n, i64 offset) {
    const i64 from = failFrom.load();
    if (from >= 0 && offset + i64(n) > from) {
        if (offset < from) return long(pread(fd, dst, size_t(from - offset), off_t(offset)));
        if (failWith.load() == 0) return 0;
        errno = failWith.load();
        return -1;
    }
    return long(pread(fd, dst, n, off_t(offset)));
}

TEST_F(ManyBatches, AFileThatCannotBeReadOrEndsEarlySaysSoNotThatItIsDamaged) {
    struct Case {
        const char* what;
        size_t cutAt; // the file cut short here (0: whole)
        i64 failFrom; // reads fail from here (-1: never)
        int error;
        const char* said;
    } cases[] = {
        {"cut in a picture", chunkAt[300] + 1000, -1, 0, "the file ends early"},
        {"cut in a thumbnail", chunkAt[kFrames + 2] + 100, -1, 0, "the file ends early"},
        {"cut in a chunk's header", chunkAt[200] + 5, -1, 0, "the file ends early"},
        {"a read error past the first span", 0, i64(chunkAt[380]), EIO,
         "the file could not be read: Input/output error"},
        {"a read error in the first span", 0, i64(chunkAt[3]) + 17, EIO,
         "the file could not be read: Input/output error"},
        {"fewer bytes than the file's length", 0, i64(chunkAt[350]), 0,
         "the file could not be read: it gave fewer bytes than its length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.cutAt ? Bytes(file.begin(), file.begin() + long(c.cutAt)) : file);
        failFrom = c.failFrom;
        failWith = c.error;
        FrameBlockCursor::SetPositionedRead(FailingRead);
        EXPECT_EQ(ReadWhole(path, true, nullptr, 256, 192), c.said);
        FrameBlockCursor::SetPositionedRead(nullptr);
        EXPECT_EQ(FrameBlock::Live(), 0u) << "what was read is gone";
    }
    failFrom = -1;
}

// Memory that runs out anywhere in a load (the frame tables of six full
// layers, the blocks, a batch's list) refuses the load with a message; the
// program goes on. Six layers of 9999 frames, each a clone of the first
// but for twenty pictures of noise on layer A.
TEST_F(Files, RunningOutOfMemoryRefusesTheLoadAndNeverEndsTheProgram) {
#if defined(VEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#else
    const u32 n = MaxFramesPerLayer;
    Bytes b = KelHead(n, n, 0);
    const u32 originals = 20;
    for (u32 L = 0; L < 6; L++)
        for (u32 f = 0; f < n; f++)
            PutU32(b, f >= (L == 0 ? originals : 1) ? 1 : 0);
    std::mt19937 rng(5);
    for (int thumbs = 0; thumbs < 2; thumbs++)
        for (u32 k = 0; k < originals + 5; k++) {
            Bytes img(thumbs ? kThumbBytes : W * H);
            for (u8& v : img)
                v = u8(64 + rng() % 120);
            PutChunk(b, img);
        }
    WriteAll(path, b);
    ASSERT_EQ(ReadWhole(path, true, nullptr, W, H), "");

    int refused = 0;
    for (size_t spare : {size_t(64) << 10, size_t(256) << 10, size_t(1) << 20, size_t(2) << 20,
                         size_t(256) << 20}) {
        SCOPED_TRACE(spare);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // As much address space as the process has, and a little more.
            FrameBlock::ReturnSpares();
            const Bytes status = ReadAll("/proc/self/statm");
            const std::string pages(status.begin(), status.end());
            rlimit limit;
            limit.rlim_cur = limit.rlim_max =
                rlim_t(std::stoul(pages)) * rlim_t(sysconf(_SC_PAGESIZE)) + spare;
            setrlimit(RLIMIT_AS, &limit);
            const std::string error = ReadWhole(path, true, nullptr, W, H);
            _exit(error.empty() ? 0 : error == "not enough memory to load the file" ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the load ended the program";
        EXPECT_NE(WEXITSTATUS(status), 2) << "refused for another reason than memory";
        refused += WEXITSTATUS(status) == 1;
    }
    EXPECT_GT(refused, 0) << "some limit was met";
#endif
}

// A load stops while the rest of the program still has memory: with no
// headroom left it is refused for lack of memory, keeps nothing it read, and
// the same load goes through once memory is back.
TEST_F(Files, ALoadWithoutHeadroomIsRefusedBeforeMemoryRunsOut) {
    WriteAll(path, Kel(false));
    ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
    testing::internal::CaptureStdout();
    const std::string error = ReadWhole(path, true, nullptr, W, H);
    testing::internal::GetCapturedStdout();
    memory_reserve::Remove();
    EXPECT_EQ(error, "not enough memory to load the file");
    EXPECT_EQ(FrameBlock::Live(), 0u) << "what was read is gone";
    EXPECT_EQ(ReadWhole(path, true, nullptr, W, H), "");
}

TEST_F(Files, ADamagedFrameRateCostsOnlyTheRate) {
    const Bytes good = Kel(false);
    AnimDocument whole;
    WriteAll(path, good);
    ASSERT_EQ(ReadWhole(path, true, &whole, W, H), "");
    for (f32 rate : {0.0f, -12.0f, std::nanf(""), INFINITY, 1001.0f, 1e30f}) {
        SCOPED_TRACE(rate);
        Bytes b = good;
        std::memcpy(&b[12], &rate, 4);
        WriteAll(path, b);
        AnimDocument doc;
        ASSERT_EQ(ReadWhole(path, true, &doc, W, H), "");
        EXPECT_TRUE(doc.frameRateLeftOut);
        EXPECT_EQ(doc.frameRate, kFactoryFrameRate);
        for (u32 L = 0; L < kLayerCount; L++)
            for (u32 f = 0; f <= whole.layers[L].lastFrame; f++)
                EXPECT_EQ(Unpacked(doc.layers[L].frames[f], W * H),
                          Unpacked(whole.layers[L].frames[f], W * H));
    }
}

TEST_F(Files, ADamagedSoundBlockCostsOnlyTheSound) {
    const Bytes good = Kel(true);
    const size_t sound = good.size() - 17, marker = 162;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"missing", [&](Bytes& b) { b.resize(sound); }},
        {"missing, marker 1", [&](Bytes& b) { b.resize(sound), b[marker] = 1; }},
        {"header cut short", [&](Bytes& b) { b.resize(sound + 5); }},
        {"samples cut short", [&](Bytes& b) { b.resize(b.size() - 3); }},
        {"longer than the file", [&](Bytes& b) { b[sound + 1] = 0x40; }},
        {"position past its length", [&](Bytes& b) { b[sound + 4] = 9; }},
        // The file really holds that many bytes (see below).
        {"longer than the longest sound",
         [&](Bytes& b) {
             b.resize(sound + 9);
             const u32 n = u32(kMaxPlayedBytes + 1);
             std::memcpy(&b[sound], &n, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.damage(b);
        WriteAll(path, b);
        if (b.size() == sound + 9) {
            ASSERT_EQ(truncate(path.c_str(), off_t(sound + 9 + kMaxPlayedBytes + 1)), 0);
        }
        AnimFileReader r;
        AnimReadTarget t;
        t.sheetWidth = W;
        t.sheetHeight = H;
        t.fitMode = 3;
        ASSERT_TRUE(r.Begin(path.c_str(), true, t)) << r.Error();
        for (int guard = 0; !r.Finished() && guard < 1000; guard++)
            ASSERT_TRUE(r.Step(r.FramesPerTick())) << r.Error();
        ASSERT_TRUE(r.Finished());
        EXPECT_TRUE(r.doc.soundLeftOut);
        EXPECT_EQ(r.doc.soundMarker, 0u) << "the sound slot stays empty";
        EXPECT_TRUE(r.doc.soundBlock.empty());
        // Every drawing is there: layer A's three frames (one a clone) and
        // one frame on each other layer, pictures 64..70 in file order.
        ASSERT_EQ(r.doc.layers[0].lastFrame, 2u);
        EXPECT_EQ(r.doc.layers[0].frames[1], r.doc.layers[0].frames[0]);
        const u8 expected[6][2] = {{64, 65}, {66, 0}, {67, 0}, {68, 0}, {69, 0}, {70, 0}};
        for (u32 L = 0; L < kLayerCount; L++) {
            const AnimLayerData& d = r.doc.layers[L];
            const u32 pictures = L == 0 ? 2 : 1;
            for (u32 k = 0; k < pictures; k++) {
                const FrameRef& f = d.frames[L == 0 && k == 1 ? 2 : k];
                EXPECT_TRUE(Unpacked(f, W * H) == Bytes(W * H, expected[L][k])) << L << "/" << k;
            }
        }
    }
    // The whole file keeps its sound.
    WriteAll(path, good);
    AnimDocument doc;
    ASSERT_EQ(ReadWhole(path, true, &doc, W, H), "");
    EXPECT_EQ(doc.soundBlock.size(), 17u);
    EXPECT_EQ(doc.soundMarker, 0x80000001u);
}

TEST_F(Files, TheSoundMarkerGivesTheStartFrame) {
    const struct {
        u32 marker;
        i32 frame;
    } cases[] = {{1, 0},
                 {0x80000000u, 0},
                 {0x80000001u, 1},
                 {12, 12},
                 {u32(-5), -5},
                 {u32(-9999), -9999},
                 {9998, 9998},
                 {20000, 9998},
                 {u32(-20000), -9999},
                 {0x7fffffffu, 9998}};
    for (auto c : cases) {
        EXPECT_EQ(SoundOffsetFromMarker(c.marker), c.frame) << c.marker;
    }
    EXPECT_EQ(SoundMarkerFor(0), 0x80000000u);
    EXPECT_EQ(SoundMarkerFor(1), 0x80000001u);
    EXPECT_EQ(SoundMarkerFor(12), 12u);
}

TEST_F(Files, LooselyPackedChunksFromOtherWritersLoad) {
    // The first frame stored as W*H runs of one byte, the second as a blank
    // frame padded with empty literals: both decode to exactly the frame.
    Bytes b = Kel(false);
    const size_t framesAt = 6646 + 8 + GetU32(b, 6646 + 4) + 4 * 8;
    const size_t firstLen = 8 + GetU32(b, framesAt + 4);
    Bytes loose = {'F', 'R', 'M', 'E'};
    Bytes stream;
    for (u32 i = 0; i < W * H; i++)
        stream.insert(stream.end(), {0, 1, u8(64 + i % 50)});
    for (int i = 0; i < 300; i++)
        stream.push_back(128); // empty literal
    PutU32(loose, u32(stream.size()));
    loose.insert(loose.end(), stream.begin(), stream.end());
    b.erase(b.begin() + long(framesAt), b.begin() + long(framesAt + firstLen));
    b.insert(b.begin() + long(framesAt), loose.begin(), loose.end());
    WriteAll(path, b);
    AnimDocument doc;
    ASSERT_EQ(ReadWhole(path, true, &doc, W, H), "");
    Bytes frame = Unpacked(doc.layers[0].frames[0], W * H);
    EXPECT_EQ(frame[0], 64);
    EXPECT_EQ(frame[W * H - 1], u8(64 + (W * H - 1) % 50));
}

// A VEL file of an older version, laid out by its table: `frames` pictures
// of 768 or 720 pixels' width (a mark at column 24 + f), stored thumbnails
// from 929, clone flags from 939 (frame 2 a clone).
Bytes OldVel(u32 version) {
    const u32 w = version < 920 ? 768 : 720, h = 576, n = 3;
    Bytes b = {'V', 'E', 'L', 'A'};
    PutU32(b, 0);
    PutU32(b, version);
    PutF32(b, 10.0f);
    PutU32(b, 0);
    PutU32(b, n - 1);
    PutU32(b, 0);
    PutU32(b, n - 1);
    if (version == 919) b.insert(b.end(), 7500, 0);
    if (version > 928) b.insert(b.end(), kPreviewBytes, 127);
    Bytes layout(w * h, 127);
    layout[24] = 200;
    PutChunk(b, layout);
    const bool clones = version >= 939;
    if (clones)
        for (u32 f = 0; f < n; f++)
            PutU32(b, f == 2 ? 1 : 0);
    for (u32 f = 0; f < n; f++) {
        if (clones && f == 2) continue;
        Bytes img(w * h, 127);
        img[24 + f] = u8(64 + f);
        PutChunk(b, img);
    }
    if (version > 928)
        for (u32 f = 0; f < n; f++)
            if (!(clones && f == 2)) PutChunk(b, Bytes(kThumbBytes, u8(100 + f)));
    return b;
}

TEST_F(Files, OlderOneLayerVersionsLoad) {
    for (u32 version : {909u, 919u, 929u, 939u}) {
        SCOPED_TRACE(version);
        WriteAll(dir.File("old.VEL"), OldVel(version));
        AnimDocument doc;
        ASSERT_EQ(ReadWhole(dir.File("old.VEL"), false, &doc, 720, 576, 0), "");
        EXPECT_EQ(doc.width, 720u);
        EXPECT_EQ(doc.frameRate, 10.0f);
        const AnimLayerData& L = doc.layers[0];
        ASSERT_EQ(L.lastFrame, 2u);
        for (u32 f = 0; f < 2; f++) {
            Bytes img = Unpacked(L.frames[f], 720 * 576);
            // 768-wide pictures lose their first 24 columns.
            EXPECT_EQ(img[version < 920 ? f : 24 + f], u8(64 + f)) << f;
            ASSERT_TRUE(L.thumbs[f]);
        }
        EXPECT_EQ(L.isClone[2], version >= 939 ? 1u : 0u);
        if (version >= 929)
            EXPECT_EQ(Unpacked(L.thumbs[1], kThumbBytes)[0], 101);
        else {
            u8 thumb[kThumbBytes];
            BuildThumbnail(Unpacked(L.frames[1], 720 * 576).data(), 720, 576, thumb);
            EXPECT_TRUE(Unpacked(L.thumbs[1], kThumbBytes) == Bytes(thumb, thumb + kThumbBytes))
                << "rebuilt from the frame";
        }
        EXPECT_EQ(Unpacked(doc.layout, 720 * 576)[version < 920 ? 0 : 24], 200);
    }
}

TEST(AnimPreview, SmallSheetsGetCellsOfAtLeastOnePixel) {
    for (auto size :
         std::vector<std::pair<u32, u32>>{{32, 32}, {89, 71}, {720, 576}, {4096, 1744}}) {
        Bytes sheet(size_t(size.first) * size.second, BlankPaper);
        u8 preview[kPreviewBytes];
        BuildAnimPreview(sheet.data(), size.first, size.second, preview);
        for (u8 p : preview)
            ASSERT_EQ(p, 127) << size.first << "x" << size.second;
        sheet[0] = 64; // black ink in the top-left corner
        BuildAnimPreview(sheet.data(), size.first, size.second, preview);
        EXPECT_LT(preview[0], 127);
    }
}

} // namespace

#include "tests/fuzz/anim_fuzz.h"

namespace {

TEST(AnimFuzzSeeds, EverySeedFileIsAccepted) {
    // The fuzz targets start from these; a seed the reader refused would
    // leave the accepting paths unfuzzed.
    harness::TempDir dir;
    const struct {
        bool kel;
        u32 version, w, h, frames;
        bool sound;
    } files[] = {{false, 949, 32, 32, 3, false},   {false, 939, 720, 576, 2, false},
                 {false, 929, 720, 576, 1, false}, {false, 919, 720, 576, 1, false},
                 {false, 909, 720, 576, 2, false}, {true, 969, 32, 32, 3, true},
                 {true, 969, 48, 32, 2, false}};
    for (auto f : files) {
        SCOPED_TRACE(f.version);
        WriteAll(dir.File("seed"), anim_fuzz::File(f.kel, f.version, f.w, f.h, f.frames, f.sound));
        AnimDocument doc;
        EXPECT_EQ(ReadWhole(dir.File("seed"), f.kel, &doc, 32, 32, 0), "");
        EXPECT_EQ(doc.layers[0].lastFrame, f.frames - 1);
    }
}

} // namespace
