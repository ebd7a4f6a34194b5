// The dialogs of the executor answered through the real tick: New, New
// Size, the sound offset and the merge confirmation, by their widgets and by
// the keys Y, N, Esc and Enter; and everything New resets.
#include "functions/frame_jobs.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/sound.h"
#include "tests/functions/frame_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;

// A loaded sound that counts what happens to it.
struct CountingSound : CAbstractSound {
    // The counters are static so the test can still read them after Free has deleted the object;
    // the test zeroes them only after handing the sound to the executor.
    static inline int stopped = 0, freed = 0;
    CountingSound() : CAbstractSound(nullptr) {}
    // Load, Save and Play report success without touching a file or a device, and the rate and
    // length are fixed, so no real audio is needed.
    u32 Load(FILE*) override { return 1; }
    u32 Save(FILE*) override { return 1; }
    u32 GetRate() override { return 44100; }
    u32 GetLength() override { return 0; }
    u32 Play(bool, u32) override { return 1; }
    u32 Stop() override {
        stopped++;
        return 1;
    }
    // Free counts the call and then deletes the object, so afterwards the test may look only at
    // the counter and at loadedSound, never at the sound itself.
    void Free() override {
        freed++;
        delete this;
    }
};

struct Dialogs : FrameFixture {
    // New Size tests change the shared sheetWidth, sheetHeight and keyState, so every held key is
    // cleared and the sheet size is set back to kWidth x kHeight before the next test sees them.
    void TearDown() override {
        for (auto& k : keyState)
            k = 0;
        sheetWidth = kWidth;
        sheetHeight = kHeight;
        FrameFixture::TearDown();
    }
    // Each tick is one session pass over the executor; callers pass n when an answer needs more
    // than one pass to take effect.
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    // A click at a point of the open dialog's panel.
    void Click(i32 dx, i32 dy, u32 panelW, u32 panelH) {
        // Dialog panels are centred, so the panel's left edge is (screen width - panel width) / 2;
        // for a 640-wide screen and a 240-wide panel that is 200, and dx 191 clicks at x 391.
        const i32 x = (i32(screenWidth) - i32(panelW)) / 2 + dx;
        const i32 y = (i32(screenHeight) - i32(panelH)) / 2 + dy;
        session.MouseMove(x, y);
        // Move, press and release each get their own tick, so the widget sees the pointer arrive
        // before the button changes.
        Tick();
        session.MouseButton(1, true, x, y);
        Tick();
        session.MouseButton(1, false, x, y);
        // Two ticks after the release let whatever the release answered take effect before the
        // caller checks.
        Tick(2);
    }
    void Key(SDLKey key) {
        session.Tap(key);
        Tick();
    }
    std::string Field(u32 id) {
        const char* t = vel->GetTextFieldText(id);
        return t ? t : "<none>";
    }
};

// ---------------------------------------------------------------- New

TEST_F(Dialogs, NewAnswersYesNoAndItsButtons) {
    // Three frames give lastFrame 2; the N key and "No" leave them, while "Yes" and the Y key
    // reset the layer to one frame.
    Lay("ABC");
    vel->ExecuteFunction(FnNew, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeNewDialog));
    Key(SDLK_n);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Layer().lastFrame, 2u);
    vel->ExecuteFunction(FnNew, 0);
    // Button offsets are within a 240 x 150 panel, plus 20 to land inside the button rather than
    // on its edge.
    Click(171 + 20, 80 + 20, 240, 150); // "No"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Layer().lastFrame, 2u);
    vel->ExecuteFunction(FnNew, 0);
    Click(5 + 20, 80 + 20, 240, 150); // "Yes"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Layer().lastFrame, 0u);
    Lay("ABC");
    vel->ExecuteFunction(FnNew, 0);
    Key(SDLK_y);
    EXPECT_EQ(Layer().lastFrame, 0u);
}

