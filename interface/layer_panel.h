// The layer buttons at the top of the right-hand column and the pop-out
// panel of layer cards beside them: tap to choose a layer, tap the right
// part to show or hide it, drag to move it, drop onto another to merge.
#pragma once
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

// Back to the state at start-up (no press, no drag, panel closed).
void ResetLayerPanel();

// Button geometry: rows of 16 pixels from y 20, the visibility part is the
// right 14 pixels of the 32-pixel column.
constexpr i32 kLayerRowTop = 20;
constexpr i32 kLayerRowHeight = 16;
constexpr i32 kLayerToggleWidth = 14;
