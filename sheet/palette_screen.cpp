// Handing the palettes to the screen.
#include "sheet/sheet_state.h"
#include "shell/platform/graphics_system.h"

// Sends entries 0..255 of the palette chosen by inverseDisplay.
void SheetState::ShowPalette() {
    theGraphicsSystem.SetPalette(inverseDisplay ? inversePalette : normalPalette, 0, 256);
}

// Filled before shown, so the screen gets the new entries.
void SheetState::BuildPalette() {
    FillDrawingPalettes();
    ShowPalette();
}

void SheetState::BuildLayoutPalette() {
    FillLayoutPalettes();
    ShowPalette();
}