TEST_F(Dialogs, NewResetsEverythingOnItsList) {
    for (u32 L = 0; L < kLayerCount; L++) {
        vel->activeLayer = L;
        Lay("ABCDEFGHIJ");
        Layer().rangeStart = 5;
        Layer().rangeEnd = 9;
        Layer().visible = 1;
        Layer().playMode = 2;
        Layer().tintMode = 1;
        Layer().opacity = 0.9f;
        // Each layer also gets a key mark on frame 3, which New must clear (checked in the layer
        // loop below).
        ToggleKey(L, 3);
    }
    vel->activeLayer = 3;
    GoTo(7);
    // PushUndo leaves an entry on the undo list, so the test can see New empty both the undo and
    // redo lists.
    ASSERT_TRUE(vel->PushUndo());
    vel->layoutSheet[4] = 200;
    vel->layoutEditing = vel->layoutShown = vel->lightOn = 1;
    vel->modified = 1;
    KeyMode = 1;
    // A Y still marked as held must not survive New, or it could answer the next dialog.
    keyState[kKeyY] = 1;
    std::strcpy(vel->animationTitle, "walk cycle");
    vel->ToolState = ToolCutoutHeld;
    vel->cutoutPutAway = 1;
    vel->QuickSaveReady = 1;
    std::strcpy(vel->QuickSavePath, "/tmp/walk.kel");
    // The counting sound stands in as the loaded sound so the test can see New free it exactly
    // once.
    vel->loadedSound = new CountingSound;
    CountingSound::stopped = CountingSound::freed = 0;
    vel->sheet[3] = 66;
    vel->sheetChanged = 1;

    // NewAnimation is called directly, with no dialog, so only the reset itself is tested.
    vel->NewAnimation();

    EXPECT_EQ(vel->layoutSheet[4], BlankPaper);
    EXPECT_EQ(vel->loadedSound, nullptr);
    EXPECT_EQ(CountingSound::freed, 1);
    EXPECT_EQ(vel->layoutEditing, 0u);
    EXPECT_EQ(vel->layoutShown, 0u);
    EXPECT_EQ(vel->lightOn, 0u);
    EXPECT_EQ(vel->modified, 0);
    EXPECT_EQ(keyState[kKeyY], 0) << "a held Y does not answer anything after New";
    EXPECT_STREQ(vel->animationTitle, "Untitled");
    EXPECT_EQ(KeyMode, 0u);
    EXPECT_EQ(vel->ToolState, u32(ToolIdle)) << "Escape put the held cutout away";
    EXPECT_EQ(vel->cutoutPutAway, 0u) << "nothing can be fetched back";
    EXPECT_EQ(vel->sheet[3], BlankPaper);
    EXPECT_EQ(vel->sheetChanged, 0u);
    EXPECT_EQ(vel->currentFrame, 0u);
    EXPECT_EQ(vel->activeLayer, 3u) << "the active layer stays";
    for (u32 L = 0; L < kLayerCount; L++) {
        const LayerRecord& r = vel->layers[L];
        EXPECT_EQ(r.lastFrame, 0u);
        EXPECT_EQ(r.rangeStart, 0u);
        EXPECT_EQ(r.rangeEnd, 0u);
        EXPECT_EQ(r.visible, 0);
        EXPECT_EQ(r.playMode, 0);
        EXPECT_EQ(r.tintMode, 0);
        // Each layer's opacity returns to 0.4 + 0.08 per layer index; layer 2 gets 0.56. The
        // expression is rounded to f32 the same way the stored value is.
        EXPECT_EQ(r.opacity, f32(0.4 + 0.08 * L));
        EXPECT_FALSE(r.frames[1]);
        // Frame 0 of each layer comes back as blank paper, which MarksOf reports as four samples
        // of 127.
        EXPECT_EQ(MarksOf(r.frames[0]), (frametest::Pixels{127, 127, 127, 127}));
        EXPECT_EQ(KeyMarks[L][3], 0);
    }
    EXPECT_EQ(vel->undoHead, nullptr);
    EXPECT_EQ(vel->redoHead, nullptr);
    EXPECT_EQ(vel->QuickSaveReady, 0) << "Ctrl+S must not write the empty animation";
    EXPECT_EQ(vel->QuickSavePath[0], 0);
    // A second New finds no sound.
    vel->NewAnimation();
    // loadedSound is null after the first New, so the second finds nothing to free and the counter
    // stays at 1.
    EXPECT_EQ(CountingSound::freed, 1);
}

// ----------------------------------------------------------- New Size

