// One tick of the central object: the work common to every mode, then the
// handler of the current application mode, then the flip.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "functions/frame_jobs.h"
#include "functions/function_table.h"
#include "functions/number_input.h"
#include "interface/about_screen.h"
#include "settings/light_setup.h"
#include "settings/setup_screen.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"

u32 JobCursor = 0;
JobStep mergeLayersStep = MergeLayersStep;
JobStep resizeSheetStep = ResizeSheetStep;

namespace {
// Modes whose own screens take a full-redraw request themselves.
bool ScreenTakesRedraw(u32 mode) {
    return mode == AppModeSetup || mode == AppModeAbout || mode == AppModeFileRequester ||
           mode == AppModeLightSetup || mode == AppModeSetupFileRequester;
}
} // namespace

u32 CVEL::Run() {
    if (quitConfirmed) return 0;
    tickStartMode = AppMode;
    tickStartPopupOpen = OptionPopupOpen;

    if (redrawAll && !ScreenTakesRedraw(AppMode)) {
        PenWasDown = 0;
        RedrawView();
        redrawAll = 0;
        ClampFunctionPanels();
    }
    if (quitRequested) {
        quitRequested = 0;
        ExecuteFunction(FnExit, 0);
    }
    if (keyState[kKeyF12] || (keyState[kKeyCtrl] && keyState[kKeyQ]) ||
        (keyState[kKeyAlt] && keyState[kKeyF4]))
        ExecuteFunction(FnExit, 0);
    if (keyState[kKeyF9]) {
        KeyQueue::Consume(kKeyF9);
        theGraphicsSystem.ToggleFullScreen();
    }
    theTickTimer.Update();
    // The other modes write the sheet in ways of their own.
    if (AppMode != AppModeDrawing) liveThumbFromStore = 0;
    if (!PacePlayback()) return 1;
    // The pointer away from the window rests the loop a little between
    // ticks, unless the tick leaves work (see the end of the tick).
    if (AppMode != AppModePlayback && !penInWindow) idleSleep = 1;

    switch (AppMode) {
    case AppModeDrawing:
        RunDrawingMode();
        break;
    case AppModeLongJob:
        // The interface keeps running around the job; then one step.
        UpdateWidgets(false);
        DrawBottomBar();
        HandleSheetPointer();
        DrawTopBarStatus();
        DrawTopBar();
        DrawXStrip();
        HandleSidePanels();
        DrawFunctionPanels();
        TrackPointer();
        if (JobStepFn)
            JobStepFn();
        else
            AppMode = AppModeDrawing;
        break;
    case AppModeSaveFailed:
    case AppModeQuitDialog:
    case AppModeNewDialog:
    case AppModeMergeDialog:
    case AppModeSoundOffsetDialog:
    case AppModeNewSizeDialog:
        RunDialogTick();
        break;
    case AppModePlayback:
        RunPlaybackTick();
        break;
    case AppModeFileRequester:
    case AppModeSetupFileRequester:
        RunFileRequester();
        break;
    case AppModeSetup:
        if (setupScreen && setupScreen->Run()) break;
        // A settings save that failed left its notice open.
        if (AppMode == AppModeSetup) AppMode = AppModeDrawing;
        singleFunctionsScroll = 0;
        CountSingleFunctions();
        break;
    case AppModeLightSetup:
        if (lightSetupScreen && lightSetupScreen->Run()) break;
        AppMode = AppModeDrawing;
        paletteRebuild = 1;
        lightCacheFrame = layerCacheFrame = 10000;
        BuildLightTables();
        ClearDirtyRects();
        RedrawView();
        break;
    case AppModeTextInput:
        UpdateWidgets(false);
        DrawFunctionPanels();
        DrawBottomBar();
        DrawTopBar();
        DrawTopBarStatus();
        DrawXStrip();
        HandleSidePanels();
        RunTextInput();
        break;
    case AppModeAbout:
        if (aboutScreen && aboutScreen->Run()) break;
        // Nothing of the page may stay where the drawing mode draws nothing.
        AppMode = AppModeDrawing;
        ClearScreen();
        redrawAll = 1;
        break;
    default:
        break;
    }

    // Playback shows every frame whole and at once; elsewhere only what the
    // tick changed goes to the screen, which keeps up with a fast pen. It
    // goes with the pointer off the window too: the close box's question
    // shows while the pointer is still on the window's frame. A tick that
    // changed the mode leaves its picture to the next one, which follows at
    // once and draws the new screen.
    const bool screenChanged = AppMode != tickStartMode;
    if (palettePending && !screenChanged) {
        // New colours send the whole surface, this tick's picture with them.
        palettePending = 0;
        ShowPalette();
    }
    if (AppMode == AppModeDrawing && penInWindow) RunKeypadViewKeys();
    if (AppMode == AppModePlayback)
        theGraphicsSystem.Flip();
    else if (!screenChanged)
        theGraphicsSystem.PresentChanges();
    // Work the user started (a long job, a file being read or written) goes
    // on at full speed wherever the pointer is; playback keeps its own pace.
    if (AppMode != AppModePlayback && WorkLeft()) idleSleep = 0;
    return 1;
}

