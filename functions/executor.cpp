// The one executor of the numbered functions.
#include <cstring>

#include "functions/cutout_functions.h"
#include "functions/function_cases.h"
#include "functions/frame_jobs.h"
#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

// Save Cutout opens nothing unless a cutout is held. Every other kind goes on to store the current
// frame first.
void CVEL::OpenFileRequester(u32 kind) {
    if (kind == FnSaveCutout && ToolState != ToolCutoutHeld) return;
    // Commit always: a clone kept by the option holds strokes of its own
    // that must reach the frame before another screen takes the document.
    if (kind == FnSaveAs && !Active().isClone[currentFrame]) sheetChanged = 1;
    // Out of memory the drawing stays on the sheet, and the requester, which
    // puts the frame back on the sheet as it closes, stays shut.
    const bool save =
        kind == FnSaveAs || kind == FnSaveCutout || kind == FnSaveLayout || kind == FnSaveConfig;
    // Save kinds report a failed save and the others an unopened requester. A failed store returns
    // before the mode changes, so AppMode and RequesterKind keep their earlier values.
    if (!StoreCurrentFrameOrTell(save ? "Save failed" : "Requester not opened",
                                 save ? kNothingSaved : "the requester was not opened."))
        return;
    // Queued keys are dropped before the requester becomes the mode.
    KeyQueue::Flush();
    AppMode = AppModeFileRequester;
    // RequesterKind keeps the function number as passed. FnSave with no quick save ready arrives
    // here as FnSaveAs.
    RequesterKind = kind;
}

// When set and returning true, the hook takes the call whole: the switch is skipped and
// liveThumbFromStore is left as it was.
bool (*functionCallHook)(u32 functionNumber, u32 arg) = nullptr;