TEST_F(Dialogs, NewSizePresetsChoicesAndCancel) {
    Lay("AB");
    vel->ExecuteFunction(FnNewSize, 0);
    ASSERT_EQ(vel->AppMode, u32(AppModeNewSizeDialog));
    Tick();
    // Fields 101 and 102 are the width and height; they open with the current sheet size, and the
    // method starts at 3.
    EXPECT_EQ(Field(101), std::to_string(kWidth));
    EXPECT_EQ(Field(102), std::to_string(kHeight));
    EXPECT_EQ(ResizeMethod, 3);
    EXPECT_EQ(SheetSizePresetWidths[0], i32(kWidth));
    // The presets are a column at x 180 with rows 20 apart from y 48: row 0 is Custom, row 3 HDTV
    // and row 6 Full 2K.
    Click(180 + 4, 48 + 20 * 3 + 4, 360, 290); // "HDTV"
    EXPECT_EQ(Field(101), "1920");
    EXPECT_EQ(Field(102), "1080");
    EXPECT_EQ(NewSheetWidth, 1920);
    Click(180 + 4, 48 + 4, 360, 290); // "Custom"
    EXPECT_EQ(Field(101), std::to_string(kWidth));
    EXPECT_EQ(Field(102), std::to_string(kHeight));
    // The method boxes sit at y 75 (Clear All, method 0), 95 (method 1) and 115 (method 2).
    Click(5 + 4, 95 + 4, 360, 290); // "Scale To Fit (quality)"
    EXPECT_EQ(ResizeMethod, 1);
    Click(5 + 4, 115 + 4, 360, 290);
    EXPECT_EQ(ResizeMethod, 2);
    // The Enter key alone does not answer.
    keyState[kKeyEnter] = 1;
    vel->Run();
    EXPECT_EQ(vel->AppMode, u32(AppModeNewSizeDialog));
    keyState[kKeyEnter] = 0;
    Key(SDLK_ESCAPE);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(sheetWidth, kWidth);
    vel->ExecuteFunction(FnNewSize, 0);
    Click(291 + 20, 220 + 20, 360, 290); // "Cancel"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(sheetWidth, kWidth);
    // OK with the unchanged size starts no job.
    vel->ExecuteFunction(FnNewSize, 0);
    // OK with the size unchanged closes the dialog with no job, so both frames of "AB" remain.
    Click(5 + 20, 220 + 20, 360, 290);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Layer().lastFrame, 1u);
}

