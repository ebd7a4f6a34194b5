// The dialogs that functions open: the new sheet size, the sound offset and
// the layer panel's merge confirmation. Each builds its widgets and enters
// its mode; the mode's tick (shell/app/run.cpp) answers it.
#include <cstdio>

#include "functions/frame_jobs.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

void CVEL::OpenNewSizeDialog() {
    if (!StoreCurrentFrame()) return; // the drawing stays on the sheet
    OpenDialog(AppModeNewSizeDialog, 360, 290, "Set New Sheet Size");
    // "Custom" is the size the sheet has now.
    SheetSizePresetWidths[0] = i32(sheetWidth);
    SheetSizePresetHeights[0] = i32(sheetHeight);
    char number[16];
    AddButton(5, dialogX + 291, dialogY + 220, "Cancel");
    AddButton(6, dialogX + 5, dialogY + 220, "OK");
    AddLabel(7, dialogX + 10, dialogY + 194, "Width:");
    AddLabel(8, dialogX + 145, dialogY + 194, "Height:");
    AddLabel(9, dialogX + 180, dialogY + 27, "Resolution presets");
    std::snprintf(number, sizeof number, "%i", int(sheetWidth));
    AddTextField(101, dialogX + 60, dialogY + 190, 64, number);
    std::snprintf(number, sizeof number, "%i", int(sheetHeight));
    AddTextField(102, dialogX + 200, dialogY + 190, 64, number);
    AddSheetSizePresets(0);
    SetResizeMethodBoxes(3);
    FocusTextField(101);
    NewSheetWidth = i32(sheetWidth);
    NewSheetHeight = i32(sheetHeight);
    ResizeMethod = 3;
}

void CVEL::OpenSoundOffsetDialog() {
    OpenDialog(AppModeSoundOffsetDialog, 220, 150, "Sound offset");
    AddButton(5, dialogX + 151, dialogY + 80, "Cancel");
    AddButton(6, dialogX + 5, dialogY + 80, "OK");
    AddLabel(7, dialogX + 5, dialogY + 27, "Enter sound offset in frames:");
    char number[16];
    std::snprintf(number, sizeof number, "%i", int(SoundOffset));
    AddTextField(8, dialogX + 5, dialogY + 48, 64, number);
    FocusTextField(8);
    SoundOffsetInput = SoundOffset;
}

void CVEL::OpenMergeDialog(u32 from, u32 to) {
    // A merge joins two different layers of the six.
    if (from >= kLayerCount || to >= kLayerCount || from == to) return;
    std::printf("merging layer %i to layer %i\n", int(from), int(to));
    OpenDialog(AppModeMergeDialog, 260, 150, "Merge layers?");
    AddButton(4, dialogX + 5, dialogY + 80, "Yes");
    AddButton(5, dialogX + 191, dialogY + 80, "No");
    AddLabel(6, dialogX + 5, dialogY + 35, "This cannot be undone. Are you sure?");
    MergeSourceLayer = from;
    MergeTargetLayer = to;
}
