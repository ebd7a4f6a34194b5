// Text fields on the requester and the dialogs: a fast typist's keys come
// out as typed, one Esc closes the screen whether or not a field has the
// caret, and a key goes only where it was aimed: a press a question or a
// shortcut acted on, or one typed before a field had the caret, is never
// typed into the field.
#include <sys/stat.h>

#include <functional>
#include <string>

#include "filereq/file_req.h"
#include "functions/function_table.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "tests/filereq/anim_set.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/harness/find_widget.h"

namespace {

struct TextFields : filereq_test::Requester {
    // The screen whose widgets have the input: the requester while it is
    // open, else the central object's dialogs.
    CRefreshable& Screen() {
        if (vel->AppMode == AppModeFileRequester) return *theFileReq;
        return *vel;
    }
    // The text field with the caret, or null.
    Widget* Focused() {
        CRefreshable& s = Screen();
        for (u32 i = 0; i < s.widgetCount; i++)
            if (s.widgets[i].type == WidgetTextField && s.widgets[i].visible == 1 &&
                s.widgets[i].state == 1)
                return &s.widgets[i];
        return nullptr;
    }

    // Ticks enough for every queued event and press to be taken.
    void Settle() { Tick(60); }
    // What the field with the caret holds: the bottom bar's number input
    // while it is open, else the requester's or dialog's field.
    std::string FieldText() {
        if (vel->AppMode == AppModeTextInput) return std::string(vel->InputText, vel->InputLength);
        const Widget* w = Focused();
        return w ? w->fieldBuffer : "(no caret)";
    }
    // A click on the requester's name field, found where the screen laid it out.
    void ClickNameField() {
        const Widget* w = FindShownWidget(*theFileReq, WidgetTextField, 5);
        ASSERT_NE(w, nullptr) << "the requester shows a name field";
        Click(w->x + 40, w->y + 4);
    }
    void Chord(SDLKey modifier, SDLKey key) {
        session.KeyDown(modifier);
        session.Tap(key);
        session.KeyUp(modifier);
    }
    // The quit question opened by `ask`, then answered No with the N key.
    void QuitAnsweredNo(const std::function<void()>& ask) {
        ask();
        Settle();
        ASSERT_EQ(vel->AppMode, u32(AppModeQuitDialog));
        session.Tap(SDLK_n);
        Settle();
    }
    void ToDrawingMode() {
        for (int i = 0; i < 3 && vel->AppMode != AppModeDrawing; i++) {
            session.Tap(SDLK_ESCAPE);
            Settle();
        }
    }
};

TEST_F(TextFields, TheSaveRequestersNameFieldHoldsAFastTypistsName) {
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick(2);
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
    const std::string folder = theFileReq->Folder;
    Widget* field = Focused();
    ASSERT_NE(field, nullptr) << "the name field has the caret";
    ASSERT_EQ(field->id, 5u);
    for (size_t i = std::strlen(field->fieldBuffer); i > 0; i--)
        session.Tap(SDLK_BACKSPACE);
    Tick();
    const char* typed = "Fast_Name_A1";
    session.TypeBurst(typed);
    Tick(); // a tick for each event
    for (int i = 0; i < 60 && KeyQueue::Count() > 0; i++)
        Tick();
    EXPECT_STREQ(theFileReq->GetTextFieldText(5), typed);

    // Saved under exactly that name.
    session.Tap(SDLK_RETURN);
    for (int i = 0; i < 200 && vel->AppMode != AppModeDrawing; i++)
        Tick();
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    struct stat st;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + typed + ".KEL";
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
}

struct EscCase {
    const char* what;
    std::function<void(TextFields&)> open;
    u32 mode;
};

TEST_F(TextFields, OneEscClosesEveryScreenWithACaretInAField) {
    auto run = [](u32 fn, u32 arg = 0) {
        return [fn, arg](TextFields& t) { t.vel->ExecuteFunction(fn, arg); };
    };
    // A field that has no caret when its screen opens is clicked first.
    auto clickField = [](u32 fn, int x, int dy) {
        return [fn, x, dy](TextFields& t) {
            t.vel->ExecuteFunction(fn, 0);
            t.Tick(2);
            t.Click(x, t.H() - dy);
        };
    };
    const EscCase cases[] = {
        {"save as", run(FnSaveAs), AppModeFileRequester},
        {"the first save", run(FnSave), AppModeFileRequester},
        {"the first Ctrl S",
         [](TextFields& t) {
             t.session.KeyDown(SDLK_LCTRL);
             t.session.Tap(SDLK_s);
             t.session.KeyUp(SDLK_LCTRL);
         },
         AppModeFileRequester},
        {"new project", run(FnNewProject), AppModeFileRequester},
        {"load, the caret in the path field", clickField(FnLoad, 100, 45), AppModeFileRequester},
        {"save layout, the caret in the name field", clickField(FnSaveLayout, 100, 13),
         AppModeFileRequester},
        {"sheet size", run(FnNewSize), AppModeNewSizeDialog},
        {"sound start", run(FnSetSoundStart, 1), AppModeSoundOffsetDialog},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        c.open(*this);
        Tick(3);
        ASSERT_EQ(vel->AppMode, c.mode);
        ASSERT_NE(Focused(), nullptr) << "a field has the caret";
        session.Tap(SDLK_ESCAPE);
        Tick(3);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << "one Esc closes";
        // Left open, a second Esc puts it away for the next case.
        for (int i = 0; i < 2 && vel->AppMode != AppModeDrawing; i++) {
            session.Tap(SDLK_ESCAPE);
            Tick(3);
        }
    }
}

// A screen with a text field, brought to where its field has the caret and
// holds `held`; `finish` presses Return and checks what it did.
struct FieldScreen {
    const char* what;
    std::function<void(TextFields&)> open;
    const char* held;
    std::function<void(TextFields&)> finish;
};

std::vector<FieldScreen> FieldScreens(const std::string& anims) {
    const std::string saved = anims + "/Untitled.KEL", typo = anims + "/Untitledn.KEL";
    auto exists = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    };
    return {
        {"the save requester's name, with the caret as it opens",
         [](TextFields& t) { t.vel->ExecuteFunction(FnSaveAs, 0); }, "Untitled",
         [=](TextFields& t) {
             std::remove(saved.c_str());
             t.session.Tap(SDLK_RETURN);
             for (int i = 0; i < 300 && t.vel->AppMode != AppModeDrawing; i++)
                 t.Tick();
             EXPECT_TRUE(exists(saved)) << "saved as " << saved;
             EXPECT_FALSE(exists(typo)) << "saved as " << typo;
             std::remove(saved.c_str());
         }},
        {"the load requester's name, clicked and typed",
         [](TextFields& t) {
             t.vel->ExecuteFunction(FnLoad, 0);
             t.Settle();
             t.ClickNameField();
             t.session.TypeBurst("short.KEL");
         },
         "short.KEL",
         [](TextFields& t) {
             std::snprintf(t.vel->animationTitle, sizeof t.vel->animationTitle, "before");
             t.session.Tap(SDLK_RETURN);
             for (int i = 0; i < 400 && t.vel->AppMode != AppModeDrawing; i++) {
                 t.Tick();
                 if (t.StateId() == 66) t.Click(32, t.H() - 32); // Yes, over unsaved work
             }
             EXPECT_EQ(t.vel->AppMode, u32(AppModeDrawing)) << "loaded";
             EXPECT_NE(std::string(t.vel->animationTitle).find("short"), std::string::npos)
                 << t.vel->animationTitle;
         }},
        {"the frames per second of the bottom bar, clicked and typed",
         [](TextFields& t) {
             t.Click(t.W() - 30, t.H() - 5);
             t.Settle();
             t.session.TypeBurst("24");
         },
         "24",
         [](TextFields& t) {
             t.vel->framesPerSecond = 7.0f;
             t.session.Tap(SDLK_RETURN);
             t.Settle();
             EXPECT_EQ(t.vel->AppMode, u32(AppModeDrawing));
             EXPECT_EQ(t.vel->framesPerSecond, 24.0f);
         }},
    };
}