TEST_F(Dialogs, NewSizeToHdtvScalesEveryFrameAndShowsTheSheet) {
    Lay("ABc");
    vel->ExecuteFunction(FnNewSize, 0);
    Tick();
    Click(180 + 4, 48 + 20 * 3 + 4, 360, 290); // "HDTV"
    Click(5 + 4, 115 + 4, 360, 290);           // "Scale To Fit (fast)"
    Click(5 + 20, 220 + 20, 360, 290);         // "OK"
    EXPECT_EQ(sheetWidth, 1920u);
    EXPECT_EQ(sheetHeight, 1080u);
    ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
    EXPECT_STREQ(vel->jobTitle, "Scaling/cropping animation...");
    // RunJob drives the long job to its end; every frame is then 1920 x 1080.
    RunJob(); // the click's last ticks ran its first step already
    for (u32 i = 0; i < 3; i++)
        EXPECT_EQ(Layer().frames[i]->rawSize, 1920u * 1080u) << i;
    // Frames 1 and 2 are still one shared frame after scaling, so the job does not split them.
    EXPECT_EQ(Layer().frames[2], Layer().frames[1]);
    // The first pixel of frame 0's drawing fills a 30 x 27 block now.
    EXPECT_EQ(vel->sheet[0], DrawingOf('A')[0]);
    EXPECT_EQ(vel->sheet[29], DrawingOf('A')[0]);
    EXPECT_EQ(vel->sheet[26 * 1920], DrawingOf('A')[0]);
    // The job hands back to the drawing mode only after two more ticks.
    Tick(2);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(Dialogs, NewSizeTypedSizesAreClampedAndTheJobKeepsEveryFrame) {
    Lay("ABcD");
    vel->ExecuteFunction(FnNewSize, 0);
    Tick();
    vel->AddTextField(101, kKeepValue, kKeepValue, kKeepValue, "10");
    vel->AddTextField(102, kKeepValue, kKeepValue, kKeepValue, "5000");
    Click(5 + 20, 220 + 20, 360, 290); // "OK", Crop Or Center
    // Typed sizes are clamped: width 10 becomes 32 and height 5000 becomes 1744.
    EXPECT_EQ(sheetWidth, 32u);
    EXPECT_EQ(sheetHeight, 1744u);
    ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
    // During the job sheetWidth already holds the new size, while NewSheetWidth and NewSheetHeight
    // hold the old one for the job to read.
    EXPECT_EQ(NewSheetWidth, i32(kWidth)) << "the job knows the old size";
    EXPECT_EQ(NewSheetHeight, i32(kHeight));
    RunJob();
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(Layer().frames[i]->rawSize, 32u * 1744u) << i;
    EXPECT_EQ(Layer().frames[2], Layer().frames[1]);
}

TEST_F(Dialogs, NewSizeEnterInAFieldTakesItsNumber) {
    vel->ExecuteFunction(FnNewSize, 0);
    Tick();
    Click(180 + 4, 48 + 20 * 6 + 4, 360, 290); // "Full 2K"
    EXPECT_EQ(NewSheetWidth, 2048);
    vel->FocusTextField(101);
    // Four backspaces clear "2048"; typing 9, 6 and Enter stores 96 but leaves the dialog open.
    for (int i = 0; i < 4; i++)
        Key(SDLK_BACKSPACE);
    Key(SDLK_9);
    Key(SDLK_6);
    Key(SDLK_RETURN);
    EXPECT_EQ(NewSheetWidth, 96);
    EXPECT_EQ(vel->AppMode, u32(AppModeNewSizeDialog)) << "only OK answers";
    // "Custom" is checked again.
    Click(5 + 20, 220 + 20, 360, 290);
    EXPECT_EQ(sheetWidth, 96u);
    // The height keeps the Full 2K preset's 1556, since only the width was typed.
    EXPECT_EQ(sheetHeight, 1556u);
    RunJob();
}

TEST_F(Dialogs, NewSizeClearAllStartsOverAtTheNewSize) {
    Lay("ABC");
    vel->ExecuteFunction(FnNewSize, 0);
    Tick();
    // Clear All (method 0) with width 100 replaces the animation with one blank frame at 100 x
    // kHeight and runs no long job.
    Click(5 + 4, 75 + 4, 360, 290); // "Clear All"
    EXPECT_EQ(ResizeMethod, 0);
    vel->AddTextField(101, kKeepValue, kKeepValue, kKeepValue, "100");
    Click(5 + 20, 220 + 20, 360, 290);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(sheetWidth, 100u);
    EXPECT_EQ(Layer().lastFrame, 0u);
    EXPECT_EQ(Layer().frames[0]->rawSize, 100u * kHeight);
    EXPECT_EQ(vel->sheet.size(), size_t(100) * kHeight);
}

TEST_F(Dialogs, NewSizeShortOfMemoryIsRefusedWithItsNoticeAndChangesNothing) {
    // OK with no headroom for a resize, and a Clear All whose buffers or
    // blank layers cannot be had at each allocation in turn: the notice
    // shows, and the size, the buffers and every layer stay.
    struct Case {
        const char* name;
        i32 choiceY; // the method's box in the panel
        size_t shortFrom, served;
        bool noHeadroom;
    };
    // One crop case has no headroom; then 40 Clear All cases each let one more allocation succeed
    // before the shortage starts.
    std::vector<Case> cases = {{"crop, no headroom", 155, 0, 0, true}};
    for (size_t served = 0; served < 40; served++)
        cases.push_back({"clear all", 75, 1, served, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.served));
        LayOn(2, "KLl");
        Lay("ABbC");
        // The packed frames are kept by address to prove that a refusal leaves the very same
        // objects in place.
        const CPackedFrame* frames[3] = {Layer().frames[1].get(), vel->layers[1].frames[0].get(),
                                         vel->layers[2].frames[2].get()};
        vel->ExecuteFunction(FnNewSize, 0);
        Tick();
        Click(5 + 4, c.choiceY + 4, 360, 290);
        vel->AddTextField(101, kKeepValue, kKeepValue, kKeepValue, "100");
        // "OK" is pressed; the tick that lets go of it answers.
        const i32 x = (i32(screenWidth) - 360) / 2 + 5 + 20;
        const i32 y = (i32(screenHeight) - 290) / 2 + 220 + 20;
        session.MouseMove(x, y);
        Tick();
        session.MouseButton(1, true, x, y);
        Tick();
        // The reserve is installed between the press and the release, so only the answering tick
        // runs without headroom.
        if (c.noHeadroom) {
            ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
        }
        {
            // The shortage lives only for the release tick; leaving the block ends it before the
            // reserve is removed and the next tick runs.
            std::unique_ptr<harness::MemoryShortage> shortage;
            if (c.shortFrom) shortage.reset(new harness::MemoryShortage(c.shortFrom, c.served));
            session.MouseButton(1, false, x, y);
            Tick();
        }
        memory_reserve::Remove();
        Tick();
        // Once enough allocations are served, Clear All succeeds; the result is checked and the
        // loop stops.
        if (vel->AppMode == AppModeDrawing && sheetWidth == 100u) {
            // Memory enough at last: a new animation of the new size.
            EXPECT_EQ(Layer().lastFrame, 0u);
            EXPECT_EQ(Layer().frames[0]->rawSize, 100u * kHeight);
            EXPECT_EQ(vel->sheet.size(), size_t(100) * kHeight);
            break;
        }
        // A refusal shows the save-failed notice, with its heading in panel widget 3, and leaves
        // the size, both buffers and every layer's frames untouched.
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
        ASSERT_TRUE(heading);
        EXPECT_STREQ(heading->text, "Sheet not resized");
        EXPECT_STREQ(vel->saveFailureText,
                     "Not enough memory to resize the sheet; the animation was not changed.");
        EXPECT_EQ(sheetWidth, kWidth);
        EXPECT_EQ(sheetHeight, kHeight);
        EXPECT_EQ(vel->sheet.size(), size_t(kWidth) * kHeight);
        EXPECT_EQ(vel->layoutSheet.size(), size_t(kWidth) * kHeight);
        EXPECT_EQ(Layer().lastFrame, 3u);
        EXPECT_EQ(vel->layers[2].lastFrame, 2u);
        EXPECT_EQ(Layer().frames[1].get(), frames[0]);
        EXPECT_EQ(vel->layers[1].frames[0].get(), frames[1]);
        EXPECT_EQ(vel->layers[2].frames[2].get(), frames[2]);
        EXPECT_EQ(Layer().frames[0]->rawSize, kWidth * kHeight);
        // Space dismisses the notice, so the next case starts from the drawing mode.
        Key(SDLK_SPACE);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        // Reaching the last case still refused fails the test: forty served allocations must be
        // enough for Clear All.
        ASSERT_NE(&c, &cases.back()) << "a Clear All that never had memory enough";
    }
}

