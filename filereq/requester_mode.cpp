// The file requester's application modes: the requester's tick, and what
// follows its closing.
#include "filereq/file_req.h"
#include "filereq/state_machine.h"
#include "functions/function_table.h"
#include "settings/setup_screen.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

bool RequesterKindAvailable(u32 kind);

bool CVEL::FileJobPending() const {
    if (AppMode != AppModeFileRequester && AppMode != AppModeSetupFileRequester) return false;
    const BaseState* state = theStateMachine.GetCurrent();
    return state && state->FileJobPending();
}

bool CVEL::RequesterWorkLeft() const {
    return fileRequester && fileRequester->WorkLeft();
}

bool CVEL::RequesterTimedWork() const {
    return fileRequester && fileRequester->TimedWorkPending();
}

void CVEL::RunFileRequester() {
    // A kind without its states has no requester yet: back to drawing.
    if (!fileRequester || !RequesterKindAvailable(RequesterKind)) {
        AppMode = AppMode == AppModeSetupFileRequester ? AppModeSetup : AppModeDrawing;
        RedrawView();
        return;
    }
    if (fileRequester->Run()) return;

    // The function panels are pulled onto the screen.
    ClampFunctionPanels();
    if (AppMode == AppModeSetupFileRequester) {
        AppMode = AppModeSetup;
        penDown = 0;
        // The setup screen comes back whole over the requester.
        if (setupScreen) setupScreen->AddDirtyRect(0, 0, i32(screenWidth), i32(screenHeight), true);
        ShowPalette();
        return;
    }
    // The layout just chosen is shown.
    if (RequesterKind == FnLoadLayout && !layoutShown) ExecuteFunction(FnToggleLayout, 0);
    AppMode = AppModeDrawing;
    if (RequesterKind != FnSaveAs) SetCurrentFrame(0);
    const LayerRecord& r = Active();
    if (r.frames[currentFrame]) r.frames[currentFrame]->Unpack(sheet.data(), SheetBytes());
    if (r.thumbs[currentFrame]) r.thumbs[currentFrame]->Unpack(liveThumb, sizeof liveThumb);
    // The drawing's colours go to the screen with its first picture, on the
    // next tick: the screen is sent whole once, not once more before.
    if (layoutEditing)
        FillLayoutPalettes();
    else
        FillDrawingPalettes();
    palettePending = 1;
    ClearDirtyRects();
    RedrawView();
    sheetChanged = 0;
    penDown = 0;
}

void CVEL::CloseFileRequester() {
    if (fileRequester) fileRequester->Abort();
}