bool CVEL::WorkLeft() {
    // A close request that came in after the tick is answered by the next
    // one, wherever the pointer is; so is a quit the tick confirmed.
    if (quitRequested || quitConfirmed) return true;
    // A screen that opened or closed in the tick is drawn by the next one,
    // and a pop-up that opened in it likewise.
    if (AppMode != tickStartMode || (OptionPopupOpen && !tickStartPopupOpen)) return true;
    switch (AppMode) {
    case AppModePlayback:
    case AppModeLongJob:
        return true; // they go on by themselves, a frame or a step a tick
    case AppModeFileRequester:
    case AppModeSetupFileRequester:
        return redrawAll || RequesterWorkLeft();
    case AppModeSetup:
    case AppModeLightSetup:
    case AppModeAbout:
        // These screens draw whole pictures of their own every tick; the
        // rectangles queued behind them belong to the drawing mode.
        return redrawAll != 0;
    default:
        // Rectangles still queued are no work of their own: the loop ticks
        // until a redraw of them shows nothing new.
        return redrawAll || TypingPending();
    }
}

void CVEL::RunDrawingMode() {
    if (paletteRebuild) {
        paletteRebuild = 0;
        if (layoutEditing)
            BuildLayoutPalette();
        else
            BuildPalette();
        ShowPalette();
    }
    dialogOpen = 0;
    const u32 changedBefore = sheetChanged;
    UpdateWidgets(false); // the queued rectangles, then the widgets
    UpdatePenFromPressure();
    HandleKeyboard();
    HandleSheetPointer();
    DrawFunctionPanels();
    RunOptionPopup();
    HandleMarkingMenu();
    DrawXStrip();
    DrawBottomBar();
    HandleSidePanels();
    DrawTopBar();
    DrawTopBarStatus();
    if (ToolState == ToolZoomPanDial) RunZoomPanDial();
    // Whatever left the drawing mode earlier in this tick keeps the pointer
    // where it was.
    if (AppMode == AppModeDrawing) TrackPointer();
    // From here on the calls run whatever the mode has become.
    HandleFunctionPanels();
    DrawPenStroke();
    HandleBottomBar();
    UpdateFunctionHover();

    // The first change of the sheet marks the animation modified and makes a
    // clone frame an original, unless the option keeps clones.
    if (!changedBefore && sheetChanged) {
        modified = 1;
        if (!optDrawOnCloneKeepsClone) UncloneFrame(currentFrame);
    }

    // Playback started in this tick: the bars are brought up to date once
    // more so that they are current when it begins.
    if (AppMode == AppModePlayback) {
        theGraphicsSystem.Flip();
        DrawXStrip();
        DrawBottomBar();
        DrawTopBarStatus();
        HandleSidePanels();
    }
}

