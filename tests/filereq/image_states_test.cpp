// Pictures through the requester: numbered sequences made by ImageMagick's
// convert imported into the active layer, frames exported and read back by
// ImageMagick, layouts saved and loaded, and CLEAR ALL to a picture's size.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "functions/frame_jobs.h"
#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/image_states.h"
#include "sheet/view.h"
#include "tests/filereq/requester_fixture.h"

namespace {

using Bytes = std::vector<u8>;

// Types each step's text into its field of state s, as the Enter that ends
// the typing hands it over; check(step) then looks at what it left.
template <class Step, size_t N, class Check>
void TypeEach(BaseState* s, const Step (&steps)[N], Check check) {
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.text) + " in " + std::to_string(st.field));
        char text[16];
        std::snprintf(text, sizeof text, "%s", st.text);
        s->OnEvent(st.field, 0, text);
        check(st);
    }
}

bool HaveConvert() {
    return std::system("convert -version > /dev/null 2>&1") == 0;
}

// Runs a shell command; its standard output.
std::string Output(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// ImageMagick's view of a picture: "w h" and the colours of the given pixels.
std::string MagickPixels(const std::string& path, std::initializer_list<std::pair<int, int>> at) {
    std::string fmt = "%w %h";
    for (const auto& p : at) {
        const std::string q = "p{" + std::to_string(p.first) + "," + std::to_string(p.second) + "}";
        fmt += " %[fx:int(255*" + q + ".r+.5)],%[fx:int(255*" + q + ".g+.5)],%[fx:int(255*" + q +
               ".b+.5)]";
    }
    return Output("convert '" + path + "' -format '" + fmt + "' info:");
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

Bytes Unpacked(const FrameRef& f, size_t n) {
    Bytes b(n);
    if (f) f->Unpack(b.data(), b.size());
    return b;
}

struct PictureStates : filereq_test::Requester {
    std::string Project() { return Scratch(); }

    void SetUp() override {
        Program::SetUp();
        if (!HaveConvert()) GTEST_SKIP() << "convert is not installed";
    }

    void Convert(const std::string& args, const std::string& path) {
        const std::string cmd = "convert " + args + " '" + path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // A grey picture of w x h made by convert.
    void Grey(const std::string& path, int w, int h, int grey) {
        Convert("-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'rgb(" +
                    std::to_string(grey) + "," + std::to_string(grey) + "," + std::to_string(grey) +
                    ")'",
                path);
    }
    bool TickUntilClosed(int limit = 3000) {
        for (int i = 0; i < limit && vel->AppMode == AppModeFileRequester; i++)
            Tick();
        return vel->AppMode != AppModeFileRequester;
    }
    // Ticks while the requester stays in state id.
    void TickWhile(u32 id, int limit = 3000) {
        for (int i = 0; i < limit && vel->AppMode == AppModeFileRequester && StateId() == id; i++)
            Tick();
    }
    // Opens the requester of `function` and shows `folder` of the project.
    void Open(u32 function, const std::string& folder) {
        vel->ExecuteFunction(function, 0);
        Tick();
        ASSERT_EQ(vel->AppMode, AppModeFileRequester);
        CFileReq& r = *theFileReq;
        ASSERT_TRUE(r.NavigateTo((Project() + "/" + folder).c_str()));
        ASSERT_NE(r.CurrentFolder, nullptr);
        if (!r.CurrentFolder->data->open) r.ExpandFolder(r.CurrentFolder);
        r.Relayout();
        r.ScrollY = r.CurrentFolderRowY > 32 ? r.CurrentFolderRowY - 32 : 0;
        Tick();
    }
    // Clicks the listed row of `name` in the current folder.
    void ClickRow(const char* name) {
        TreeNode* row = Requester::ClickRow(name);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(theFileReq->SelectedEntry, row);
    }
    void SetField(u32 id, i32 x, i32 y, i32 w, const char* text) {
        theFileReq->AddTextField(id, x, y, w, text);
    }
    u8 SheetAt(u32 frame, u32 x, u32 y) {
        const LayerRecord& r = vel->Active();
        EXPECT_TRUE(r.frames[frame]) << "frame " << frame;
        if (!r.frames[frame]) return 0;
        return Unpacked(r.frames[frame], vel->SheetBytes())[size_t(y) * sheetWidth + x];
    }
};

// One import of the sequence shot0001, shot0002, shot0004.
struct ImportCase {
    const char* name;
    bool collapse;
    const char* importAt;
    // Per frame: the grey of the picture on it (0 blank paper), and whether
    // it is a clone.
    std::vector<std::pair<int, bool>> frames;
};

TEST_F(PictureStates, ANumberedSequenceImportsIntoTheActiveLayerWithItsGaps) {
    const std::string frames = Project() + "/frames";
    const int greys[3] = {0, 100, 200};
    Grey(frames + "/shot0001.png", 40, 30, greys[0]);
    Grey(frames + "/shot0002.png", 40, 30, greys[1]);
    Grey(frames + "/shot0004.png", 40, 30, greys[2]);
    const ImportCase cases[] = {
        {"clones fill the gap", false, "1", {{0, false}, {100, false}, {100, true}, {200, false}}},
        {"the gap closes up", true, "1", {{0, false}, {100, false}, {200, false}}},
        {"placed at frame 3",
         false,
         "3",
         {{-1, false}, {-1, true}, {0, false}, {100, false}, {100, true}, {200, false}}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        vel->activeLayer = 2;
        Layer("oo");
        vel->activeLayer = 1;
        Layer("ooooooo");
        ASSERT_TRUE(vel->PushUndo());
        vel->modified = 0;
        const Bytes otherLayer = Unpacked(vel->layers[2].frames[1], vel->SheetBytes());

        Open(FnLoad, "frames");
        ClickRow("shot0001.png");
        ASSERT_EQ(StateId(), 2u) << "a picture sequence has its own options";
        EXPECT_EQ(animLoadOptions.fromNumber, 1u);
        EXPECT_EQ(animLoadOptions.throughNumber, 4u);
        EXPECT_STREQ(theFileReq->GetTextFieldText(5), "shot####.png");
        if (c.collapse) {
            Click(135, H() - 139); // "Advanced"
            Click(261, H() - 103); // "Collapse non-existing frames"
            EXPECT_EQ(animLoadOptions.fillMissing, 0);
        }
        SetField(313, 80, H() - 95, 48, c.importAt);
        Click(32, H() - 32);
        ASSERT_TRUE(TickUntilClosed());

        const LayerRecord& r = vel->Active();
        ASSERT_EQ(r.lastFrame, c.frames.size() - 1);
        EXPECT_EQ(r.rangeStart, 0u);
        EXPECT_EQ(r.rangeEnd, r.lastFrame);
        // The picture is centred on paper: its middle is blue ink by grey.
        const u32 cx = (sheetWidth - 40) / 2 + 20, cy = (sheetHeight - 30) / 2 + 15;
        for (u32 f = 0; f < c.frames.size(); f++) {
            SCOPED_TRACE(f);
            EXPECT_EQ(r.isClone[f], c.frames[f].second ? 1 : 0);
            if (r.isClone[f]) {
                EXPECT_EQ(r.frames[f], r.frames[f - 1]);
                EXPECT_EQ(r.thumbs[f], r.thumbs[f - 1]);
            }
            EXPECT_TRUE(r.thumbs[f]);
            const int grey = c.frames[f].first;
            EXPECT_EQ(SheetAt(f, 0, 0), BlankPaper);
            EXPECT_EQ(SheetAt(f, cx, cy), grey < 0 ? BlankPaper : u8(128 + (grey >> 2)));
        }
        EXPECT_EQ(vel->modified, 1u);
        EXPECT_EQ(vel->undoHead, nullptr) << "the undo copies were of the old frames";
        EXPECT_EQ(vel->layers[2].lastFrame, 1u) << "another layer is not touched";
        EXPECT_TRUE(Unpacked(vel->layers[2].frames[1], vel->SheetBytes()) == otherLayer);
    }
}

// The import replaces the active layer's frames: its own undo copies go,
// another layer's stay and still undo.
TEST_F(PictureStates, AnImportKeepsTheUndoCopiesOfTheOtherLayers) {
    const std::string frames = Project() + "/frames";
    Grey(frames + "/take0001.png", 40, 30, 100);
    Grey(frames + "/take0002.png", 40, 30, 200);
    vel->activeLayer = 3; // D: a stroke on frame 1
    Layer("oo");
    Current(1);
    const Bytes beforeStroke = Unpacked(vel->layers[3].frames[1], vel->SheetBytes());
    Stroke(500, 70);
    ASSERT_TRUE(vel->StoreCurrentFrame());
    ASSERT_EQ(SheetAt(1, 500, 0), 70);
    vel->activeLayer = 1; // B: a stroke, then the import over it
    Layer("ooo");
    Stroke(600, 80);

    Open(FnLoad, "frames");
    ClickRow("take0001.png");
    ASSERT_EQ(StateId(), 2u);
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    ASSERT_EQ(vel->Active().lastFrame, 1u) << "layer B holds the pictures";

    ASSERT_NE(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoHead->layer, 3u);
    EXPECT_EQ(vel->undoHead->next, nullptr) << "layer B's copy went with its frames";
    vel->ExecuteFunction(FnUndo, 0); // goes to D's frame 1
    vel->ExecuteFunction(FnUndo, 0); // lays the copy back
    EXPECT_EQ(vel->activeLayer, 3u);
    EXPECT_EQ(vel->currentFrame, 1u);
    EXPECT_TRUE(Unpacked(vel->layers[3].frames[1], vel->SheetBytes()) == beforeStroke);
    EXPECT_NE(vel->redoHead, nullptr);
}

TEST_F(PictureStates, ASequenceListedOutOfNumberOrderImportsWhole) {
    // Listed by name: shot1 shot10 shot11 shot2 shot3.
    const std::string frames = Project() + "/frames";
    const int numbers[5] = {1, 2, 3, 10, 11};
    for (int i = 0; i < 5; i++)
        Grey(frames + "/shot" + std::to_string(numbers[i]) + ".png", 40, 30, 40 * i);
    vel->activeLayer = 1;
    Layer("o");
    Open(FnLoad, "frames");
    ClickRow("shot1.png");
    ASSERT_EQ(StateId(), 2u);
    EXPECT_EQ(animLoadOptions.fromNumber, 1u);
    EXPECT_EQ(animLoadOptions.throughNumber, 11u);
    Click(135, H() - 139); // "Advanced"
    Click(261, H() - 103); // "Collapse non-existing frames"
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    const LayerRecord& r = vel->Active();
    ASSERT_EQ(r.lastFrame, 4u) << "five pictures";
    const u32 cx = (sheetWidth - 40) / 2 + 20, cy = (sheetHeight - 30) / 2 + 15;
    for (u32 f = 0; f < 5; f++)
        EXPECT_EQ(SheetAt(f, cx, cy), u8(128 + ((40 * f) >> 2))) << "in number order, frame " << f;
}

TEST_F(PictureStates, AnImportThatFailsOrIsCancelledKeepsTheLayer) {
    const std::string frames = Project() + "/frames";
    for (int i = 1; i <= 6; i++)
        Grey(frames + "/walk000" + std::to_string(i) + ".png", 40, 30, 40 * i);
    vel->activeLayer = 0;
    Layer("ooc");
    const Bytes before = Unpacked(vel->Active().frames[1], vel->SheetBytes());

    // Cancelled after a picture or two: the pictures read so far go.
    Open(FnLoad, "frames");
    ClickRow("walk0001.png");
    Click(32, H() - 32);
    ASSERT_EQ(StateId(), 4u);
    Tick();
    session.Tap(SDLK_ESCAPE);
    ASSERT_TRUE(TickUntilClosed(3));
    EXPECT_EQ(vel->Active().lastFrame, 2u);
    EXPECT_TRUE(Unpacked(vel->Active().frames[1], vel->SheetBytes()) == before);
    EXPECT_EQ(vel->modified, 0u);

    // A damaged picture in the middle: "Error loading file!" with its name,
    // and the layer stays.
    harness::WriteFile(frames + "/walk0004.png", "\x89PNG\r\n\x1a\nnot a picture");
    Open(FnLoad, "frames");
    ClickRow("walk0001.png");
    Click(32, H() - 32);
    TickWhile(4);
    ASSERT_EQ(vel->AppMode, AppModeFileRequester);
    EXPECT_EQ(StateId(), 5u);
    EXPECT_NE(FileErrorReason.find("walk0004.png"), std::string::npos) << FileErrorReason;
    Click(W() - 32, H() - 32); // OK
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(vel->Active().lastFrame, 2u);
    EXPECT_EQ(vel->Active().isClone[2], 1);
    EXPECT_TRUE(Unpacked(vel->Active().frames[1], vel->SheetBytes()) == before);
    EXPECT_EQ(vel->modified, 0u);
}

TEST_F(PictureStates, TheImportOptionsAreHeldWithinTheSequenceAndTheLayer) {
    const std::string frames = Project() + "/frames";
    for (int i = 3; i <= 7; i++)
        Grey(frames + "/pan000" + std::to_string(i) + ".png", 8, 8, 0);
    Open(FnLoad, "frames");
    ClickRow("pan0003.png");
    ASSERT_EQ(StateId(), 2u);
    BaseState* s = theStateMachine.GetCurrent();
    const struct {
        i32 field;
        const char* text;
        u32 from, through, at;
    } steps[] = {
        {310, "1", 3, 7, 1},       // before the first file: the first
        {310, "5", 5, 7, 1},       //
        {311, "9", 5, 7, 1},       // past the last file: the last
        {311, "4", 5, 7, 1},       // before "from": the last
        {311, "6", 5, 6, 1},       //
        {310, "7", 3, 6, 1},       // past "through": the first
        {313, "0", 3, 6, 1},       // frame 0 does not exist
        {313, "9996", 3, 6, 9996}, // the last picture on frame 9999
        {313, "9997", 3, 6, 1},    // ... and no further
        {313, "-4", 3, 6, 1},
    };
    TypeEach(s, steps, [](const auto& st) {
        EXPECT_EQ(animLoadOptions.fromNumber, st.from);
        EXPECT_EQ(animLoadOptions.throughNumber, st.through);
        EXPECT_EQ(animLoadOptions.importAt, st.at);
    });
    session.Tap(SDLK_ESCAPE);
    EXPECT_TRUE(TickUntilClosed());
}

TEST_F(PictureStates, ALonePictureLandsOnTheChosenFrameAndAnAnimationFileHasItsOwnOptions) {
    const std::string frames = Project() + "/frames";
    Grey(frames + "/title.jpg", 30, 20, 0);
    harness::WriteFile(frames + "/walk.VEL", "VELF");
    vel->activeLayer = 0;
    Layer("oooooo");
    Open(FnLoad, "frames");
    ClickRow("title.jpg");
    ASSERT_EQ(StateId(), 2u);
    Click(135, H() - 139); // "Advanced"
    SetField(313, 80, H() - 95, 48, "3");
    // An animation file clicked meanwhile is the animation load's.
    TreeNode* anim = CFileReq::FindChild(theFileReq->CurrentFolder, "walk.VEL");
    ASSERT_NE(anim, nullptr);
    Click(anim->data->x + 120, anim->data->y - theFileReq->ScrollY + 10);
    Tick();
    EXPECT_EQ(StateId(), 1u);
    EXPECT_EQ(theFileReq->SelectedEntry, anim);
    EXPECT_EQ(animLoadOptions.append, 0);
    ClickRow("title.jpg");
    ASSERT_EQ(StateId(), 2u);
    Click(135, H() - 139);
    SetField(313, 80, H() - 95, 48, "3");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    const LayerRecord& r = vel->Active();
    ASSERT_EQ(r.lastFrame, 2u) << "the frames after the picture are gone with the old layer";
    EXPECT_EQ(r.isClone[0], 0);
    EXPECT_EQ(r.isClone[1], 1);
    EXPECT_EQ(r.isClone[2], 0);
    const u32 cx = sheetWidth / 2, cy = sheetHeight / 2;
    EXPECT_EQ(SheetAt(0, cx, cy), BlankPaper);
    EXPECT_EQ(SheetAt(2, cx, cy), 128);
}

TEST_F(PictureStates, FramesExportAsNumberedPicturesThatImageMagickReadsAndThatImportBack) {
    vel->activeLayer = 0;
    Layer("oco");
    // Frame 0 has a blue block in its top-left corner, frame 2 at the right.
    LayerRecord& r = vel->Active();
    for (u32 f : {0u, 2u}) {
        Bytes image(vel->SheetBytes(), BlankPaper);
        for (u32 y = 0; y < 10; y++)
            for (u32 x = 0; x < 10; x++)
                image[y * sheetWidth + x + (f ? 700 : 0)] = 128;
        FrameRef frame = FrameRef::Make();
        ASSERT_TRUE(frame->Pack(image.data(), u32(image.size())));
        r.frames[f] = frame;
        if (f == 0) r.frames[1] = frame;
    }
    const Bytes f0 = Unpacked(r.frames[0], vel->SheetBytes());
    const Bytes f2 = Unpacked(r.frames[2], vel->SheetBytes());
    vel->SetCurrentFrame(0);
    LoadCurrentFrame(*vel);

    // Blue ink shade k on screen as grey 4k + 2, paper white: the pictures
    // then come back as the same shades.
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 3; ++c)
            vel->normalPalette[(128 + k) * 3 + c] = u8(4 * k + 2);
    const u8* blue = vel->normalPalette + 128 * 3;
    const std::string ink =
        std::to_string(blue[0]) + "," + std::to_string(blue[1]) + "," + std::to_string(blue[2]);
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    ASSERT_EQ(StateId(), 100u);
    Click(W() - 145, H() - 119); // "PNG"
    ASSERT_EQ(StateId(), 200u);
    EXPECT_STREQ(frameExportSettings.type, "PNG");
    EXPECT_EQ(frameExportSettings.fromFrame, 1u);
    EXPECT_EQ(frameExportSettings.toFrame, 3u);
    const std::string folder = Project() + "/frames";
    EXPECT_EQ(std::string(theFileReq->Folder), folder) << "the frames go beside the anims";
    SetField(5, 64, H() - 16, W() - 128, "walk");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());

    EXPECT_TRUE(Exists(folder + "/walk0001.PNG"));
    EXPECT_FALSE(Exists(folder + "/walk0002.PNG")) << "the clone leaves a gap";
    EXPECT_TRUE(Exists(folder + "/walk0003.PNG"));
    // ImageMagick sees the right size, the top row at the top, and the
    // screen's colours.
    EXPECT_EQ(MagickPixels(folder + "/walk0001.PNG", {{0, 0}, {0, 575}, {705, 5}}),
              "720 576 " + ink + " 255,255,255 255,255,255");
    EXPECT_EQ(MagickPixels(folder + "/walk0003.PNG", {{0, 0}, {705, 5}}),
              "720 576 255,255,255 " + ink);

    // Imported again with the gaps as clones, the layer is as it was.
    vel->activeLayer = 3;
    Open(FnLoad, "frames");
    ClickRow("walk0001.PNG");
    ASSERT_EQ(StateId(), 2u);
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    const LayerRecord& back = vel->layers[3];
    ASSERT_EQ(back.lastFrame, 2u);
    EXPECT_EQ(back.isClone[1], 1);
    EXPECT_TRUE(Unpacked(back.frames[0], vel->SheetBytes()) == f0);
    EXPECT_TRUE(Unpacked(back.frames[2], vel->SheetBytes()) == f2);
}

TEST_F(PictureStates, AnExportStopsAtTheFirstFrameThatCannotBeWritten) {
    vel->activeLayer = 0;
    Layer("oooo");
    const std::string folder = Project() + "/frames";
    // A folder where frame 2's file would go.
    ASSERT_EQ(mkdir((folder + "/cut002.TGA").c_str(), 0755), 0);
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    Click(W() - 205, H() - 119); // "TGA"
    ASSERT_EQ(StateId(), 200u);
    Click(W() - 395, H() - 103); // "###"
    EXPECT_STREQ(frameExportSettings.numbering, "%03i");
    SetField(5, 64, H() - 16, W() - 128, "cut");
    SetField(1313, 88, H() - 95, 48, "1");
    Click(32, H() - 32);
    TickWhile(201);
    ASSERT_EQ(vel->AppMode, AppModeFileRequester);
    EXPECT_EQ(StateId(), 202u) << "Error saving file!";
    EXPECT_TRUE(Exists(folder + "/cut001.TGA"));
    EXPECT_FALSE(Exists(folder + "/cut003.TGA")) << "nothing is written after the failure";
    Click(W() - 32, H() - 32); // OK
    EXPECT_TRUE(TickUntilClosed());
}

TEST_F(PictureStates, TheExportOptionsAreHeldWithinTheLayerAndClonesAreWrittenWhenAsked) {
    vel->activeLayer = 0;
    Layer("ocoo");
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    Click(W() - 205, H() - 119); // "TGA"
    ASSERT_EQ(StateId(), 200u);
    BaseState* s = theStateMachine.GetCurrent();
    const FrameExportSettings& e = frameExportSettings;
    const struct {
        i32 field;
        const char* text;
        u32 from, to, start;
    } steps[] = {
        {1310, "0", 1, 4, 1},   // there is no frame 0
        {1310, "3", 3, 4, 1},   //
        {1311, "2", 3, 3, 1},   // before "From": "From"
        {1311, "9", 3, 4, 1},   // past the layer: its last frame
        {1310, "5", 1, 4, 1},   // past "To"
        {1313, "25", 1, 4, 25}, //
        {1313, "-3", 1, 4, 0},  // file numbers are not negative
        {1311, "3", 1, 3, 0},
    };
    TypeEach(s, steps, [&e](const auto& st) {
        EXPECT_EQ(e.fromFrame, st.from);
        EXPECT_EQ(e.toFrame, st.to);
        EXPECT_EQ(e.startNumber, st.start);
        EXPECT_EQ(std::to_string(st.field == 1313   ? e.startNumber
                                 : st.field == 1310 ? e.fromFrame
                                                    : e.toFrame),
                  theFileReq->GetTextFieldText(u32(st.field)))
            << "the field shows what is taken";
    });
    Click(149, H() - 119); // "Export clones"
    EXPECT_EQ(e.exportClones, 1);
    Click(W() - 395, H() - 87); // "##"
    SetField(1313, 88, H() - 95, 48, "7");
    SetField(5, 64, H() - 16, W() - 128, "pan");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    const std::string folder = Project() + "/frames/pan";
    for (const char* n : {"07", "08", "09"})
        EXPECT_TRUE(Exists(folder + n + ".TGA")) << n;
    EXPECT_FALSE(Exists(folder + "10.TGA")) << "frame 4 is not asked for";
    EXPECT_EQ(harness::ReadFile(folder + "08.TGA"), harness::ReadFile(folder + "07.TGA"))
        << "the clone's picture is its frame's";
    EXPECT_NE(harness::ReadFile(folder + "09.TGA"), harness::ReadFile(folder + "07.TGA"));

    // An empty path is refused rather than written somewhere.
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    Click(W() - 205, H() - 119);
    ASSERT_EQ(StateId(), 200u);
    SetField(4, 64, H() - 48, W() - 128, "");
    SetField(5, 64, H() - 16, W() - 128, "nowhere");
    Click(32, H() - 32);
    TickWhile(201);
    EXPECT_EQ(StateId(), 202u);
    Click(W() - 32, H() - 32);
    EXPECT_TRUE(TickUntilClosed());
}

TEST_F(PictureStates, ChoosingAnAnimationTypeGoesBackToTheAnimationSave) {
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    Click(W() - 85, H() - 119); // "TIF"
    ASSERT_EQ(StateId(), 200u);
    EXPECT_EQ(std::string(theFileReq->Folder), Project() + "/frames");
    Click(W() - 265, H() - 103); // "VEL"
    ASSERT_EQ(StateId(), 100u);
    EXPECT_STREQ(SaveFileType, "VEL") << "the type chosen in the export stays chosen";
    EXPECT_EQ(std::string(theFileReq->Folder), Project() + "/anims");
    Click(W() - 32, H() - 32); // Cancel
    EXPECT_TRUE(TickUntilClosed());
}

TEST_F(PictureStates, ALayoutSavesAndLoadsBackAndTheLoadMarksTheAnimationModified) {
    const u8 shades[] = {BlankPaper, 192, 193, 197, 230, 254};
    for (u32 i = 0; i < vel->SheetBytes(); i++)
        vel->layoutSheet[i] = shades[(i / 7) % sizeof shades];
    const Bytes saved(vel->layoutSheet.data(), vel->layoutSheet.data() + vel->SheetBytes());
    const std::string layouts = Project() + "/layouts";

    Open(FnSaveLayout, "layouts");
    ASSERT_EQ(StateId(), 500u);
    SetField(5, 64, H() - 16, W() - 208, "plan");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    ASSERT_TRUE(Exists(layouts + "/plan.TGA"));

    // Saved again under the same name: asked first, then written.
    Open(FnSaveLayout, "layouts");
    SetField(5, 64, H() - 16, W() - 208, "plan");
    Click(32, H() - 32);
    ASSERT_EQ(StateId(), 502u) << "File exists, overwrite?";
    Click(160, H() - 64); // "Yes"
    ASSERT_TRUE(TickUntilClosed());
    // A name with the extension in another case gets no second one.
    Open(FnSaveLayout, "layouts");
    SetField(5, 64, H() - 16, W() - 208, "plan.tga");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_TRUE(Exists(layouts + "/plan.tga"));
    EXPECT_FALSE(Exists(layouts + "/plan.tga.TGA"));
    // The drop-down's other type goes through the image library.
    Open(FnSaveLayout, "layouts");
    char jpg[] = "JPG";
    theStateMachine.GetCurrent()->OnEvent(210, 0, jpg);
    SetField(5, 64, H() - 16, W() - 208, "plan");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(Output("identify -format '%m %w %h' '" + layouts + "/plan.JPG'"), "JPEG 720 576");

    vel->layoutSheet.Fill(BlankPaper);
    vel->layoutShown = 0;
    vel->modified = 0;
    // A layout stroke and a frame stroke before the load.
    vel->layoutEditing = 1;
    ASSERT_TRUE(vel->PushUndo());
    vel->layoutEditing = 0;
    ASSERT_TRUE(vel->PushUndo());
    ASSERT_TRUE(vel->PushRedoRecord(0, 0, true));
    const u32 frameCopy = vel->SheetBytes();
    Open(FnLoadLayout, "layouts");
    ASSERT_EQ(StateId(), 400u);
    ClickRow("plan.TGA");
    EXPECT_STREQ(theFileReq->GetTextFieldText(5), "plan.TGA");
    Click(32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(vel->modified, 1u);
    EXPECT_EQ(vel->layoutShown, 1u) << "the loaded layout is shown";
    // No undo step leads back to the replaced layout; the frame's stays.
    ASSERT_NE(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoHead->kind, 1u);
    EXPECT_EQ(vel->undoHead->next, nullptr);
    EXPECT_EQ(vel->undoUsed, frameCopy);
    EXPECT_EQ(vel->redoHead, nullptr);
    // Paper and the darkest red come back as they were, the other reds at
    // most two steps darker.
    for (u32 i = 0; i < vel->SheetBytes(); i++) {
        const u8 was = saved[i], now = vel->layoutSheet[i];
        if (was == BlankPaper || was == 192) {
            ASSERT_EQ(now, was) << i;
        } else {
            ASSERT_LE(now, was) << i;
            ASSERT_GE(now + 2, was) << i;
        }
    }
}

TEST_F(PictureStates, ALayoutThatCannotBeReadOrWrittenIsReportedAndChangesNothing) {
    const std::string layouts = Project() + "/layouts";
    harness::WriteFile(layouts + "/broken.png", "\x89PNG\r\n\x1a\nbroken");
    vel->layoutSheet[5] = 200;
    vel->modified = 0;
    const u32 w = sheetWidth, h = sheetHeight;

    Open(FnLoadLayout, "layouts");
    Click(9, H() - 119); // CLEAR ALL
    EXPECT_EQ(LayoutClearAllOption, 1);
    ClickRow("broken.png");
    Click(32, H() - 32);
    TickWhile(401);
    ASSERT_EQ(vel->AppMode, AppModeFileRequester);
    EXPECT_EQ(StateId(), 402u) << "Error loading file!";
    EXPECT_FALSE(FileErrorReason.empty());
    Click(W() - 32, H() - 32);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(sheetWidth, w);
    EXPECT_EQ(sheetHeight, h);
    EXPECT_EQ(vel->layoutSheet[5], 200);
    EXPECT_EQ(vel->modified, 0u);

    // A name into a folder that does not exist.
    Open(FnSaveLayout, "layouts");
    SetField(4, 64, H() - 48, W() - 128, (layouts + "/missing").c_str());
    SetField(5, 64, H() - 16, W() - 208, "plan");
    Click(32, H() - 32);
    TickWhile(501);
    ASSERT_EQ(vel->AppMode, AppModeFileRequester);
    EXPECT_EQ(StateId(), 502u) << "Error saving file!";
    // And an empty name.
    session.Tap(SDLK_ESCAPE);
    ASSERT_TRUE(TickUntilClosed());
    Open(FnSaveLayout, "layouts");
    SetField(5, 64, H() - 16, W() - 208, "");
    Click(32, H() - 32);
    TickWhile(501);
    ASSERT_EQ(vel->AppMode, AppModeFileRequester);
    EXPECT_EQ(StateId(), 502u);
    EXPECT_EQ(FileErrorReason, "No file name.");
    session.Tap(SDLK_ESCAPE);
    ASSERT_TRUE(TickUntilClosed());
}

TEST_F(PictureStates, ClearAllResetsTheAnimationToThePicturesSizeWithinTheLegalSizes) {
    const std::string layouts = Project() + "/layouts";
    const struct {
        const char* name;
        int w, h;
        u32 sheetW, sheetH;
    } cases[] = {
        {"tiny.png", 20, 10, 32, 32},
        {"small.png", 64, 48, 64, 48},
        {"wide.png", 5000, 40, 4096, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Convert("-size " + std::to_string(c.w) + "x" + std::to_string(c.h) + " xc:black",
                layouts + "/" + c.name);
        for (u32 L = 0; L < kLayerCount; L++) {
            vel->activeLayer = L;
            Layer("ooc");
        }
        vel->activeLayer = 4;
        ASSERT_TRUE(vel->PushUndo());
        viewZoom = 3.0;
        viewRotation = 0.5;

        Open(FnLoadLayout, "layouts");
        Click(9, H() - 119); // CLEAR ALL
        ClickRow(c.name);
        Click(32, H() - 32);
        ASSERT_TRUE(TickUntilClosed());

        EXPECT_EQ(sheetWidth, c.sheetW);
        EXPECT_EQ(sheetHeight, c.sheetH);
        EXPECT_EQ(vel->activeLayer, 0u);
        EXPECT_EQ(viewZoom, 1.0);
        EXPECT_EQ(viewRotation, 0.0);
        EXPECT_EQ(vel->undoHead, nullptr);
        EXPECT_EQ(vel->modified, 1u);
        for (u32 L = 0; L < kLayerCount; L++) {
            const LayerRecord& r = vel->layers[L];
            EXPECT_EQ(r.lastFrame, 0u) << L;
            ASSERT_TRUE(r.frames[0]) << L;
            ASSERT_TRUE(r.thumbs[0]) << L;
            EXPECT_TRUE(Unpacked(r.frames[0], vel->SheetBytes()) ==
                        Bytes(vel->SheetBytes(), BlankPaper));
        }
        // The black picture is the darkest red, centred or cut to the middle.
        const u32 pw = std::min<u32>(c.w, c.sheetW), ph = std::min<u32>(c.h, c.sheetH);
        const u32 x0 = (c.sheetW - pw) / 2, y0 = (c.sheetH - ph) / 2;
        EXPECT_EQ(vel->layoutSheet[y0 * c.sheetW + x0], 192);
        EXPECT_EQ(vel->layoutSheet[(y0 + ph - 1) * c.sheetW + x0 + pw - 1], 192);
        if (y0 > 0) {
            EXPECT_EQ(vel->layoutSheet[0], BlankPaper);
        }
        // The small sheet draws and thumbnails as any other.
        Tick(3);
        EXPECT_TRUE(vel->MakeThumbnail(0));
    }
}

} // namespace