// What may come between a field and the user: `before` runs in the drawing
// mode before the field's screen opens, `during` while the field has the
// caret.
struct Interruption {
    const char* what;
    std::function<void(TextFields&)> before, during;
};

TEST_F(TextFields, AKeyThatAQuestionOrAShortcutTookNeverReachesAField) {
    const anim_set::AnimSet& set = anim_set::AnimSet::Get();
    anim_set::WriteAll(Scratch("anims") + "/short.KEL", anim_set::ReadAll(set.Path("short.KEL")));
    auto none = [](TextFields&) {};
    auto quit = [](std::function<void(TextFields&)> ask) {
        return [ask](TextFields& t) { t.QuitAnsweredNo([&] { ask(t); }); };
    };
    // A question of the drawing mode, answered by key.
    auto question = [](std::function<void(TextFields&)> ask, u32 mode, SDLKey answer) {
        return [=](TextFields& t) {
            ask(t);
            t.Settle();
            ASSERT_EQ(t.vel->AppMode, mode);
            t.session.Tap(answer);
            t.Settle();
            ASSERT_EQ(t.vel->AppMode, u32(AppModeDrawing));
        };
    };
    const Interruption interruptions[] = {
        {"F12, answered N", none, quit([](TextFields& t) { t.session.Tap(SDLK_F12); })},
        {"the close box, answered N", none, quit([](TextFields& t) { t.session.CloseRequest(); })},
        {"Ctrl Q, answered N", none, quit([](TextFields& t) { t.Chord(SDLK_LCTRL, SDLK_q); })},
        {"Alt F4, answered N", none, quit([](TextFields& t) { t.Chord(SDLK_LALT, SDLK_F4); })},
        {"the New question answered N before",
         question([](TextFields& t) { t.vel->ExecuteFunction(FnNew, 0); }, AppModeNewDialog,
                  SDLK_n),
         none},
        {"the merge question answered N before",
         question([](TextFields& t) { t.vel->OpenMergeDialog(0, 1); }, AppModeMergeDialog, SDLK_n),
         none},
        {"the sound start question answered Esc before",
         question([](TextFields& t) { t.vel->ExecuteFunction(FnSetSoundStart, 1); },
                  AppModeSoundOffsetDialog, SDLK_ESCAPE),
         none},
        {"shortcuts of the drawing mode before",
         [](TextFields& t) {
             t.session.TypeBurst("12");
             t.Chord(SDLK_LCTRL, SDLK_z);
             t.Chord(SDLK_LCTRL, SDLK_2);
             t.Chord(SDLK_LALT, SDLK_1);
             t.Settle();
             ASSERT_EQ(t.vel->AppMode, u32(AppModeDrawing));
         },
         none},
    };
    for (const FieldScreen& screen : FieldScreens(Scratch("anims"))) {
        for (const Interruption& in : interruptions) {
            SCOPED_TRACE(std::string(screen.what) + ", " + in.what);
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
            in.before(*this);
            screen.open(*this);
            Settle();
            ASSERT_EQ(FieldText(), screen.held) << "before";
            in.during(*this);
            EXPECT_EQ(FieldText(), screen.held) << "after";
            screen.finish(*this);
            ToDrawingMode();
        }
    }
}