void CVEL::RunKeypadViewKeys() {
    const bool shift = keyState[kKeyLShift] != 0;
    struct Key {
        u32 code;
        bool shifted;
    };
    static const Key keys[8] = {{199, false}, {200, false}, {201, false}, {55, false},
                                {199, true},  {200, true},  {201, true},  {55, true}};
    for (int i = 0; i < 8; i++) {
        if (keys[i].shifted != shift || !keyState[keys[i].code]) continue;
        keyState[keys[i].code] = 0;
        switch (i) {
        case 0:
            viewRotation -= 0.39269908169875;
            break;
        case 1:
            viewRotation += 0.39269908169875;
            break;
        case 2:
            viewZoom /= 2.0;
            if (viewZoom < 0.1) viewZoom = 0.1;
            break;
        case 3:
            viewZoom *= 2.0;
            if (viewZoom > 8.0) viewZoom = 8.0;
            break;
        case 4:
            PanViewBy(32.0, 0.0);
            break;
        case 5:
            PanViewBy(-32.0, 0.0);
            break;
        case 6:
            PanViewBy(0.0, -32.0);
            break;
        default:
            PanViewBy(0.0, 32.0);
            break;
        }
        RedrawView();
    }
}

// ---- dialogs ----------------------------------------------------------------

void CVEL::OpenDialog(u32 mode, u32 width, u32 height, const char* title) {
    UseDefaultSkin();
    ClearWidgets();
    dialogX = (i32(screenWidth) - i32(width)) / 2;
    dialogY = (i32(screenHeight) - i32(height)) / 2;
    AddPanel(3, dialogX, dialogY, width, height, title);
    AppMode = mode;
    KeyQueue::Flush();
    RedrawView();
}

void CVEL::CloseDialog() {
    AppMode = AppModeDrawing;
    ClearWidgets();
    RedrawView();
}

void CVEL::RunDialogTick() {
    dialogOpen = 1;
    UpdateWidgets(false);
    DrawFunctionPanels();
    UpdateWidgets(true); // the dialog stays on top of the panels
    DrawBottomBar();
    DrawTopBar();
    DrawTopBarStatus();
    DrawXStrip();
    HandleSidePanels();
    TrackPointer();
    u32 id = 0, value = 0;
    char* text = nullptr;
    PopWidgetEvent(&id, &value, &text);
    switch (AppMode) {
    case AppModeQuitDialog:
        AnswerQuitDialog(id);
        break;
    case AppModeNewDialog:
        AnswerNewDialog(id);
        break;
    case AppModeMergeDialog:
        AnswerMergeDialog(id);
        break;
    case AppModeSoundOffsetDialog:
        AnswerSoundOffsetDialog(id, text);
        break;
    case AppModeNewSizeDialog:
        AnswerNewSizeDialog(id, text);
        break;
    case AppModeSaveFailed:
        AnswerSaveFailed(id);
        break;
    default:
        break;
    }
}

void CVEL::OpenQuitDialog() {
    // The quit keys run this on every tick they are held: remember the mode
    // that was interrupted only once.
    if (AppMode != AppModeQuitDialog) {
        switch (AppMode) {
        case AppModePlayback:
        case AppModeSetup:
        case AppModeTextInput:
        case AppModeAbout:
        case AppModeLongJob:
        case AppModeFileRequester:
        case AppModeLightSetup:
        case AppModeSetupFileRequester:
            quitReturnMode = AppMode;
            break;
        default:
            quitReturnMode = AppModeDrawing;
            break; // another dialog is given up
        }
    }
    OpenDialog(AppModeQuitDialog, 220, 150, "Quit VEL?");
    AddButton(4, dialogX + 5, dialogY + 64, "Yes");
    AddButton(5, dialogX + 151, dialogY + 64, "No");
    AddLabel(6, dialogX + 11, dialogY + 35, "Are you sure you want to quit?");
    AddCheckbox(7, dialogX + 5, dialogY + 129, "Save Config", rememberSettings);
}

void CVEL::AnswerQuitDialog(u32 event) {
    if (event == 7) rememberSettings = !rememberSettings;
    if (event == 4 || keyState[kKeyY]) {
        quitConfirmed = 1;
        ClearScreen();
        return;
    }
    if (event == 5 || keyState[kKeyN]) {
        KeyQueue::Consume(kKeyN);
        CloseDialog();
        // Back to whatever was interrupted, which goes on from where it was.
        AppMode = quitReturnMode;
        if (ScreenTakesRedraw(AppMode)) redrawAll = 1;
        quitReturnMode = AppModeDrawing;
    }
}