void CVEL::ExecuteFunction(u32 functionNumber, u32 arg) {
    if (functionCallHook && functionCallHook(functionNumber, arg)) return;
    // A function may write the sheet; one that loads a frame marks the live
    // thumbnail as the frame's own again.
    liveThumbFromStore = 0;
    // Every file function, load or save, goes through OpenFileRequester, which may refuse to open.
    switch (functionNumber) {
    case FnLoad:
    case FnSaveAs:
    case FnLoadCutout:
    case FnSaveCutout:
    case FnLoadSound:
    case FnSetProject:
    case FnSaveLayout:
    case FnLoadConfig:
    case FnNewProject:
    case FnSaveConfig:
    case FnLoadLayout:
        OpenFileRequester(functionNumber);
        break;

    // Both the ready flag and a non-empty path are needed. With either one missing, Save opens the
    // Save As requester instead, which opens only if the current frame can be stored.
    case FnSave:
        // Without an earlier six-layer save there is nothing to save quickly.
        if (QuickSaveReady && QuickSavePath[0])
            StartLongJob(SaveKELStep, "Saving KEL file...");
        else
            OpenFileRequester(FnSaveAs);
        break;

    case FnNew:
        // Only the dialog is built here, with Yes as widget 4 and No as widget 5. Nothing in this
        // case clears the animation.
        OpenDialog(AppModeNewDialog, 240, 150, "Nuke all?");
        AddButton(4, dialogX + 5, dialogY + 80, "Yes");
        AddButton(5, dialogX + 171, dialogY + 80, "No");
        AddLabel(6, dialogX + 16, dialogY + 29, "Animation and layout will be lost.");
        break;

    case FnExit:
        OpenQuitDialog();
        break;

    case FnAbout:
        AppMode = AppModeAbout;
        break;
    case FnSetup:
        // The setup mode starts with no button recorded as pressed.
        SetupButtonPressed = 0;
        AppMode = AppModeSetup;
        break;
    case FnLightSetup:
        AppMode = AppModeLightSetup;
        paletteRebuild = 0;
        break;

    case FnGotoInputNumber:
        StartPlayback(PlayThisViewLoop, 1);
        break;
    case FnPlayLoop:
        StartPlayback(PlayLoop, 1);
        break;
    case FnPlayOnce:
        StartPlayback(PlayOnce, 1);
        break;
    case FnPlayOscillate:
        StartPlayback(PlayOscillate, 1);
        break;
    case FnGotoLastInput:
        StartPlayback(PlayThisViewLoopReverse, 1);
        break;
    case FnPlayLoopReverse:
        StartPlayback(PlayLoopReverse, 1);
        break;
    case FnPlayOnceReverse:
        StartPlayback(PlayOnceReverse, 1);
        break;
    case FnPlayOscillateReverse:
        // Reverse oscillation is the only playback case that keeps a forward mode and passes
        // direction -1 instead.
        StartPlayback(PlayOscillate, -1);
        break;
    case FnPresentationPlayLoop:
        StartPlayback(PlayPresentationLoop, 1);
        break;
    case FnPresentationPlayOnce:
        StartPlayback(PlayPresentationOnce, 1);
        break;
    case FnPresentationPlayLoopReverse:
        StartPlayback(PlayPresentationLoopReverse, 1);
        break;
    case FnPresentationPlayOnceReverse:
        StartPlayback(PlayPresentationOnceReverse, 1);
        break;
    case FnToggleSound:
        ToggleSound();
        break;

    case FnEscape:
        // A pointer map rectangle that no longer covers the whole screen is reset to it, and the
        // view is redrawn before the reset.
        if (pointerMapRect.x != 0 || pointerMapRect.y != 0 ||
            pointerMapRect.width != i32(screenWidth) ||
            pointerMapRect.height != i32(screenHeight)) {
            RedrawView();
            pointerMapRect = {0, 0, i32(screenWidth), i32(screenHeight)};
        }
        // The cutout is put away only when held, yet the view is redrawn and the tool set idle in
        // every case.
        PutCutoutAway(*this);
        RedrawView();
        ToolState = ToolIdle;
        break;

    case FnStepCutoutBack:
    case FnStepCutoutForward:
    case FnGotoCutoutStart:
    case FnGotoCutoutEnd:
    case FnCopyAnimCutout:
    case FnCopyStillCutout:
    case FnRotateCutout:
    case FnScaleCutout:
    case FnCutAnimCutout:
    case FnCutStillCutout:
    case FnGetCutoutBack:
    case FnMirrorCutoutHorizontally:
    case FnMirrorCutoutVertically:
    case FnBlueToBlackInCutout:
    case FnBlackToBlueInCutout:
    case FnBlueClearInCutout:
    case FnShearCutout:
    case FnMoveGrabHandle:
    case FnTransformHistoryBack:
    case FnTransformHistoryForward:
        CutoutFunction(*this, functionNumber, arg);
        break;

    case FnStepBack:
        StepBack(*this, arg);
        break;
    case FnStepForward:
        StepForward(*this, arg);
        break;
    case FnStepBackSkippingClones:
        // Re-entering ExecuteFunction with arg 1 drops the caller's arg, and it runs the hook and
        // the liveThumbFromStore reset a second time. The hook sees FnStepBack or FnStepForward
        // and can take that inner call on its own.
        ExecuteFunction(FnStepBack, 1);
        break;
    case FnStepForwardSkippingClones:
        ExecuteFunction(FnStepForward, 1);
        break;
    case FnGotoStart:
    case FnGotoEnd:
        // FnGotoEnd passes true and FnGotoStart passes false to the same helper.
        GotoRangeEnd(*this, functionNumber == FnGotoEnd);
        break;
    case FnRangeStartBack:
    case FnRangeStartForward:
    case FnRangeEndBack:
    case FnRangeEndForward:
    case FnRangeStartToFirst:
    case FnRangeEndToLast:
    case FnRangeStartToCurrent:
    case FnRangeEndToCurrent:
        // The eight range marker functions share one helper, which tells them apart by the
        // function number and also gets the arg.
        MoveRangeMarker(*this, functionNumber, arg);
        break;
    case FnToggleKey:
    case FnToggleKeyMode:
    case FnClearKeys:
        ChangeKeys(*this, functionNumber);
        break;

    case FnUndo:
    case FnRedo:
        UndoOrRedo(*this, functionNumber == FnRedo);
        break;

    case FnToggleLayout:
    case FnToggleEditLayout:
    case FnToggleLight:
    case FnToggleDrawErase:
    case FnToggleBlackBlue:
    case FnUsePenPreset1:
    case FnUsePenPreset2:
    case FnUsePenPreset3:
    case FnUsePenPreset4:
    case FnUsePenPreset5:
    case FnZoom:
    case FnSetPenPreset1:
    case FnSetPenPreset2:
    case FnSetPenPreset3:
    case FnToggleAntiAlias:
    case FnToggleInverse:
    case FnSetPenPreset4:
    case FnSetPenPreset5:
    case FnUseLightPreset1:
    case FnUseLightPreset2:
    case FnUseLightPreset3:
    case FnUseLightPreset4:
    case FnUseLightPreset5:
    case FnLightFactorySetting:
    case FnToggleXStripMode:
    case FnZoomShowAll:
    case FnZoomHalf:
    case FnZoom1:
    case FnZoom2:
    case FnZoom4:
    case FnZoom8:
    case FnZoomReset:
    case FnPan:
        PresetOrViewFunction(*this, functionNumber, arg);
        break;

    // ---- layers
    case FnGoToLayerA:
    case FnGoToLayerB:
    case FnGoToLayerC:
    case FnGoToLayerD:
    case FnGoToLayerE:
    case FnGoToLayerF:
    case FnToggleLayerA:
    case FnToggleLayerB:
    case FnToggleLayerC:
    case FnToggleLayerD:
    case FnToggleLayerE:
    case FnToggleLayerF:
    case FnLastActiveLayer:
    case FnToggleLayers:
    case FnMoveLayerUp:
    case FnMoveLayerDown:
    case FnGoToLayerAbove:
    case FnGoToLayerBelow:
        LayerFunction(*this, functionNumber);
        break;

    // ---- dialogs that ask for a size or a number
    case FnNewSize:
        OpenNewSizeDialog();
        break;
    case FnSetSoundStart:
        // Arg 0 sets the offset to the current frame at once. Any other arg opens the dialog,
        // which starts from the current offset.
        if (arg == 0)
            SoundOffset = i32(currentFrame);
        else
            OpenSoundOffsetDialog();
        break;

    // ---- frame editing on the active layer
    case FnAddCloneFrame:
        AddCloneFrame(*this);
        break;
    case FnAddBlankFrame:
        AddBlankFrame(*this, arg);
        break;
    case FnDeleteFrame:
        DeleteFrame(*this, arg);
        break;
    case FnBlueToBlack:
    case FnBlackToBlue:
    case FnClearBlue:
        // The three ink conversions share ConvertInk, which is given the function number and the
        // arg.
        ConvertInk(*this, functionNumber, arg);
        break;
    case FnClear:
        ClearFrames(*this, arg);
        break;
    case FnCycleRange:
        CycleRange(*this);
        break;
    case FnStretchRange:
        StretchRange(*this, arg);
        break;
    case FnCopyRangeToCurrent:
        CopyRangeToCurrent(*this);
        break;
    case FnForceClone:
        ForceClone(*this);
        break;
    case FnForceOriginal:
        ForceOriginal(*this);
        break;

    default:
        // Numbers above the table and functions without a case change nothing.
        break;
    }
}