// --------------------------------------------------------- sound offset

TEST_F(Dialogs, SoundOffsetEnterOkCancelAndEsc) {
    Lay("ABCDEFGH");
    GoTo(5);
    // Argument 0 sets the offset straight to the current frame, 5; argument 1 opens the dialog,
    // whose field 8 shows the offset.
    vel->ExecuteFunction(FnSetSoundStart, 0);
    EXPECT_EQ(vel->SoundOffset, 5);

    vel->ExecuteFunction(FnSetSoundStart, 1);
    ASSERT_EQ(vel->AppMode, u32(AppModeSoundOffsetDialog));
    EXPECT_EQ(Field(8), "5");
    // The backspace removes "5", and the keys then type -12.
    Key(SDLK_BACKSPACE);
    Key(SDLK_MINUS);
    Key(SDLK_1);
    Key(SDLK_2);
    Key(SDLK_RETURN);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->SoundOffset, -12) << "Enter in the field applies it";

    vel->ExecuteFunction(FnSetSoundStart, 1);
    // The field now reads "-123", but Cancel keeps -12.
    Key(SDLK_3);
    Click(151 + 20, 80 + 20, 220, 150); // "Cancel"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->SoundOffset, -12);

    vel->ExecuteFunction(FnSetSoundStart, 1);
    Key(SDLK_4);
    Key(SDLK_ESCAPE); // once, though the field has the caret
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->SoundOffset, -12);

    vel->ExecuteFunction(FnSetSoundStart, 1);
    // Appending 7 makes "-127", and OK applies it.
    Key(SDLK_7);
    Click(5 + 20, 80 + 20, 220, 150); // "OK"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->SoundOffset, -127);
}