void CVEL::AnswerNewDialog(u32 event) {
    if (event == 4 || keyState[kKeyY]) {
        CloseDialog();
        if (!NewAnimation())
            ShowNotice("No new animation", "Not enough memory to start a new animation; the "
                                           "animation was not changed.");
    } else if (event == 5 || keyState[kKeyN]) {
        KeyQueue::Consume(kKeyN);
        CloseDialog();
    }
}

void CVEL::AnswerMergeDialog(u32 event) {
    if (event == 4 || keyState[kKeyY]) {
        // Whatever was drawn on the sheet goes into the merge, a clone's
        // strokes included (the store makes a drawn-on clone its own frame).
        KeyQueue::Consume(kKeyY);
        StoreCurrentFrame();
        ClearWidgets();
        RedrawView();
        if (mergeLayersStep)
            StartLongJob(mergeLayersStep, "Merging layers... press ESC to cancel");
        else
            AppMode = AppModeDrawing;
    } else if (event == 5 || keyState[kKeyN]) {
        KeyQueue::Consume(kKeyN);
        CloseDialog();
    }
}

void CVEL::AnswerSoundOffsetDialog(u32 event, const char* text) {
    if (event == 8) {
        SoundOffsetInput = ParseWholeNumber(text ? text : "");
        keyState[kKeyEnter] = 1;
    }
    const bool accept = event == 6 || keyState[kKeyEnter];
    if (accept) {
        KeyQueue::Consume(kKeyEnter);
        if (const char* field = GetTextFieldText(8)) SoundOffsetInput = ParseWholeNumber(field);
        // The animation files keep the offset as a frame number beside the
        // frames: an offset outside them is refused and the dialog stays.
        if (SoundOffsetInput < kMinSoundOffset || SoundOffsetInput > kMaxSoundOffset) {
            SetLabelText(7, "Offset: -9999 to 9998 frames");
            RedrawView();
            return;
        }
    }
    if (event == 5 || keyState[kKeyEsc] || accept) {
        KeyQueue::Consume(kKeyEsc);
        CloseDialog();
    }
    // Negative offsets are kept: the track then starts before frame 0.
    if (accept) SoundOffset = SoundOffsetInput;
}

void CVEL::AddSheetSizePresets(u32 selected) {
    static const char* const labels[7] = {"Custom", "NTSC",    "PAL",    "HDTV",
                                          "1:85",   "Academy", "Full 2K"};
    for (u32 i = 0; i < 7; i++)
        AddCheckbox(110 + i, dialogX + 180, dialogY + 48 + 20 * i32(i), labels[i], i == selected);
}

void CVEL::SetResizeMethodBoxes(u32 chosen) {
    static const char* const labels[4] = {"Clear All", "Scale To Fit (quality)",
                                          "Scale To Fit (fast)", "Crop Or Center"};
    for (u32 i = 0; i < 4; i++)
        AddCheckbox(120 + i, dialogX + 5, dialogY + 75 + 20 * i32(i), labels[i], i == chosen);
}

