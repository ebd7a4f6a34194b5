// The light-table setup screen: the eight slots of the light table with
// their on switches, frame offsets and fades, the light options, the layout
// ink colour, each layer's visibility, tint, play mode and opacity, and the
// five light presets.
#pragma once
#include <vector>

#include "shell/screen/refreshable.h"
#include "shell/screen/screen_control.h"
#include "shell/types.h"

class CVEL;

// The knob offset of an opacity slider: the value clamped to 0..1, times 96.
i32 SliderPixels(f32 value);

class CLightSetup : public CRefreshable {
  public:
    explicit CLightSetup(CVEL* owner);

    // One tick: 1 to stay, 0 to leave.
    u32 Run();
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;
    // The 32 x 32 picture at (srcX, srcY + 64 state) of the gui picture.
    void DrawIconButton(i32 srcX, i32 srcY, i32 x, i32 y, u32 state);
    void DrawLayerTintButtons(u32 layer);
    void DrawLayerPlayModeButtons(u32 layer);

    // Screen slot i holds light-table entry SlotEntry(i): 0..3 as they are,
    // then 7, 6, 5 and 4, so offsets grow from left to right on the screen.
    static u32 SlotEntry(u32 slot) { return slot < 4 ? slot : 11 - slot; }
    // Left edge of slot i's column.
    i32 SlotX(u32 slot) const;

    // The preset row's buttons, 1 to 11: the five light presets, the
    // factory setting, then the five that store the slots into a preset.
    static constexpr u32 kPresetButtons = 11;
    ScreenControl PresetButton(u32 b) const;
    // Layer row button `index` of a layer: the two tints, then the four
    // play modes.
    static constexpr u32 kLayerRowButtons = 6;
    ScreenControl LayerRowButton(u32 layer, u32 index) const;
    // Every button above, presets first.
    std::vector<ScreenControl> Controls() const;

    CVEL* owner;
    i32 pointerX = 0, pointerY = 0; // as read on the previous tick
    u32 penWasDown = 0;

    // Working copies, reaching the light table only with "OK".
    u32 entryPending = 1;
    i32 slotOn[8] = {};
    i32 LightSetupFrameOffsets[8] = {};
    f64 LightSetupFades[8] = {};
    i32 knob[8] = {};
    i32 workingColour = 0, colourKnob = 0;
    u32 grab = 0; // 0 none, 1..8 slot + 1, 9 the colour slider
    u32 knobGrab = 0;
    i32 grabOffsetX = 0, grabOffsetY = 0;
    u8 opacityGrab = 0;
    u32 grabbedLayer = 0;
    i32 opacityGrabOffsetY = 0;
    u32 pressedPreset = 0;
    u8 layerButtonHeld[6][6] = {}; // tint 0, tint 1, play modes 0..3

  private:
    void EnterScreen();
    void LoadSlots(const i32 on[8], const i32 offsets[8], const f32 fades[8]);
    void PlaceSlotBoxes();
    void CommitSlots();
    void DragSlot(u32 s, i32 x, i32 y);
    void HandlePresets(bool press, bool release);
    void Swatch(i32 x, i32 y, i32 value);
    void LayerButton(u32 layer, u32 index, i32 srcX, bool selected, u32 value);
    i32 ox() const;
    i32 oy() const;
};
