// The error screens and the overwrite question every file kind of the
// requester shows: each state's texts, label and button ids, where its
// reason comes from, and where Yes and No lead.
#include <string>
#include <vector>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "shell/screen/widgets.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/harness/find_widget.h"

namespace {

struct RequesterScreens : filereq_test::Requester {
    bool Open() {
        // Either mode counts as open, so the check holds whichever kind of requester the
        // configuration load brings up.
        return vel->AppMode == AppModeFileRequester || vel->AppMode == AppModeSetupFileRequester;
    }
    const Widget* Find(u32 type, u32 id) { return FindShownWidget(*theFileReq, type, id); }
    std::string Text(u32 type, u32 id) {
        const Widget* w = Find(type, id);
        return w && w->text ? w->text : "<none>";
    }
    // Opens the requester and shows state id as entered with arg.
    void Show(u32 id, uintptr_t arg) {
        vel->ExecuteFunction(FnLoadConfig, 0);
        // Two ticks let the requester come up before its state is replaced.
        Tick(2);
        ASSERT_TRUE(Open());
        theStateMachine.SetStart(id);
        ASSERT_EQ(theStateMachine.GetCurrentId(), id);
        // The state is entered here so that it lays out its screen for arg; argument 0 gives the
        // error screen, while 1 on a save state gives the overwrite question.
        theStateMachine.GetCurrent()->Enter(arg);
    }
    // Closes the requester through the OK of a load error screen.
    void CloseThroughOk() {
        // State 5's OK closes the requester whichever state was current, including a writer left
        // half done.
        theStateMachine.SetStart(5);
        theStateMachine.GetCurrent()->Enter(0);
        // OK sits 32 pixels in from the bottom-right corner on every error screen.
        Click(W() - 32, H() - 32);
        EXPECT_FALSE(Open());
    }
};

struct ErrorScreen {
    u32 state;
    const char* message;
    u32 label;         // the reason is label + 1
    bool sharedReason; // the reason is the one the file states keep
};

TEST_F(RequesterScreens, ErrorScreensShowTheirMessageAndReasonUnderOk) {
    // Rows 602 and 702 are the only ones whose reason does not come from FileErrorReason. For
    // example, row 802 shows its message at label 103 and its reason at 104.
    const ErrorScreen screens[] = {
        {5, "Error loading file!", 1102, true},    {302, "Error loading file!", 1102, true},
        {402, "Error loading file!", 1102, true},  {802, "Error loading file!", 103, true},
        {602, "Error loading file!", 1102, false}, {202, "Error saving file!", 103, true},
        {102, "Error saving file!", 103, true},    {502, "Error saving file!", 103, true},
        {902, "Error saving file!", 103, true},    {702, "Error saving file!", 103, false},
    };
    for (const ErrorScreen& s : screens) {
        SCOPED_TRACE(s.state);
        // This is set before every Show because the label takes its copy when the state is
        // entered.
        FileErrorReason = "the disk is full";
        Show(s.state, 0);
        EXPECT_EQ(Text(WidgetLabel, s.label), s.message);
        EXPECT_EQ(Text(WidgetIconButton, 2), "OK");
        EXPECT_EQ(Find(WidgetIconButton, 101), nullptr) << "no question";
        if (s.sharedReason) {
            EXPECT_EQ(Text(WidgetLabel, s.label + 1), "the disk is full");
            // The label keeps its own copy: a later failure does not change it.
            FileErrorReason = "another reason";
            EXPECT_EQ(Text(WidgetLabel, s.label + 1), "the disk is full");
        } else {
            EXPECT_NE(Text(WidgetLabel, s.label + 1), "the disk is full")
                << "a configuration says why the configuration failed";
        }
        CloseThroughOk();
    }
    // A load that succeeded with part of the file left out or replaced says
    // that it loaded; the sentence says what.
    FileErrorReason = kFrameRateLeftOut;
    // kLoadedWithNote turns load error state 5 into the success message, with the note as the
    // reason line.
    Show(5, reqkit::kLoadedWithNote);
    EXPECT_EQ(Text(WidgetLabel, 1102), "File loaded!");
    EXPECT_EQ(Text(WidgetLabel, 1103), kFrameRateLeftOut);
    EXPECT_EQ(Text(WidgetIconButton, 2), "OK");
    CloseThroughOk();
    // No reason, no reason line.
    FileErrorReason.clear();
    Show(302, 0);
    // An empty reason leaves out label 1103 entirely rather than showing it empty.
    EXPECT_EQ(Find(WidgetLabel, 1103), nullptr);
    CloseThroughOk();
}

TEST_F(RequesterScreens, ALongReasonIsShownWholeWithItsPathOnALineOfItsOwn) {
    const std::string folder = "/home/someone/Velloma/Projects/" + std::string(30, 'f');
    const std::string name = folder + "/a walk cycle with a long name.KEL";
    struct Case {
        const char* what;
        std::string reason;
        std::vector<std::string> lines; // "~" stands for a shortened path
    } cases[] = {
        {"short: under the message", "No space left on device", {"No space left on device"}},
        {"a path and the reason",
         "Cannot replace " + name + ": Permission denied",
         {"Cannot replace", name + ":", "Permission denied"}},
        {"a path wider than the screen",
         "Cannot create " + name + name + ": No space left on device",
         {"Cannot create", "~", "No space left on device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileErrorReason = c.reason;
        Show(102, 0);
        // The left edge of OK; every reason line must end at or before it.
        const u32 okLeft = W() - 72;
        std::string shown;
        // State 102's message is label 103, so its reason lines are 104 to 107. Any id past the
        // case's line count must not be shown.
        for (u32 i = 0; i < 4; i++) {
            const Widget* w = Find(WidgetLabel, 104 + i);
            if (i >= c.lines.size()) {
                EXPECT_EQ(w, nullptr) << i;
                continue;
            }
            ASSERT_NE(w, nullptr) << i;
            const std::string text = w->text;
            EXPECT_LE(w->x + i32(theFileReq->TextWidth(w->text)), i32(okLeft)) << text;
            EXPECT_LT(w->y + 8, H()) << text;
            if (c.lines[i] == "~") {
                EXPECT_NE(text.find("..."), std::string::npos) << text;
                EXPECT_EQ(text.substr(0, 20), name.substr(0, 20)) << "the start of the path";
                // The name's last 9 characters plus ":" make 10, so the shortened line keeps the
                // end of the path and its colon after the "...".
                EXPECT_EQ(text.substr(text.size() - 10), name.substr(name.size() - 9) + ":");
            } else {
                EXPECT_EQ(text, c.lines[i]);
            }
            if (i > 0) {
                // Label 103 + i is the line above this one.
                EXPECT_GT(w->y, Find(WidgetLabel, 103 + i)->y) << "lines go down";
            }
        }
        CloseThroughOk();
    }
}

TEST_F(RequesterScreens, TheOverwriteQuestionLeadsToTheWriterOrClosesTheRequester) {
    // Each writer id is its question id minus one, for example 502 leads to 501.
    const std::pair<u32, u32> questions[] = {{102, 101}, {502, 501}, {702, 701}, {902, 901}};
    for (const auto& [question, writer] : questions) {
        SCOPED_TRACE(question);
        Show(question, 1);
        EXPECT_EQ(Text(WidgetLabel, 103), "File exists, overwrite?");
        EXPECT_EQ(Text(WidgetIconButton, 101), "No");
        EXPECT_EQ(Text(WidgetIconButton, 102), "Yes");
        EXPECT_EQ(Find(WidgetIconButton, 2), nullptr) << "no OK";
        // Event 102 is the id of the Yes button.
        EXPECT_EQ(theStateMachine.GetCurrent()->OnEvent(102, 0, nullptr), 1);
        EXPECT_EQ(theStateMachine.GetCurrentId(), writer) << "Yes writes";
        // The writer is stopped before it writes, so only the state switch is tested.
        theStateMachine.GetCurrent()->Abort();
        CloseThroughOk();

        Show(question, 1);
        // This is cleared so that the check below sees only what No sets.
        FileReqDone = 0;
        EXPECT_EQ(theStateMachine.GetCurrent()->OnEvent(101, 0, nullptr), 0);
        EXPECT_EQ(FileReqDone, 1) << "No closes the requester";
        // After No the requester may take a few ticks to close, so up to ten are allowed.
        for (int i = 0; i < 10 && Open(); i++)
            Tick();
        EXPECT_FALSE(Open());
    }
}

} // namespace
