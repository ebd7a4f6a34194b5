// Load after load through the requester, whose loading states keep their
// reader for as long as the program runs.
#include "filereq/anim_states.h"
#include "filereq/state_kit.h"
#include "shell/screen/widgets.h"
#include "tests/filereq/anim_set.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/harness/find_widget.h"

namespace {

using namespace anim_set;

// The same through the requester, whose loading states keep their reader
// for as long as the program runs: Esc cancels a load midway, a damaged
// file ends on the error screen, and each good file ends in the animation
// as a reader of its own reads it.
struct RequesterLoads : filereq_test::Requester {
    filereq_test::OnePieceATick onePiece;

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

// A name typed into the name field, with or without its extension and in
// any case, loads the file it names; ".VEL" is added to a bare name.
TEST_F(RequesterLoads, ATypedNameLoadsTheFileItNames) {
    const AnimSet& set = AnimSet::Get();
    for (const char* name : {"short.KEL", "one.VEL"})
        WriteAll(Scratch("anims") + "/" + name, ReadAll(set.Path(name)));
    struct Case {
        const char* typed;
        const char* file;
    } cases[] = {{"short.KEL", "short.KEL"},
                 {"short.kel", "short.KEL"},
                 {"one", "one.VEL"},
                 {"one.VEL", "one.VEL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
        ASSERT_EQ(StateId(), 1u);
        theFileReq->AddTextField(5, 64, H() - 16, W() - 208, c.typed);
        Click(32, H() - 32);                      // Load
        if (StateId() == 66) Click(32, H() - 32); // Yes, over unsaved work
        for (int i = 0; i < 400 && vel->AppMode == AppModeFileRequester; i++)
            Tick();
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing))
            << "loaded; state " << StateId() << ": " << FileErrorReason;
        EXPECT_EQ(DiffersFromAnimation(ReadAlone(set.Path(c.file), IsKel(c.file)).doc), "");
    }
}

// Writes an animation of w x h: a drawing with ink out to the far corner on
// the layout and on each frame, two frames on the first layer and one on
// each other (a one-layer file holds the first).
void WriteAnimation(const std::string& path, bool kel, u32 w, u32 h, u32 seed) {
    const u32 savedW = sheetWidth, savedH = sheetHeight;
    sheetWidth = w;
    sheetHeight = h;
    {
        SheetState s;
        ASSERT_TRUE(s.ResizePixelBuffers());
        const size_t n = size_t(w) * h;
        auto drawing = [&](u32 k) {
            Bytes img = PencilDrawingOfDensity(w, h, 40000, seed + k);
            img[n - 1] = u8(64 + k); // the far corner, outside any smaller sheet
            return img;
        };
        const Bytes layout = drawing(99);
        std::copy(layout.begin(), layout.end(), s.layoutSheet.data());
        std::fill(s.sheet.data(), s.sheet.data() + n, BlankPaper);
        for (u32 L = 0; L < kLayerCount; L++) {
            LayerRecord& r = s.layers[L];
            r.lastFrame = r.rangeEnd = L == 0 ? 1 : 0;
            for (u32 f = 0; f <= r.lastFrame; f++) {
                const Bytes img = drawing(10 * L + f);
                u8 t[kThumbBytes];
                BuildThumbnail(img.data(), w, h, t);
                r.frames[f] = FrameRef::Make();
                r.thumbs[f] = FrameRef::Make();
                r.frames[f]->Pack(img.data(), u32(img.size()));
                r.thumbs[f]->Pack(t, kThumbBytes);
                r.isClone[f] = 0;
            }
        }
        AnimFileWriter writer;
        AnimSaveSource src;
        src.sheet = &s;
        src.frameRate = 15.0f;
        src.sheetWidth = w;
        src.sheetHeight = h;
        EXPECT_TRUE(writer.Begin(path.c_str(), kel, src)) << writer.Error();
        while (!writer.AllFramesWritten())
            EXPECT_TRUE(writer.Step(16));
        EXPECT_TRUE(writer.Finish()) << writer.Error();
    }
    sheetWidth = savedW;
    sheetHeight = savedH;
}

// A file chosen by a click on its row and one named in the name field (Load
// pressed, or Return in the field) end in the same choice: the same
// question over unsaved work, the same fit and sheet size, the same
// document frame for frame.
TEST_F(RequesterLoads, ATypedNameLoadsWhatAClickOnItsRowLoads) {
    const struct File {
        const char* name;
        u32 w, h;
    } files[] = {{"small.KEL", 720, 576},
                 {"large.KEL", 4096, 1744},
                 {"small.VEL", 720, 576},
                 {"large.VEL", 4096, 1744}};
    for (const File& f : files)
        WriteAnimation(Scratch("anims") + "/" + f.name, IsKel(f.name), f.w, f.h, f.w);
    enum How { kClick, kTypedLoad, kTypedReturn };
    for (const File& f : files) {
        const bool kel = IsKel(f.name);
        // A click takes a six-layer file at its own size and crops or
        // centres a one-layer file onto the sheet.
        AnimDocument expected;
        ASSERT_EQ(ReadWhole(Scratch("anims") + "/" + f.name, kel, &expected, 720, 576, kel ? 3 : 0),
                  "");
        const u32 sheetW = kel ? f.w : 720, sheetH = kel ? f.h : 576;
        for (How how : {kClick, kTypedLoad, kTypedReturn}) {
            SCOPED_TRACE(std::string(f.name) + (how == kClick       ? ", clicked"
                                                : how == kTypedLoad ? ", typed, Load"
                                                                    : ", typed, Return"));
            sheetWidth = 720;
            sheetHeight = 576;
            vel->NewAnimation();
            vel->activeLayer = 2;
            vel->modified = 1;
            vel->ExecuteFunction(FnLoad, 0);
            Tick();
            ASSERT_EQ(StateId(), 1u);
            if (how == kClick) {
                ASSERT_NE(ClickRow(f.name), nullptr);
                Click(32, H() - 32); // Load
            } else {
                theFileReq->AddTextField(5, 64, H() - 16, W() - 208, f.name);
                if (how == kTypedLoad) {
                    Click(32, H() - 32);
                } else {
                    theFileReq->FocusTextField(5);
                    session.Tap(SDLK_RETURN);
                    Tick(2);
                }
            }
            EXPECT_EQ(StateId() == 66, kel) << "asked before unsaved work is closed";
            if (StateId() == 66) Click(32, H() - 32); // Yes
            for (int i = 0; i < 400 && vel->AppMode == AppModeFileRequester; i++)
                Tick();
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing))
                << "loaded; state " << StateId() << ": " << FileErrorReason;
            EXPECT_EQ(sheetWidth, sheetW);
            EXPECT_EQ(sheetHeight, sheetH);
            EXPECT_EQ(DiffersFromAnimation(expected), "");
        }
    }
    sheetWidth = 720;
    sheetHeight = 576;
    vel->NewAnimation();
}

