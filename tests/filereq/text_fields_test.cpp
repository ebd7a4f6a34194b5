// Text fields on the requester and the dialogs: a fast typist's keys come
// out as typed, and one Esc closes the screen whether or not a field has
// the caret.
#include <sys/stat.h>

#include <functional>
#include <string>

#include "filereq/file_req.h"
#include "functions/function_table.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "tests/filereq/requester_fixture.h"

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

} // namespace
