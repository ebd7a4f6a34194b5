// Every notice's words fit their place at every screen size: the file
// requester's error and "File loaded!" screens, its overwrite question, and
// the program's notice box. Each text stays whole, inside the screen (or the
// box), and clear of the buttons and of the other lines, as laid out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "filereq/state_machine.h"
#include "functions/function_table.h"
#include "gfx/regions.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "tests/harness/started_program.h"

namespace {

// The reasons the requester's screens can give, as the program words them.
// A reason with a file's path gets its path from the test.
const std::vector<std::string>& Reasons() {
    // Built once on first call and returned by reference. The entries with 9999s and full paths
    // give the longest texts the screens must break into lines.
    static const std::vector<std::string> reasons = {
        // what a load left out
        kSoundLeftOut,
        kFrameRateLeftOut,
        kSoundAndFrameRateLeftOut,
        // animations
        "the file ends early",
        "not enough memory to load the file",
        "the file is too short",
        "cannot open the file",
        "not an animation file",
        "unknown version",
        "bad frame count",
        "bad sheet size",
        "bad preview",
        "bad layout sheet",
        "cannot fit the layout sheet",
        "bad clone flag",
        "The layer would pass 9999 frames: nothing was appended.",
        "Not enough memory.",
        "Not enough memory for the file's sheet size.",
        "No file name.",
        "No folder to save into.",
        "Not saved: the thumbnail of frame 9999 of layer F is not of the sheet's size; the file "
        "was not written.",
        "Not saved: the sheet does not hold 4096 x 1744 pixels; the file was not written.",
        // cutouts
        "Cannot open the file.",
        "Not a cutout file.",
        "The file is cut short.",
        "The frame count is out of range.",
        "The cutout is larger than the sheet.",
        "The grab handle is out of range.",
        "Unknown play direction.",
        "Out of memory.",
        "A frame cannot be read.",
        "The file is too long",
        "No cutout to save.",
        "A frame of the cutout is missing.",
        // pictures and sequences
        "There is no picture to save.",
        "The picture is too large for a TGA file.",
        "The file name has no extension.",
        "There is not enough memory to save the picture.",
        "The image library cannot build the picture.",
        "The image library cannot write this type of file.",
        "No picture could be read.",
        "Not enough memory for the picture's sheet size.",
        // sounds
        "Sound is off: the audio device could not be opened",
        "The WAV file has too many channels",
        "The sound is too long to convert",
        "Not enough memory to convert the sound",
        "The sound converter gave a length outside its buffer",
        "The WAV file holds no sound data",
        "Not enough memory for the sound",
        // configurations
        "Not a configuration file.",
        // writing files, with a path
        "Cannot replace /home/someone/Velloma/vel_projects/Scratch/anims/walk cycle.KEL: "
        "Permission denied",
        "Cannot replace /home/someone/Velloma/vel_projects/Scratch/anims/walk.KEL: it is a "
        "device, pipe or socket, not a file",
        "Cannot load sound /home/someone/Velloma/vel_projects/Scratch/misc/tone.wav: The file "
        "ended while it was read: only part of the sound was loaded",
    };
    return reasons;
}

// What the program's notice box says.
const std::vector<std::string>& NoticeTexts() {
    // The texts passed to ShowNotice. As with the reasons, the long memory and path messages are
    // there to make the box lay out several lines.
    static const std::vector<std::string> texts = {
        "Not enough memory to store the drawing on the sheet; the frame was not changed.",
        "Not enough memory to store the drawing on the sheet; the requester was not opened.",
        "Not enough memory to store the drawing on the sheet; nothing was saved.",
        "Not enough memory to store the drawing on the sheet; nothing was cut.",
        "Not enough memory to make the cut; nothing was cut.",
        "Not enough memory to make a blank frame; the frames were not changed.",
        "Not enough memory to copy a drawing the range shares with a frame outside it; the "
        "frames were not changed.",
        "Not enough memory to clear every frame; 9998 of 9999 frames were cleared, the others "
        "keep their drawings.",
        "Not enough memory to keep a redo copy of the sheet; nothing was undone.",
        "Not enough memory to keep an undo copy of the sheet; nothing was redone.",
        "Not enough memory to store the frame; nothing was undone.",
        "Not enough memory to convert every frame; 9998 of 9999 frames were converted, the "
        "others are as they were.",
        "Not enough memory to add every frame; 9997 of 9998 frames were added.",
        "Not enough memory to merge the layers; both layers are as they were.",
        "Not enough memory to resize the sheet; the animation was not changed.",
        "Not enough memory to start a new animation; the animation was not changed.",
        "Not saved: the thumbnail of frame 9999 of layer F is not of the sheet's size; the file "
        "was not written.",
        "Not saved: the sheet does not hold 4096 x 1744 pixels; the file was not written.",
        "Cannot save the animation.",
        "No file name.",
        "Cannot replace /home/someone/Velloma/vel_projects/Scratch/anims/walk cycle.KEL: "
        "Permission denied",
        "Cannot create /home/someone/Velloma/vel_projects/Scratch/misc/a configuration with a "
        "long name.CFG: No space left on device",
    };
    return texts;
}

// Edges are half-open. Overlaps needs shared area, so a box at x 0 with w 10 and one at x 10 do
// not overlap, because 10 < 10 is false. Holds accepts a box that lies flush with the outer edge.
struct Box {
    i64 x, y, w, h;
    bool Overlaps(const Box& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool Holds(const Box& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << b.w << "x" << b.h << " at " << b.x << "," << b.y;
}

// The labels and buttons a screen shows, with the room each takes.
struct Laid {
    std::vector<std::pair<std::string, Box>> labels;
    std::vector<Box> buttons;
    const Widget* panel = nullptr;
};

// Only widgets whose visible is exactly 1 count. Each label is measured as a single line: its
// width comes from the screen's own TextWidth and its height is the small font's line. A long text
// can therefore only fit if the screen split it into separate labels. Buttons take the icon
// button's size whatever the widget holds, and the last visible panel found is the one kept.
Laid LaidOut(CRefreshable& screen) {
    Laid laid;
    const i64 lineHeight = gfxregion::kFontSmall1.h;
    for (u32 i = 0; i < screen.widgetCount; i++) {
        const Widget& w = screen.widgets[i];
        if (w.visible != 1) continue;
        if (w.type == WidgetLabel && w.text && *w.text)
            laid.labels.push_back({w.text, Box{w.x, w.y, screen.TextWidth(w.text), lineHeight}});
        if (w.type == WidgetIconButton)
            laid.buttons.push_back(
                Box{w.x, w.y, gfxregion::kIconButton.w, gfxregion::kIconButton.h});
        if (w.type == WidgetPanel) laid.panel = &w;
    }
    return laid;
}

// Every label inside `room`, clear of every button and of the other labels;
// the buttons inside `room` too.
void ExpectFits(const Laid& laid, const Box& room) {
    // Each label is checked against the room, every button and every later label; starting j at i
    // + 1 checks each pair of labels once. Buttons are never checked against each other.
    for (size_t i = 0; i < laid.labels.size(); i++) {
        const auto& [text, box] = laid.labels[i];
        EXPECT_TRUE(room.Holds(box)) << '"' << text << "\" (" << box << ") leaves " << room;
        for (const Box& b : laid.buttons)
            EXPECT_FALSE(box.Overlaps(b)) << '"' << text << "\" (" << box << ") runs under "
                                          << "the button at " << b.x << "," << b.y;
        for (size_t j = i + 1; j < laid.labels.size(); j++)
            EXPECT_FALSE(box.Overlaps(laid.labels[j].second))
                << '"' << text << "\" and \"" << laid.labels[j].first << '"';
    }
    for (const Box& b : laid.buttons)
        EXPECT_TRUE(room.Holds(b)) << "the button at " << b.x << "," << b.y << " leaves " << room;
}

// The lines below the heading read together give the whole text.
void ExpectWhole(const Laid& laid, const std::string& heading, const std::string& text) {
    // Only the first label equal to heading is skipped, and every other label is joined in widget
    // order with one space. The result equals text only when the lines split it at spaces, with no
    // word lost, reordered or added and no stray label shown. An empty text, as for the overwrite
    // question, means the heading is the only label.
    std::string shown;
    bool headingSeen = false;
    for (const auto& label : laid.labels) {
        if (!headingSeen && label.first == heading) {
            headingSeen = true;
            continue;
        }
        shown += (shown.empty() ? "" : " ") + label.first;
    }
    EXPECT_TRUE(headingSeen) << heading;
    EXPECT_EQ(shown, text);
}

struct Started : harness::StartedProgram {
    using StartedProgram::StartedProgram;
    // The requester open on state id, entered with arg.
    void Show(u32 id, uintptr_t arg) {
        // From any other mode, FnLoadConfig and two passes bring the program into the requester.
        // The state machine is then restarted at id and that state is entered with arg, so each
        // call lays out a fresh screen.
        if (vel->AppMode != AppModeFileRequester) {
            vel->ExecuteFunction(FnLoadConfig, 0);
            session.Pass(*vel);
            session.Pass(*vel);
        }
        // An ASSERT in a void helper returns only from Show; the caller goes on and meets the
        // failure in its own checks.
        ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
        theStateMachine.SetStart(id);
        theStateMachine.GetCurrent()->Enter(arg);
    }
};

TEST(NoticeFit, RequesterScreensKeepTheirWordsClearOfOkAtEverySize) {
    for (const harness::ScreenSize& size : harness::kScreenSizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        // A fresh program for each screen size, so each size starts from its own start-up state.
        Started program(size);
        const Box screen{0, 0, size.w, size.h};
        struct Screen {
            u32 state;
            uintptr_t arg;
            const char* heading;
        };
        // State 5 entered with 0 gives the load error screen, and with kLoadedWithNote the "File
        // loaded!" screen. State 102 with 0 gives the save error screen, and further down, with 1,
        // the overwrite question.
        const Screen screens[] = {
            {5, 0, "Error loading file!"},
            {5, reqkit::kLoadedWithNote, "File loaded!"},
            {102, 0, "Error saving file!"},
        };
        for (const Screen& s : screens) {
            for (const std::string& reason : Reasons()) {
                SCOPED_TRACE(std::string(s.heading) + " " + reason);
                // The reason is set in the global before Show, so the state finds it when it is
                // entered and lays it out.
                FileErrorReason = reason;
                program.Show(s.state, s.arg);
                const Laid laid = LaidOut(*theFileReq);
                ASSERT_EQ(laid.buttons.size(), 1u) << "OK";
                ExpectFits(laid, screen);
                ExpectWhole(laid, s.heading, reason);
            }
        }
        // The overwrite question and its two buttons.
        program.Show(102, 1);
        const Laid question = LaidOut(*theFileReq);
        ASSERT_EQ(question.buttons.size(), 2u) << "Yes and No";
        ExpectFits(question, screen);
        // The question has no text under its heading, so this only checks that the heading is
        // shown and that no other label is.
        ExpectWhole(question, "File exists, overwrite?", "");
    }
    // Cleared so that later tests do not see the last reason set here.
    FileErrorReason.clear();
}

TEST(NoticeFit, TheNoticeBoxHoldsItsWordsAndOkAtEverySize) {
    for (const harness::ScreenSize& size : harness::kScreenSizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Started program(size);
        const Box screen{0, 0, size.w, size.h};
        for (const std::string& text : NoticeTexts()) {
            SCOPED_TRACE(text);
            program.vel->ShowNotice("Save failed", text.c_str());
            const Laid laid = LaidOut(*program.vel);
            ASSERT_NE(laid.panel, nullptr);
            ASSERT_EQ(laid.buttons.size(), 1u) << "OK";
            const Widget& p = *laid.panel;
            // The panel widget's value and state fields serve as the box's width and height.
            const Box box{p.x, p.y, p.value, p.state};
            EXPECT_TRUE(screen.Holds(box)) << box;
            // Words and OK stand inside the box's frame: below the title bar
            // and the top edge, within the 5-pixel edges round the rest.
            const i64 top = gfxregion::kPanelBarLeft.h + gfxregion::kPanelEdgeTop.h;
            // For a box at 100,50 of 400 x 200, the room starts at 105, top pixels below 50, and
            // is 390 wide and 200 - top - 5 high.
            ExpectFits(laid, Box{box.x + 5, box.y + top, box.w - 10, box.h - top - 5});
            // The title "Save failed" is not expected among the labels; the joined labels must
            // equal the text alone.
            std::string shown;
            for (const auto& label : laid.labels)
                shown += (shown.empty() ? "" : " ") + label.first;
            EXPECT_EQ(shown, text);
            // Space dismisses the notice, and after one pass the program must be back in drawing
            // mode before the next text is shown.
            program.session.Tap(SDLK_SPACE);
            program.session.Pass(*program.vel);
            EXPECT_EQ(program.vel->AppMode, u32(AppModeDrawing));
        }
    }
}

} // namespace