// A typed name that names no file in the folder on show says so above the
// fields and loads nothing; the message goes once a row is chosen.
TEST_F(RequesterLoads, ATypedNameThatMatchesNoFileSaysSo) {
    for (const char* name : {"short.KEL", "one.VEL"})
        WriteAll(Scratch("anims") + "/" + name, ReadAll(AnimSet::Get().Path(name)));
    auto shown = [&](u32 type, u32 id) {
        const Widget* w = FindShownWidget(*theFileReq, type, id);
        return w && w->visible ? w : nullptr;
    };
    auto message = [&]() -> std::string {
        const Widget* w = shown(WidgetLabel, 1001);
        return w && w->text ? w->text : "";
    };
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "Load");
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
        ASSERT_EQ(StateId(), 1u);
        ASSERT_NE(ClickRow("short.KEL"), nullptr); // chosen first, then a name typed
        theFileReq->AddTextField(5, 64, H() - 16, W() - 208, "walk");
        if (byReturn) {
            theFileReq->FocusTextField(5);
            session.Tap(SDLK_RETURN);
            Tick(2);
        } else {
            theFileReq->SelectedEntry = nullptr; // Load goes on with the typed name
            Click(32, H() - 32);
        }
        EXPECT_EQ(StateId(), 1u) << "nothing is loaded";
        EXPECT_EQ(message(), "No file named \"walk.VEL\" in this folder.");
        EXPECT_EQ(theFileReq->SelectedEntry, nullptr) << "nothing stays chosen";
        EXPECT_EQ(shown(WidgetCheckbox, 217), nullptr) << "no options under the message";
        ASSERT_NE(ClickRow("one.VEL"), nullptr); // another row: no double click
        Tick();
        EXPECT_EQ(message(), "") << "a chosen row takes the message away";
        EXPECT_NE(shown(WidgetCheckbox, 217), nullptr);
        Click(W() - 32, H() - 32); // Cancel
        for (int i = 0; i < 20 && vel->AppMode == AppModeFileRequester; i++)
            Tick();
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

} // namespace