TEST_F(Dialogs, SoundOffsetOutsideTheFramesIsRefusedAndTheDialogStays) {
    // Argument 0 takes the current frame as the offset, the baseline that each refused entry must
    // leave in place.
    vel->ExecuteFunction(FnSetSoundStart, 0);
    const i32 before = vel->SoundOffset;
    // Each value lies beyond the accepted range; the last two fall outside i32 or at its minimum.
    for (const char* typed : {"10000", "-10000", "99999999999", "-2147483648"}) {
        vel->ExecuteFunction(FnSetSoundStart, 1);
        ASSERT_EQ(vel->AppMode, u32(AppModeSoundOffsetDialog));
        for (int i = 0; i < 3; i++)
            Key(SDLK_BACKSPACE);
        for (const char* c = typed; *c; c++)
            Key(*c == '-' ? SDLK_MINUS : SDLKey(SDLK_0 + (*c - '0')));
        Key(SDLK_RETURN);
        EXPECT_EQ(vel->AppMode, u32(AppModeSoundOffsetDialog)) << typed;
        EXPECT_EQ(vel->SoundOffset, before) << typed;
        Key(SDLK_ESCAPE);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing)) << typed;
    }
    // The ends themselves are taken.
    for (auto [typed, want] : {std::pair{"-9999", -9999}, std::pair{"9998", 9998}}) {
        vel->ExecuteFunction(FnSetSoundStart, 1);
        // Six backspaces clear the longest earlier entry, "-9999".
        for (int i = 0; i < 6; i++)
            Key(SDLK_BACKSPACE);
        for (const char* c = typed; *c; c++)
            Key(*c == '-' ? SDLK_MINUS : SDLKey(SDLK_0 + (*c - '0')));
        Key(SDLK_RETURN);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << typed;
        // -9999 and 9998 are the ends of the range the dialog accepts.
        EXPECT_EQ(vel->SoundOffset, want);
    }
}

// --------------------------------------------------------------- merge

TEST_F(Dialogs, MergeDialogYesStartsTheJobNoCloses) {
    vel->activeLayer = 1;
    Lay("EFG");
    vel->activeLayer = 0;
    Lay("ABC");
    // OpenMergeDialog prints a line naming the source and target layers, so stdout is captured to
    // check it.
    testing::internal::CaptureStdout();
    vel->OpenMergeDialog(1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "merging layer 1 to layer 0\n");
    EXPECT_EQ(vel->AppMode, u32(AppModeMergeDialog));
    Key(SDLK_n);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    vel->OpenMergeDialog(1, 0);
    // The merge panel is 260 x 150, so its "No" sits at x 191.
    Click(191 + 20, 80 + 20, 260, 150); // "No"
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(MarksOf(Layer().frames[1]), DrawingOf('B'));

    vel->OpenMergeDialog(1, 0);
    const FrameRef before = Layer().frames[1];
    // A change still on the sheet before "Yes" must be stored into frame 0 before the merge, as
    // checked at the end.
    vel->sheet[9] = 77;
    vel->sheetChanged = 1;
    Click(5 + 20, 80 + 20, 260, 150); // "Yes"
    EXPECT_NE(vel->AppMode, u32(AppModeMergeDialog));
    RunJob();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_NE(Layer().frames[1], before) << "merged";
    // The source layer keeps its three frames after the merge.
    EXPECT_EQ(vel->layers[1].lastFrame, 2u);
    std::vector<u8> img(kWidth * kHeight);
    Layer().frames[0]->Unpack(img.data(), img.size());
    EXPECT_EQ(img[9], 77) << "the sheet was committed before the merge";

    const FrameRef target = vel->layers[3].frames[0];
    // The Y key answers the merge just as "Yes" does; layer 3's frame 0 is replaced.
    vel->OpenMergeDialog(2, 3);
    Key(SDLK_y);
    RunJob();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_NE(vel->layers[3].frames[0], target);
}

} // namespace
