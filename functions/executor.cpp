// The one executor of the numbered functions.
#include <cstring>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

void CVEL::OpenFileRequester(u32 kind) {
    if (kind == FnSaveCutout && ToolState != ToolCutoutHeld) return;
    // Commit always: a clone kept by the option holds strokes of its own
    // that must reach the frame before another screen takes the document.
    if (kind == FnSaveAs && !Active().isClone[currentFrame]) sheetChanged = 1;
    StoreCurrentFrame();
    KeyQueue::Flush();
    AppMode = AppModeFileRequester;
    RequesterKind = kind;
}

void CVEL::ExecuteFunction(u32 functionNumber, u32 arg) {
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

    case FnSave:
        // Without an earlier six-layer save there is nothing to save quickly.
        OpenFileRequester(FnSaveAs);
        break;

    case FnNew:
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

    case FnEscape:
        if (pointerMapRect.x != 0 || pointerMapRect.y != 0 ||
            pointerMapRect.width != i32(screenWidth) ||
            pointerMapRect.height != i32(screenHeight)) {
            RedrawView();
            pointerMapRect = {0, 0, i32(screenWidth), i32(screenHeight)};
        }
        RedrawView();
        ToolState = ToolIdle;
        break;

    default:
        // Numbers above the table and functions without a case change nothing.
        break;
    }
}