void CVEL::AnswerNewSizeDialog(u32 event, const char* text) {
    char number[16];
    if (event == 101 || event == 102) {
        AddSheetSizePresets(0);
        (event == 101 ? NewSheetWidth : NewSheetHeight) = ParseWholeNumber(text ? text : "");
    }
    if (event >= 110 && event <= 116) {
        u32 k = event - 110;
        AddSheetSizePresets(k);
        NewSheetWidth = SheetSizePresetWidths[k];
        NewSheetHeight = SheetSizePresetHeights[k];
        std::snprintf(number, sizeof number, "%d", NewSheetWidth);
        AddTextField(101, dialogX + 60, dialogY + 190, 64, number);
        std::snprintf(number, sizeof number, "%d", NewSheetHeight);
        AddTextField(102, dialogX + 200, dialogY + 190, 64, number);
    }
    if (event >= 120 && event <= 123) {
        SetResizeMethodBoxes(event - 120);
        ResizeMethod = i32(event - 120);
    }
    if (event == 5 || keyState[kKeyEsc]) {
        KeyQueue::Consume(kKeyEsc);
        CloseDialog();
        return;
    }
    if (event != 6) return;
    KeyQueue::Consume(kKeyEnter);
    AppMode = AppModeDrawing;
    RedrawView();
    if (const char* w = GetTextFieldText(101)) NewSheetWidth = ParseWholeNumber(w);
    if (const char* h = GetTextFieldText(102)) NewSheetHeight = ParseWholeNumber(h);
    ClearWidgets();
    if (NewSheetWidth < i32(kMinSheetWidth)) NewSheetWidth = kMinSheetWidth;
    if (NewSheetWidth > i32(kMaxSheetWidth)) NewSheetWidth = kMaxSheetWidth;
    if (NewSheetHeight < i32(kMinSheetHeight)) NewSheetHeight = kMinSheetHeight;
    if (NewSheetHeight > i32(kMaxSheetHeight)) NewSheetHeight = kMaxSheetHeight;
    if (ResizeMethod == 0 && !NewAnimation(u32(NewSheetWidth), u32(NewSheetHeight))) {
        ShowSheetNotResized();
        return;
    }
    cutoutPutAway = 0;
    CutoutTransformed = 0;
    if (u32(NewSheetWidth) == sheetWidth && u32(NewSheetHeight) == sheetHeight) return;
    if (ResizeMethod == 0) return;
    const bool started = StartSheetResize(*this, u32(NewSheetWidth), u32(NewSheetHeight));
    ClearWidgets();
    RedrawView();
    if (!started) ShowSheetNotResized();
}

void CVEL::ShowSheetNotResized() {
    ShowNotice("Sheet not resized",
               "Not enough memory to resize the sheet; the animation was not changed.");
}

std::string DrawingNotStored(const char* refused) {
    return std::string("Not enough memory to store the drawing on the sheet; ") + refused;
}

bool CVEL::StoreCurrentFrameOrTell(const char* heading, const char* refused) {
    if (StoreCurrentFrame()) return true;
    ShowNotice(heading, DrawingNotStored(refused).c_str());
    return false;
}

bool CVEL::StoreBeforeFrameChange() {
    return StoreCurrentFrameOrTell("Frame not changed", "the frame was not changed.");
}

bool CVEL::StoreBeforeCut() {
    return StoreCurrentFrameOrTell("Not cut", "nothing was cut.");
}

void CVEL::ShowNotice(const char* heading, const char* text) {
    std::snprintf(saveFailureText, sizeof saveFailureText, "%s", text ? text : "");
    // The notice widens for its reason, centred, as far as the X-strip on
    // the left (48 pixels) lets it; that keeps it clear of the right-hand
    // column (32) too, which the dialog's tick draws over it. A longer
    // reason is laid out in lines, the file's path on a line of its own.
    auto width = [this](const char* text) { return TextWidth(text); };
    const u32 widest = screenWidth - 2 * 48;
    const u32 dialogWidth = std::clamp(width(saveFailureText) + 22, 300u, widest);
    const std::vector<std::string> lines =
        width(saveFailureText) + 22 <= widest
            ? std::vector<std::string>{saveFailureText}
            : WrapReason(saveFailureText, dialogWidth - 22, kSaveFailureLines, width);
    // Each line after the first moves OK down, and the box grows with it.
    const i32 below = 12 * i32(lines.size() > 1 ? lines.size() - 1 : 0);
    OpenDialog(AppModeSaveFailed, dialogWidth, 150 + u32(below), heading);
    for (size_t i = 0; i < kSaveFailureLines; i++) {
        std::snprintf(saveFailureLines[i], sizeof saveFailureLines[i], "%s",
                      i < lines.size() ? lines[i].c_str() : "");
        if (saveFailureLines[i][0])
            AddLabel(6 + u32(i), dialogX + 11, dialogY + 35 + 12 * i32(i), saveFailureLines[i]);
    }
    AddButton(4, dialogX + 5, dialogY + 64 + below, "OK");
}

void CVEL::AnswerSaveFailed(u32 event) {
    if (event == 4 || keyState[kKeySpace]) {
        KeyQueue::Consume(kKeySpace);
        CloseDialog();
    }
}
