// The central object: owns the document and the interface for the whole run.
// Each subsystem declares its share of the state in its own folder; the
// central object joins them and runs one tick at a time over the modes.
#pragma once
#include "filereq/filereq_state.h"
#include "functions/function_state.h"
#include "interface/interface_state.h"
#include "sheet/sheet_tools.h"
#include "shell/app/playback.h"
#include "shell/app/program.h"
#include "shell/app/shell_state.h"
#include "shell/screen/refreshable.h"
#include "shell/screen/text.h"

class CVEL : public CAbstractProgram,
             public CRefreshable,
             public GuiText,
             public ShellState,
             public SheetTools,
             public FunctionState,
             public InterfaceState,
             public FileReqState {
  public:
    CVEL();
    ~CVEL() override;

    u32 Init() override;
    u32 Run() override;
    u32 Shutdown() override;
    u32 GetMode() override { return AppMode; }
    // Redraws one rectangle of the sheet view (view coordinates).
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;

    // The text operations are the picture font's, not the widget framework's.
    using GuiText::DrawText;
    using GuiText::DrawText3;
    using GuiText::TextWidth;

    // ---- the function executor
    void ExecuteFunction(u32 functionNumber, u32 arg);

    // ---- document
    // Replaces the animation by an empty one at the current sheet size.
    void NewAnimation();
    // Stops and frees the loaded sound, if any.
    void ReleaseSound();
    // Starts a long job stepped once per tick.
    void StartLongJob(JobStep step, const char* title);
    // A quick save failed: the reason stays on screen until answered.
    void ShowSaveFailed(const char* reason);

    // The whole sheet view, in both banks.
    void RedrawView() override;
    void QueueViewRect(i32 x, i32 y, i32 w, i32 h) override { AddDirtyRect(x, y, w, h, true); }
    bool IsDialogOpen() const override { return dialogOpen != 0; }
    bool PointOnFunctionPanel(i32 x, i32 y) const override;
    bool IsMarkingMenuOpen() const override { return MarkingMenuOpen != 0; }
    bool IsSheetCursorHidden() const override;
    void ShowCursorKind(u32 kind) override { DrawCursorSprite(kind); }
    void ClearQueuedRects() override { ClearDirtyRects(); }
    void StopLoadedSound() override;
    void RunFunction(u32 number, u32 arg) override { ExecuteFunction(number, arg); }

    // ---- the keyboard shortcuts, once per drawing-mode tick
    void HandleKeyboard();
    // The pen shade from the sheet (or layout sheet) pixel under the pointer.
    void PickPenShade();

    // ---- the on-screen interface, each once per tick in its place
    void DrawFunctionPanels();
    void RunOptionPopup();
    void HandleMarkingMenu();
    void DrawXStrip();
    void DrawBottomBar();
    void HandleSidePanels();
    void DrawTopBar();
    void DrawTopBarStatus();
    void RunZoomPanDial();
    void HandleFunctionPanels();
    void HandleBottomBar();
    void UpdateFunctionHover();
    // Opens a closed function panel (0..3) or closes an open one.
    void ToggleFunctionPanel(u32 index);
    // Shows pointer cursor `kind` (0..10): the system cursor, or its sprite
    // when the pointer is mapped to part of the screen.
    void DrawCursorSprite(u32 kind);
    // Function icon f at (x, y): state 0 normal (highlighted when it is the
    // highlighted function), 1 pressed; function 0 only with drawEmpty.
    void DrawFunctionIcon(u32 function, i32 x, i32 y, u32 state, u32 drawEmpty);
    // A 16-pixel caption bar in style 0 (plain) or 1 (highlighted).
    void DrawCaptionBar(i32 x, i32 y, u32 width, const char* caption, u32 style);
    void DrawPanelTitleBar(i32 x, i32 y, u32 width, const char* title, bool closeHeld,
                           bool dragged);
    // Paints the five pen presets into the icons of functions 43 to 47.
    void UpdatePenPresetIcons();
    // Opens the option pop-up of the pressed function when it has options:
    // 1 opened, 0 not.
    u32 OpenOptionPopup(u32 function, u32 value);
    // The pen settings box of the right column: drawn, and in the drawing
    // mode edited with the pointer.
    void DrawPenSettingsBox();
    void HandlePenSettingsBox();
    // The marking-menu item in the direction of (x, y) from the open menu's
    // press point; -1 in the dead zone around it.
    i32 MarkingMenuItemAt(i32 x, i32 y) const;
    // Ends a cutout operation under way (scale, move, rotate, shear), as any
    // function chosen from the interface does.
    void EndCutoutOperation();
    // A press held on a function icon is counting toward its option pop-up.
    bool TimedWorkPending() override;

  private:
    // The panels' pointer handling without the end-of-press clean-up.
    void HandlePanelPointer();
    // Queues function panel `index`'s rectangle, both banks.
    void QueuePanelRect(u32 index);
    // ---- playback (shell/app/playback.cpp); the play functions start it.
    // Sets playback of `kind` up and enters the playback mode; direction
    // is the oscillation's first step (+1 or -1).
    void StartPlayback(u32 kind, i32 direction);
    // The pacing at the start of every tick: false ends the tick at once
    // (no frame due in playback, or playback stopped while waiting).
    bool PacePlayback();
    void RunPlaybackTick();
    void AdvancePlayback();
    void ShowPlayFrame();
    void EndPlayback(PlaybackEnd how);
    bool SoundUsable() const;
    // Plays the sound from frame's sample, or stops it before SoundOffset.
    void ResyncSound(u32 frame);
    // Init's steps that lay out the document and the start values.
    bool LoadGuiPictures();
    void SetStartValues();
    bool CheckProjects();
    void RunDrawingMode();
    void RunKeypadViewKeys();
    void RunDialogTick();
    void AnswerQuitDialog(u32 event);
    void AnswerNewDialog(u32 event);
    void AnswerMergeDialog(u32 event);
    void AnswerSoundOffsetDialog(u32 event, const char* text);
    void AnswerNewSizeDialog(u32 event, const char* text);
    void AnswerSaveFailed(u32 event);
    void CloseDialog();
    void OpenDialog(u32 mode, u32 width, u32 height, const char* title);
    void OpenQuitDialog();
    void OpenFileRequester(u32 kind);
    void AddSheetSizePresets(u32 selected);
    void SetResizeMethodBoxes(u32 chosen);
    i32 dialogX = 0, dialogY = 0;
};

extern CVEL* theProgram;

// A project is one plain folder inside the projects folder: a name that
// could lead anywhere else is not a project name.
bool IsProjectFolderName(const char* name);

// The callback installed where a prompt needs one and nothing is to happen.
u32 NullCallback();