TEST_F(TextFields, KeysTypedBeforeAClickGivesTheNameFieldTheCaretAreDropped) {
    const anim_set::AnimSet& set = anim_set::AnimSet::Get();
    anim_set::WriteAll(Scratch("anims") + "/short.KEL", anim_set::ReadAll(set.Path("short.KEL")));
    const struct {
        const char* what;
        u32 function;
    } requesters[] = {{"load", FnLoad},
                      {"cutout", FnLoadCutout},
                      {"sound", FnLoadSound},
                      {"configuration", FnLoadConfig}};
    for (const auto& r : requesters) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        vel->ExecuteFunction(r.function, 0);
        Settle();
        ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
        ASSERT_EQ(Focused(), nullptr) << "the requester opens without a caret";
        const char* field = theFileReq->GetTextFieldText(5);
        ASSERT_NE(field, nullptr);
        const std::string held = field;
        const u32 state = StateId();
        session.TypeBurst("short.KEL");
        session.Tap(SDLK_RETURN);
        Settle();
        ClickNameField();
        Settle();
        EXPECT_EQ(vel->AppMode, u32(AppModeFileRequester)) << "nothing was chosen";
        EXPECT_EQ(StateId(), state);
        EXPECT_EQ(FieldText(), held) << "nothing typed before the click";
        if (r.function == FnLoad) {
            // Typed after the click, the name loads its file.
            for (size_t i = held.size(); i > 0; i--)
                session.Tap(SDLK_BACKSPACE);
            session.TypeBurst("short.KEL");
            Settle();
            EXPECT_EQ(FieldText(), "short.KEL");
            session.Tap(SDLK_RETURN);
            for (int i = 0; i < 400 && vel->AppMode != AppModeDrawing; i++) {
                Tick();
                if (StateId() == 66) Click(32, H() - 32); // Yes, over unsaved work
            }
            EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << "loaded";
            EXPECT_NE(std::string(vel->animationTitle).find("short"), std::string::npos)
                << vel->animationTitle;
        }
        ToDrawingMode();
    }
}

} // namespace
