// The layer buttons at the top of the right-hand column and the pop-out
// panel of layer cards beside them: tap to choose a layer, tap the right
// part to show or hide it, drag to move it, drop onto another to merge.
#pragma once
#include "shell/screen/screen_control.h"
#include "shell/types.h"

extern u32 LayerPanelPenWasDown;
extern i32 LayerPressedRow;
extern i32 LayerDragRow;
extern i32 LayerPressOnToggle;
extern i32 LayerDropTarget;
extern u8 LayerMergeHover;
extern u8 LayerDragActive;
extern u8 LayerPanelOpen;
extern u32 LayerCardStep;
extern u32 LayerCardFrame;

// Milliseconds until the layer cards come to the frame `frames` after the
// one they show (0 when it is due): they play the layers' frames at the
// frame rate.
u32 LayerCardFrameDueIn(f32 framesPerSecond, u32 frames);

// Back to the state at start-up (no press, no drag, panel closed).
void ResetLayerPanel();

// Button geometry: rows of 16 pixels from y 20, the visibility part is the
// right 14 pixels of the 32-pixel column.
constexpr i32 kLayerRowTop = 20;
constexpr i32 kLayerRowHeight = 16;
constexpr i32 kLayerToggleWidth = 14;

// Layer button `row` (0 to 5) of a screen W wide: the part that chooses the
// layer, or the part at its right that shows or hides it (toggle).
ScreenControl LayerButton(i32 W, u32 row, bool toggle);
// The row of the layer button at (x, y), and whether (x, y) is on its
// toggle; -1 for none.
i32 LayerButtonAt(i32 W, i32 x, i32 y, bool* toggle);
