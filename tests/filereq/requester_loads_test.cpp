// Load after load through the requester, whose loading states keep their
// reader for as long as the program runs.
#include "filereq/anim_states.h"
#include "filereq/state_kit.h"
#include "tests/filereq/anim_set.h"
#include "tests/filereq/requester_fixture.h"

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

} // namespace
