// The one executor of the numbered functions.
#include <cstring>

#include "functions/frame_jobs.h"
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
