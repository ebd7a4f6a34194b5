// The central object: owns the document and the interface for the whole run.
// Each subsystem declares its share of the state in its own folder; the
// central object joins them and runs one tick at a time over the modes.
#pragma once
#include <string>
#include <vector>

#include "filereq/filereq_state.h"
#include "functions/function_state.h"
#include "interface/interface_state.h"
#include "interface/text_input.h"
#include "sheet/sheet_tools.h"
#include "shell/app/playback.h"
#include "shell/app/program.h"
#include "shell/app/shell_state.h"
#include "shell/screen/refreshable.h"
#include "shell/screen/text.h"

namespace gfxregion {
struct Rect;
}

struct SettingsRecord;

class CVEL : public CAbstractProgram,
             public CRefreshable,
             public GuiText,
             public ShellState,
             public SheetTools,
             public FunctionState,
             public InterfaceState,
             public NumberInput,
             public FileReqState {
  public:
    CVEL();
    ~CVEL() override;

    u32 Init() override;
    const char* InitFailure() const override { return initFailure.c_str(); }
    u32 Run() override;
    u32 Shutdown() override;
    u32 GetMode() override { return AppMode; }
    // The interface's timed work (interface/timed_work.cpp).
    bool TimedWorkPending() override;
    u32 TimedWorkWakeMs() override;
    // The requester reads or writes a file over several ticks
    // (filereq/requester_mode.cpp).
    bool FileJobPending() const;
    // The requester's tick left work for the next (a new state entered, a
    // file half read or written), or waits on time (a folder click's blink).
    bool RequesterWorkLeft() const;
    bool RequesterTimedWork() const;
    // A redraw queued or a screen changed by the last tick (shell/app/run.cpp).
    bool WorkLeft() override;
    // Redraws one rectangle of the sheet view (view coordinates).
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;

    // The text operations are the picture font's, not the widget framework's.
    using GuiText::DrawText;
    using GuiText::DrawText3;
    using GuiText::TextWidth;

    // ---- the function executor
    void ExecuteFunction(u32 functionNumber, u32 arg);

    // ---- document
    // Replaces the animation by an empty one at the current sheet size, or
    // at width x height. false, with the animation and the sheet size as
    // they were, when memory runs out.
    bool NewAnimation() { return NewAnimation(sheetWidth, sheetHeight); }
    bool NewAnimation(u32 width, u32 height);
    // Stops and frees the loaded sound, if any.
    void ReleaseSound();
    // Makes layer (0..5, larger values wrap) the active layer.
    void GoToLayer(u32 layerIndex);
    // Moves layer `from` so that it stands before position `before` (0..6).
    void MoveLayer(i32 from, i32 before);
    // The layer panel's confirmation of a merge of layer from into layer to.
    void OpenMergeDialog(u32 from, u32 to);
    // Starts a long job stepped once per tick.
    void StartLongJob(JobStep step, const char* title);
    // The file requester's modes, once per tick; closing it from outside.
    void RunFileRequester();
    void CloseFileRequester();
    // The notice of something refused or failed (a save, a requester that
    // stayed shut, a frame not changed): the caller's heading and words stay
    // on screen until answered.
    void ShowNotice(const char* heading, const char* text) override;
    // The notice of a new sheet size refused or given up for lack of
    // memory, the animation as it was.
    void ShowSheetNotResized();
    // The commit of the sheet before something that needs it. When the
    // drawing cannot be stored (memory ran out) it stays on the sheet, the
    // notice says so under heading followed by what was refused ("the frame
    // was not changed."), and the result is false.
    bool StoreCurrentFrameOrTell(const char* heading, const char* refused);
    // The same before another frame is shown (a flip, a tap on the X-strip,
    // a press on the frame ruler).
    bool StoreBeforeFrameChange() override;
    // The same before a cut.
    bool StoreBeforeCut() override;

    // The whole sheet view, in both banks.
    void RedrawView() override;
    void QueueViewRect(i32 x, i32 y, i32 w, i32 h) override;
    void QueueViewRectOnce(i32 x, i32 y, i32 w, i32 h) override { AddDirtyRect(x, y, w, h, false); }
    bool IsDialogOpen() const override { return dialogOpen != 0; }
    bool PointOnFunctionPanel(i32 x, i32 y) const override;
    bool IsMarkingMenuOpen() const override { return MarkingMenuOpen != 0; }
    bool IsSheetCursorHidden() const override;
    void ShowCursorKind(u32 kind) override;
    void ClearQueuedRects() override { ClearDirtyRects(); }
    void StopLoadedSound() override;
    void RunFunction(u32 number, u32 arg) override { ExecuteFunction(number, arg); }
    // The cutout transform job (functions/cutout_functions.cpp).
    void StartCutoutJob(const char* title) override;
    void SetCutoutJobProgress(u32 percent, bool done) override;
    void DrawSheetText(const char* text, i32 x, i32 y) override { DrawText(text, x, y); }

    // ---- the settings file (settings/)
    // Reads a settings file; one that cannot be read, or is no settings
    // file, gives the factory settings with a message. Always 1.
    i32 LoadSettings(const char* path);
    // Reads a settings file the user chose: one that cannot be read, or is
    // no settings file, changes nothing and gives false with the reason.
    bool ReadSettingsFile(const char* path, std::string* why);
    // Writes the settings file safely: 1 when written, 0 (with the reason
    // in why, when given) otherwise.
    i32 SaveSettings(const char* path, std::string* why = nullptr);
    void LoadFactorySettings();
    // The settings as a file image (the current width's record first takes
    // the live board area and panel positions), and the same read back:
    // false, with nothing changed, when the bytes are no settings file.
    std::vector<u8> SettingsImage();
    bool LoadSettingsImage(const u8* data, size_t size);
    // The setup screen's snapshot, taken on entry and kept in memory; the
    // revert reads it back and drops it.
    void TakeSettingsSnapshot();
    void RevertSettingsSnapshot();
    std::vector<u8> settingsSnapshot;
    // Set once the settings were read: only then may shutdown write them
    // back (an init that failed before must not replace the user's file).
    bool settingsLoaded = false;
    // Trailing line ends (twice) and a trailing space leave ProjectsPath.
    void TrimProjectsPath();
    // On a screen 800, 1024 or 1600 wide: that width's board area (the whole
    // screen when never set) and panel positions become the live ones, and
    // the other way round.
    void TakeWidthSettings();
    void KeepWidthSettings();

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
    // The X-strip (interface/xstrip.cpp): the frame under the pointer (-1
    // off the strip), whether two frames show one drawing, one cell's
    // thumbnail, and one step of a timing drag to frame f.
    i32 XStripFrameAt() const;
    bool IsSameDrawingAnyOrder(u32 a, u32 b) const;
    void DrawXStripCell(u32 f, i32 x, i32 y);
    void XStripPress(i32 f);
    void XStripTimingStep(i32 f);
    void XStripTap();
    // Makes frame f (held within the layer) current and shows it.
    void XStripGoTo(i32 f);
    // First frame the strip shows, and the top of frame f's cell.
    i32 XStripFirstFrame() const;
    i32 XStripCellTop(i32 f) const;
    // Whether the strip is scrolling while the pen is held near an end.
    bool XStripScrollsByItself() const;
    // One 3-pixel tick of the frame ruler at screen column x.
    void DrawRulerTick(i32 x, bool isLong);
    void HandleSidePanels();
    // The layer part of the right-hand column (interface/layer_panel.cpp).
    void HandleLayerButtonsPointer();
    void DrawLayerButtons();
    void ShowDragPointer(u32 kind, const gfxregion::Rect& sprite, i32 up);
    void DrawLayerCards();
    // The 45 x 36 thumbnail of a layer's frame (modulo its frame count) at
    // (x, y), clipped to the screen; over lays it on the screen through the
    // paint table, so paper leaves the screen as it was.
    bool DrawLayerThumbnail(u32 layer, u32 frame, i32 x, i32 y, bool over);
    void DrawTopBar();
    void DrawTopBarStatus();
    void RunZoomPanDial();
    void HandleFunctionPanels();
    void HandleBottomBar();
    // The single-functions column (interface/single_column.cpp): its icons
    // and arrows drawn, and the pen on them in the drawing mode.
    void DrawSingleColumn();
    // The column's icon rows and arrows alone, below the pen settings box.
    void DrawColumnIcons();
    void HandleSingleColumn();
    // The hover help (interface/hover_help.cpp): the function under the
    // pointer (HoverFunction, HoverFlag, read by the top bar) and the
    // tooltip, once per drawing-mode tick; whether the tooltip's wait or its
    // removal needs ticks.
    void UpdateFunctionHover();
    bool HoverWorkPending() const;
    // The layer cards beside the layer buttons move without input.
    bool LayerCardsMove() const;
    // Frames of the cards from the one shown until a card shows another
    // picture; 0 when none ever does.
    u32 CardFramesToNextPicture() const;
    // ---- the text input line of the bottom bar's numbers
    // Opens the field at (x, y) for up to 4 characters; Enter calls callback.
    void OpenNumberInput(u32 x, u32 y, InputCallbackFn callback);
    // One tick of the open field.
    void RunTextInput();
    void AppendInputChar(char c);
    // Width in pixels of the typed text.
    u32 InputTextWidth();
    // Opens a closed function panel (0..3) or closes an open one.
    void ToggleFunctionPanel(u32 index);
    // Shows pointer cursor `kind` (0..10): the system cursor, or its sprite
    // when the pointer is mapped to part of the screen.
    void DrawCursorSprite(u32 kind);
    // Draws the pointer sprite of `kind` at the pointer and, for the kinds
    // whose rectangle is queued, queues where it was once it has moved.
    void DrawPointerSprite(u32 kind);
    // Queues the last pointer sprite's place for redraw, once.
    void EraseLastPointerSprite();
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

  private:
    // The panels' pointer handling without the end-of-press clean-up.
    void HandlePanelPointer();
    // Queues function panel `index`'s rectangle, both banks.
    void QueuePanelRect(u32 index);
    // ---- playback (shell/app/playback.cpp); the play functions start it.
    // Sets playback of `kind` up and enters the playback mode; direction
    // is the oscillation's first step (+1 or -1).
    void StartPlayback(u32 kind, i32 direction);
    // Function 84: mutes or unmutes the loaded sound, also while playing.
    void ToggleSound();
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
    void GatherSettings(SettingsRecord& rec) const;
    void ApplySettings(const SettingsRecord& rec);
    // Init's steps that lay out the document and the start values. The GUI
    // pictures: false, with the picture and the reason printed and in
    // initFailure, when one cannot be loaded or is too small.
    bool LoadGuiPictures();
    void SetStartValues();
    bool CheckProjects();
    std::string initFailure;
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
    void OpenNewSizeDialog();
    void OpenSoundOffsetDialog();
    void OpenFileRequester(u32 kind);
    void AddSheetSizePresets(u32 selected);
    void SetResizeMethodBoxes(u32 chosen);
    i32 dialogX = 0, dialogY = 0;
};

extern CVEL* theProgram;

// What the user is told when the drawing on the sheet cannot be stored (the
// commit ran out of memory), followed by what was therefore refused:
// DrawingNotStored("nothing was saved.").
std::string DrawingNotStored(const char* refused);
// What a save refused that way says it refused.
constexpr const char kNothingSaved[] = "nothing was saved.";

// A project is one plain folder inside the projects folder: a name that
// could lead anywhere else is not a project name.
bool IsProjectFolderName(const char* name);

// The callback installed where a prompt needs one and nothing is to happen.
u32 NullCallback();
