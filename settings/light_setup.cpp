// The light-table setup screen, tick by tick: working copies of the slots
// and the layout ink colour edited by dragging, committed with "OK"; the
// options, layer rows and opacities act at once; the preset row.
#include "settings/light_setup.h"

#include "functions/function_table.h"
#include "settings/setup_screen.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {

// Counts all four edges as inside, so a box from left to left + 19 is 20 pixels wide. Every hit
// test of the sliders in Run uses it this way.
bool Inside(i32 x, i32 y, i32 left, i32 top, i32 right, i32 bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Assumes lo <= hi. DragSlot nests two calls so that the narrower of two ranges wins.
i32 Clamp(i32 v, i32 lo, i32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The arrangement of the "Light FactorySetting" preset button, in screen-slot order.
const i32 kFactoryOn[8] = {0, 1, 1, 1, 1, 1, 1, 0};
// These are in screen-slot order, so LoadSlots takes them as they are. The offsets run -4..-1 and
// then 1..4, strictly increasing as DragSlot keeps them.
const f32 kFactoryFades[8] = {0.95f, 0.9f, 0.8f, 0.7f, 0.7f, 0.8f, 0.9f, 0.95f};
const i32 kFactoryOffsets[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

} // namespace

i32 SliderPixels(f32 value) {
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    return i32(value * 96.0f);
}

// Seeds the previous-tick pointer with the current position, so the first tick's hit tests use the
// real position rather than 0, 0.
CLightSetup::CLightSetup(CVEL* owner) : CRefreshable(screenWidth, screenHeight), owner(owner) {
    UseDefaultSkin();
    pointerX = ::pointerX;
    pointerY = ::pointerY;
}

// Left edge of the 800 x 600 panel centred on the screen: 112 on a 1024-wide screen, 0 on an
// 800-wide one.
i32 CLightSetup::ox() const {
    return (i32(screenWidth) - 800) / 2;
}

i32 CLightSetup::oy() const {
    return (i32(screenHeight) - 600) / 2;
}

// The column follows the slot's working frame offset at 24 pixels a frame. Offset -1 gives ox() +
// 369 and offset 1 gives ox() + 417, so columns move while an offset is dragged.
i32 CLightSetup::SlotX(u32 slot) const {
    return ox() + 393 + 24 * LightSetupFrameOffsets[slot];
}

// Each step of state moves the source 64 pixels down. The dirty rectangle is added even without a
// gui picture, so the area is still refreshed.
void CLightSetup::DrawIconButton(i32 srcX, i32 srcY, i32 x, i32 y, u32 state) {
    if (CRaw* gui = owner->gui) {
        gui->SetPos(x, y);
        gui->DrawRect(srcX, srcY + 64 * i32(state), 32, 32);
    }
    AddDirtyRect(x, y, 32, 32, true);
}

// Swatches are written straight into the screen, clipped to it.
void CLightSetup::Swatch(i32 x, i32 y, i32 value) {
    // The value is clamped to 0..255 before the cast, so out-of-range shades cannot wrap round as
    // a u8.
    FillScreenClipped(x, y, 22, 30, u8(Clamp(value, 0, 255)));
}

void CLightSetup::LoadSlots(const i32 on[8], const i32 offsets[8], const f32 fades[8]) {
    for (u32 i = 0; i < 8; i++) {
        slotOn[i] = on[i] ? 1 : 0;
        LightSetupFrameOffsets[i] = offsets[i];
        LightSetupFades[i] = fades[i];
        // The knob is 94 times the fade, clamped to the drag range 0..93. A fade of 0.5 gives 47,
        // and a fade of 1.0 gives 94, which becomes 93.
        knob[i] = Clamp(i32(94.0 * LightSetupFades[i]), 0, 93);
    }
}

// Checkbox ids 100..107 map back to slots in Run as id - 100. The boxes sit at each slot's current
// column, so this runs again after a preset moves the offsets.
void CLightSetup::PlaceSlotBoxes() {
    for (u32 i = 0; i < 8; i++)
        AddCheckbox(100 + i, SlotX(i), oy() + 286, "", u32(slotOn[i]));
}

// Runs on the first tick and on the tick after every OK or Cancel, because both set entryPending.
// Reloading from the owner here is what drops edits that were not committed.
void CLightSetup::EnterScreen() {
    owner->BuildLayoutPalette();
    theGraphicsSystem.SetPalette(owner->normalPalette, 0, 256);
    AddDirtyRect(0, 0, i32(width), i32(height), true);
    ClearWidgets();
    pressedPreset = 0;
    grab = 0;
    opacityGrab = 0;
    workingColour = i32(owner->layoutInkColour);
    // A colour of 255 gives a knob of 94 and 128 gives 47. A drag keeps the knob at 0..93.
    colourKnob = workingColour * 94 / 255;
    i32 on[8], offsets[8];
    f32 fades[8];
    for (u32 i = 0; i < 8; i++) {
        // Screen slots are read through SlotEntry, so slot 4 takes table entry 7.
        const u32 e = SlotEntry(i);
        on[i] = owner->lightTable.on[e];
        offsets[i] = owner->lightTable.frameOffset[e];
        fades[i] = owner->lightTable.fade[e];
    }
    LoadSlots(on, offsets, fades);
    const i32 X = ox(), Y = oy();
    for (u32 L = 0; L < 6; L++) {
        // Ids 600..605 are the layer visibility boxes that Run writes straight into the layer
        // records.
        AddCheckboxAlt(600 + L, X + 367, Y + 102 + 16 * i32(L), "", owner->layers[L].visible);
        DrawLayerTintButtons(L);
        DrawLayerPlayModeButtons(L);
    }
    // Ids 2 and 3 are OK and Cancel, and Run tests for them before anything else is drawn.
    AddButton(2, 0, i32(screenHeight) - 64, "OK");
    AddButton(3, i32(screenWidth) - 64, i32(screenHeight) - 64, "Cancel");
    AddCheckboxAlt(10, X + 33, Y + 38, "", owner->lightOn);
    // Ids 11..15 follow this order. Run treats 12 and 13 as a pair where only one can be on.
    const u32 flags[5] = {owner->wrapAround, owner->wrapInRange, owner->showOutsideRange,
                          owner->countFrames, owner->showDrawingUnderLayout};
    const i32 flagY[5] = {86, 110, 134, 182, 230};
    for (u32 i = 0; i < 5; i++)
        AddCheckbox(11 + i, X + 33, Y + flagY[i], "", flags[i]);
    AddCheckboxAlt(16, X + 367, Y + 214, "", owner->layoutShown);
    PlaceSlotBoxes();
    // Cleared last, so the next tick does not rebuild the widgets.
    entryPending = 0;
}

// Called only from the OK path. It writes back through SlotEntry, so table entries keep their own
// order; fadeInverse is 0.8 times the fade, so a fade of 0.5 stores 0.4.
void CLightSetup::CommitSlots() {
    owner->layoutInkColour = u32(workingColour);
    for (u32 i = 0; i < 8; i++) {
        const u32 e = SlotEntry(i);
        owner->lightTable.on[e] = slotOn[i];
        owner->lightTable.frameOffset[e] = LightSetupFrameOffsets[i];
        owner->lightTable.fade[e] = f32(LightSetupFades[i]);
        owner->lightTable.fadeInverse[e] = f32(0.8 * LightSetupFades[i]);
    }
}

// b is 1-based. Buttons 1..6 run from W - 288 in steps of 32 (512 to 672 on an 800-wide screen),
// and 7..11 run from x 96. Both rows are 32 x 32 and sit 40 pixels above the bottom.
ScreenControl CLightSetup::PresetButton(u32 b) const {
    static const char* const kNames[kPresetButtons] = {
        "light preset 1", "light preset 2",        "light preset 3", "light preset 4",
        "light preset 5", "light factory setting", "store preset 1", "store preset 2",
        "store preset 3", "store preset 4",        "store preset 5"};
    if (b < 1 || b > kPresetButtons) return {"", 0, 0, -1, -1, false};
    const i32 W = i32(screenWidth), y = i32(screenHeight) - 40;
    const i32 x = b <= 6 ? W - 288 + 32 * i32(b - 1) : 96 + 32 * i32(b - 7);
    return {kNames[b - 1], x, y, x + 31, y + 31, false};
}

// Tint buttons are 28 wide from ox() + 390 and play modes are 32 wide from ox() + 470. Layer L's
// row is at oy() + 102 + 16 L, the same row as its visibility box.
ScreenControl CLightSetup::LayerRowButton(u32 layer, u32 index) const {
    static const char* const kNames[kLayerRowButtons] = {
        "tint off", "tint on", "play mode 1", "play mode 2", "play mode 3", "play mode 4"};
    if (layer >= 6 || index >= kLayerRowButtons) return {"", 0, 0, -1, -1, false};
    const i32 x = index < 2 ? ox() + 390 + 32 * i32(index) : ox() + 470 + 32 * i32(index - 2);
    const i32 w = index < 2 ? 28 : 32, y = oy() + 102 + 16 * i32(layer);
    return {kNames[index], x, y, x + w - 1, y + 15, false};
}

// 11 preset buttons followed by 6 x 6 layer buttons, 47 in all.
std::vector<ScreenControl> CLightSetup::Controls() const {
    std::vector<ScreenControl> list;
    for (u32 b = 1; b <= kPresetButtons; b++)
        list.push_back(PresetButton(b));
    for (u32 L = 0; L < 6; L++)
        for (u32 i = 0; i < kLayerRowButtons; i++)
            list.push_back(LayerRowButton(L, i));
    return list;
}

// Draws one layer button and acts when it stops being held. The looks are 0 idle, 1 hovered, 2
// held, 3 selected and 4 selected and hovered.
void CLightSetup::LayerButton(u32 layer, u32 index, i32 srcX, bool selected, u32 value) {
    const ScreenControl box = LayerRowButton(layer, index);
    const i32 x = box.left, y = box.top;
    // Uses the pointer as read now, not the previous tick's copy that the sliders use.
    const bool hovered = box.Contains(::pointerX, ::pointerY);
    const bool held = hovered && penDown;
    u32 look = held ? 2 : selected ? (hovered ? 4 : 3) : (hovered ? 1 : 0);
    if (CRaw* gui = owner->gui) {
        gui->SetPos(x, y);
        gui->DrawRect(srcX, 268 + 16 * i32(look), 32, 16);
    }
    AddDirtyRect(x, y, 32, 16, true);
    u8& wasHeld = layerButtonHeld[layer][index];
    // Fires on the change from held to not held. That happens when the pen lifts and also when the
    // pointer slides off while the pen is down.
    if (wasHeld && !held) {
        LayerRecord& rec = owner->layers[layer];
        if (index < 2)
            rec.tintMode = u8(value);
        else
            rec.playMode = u8(value);
    }
    wasHeld = held ? 1 : 0;
}

// Button 0 is shown selected when tintMode != 1 and button 1 when tintMode != 0, so a tintMode
// other than 0 or 1 shows both.
void CLightSetup::DrawLayerTintButtons(u32 layer) {
    const LayerRecord& rec = owner->layers[layer];
    LayerButton(layer, 0, 60, rec.tintMode != 1, 0);
    LayerButton(layer, 1, 92, rec.tintMode != 0, 1);
}

void CLightSetup::DrawLayerPlayModeButtons(u32 layer) {
    for (u32 k = 0; k < 4; k++)
        LayerButton(layer, 2 + k, 125 + 32 * i32(k), owner->layers[layer].playMode == k, k);
}

// Called on every tick while slot s is grabbed. The knob moves only when the knob itself was
// grabbed; the horizontal offset always follows the pointer.
void CLightSetup::DragSlot(u32 s, i32 x, i32 y) {
    const i32 X = ox(), Y = oy();
    i32* off = LightSetupFrameOffsets;
    if (CRaw* gui = owner->gui) {
        gui->SetPos(SlotX(s) - 6, Y + (knobGrab ? 357 : 361) + knob[s]);
        gui->DrawRect(293, knobGrab ? 467 : 471, 26, knobGrab ? 39 : 30);
    }
    // The dirty rectangle is the larger grabbed-sprite size either way, so the smaller sprite's
    // old pixels are also covered.
    AddDirtyRect(SlotX(s) - 6, Y + 357 + knob[s], 26, 39, true);
    // The vertical knob position is measured from the track top and kept to 0..93, the range
    // LoadSlots also uses.
    const i32 p = Clamp(y - grabOffsetY - (Y + 365), 0, 93);
    if (knobGrab) {
        knob[s] = p;
        LightSetupFades[s] = p / 94.0;
    }
    i32 d = x - grabOffsetX - (X + 381);
    // Subtracting 24 before dividing makes negative distances round down instead of toward zero.
    // For example, d = -1 gives -25 / 24 = -1, and d = 23 gives 0.
    if (d < 0) d -= 24;
    i32 offset = d / 24;
    // The column is marked at its old position before the offset changes; the marks at the new
    // position come after.
    AddDirtyRect(SlotX(s) - 4, Y + 279, 24, 210, true);
    const i32 si = i32(s);
    const u32 first = s < 4 ? 0 : 4, last = s < 4 ? 3 : 7;
    // The left slots first stay on -16..-1 and then on si - 16..si - 4, which leaves room for
    // their neighbours. That gives -16..-4 for slot 0 and -13..-1 for slot 3. The right slots get
    // 1..13 for slot 4 up to 4..16 for slot 7.
    if (s < 4)
        offset = Clamp(Clamp(offset, -16, -1), si - 16, si - 4);
    else
        offset = Clamp(Clamp(offset, 1, 16), si - 3, si + 9);
    off[s] = offset;
    // The other slots of the same side are pushed so the offsets stay
    // strictly increasing.
    for (u32 j = s + 1; j <= last; j++)
        if (off[j] <= off[j - 1]) off[j] = off[j - 1] + 1;
    for (i32 j = si - 1; j >= i32(first); j--)
        if (off[j] >= off[j + 1]) off[j] = off[j + 1] - 1;
    // kKeepValue leaves each box's y and state as they are, so only x changes and the boxes follow
    // their columns.
    for (u32 j = first; j <= last; j++) {
        AddCheckbox(100 + j, SlotX(j), kKeepValue, "", u32(slotOn[j]));
        AddDirtyRect(SlotX(j) - 4, Y + 279, 24, 210, true);
    }
}

// A press picks the button under the pointer, and a release acts only over that same button.
// Buttons 1..5 load a preset and 6 loads the factory setting, both into the working copies only;
// 7..11 store.
void CLightSetup::HandlePresets(bool press, bool release) {
    auto buttonX = [&](u32 b) { return PresetButton(b).left; };
    const i32 y = PresetButton(1).top;
    for (u32 b = 1; b <= kPresetButtons; b++) {
        const u32 state = pressedPreset == b ? 1 : 0;
        if (b <= 5) {
            owner->DrawFunctionIcon(FnUseLightPreset1 + b - 1, buttonX(b), y, state, 1);
            AddDirtyRect(buttonX(b), y, 32, 32, true);
        } else if (b == 6) {
            DrawIconButton(1152, 192, buttonX(b), y, state);
        } else {
            DrawIconButton(288 + 32 * i32(b - 7), 32, buttonX(b), y, state);
        }
    }
    // These are the previous tick's pointer values, the same ones Run uses to find press and
    // release.
    const i32 px = pointerX, py = pointerY;
    auto under = [&]() -> u32 {
        for (u32 b = 1; b <= kPresetButtons; b++)
            if (PresetButton(b).Contains(px, py)) return b;
        return 0;
    };
    if (press && !pressedPreset) pressedPreset = under();
    if (release && pressedPreset && under() == pressedPreset) {
        const u32 b = pressedPreset;
        if (b <= 6) {
            if (b <= 5) {
                const LightPreset& lp = owner->LightPresets[b - 1];
                i32 on[8], offsets[8];
                f32 fades[8];
                for (u32 i = 0; i < 8; i++) {
                    on[i] = lp.on[SlotEntry(i)];
                    offsets[i] = lp.frameOffset[SlotEntry(i)];
                    fades[i] = lp.fade[SlotEntry(i)];
                }
                LoadSlots(on, offsets, fades);
            } else {
                LoadSlots(kFactoryOn, kFactoryOffsets, kFactoryFades);
            }
            // Loading moves the offsets, so the checkboxes are placed again and the whole screen
            // is marked.
            PlaceSlotBoxes();
            AddDirtyRect(0, 0, i32(width), i32(height), true);
        } else {
            // Buttons 7..11 write into presets 0..4 at once. Storing, unlike loading, does not
            // wait for OK.
            LightPreset& lp = owner->LightPresets[b - 7];
            for (u32 i = 0; i < 8; i++) {
                lp.on[SlotEntry(i)] = slotOn[i];
                lp.frameOffset[SlotEntry(i)] = LightSetupFrameOffsets[i];
                lp.fade[SlotEntry(i)] = f32(LightSetupFades[i]);
            }
        }
    }
    // Lifting the pen clears the choice, so the next press can pick again.
    if (!penDown) pressedPreset = 0;
}

// Widget events are handled first, then the screen is drawn in the numbered order below. The tick
// ends by storing the pointer and pen for edge detection on the next tick.
u32 CLightSetup::Run() {
    if (redrawAll) {
        AddDirtyRect(0, 0, i32(width), i32(height), true);
        redrawAll = 0;
    }
    // Rebuilds the widgets at most once after entry, OK or Cancel.
    if (entryPending) EnterScreen();

    UpdateWidgets(false);
    u32 id = 0, value = 0;
    char* data = nullptr;
    // Only one widget event is taken per tick, so each id below is tested against that single
    // event.
    PopWidgetEvent(&id, &value, &data);
    const u32 set = value ? 1 : 0;
    // Layer visibility and the options take effect on the owner at once. Only the slots and the
    // ink colour wait for OK.
    if (id >= 600 && id <= 605) owner->layers[id - 600].visible = u8(set);
    if (id == 10) owner->lightOn = set;
    if (id == 11) owner->wrapAround = set;
    if (id == 14) owner->countFrames = set;
    if (id == 15) owner->showDrawingUnderLayout = set;
    if (id == 16) owner->layoutShown = set;
    // Searches that wrap within the range and frames shown outside it
    // exclude each other.
    if (id == 12) {
        owner->wrapInRange = set;
        if (set) owner->showOutsideRange = 0, AddCheckbox(13, kKeepValue, kKeepValue, "", 0);
    }
    if (id == 13) {
        owner->showOutsideRange = set;
        if (set) owner->wrapInRange = 0, AddCheckbox(12, kKeepValue, kKeepValue, "", 0);
    }
    if (id >= 100 && id <= 107) {
        const u32 i = id - 100;
        slotOn[i] = i32(set);
        // Run draws only the slots that are on, so turning a slot on or off marks its track and
        // its swatch for redraw.
        AddDirtyRect(SlotX(i), oy() + 361, 16, 128, true);
        AddDirtyRect(SlotX(i) - 4, oy() + 314, 24, 30, true);
    }

    const bool shift = keyState[kKeyLShift] || keyState[kKeyRShift];
    // Shift+Space works as OK. Returning 0 leaves the screen, and CommitSlots is the only place
    // where slot and colour edits reach the owner.
    if (id == 2 || (keyState[kKeySpace] && shift)) {
        KeyQueue::Consume(kKeyEsc);
        KeyQueue::Consume(kKeySpace);
        CommitSlots();
        owner->AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
        entryPending = 1;
        return 0;
    }
    // Cancel or Esc leaves without committing, so the next EnterScreen reloads the owner's values.
    if (id == 3 || keyState[kKeyEsc]) {
        KeyQueue::Consume(kKeyEsc);
        owner->AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
        entryPending = 1;
        return 0;
    }

    const i32 X = ox(), Y = oy(), px = pointerX, py = pointerY;
    // Press and release are edges against penWasDown, which is stored at the end of the previous
    // tick.
    const bool press = penDown && !penWasDown, release = !penDown && penWasDown;
    // 1: the layer rows, at the pointer as it is now.
    for (u32 L = 0; L < 6; L++) {
        DrawLayerTintButtons(L);
        DrawLayerPlayModeButtons(L);
    }
    // 2 and 3: the colour slider.
    CRaw* gui = owner->gui;
    if (gui) {
        gui->SetPos(X + 768, Y + 105 + colourKnob);
        gui->DrawRect(768, 205, 16, 26);
    }
    AddDirtyRect(X + 768, Y + 96, 16, 144, true);
    // The swatch shade runs from 192 at colour 0 to 255 at colour 255.
    Swatch(X + 764, Y + 55, 255 - (255 - workingColour) * 63 / 255);
    // The grab box is 20 wide and 26 high, starting at the knob's top.
    if (press && !grab &&
        Inside(px, py, X + 768, Y + 105 + colourKnob, X + 787, Y + 105 + colourKnob + 25)) {
        // Grab 9 is the colour slider. It shares grab with the slots, so only one of them can be
        // dragged at a time.
        grab = 9;
        grabOffsetX = px - (X + 768);
        grabOffsetY = py - (Y + 105 + colourKnob);
    }
    // 4 and 5: the layer opacities.
    if (press && !opacityGrab && Inside(px, py, X + 616, Y + 105, X + 759, Y + 232)) {
        // Columns are 24 pixels apart with a 16-wide knob, so the remainder test below rejects the
        // gaps. The box ends at X + 759, so L is at most 5.
        const u32 L = u32(px - X - 616) / 24;
        const i32 knobY = Y + 105 + SliderPixels(owner->layers[L].opacity);
        if ((px - X - 616) % 24 < 16 && py >= knobY && py <= knobY + 25) {
            opacityGrab = 1;
            grabbedLayer = L;
            opacityGrabOffsetY = py - knobY;
        }
    }
    if (opacityGrab && penDown)
        owner->layers[grabbedLayer].opacity =
            f32(Clamp(py - opacityGrabOffsetY - (Y + 105), 0, 95) / 96.0);
    if (!penDown) opacityGrab = 0;
    for (u32 L = 0; L < 6; L++) {
        const f32 opacity = owner->layers[L].opacity;
        const i32 kx = X + 616 + 24 * i32(L), ky = Y + 105 + SliderPixels(opacity);
        if (gui) {
            gui->SetPos(kx, ky);
            gui->DrawRect(768, 205, 16, 26);
            if (opacityGrab && grabbedLayer == L) {
                gui->SetPos(X + 613 + 24 * i32(L), ky - 8);
                gui->DrawRect(296, 467, 20, 39);
            }
        }
        // The opacity swatch runs from shade 127 at opacity 0 to 64 at opacity 1.
        Swatch(X + 612 + 24 * i32(L), Y + 55, i32(127 - 63 * opacity));
        AddDirtyRect(kx, Y + 96, 16, 144, true);
    }
    // 6: the slots that are on.
    for (u32 i = 0; i < 8; i++) {
        if (!slotOn[i]) continue;
        const i32 sx = SlotX(i), ky = Y + 365 + knob[i];
        if (gui) {
            gui->SetPos(sx, Y + 361);
            gui->DrawRect(784, 205, 16, 128);
            gui->SetPos(sx, ky);
            gui->DrawRect(768, 205, 16, 26);
        }
        Swatch(sx - 4, Y + 314, i32(127 - 63 * LightSetupFades[i]));
        if (press && !grab && px >= sx && px <= sx + 15) {
            // A press on the knob grabs fade and offset together. A press elsewhere on the track
            // grabs only the offset, and knobGrab decides which.
            if (py >= ky && py <= ky + 25)
                grab = i + 1, knobGrab = 1;
            else if (py >= Y + 365 && py <= Y + 484)
                grab = i + 1, knobGrab = 0;
            // The offsets are taken from the column's left edge and the knob's top, and DragSlot
            // subtracts them so the knob does not jump.
            if (grab == i + 1) grabOffsetX = px - sx, grabOffsetY = py - ky;
        }
    }
    // 7 to 9: what is grabbed follows the pen while it is down.
    if (!penDown) grab = 0;
    if (grab == 9) {
        if (gui) {
            gui->SetPos(X + 765, Y + 97 + colourKnob);
            gui->DrawRect(296, 467, 20, 39);
        }
        AddDirtyRect(X + 768, Y + 97 + colourKnob, 26, 39, true);
        colourKnob = Clamp(py - grabOffsetY - (Y + 105), 0, 93);
        // The knob converts back by 255 / 94, so knob 93 gives 252 and knob 47 gives 127.
        workingColour = colourKnob * 255 / 94;
    } else if (grab >= 1 && grab <= 8) {
        // grab holds the slot plus one.
        DragSlot(grab - 1, px, py);
    }
    // 10: the preset row.
    HandlePresets(press, release);
    // 11 and 12: the pointer, then the pointer and pen for the next tick.
    if (mouseInWindow) {
        // In full screen the pointer is drawn as a sprite from the gui picture and marked dirty
        // around its position. Otherwise the system cursor is set.
        if (fullScreen && gui) {
            gui->SetPos(::pointerX, ::pointerY);
            gui->DrawSprite(268, 416, 15, 17);
            AddDirtyRect(::pointerX - 16 > 0 ? ::pointerX - 16 : 0,
                         ::pointerY - 16 > 0 ? ::pointerY - 16 : 0, 32, 33, false);
        } else {
            theGraphicsSystem.SetCursor(2, false);
        }
    }
    // Stored for the next tick's hit tests and press and release edges.
    pointerX = ::pointerX;
    pointerY = ::pointerY;
    penWasDown = penDown;
    return 1;
}

// The light picture is an 800 x 600 layout. On an 800 x 600 screen the dirty rectangle is copied
// one to one. On other screens the top and bottom bars are split at the screen edges, the margins
// are filled with shade 63, and the panel is shifted by ox() and oy().
u32 CLightSetup::Refresh(u32 rx, u32 ry, u32 rw, u32 rh) {
    CRaw* pic = owner->light;
    if (!pic || !pic->pixels) return 1;
    const i32 x = i32(rx), y = i32(ry), w = i32(rw), h = i32(rh);
    const i32 W = i32(screenWidth), H = i32(screenHeight), X = ox(), Y = oy();
    auto put = [&](i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy) {
        if (sw <= 0 || sh <= 0) return;
        pic->SetPos(dx, dy);
        pic->DrawRectWrapped(sx, sy, sw, sh);
    };
    if (W == 800 && H == 600) {
        put(x, y, w, h, x, y);
        return 1;
    }
    if (y >= 0 && y < 12) {
        put(0, 0, 400, 12, 0, 0);
        put(400, 0, 400, 12, W - 400, 0);
        // On screens wider than 800, source columns 224..447 fill x 400..623, which is exactly the
        // gap on a 1024-wide screen. Wider screens repeat 200-wide pieces of the middle.
        if (W > 800) put(224, 0, 224, 12, 400, 0);
        if (W > 1024) {
            // The bar's middle repeats across wider screens.
            for (i32 dx = 624; dx < W - 400; dx += 200)
                put(224, 0, dx + 200 <= W - 400 ? 200 : W - 400 - dx, 12, dx, 0);
        }
    }
    if (y + h >= H - 64) {
        put(0, 536, 400, 64, 0, H - 64);
        put(400, 536, 400, 64, W - 400, H - 64);
        if (W > 800) FillScreenClipped(400, H - 64, W - 800, 64, 63);
    }
    // The four margins around the centred panel take the plain fill wherever the dirty rectangle
    // reaches them.
    if (x < X) FillScreenClipped(0, 12, X, H - 76, 63);
    if (x + w >= W - X) FillScreenClipped(W - X, 12, X, H - 76, 63);
    if (y < Y + 12) FillScreenClipped(X, 12, 800, Y, 63);
    if (y + h >= Y + 536) FillScreenClipped(X, Y + 536, 800, Y, 63);
    // The dirty rectangle is clipped to the panel and kept clear of the top and bottom bars, then
    // drawn from panel coordinates. If the clip leaves nothing, put draws nothing.
    if (y + h > 12 && y < Y + 524) {
        const i32 left = x > X ? x : X, right = x + w < X + 800 ? x + w : X + 800;
        const i32 topLimit = 12 > Y + 12 ? 12 : Y + 12;
        const i32 bottomLimit = H - 64 < Y + 536 ? H - 64 : Y + 536;
        const i32 top = y > topLimit ? y : topLimit;
        const i32 bottom = y + h < bottomLimit ? y + h : bottomLimit;
        put(left - X, top - Y, right - left, bottom - top, left, top);
    }
    return 1;
}
