// The file requester's application modes: the requester's tick, and what
// follows its closing.
#include "filereq/file_req.h"
#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

bool RequesterKindAvailable(u32 kind);

void CVEL::RunFileRequester() {
    // A kind without its states has no requester yet: back to drawing.
    if (!fileRequester || !RequesterKindAvailable(RequesterKind)) {
        AppMode = AppMode == AppModeSetupFileRequester ? AppModeSetup : AppModeDrawing;
        RedrawView();
        return;
    }
    if (fileRequester->Run()) return;

    const i32 W = i32(screenWidth), H = i32(screenHeight);
    // The function panels are pulled onto the screen.
    for (FunctionPanel& p : FunctionPanels) {
        if (p.x < i32(viewX)) p.x = i32(viewX);
        if (p.y < i32(viewY)) p.y = i32(viewY);
        if (p.x + 32 * i32(p.cols) > W - 32) p.x = W - 32 * i32(p.cols) - 32;
        if (p.y + 32 * i32(p.rows) + 16 > H - i32(viewY))
            p.y = H - i32(viewY) - 32 * i32(p.rows) - 16;
    }
    if (AppMode == AppModeSetupFileRequester) {
        AppMode = AppModeSetup;
        penDown = 0;
        ShowPalette();
        return;
    }
    AppMode = AppModeDrawing;
    if (RequesterKind != FnSaveAs) SetCurrentFrame(0);
    const LayerRecord& r = Active();
    if (r.frames[currentFrame]) r.frames[currentFrame]->Unpack(sheet.data(), SheetBytes());
    if (r.thumbs[currentFrame]) r.thumbs[currentFrame]->Unpack(liveThumb, sizeof liveThumb);
    if (layoutEditing)
        BuildLayoutPalette();
    else
        BuildPalette();
    ShowPalette();
    ClearDirtyRects();
    RedrawView();
    sheetChanged = 0;
    penDown = 0;
}

void CVEL::CloseFileRequester() {
    if (fileRequester) fileRequester->Abort();
}
