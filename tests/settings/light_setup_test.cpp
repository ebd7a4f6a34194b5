// The light-table setup screen driven through the central object's ticks:
// slot drags keep the offsets in order, OK commits the working copies and
// Cancel drops them, the options exclude each other, presets load and store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "functions/function_table.h"
#include "settings/light_setup.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"
#include "tests/harness/harness.h"
#include "tests/settings/setup_fixture.h"

namespace {

struct LightSetupScreen : settingstest::SetupProgram {
    CLightSetup* light = nullptr;

    void SetUp() override {
        StartProgram();
        light = vel->lightSetupScreen;
        ASSERT_NE(light, nullptr);
        for (i32& on : vel->lightTable.on)
            on = 1;
    }
    void Open() { OpenScreen(FnLightSetup, AppModeLightSetup, 400, 20); }
    void Click(i32 x, i32 y) {
        Tick(x, y, 0);
        Tick(x, y, 1);
        Tick(x, y, 0);
    }
    void Drag(i32 x0, i32 y0, i32 x1, i32 y1) {
        Tick(x0, y0, 0);
        Tick(x0, y0, 1);
        Tick(x1, y1, 1);
        Tick(x1, y1, 1);
        Tick(x1, y1, 0);
    }
    // Drags slot s's knob (or column) sideways to screen x.
    void DragSlotTo(u32 s, i32 x) {
        const i32 kx = light->SlotX(s) + 4, ky = 365 + light->knob[s] + 4;
        Drag(kx, ky, x, ky);
    }
    const i32* Offsets() { return light->LightSetupFrameOffsets; }
    void Ok() { Click(20, 600 - 40); }
    void Cancel() { Click(800 - 40, 600 - 40); }
};

TEST_F(LightSetupScreen, SlotDragsKeepTheOffsetsInOrder) {
    Open();
    // Screen slots 4..7 hold the entries 7..4.
    const i32 start[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(Offsets(), start, sizeof start));

    DragSlotTo(0, 780); // far right: slot 0 stops at -4
    EXPECT_EQ(Offsets()[0], -4);
    DragSlotTo(3, 0); // far left: pushes 2, 1 and 0 ahead of it
    const i32 left[4] = {-16, -15, -14, -13};
    EXPECT_EQ(0, std::memcmp(Offsets(), left, sizeof left));
    DragSlotTo(0, 393 - 24 * 10); // slot 0 to -10 pushes the others up
    const i32 pushed[4] = {-10, -9, -8, -7};
    EXPECT_EQ(0, std::memcmp(Offsets(), pushed, sizeof pushed));

    DragSlotTo(4, 799); // slot 4 far right stops at 13 and pushes 5, 6, 7
    const i32 right[4] = {13, 14, 15, 16};
    EXPECT_EQ(0, std::memcmp(Offsets() + 4, right, sizeof right));
    DragSlotTo(7, 393 + 24 * 1); // slot 7 to 1 stops at 4, pushing 6, 5 and 4 down
    const i32 down[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(Offsets() + 4, down, sizeof down));
    for (int i = 0; i < 3; i++)
        EXPECT_LT(Offsets()[i], Offsets()[i + 1]);
}

TEST_F(LightSetupScreen, OkCommitsAndCancelDropsTheWorkingCopies) {
    vel->layoutInkColour = 154;
    Open();
    EXPECT_EQ(light->colourKnob, 56);
    // Slot 1's knob to position 47: fade 0.5.
    const i32 kx = light->SlotX(1) + 4, ky = 365 + light->knob[1] + 4;
    Drag(kx, ky, kx, 365 + 47 + 4);
    EXPECT_EQ(light->knob[1], 47);
    Ok();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_FLOAT_EQ(vel->lightTable.fade[1], 0.5f);
    EXPECT_FLOAT_EQ(vel->lightTable.fadeInverse[1], 0.4f);
    EXPECT_EQ(vel->layoutInkColour, 154u) << "the colour slider was not touched";

    // Cancel after changing a play mode keeps it; a moved slot comes back.
    Open();
    Click(470 + 32 * 2 + 8, 102 + 16 * 3 + 4); // layer 3, play mode 2
    EXPECT_EQ(vel->layers[3].playMode, 2);
    DragSlotTo(3, 0);
    EXPECT_EQ(Offsets()[3], -13);
    Cancel();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->layers[3].playMode, 2);
    EXPECT_EQ(vel->lightTable.frameOffset[3], -1);
}

TEST_F(LightSetupScreen, KeysLeaveLikeTheButtons) {
    Open();
    DragSlotTo(0, 393 - 24 * 8);
    keyState[kKeyEsc] = 1;
    Tick(400, 20, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(keyState[kKeyEsc], 0) << "the drawing mode does not see Esc";
    EXPECT_EQ(vel->lightTable.frameOffset[0], -4);

    Open();
    DragSlotTo(0, 393 - 24 * 8);
    keyState[kKeyLShift] = keyState[kKeySpace] = 1;
    Tick(400, 20, 0);
    keyState[kKeyLShift] = 0;
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(keyState[kKeySpace], 0);
    EXPECT_EQ(vel->lightTable.frameOffset[0], -8);
}

TEST_F(LightSetupScreen, WrapInRangeAndKeepInRangeExcludeEachOther) {
    vel->showOutsideRange = 1;
    vel->wrapInRange = 0;
    Open();
    Click(33 + 4, 110 + 4); // box 12
    EXPECT_EQ(vel->wrapInRange, 1u);
    EXPECT_EQ(vel->showOutsideRange, 0u);
    Click(33 + 4, 134 + 4); // box 13
    EXPECT_EQ(vel->showOutsideRange, 1u);
    EXPECT_EQ(vel->wrapInRange, 0u);
}

TEST_F(LightSetupScreen, PresetsLoadStoreAndTheFactoryArrangement) {
    vel->LoadFactorySettings();
    for (i32& on : vel->lightTable.on)
        on = 1;
    Open();
    Click(800 - 288 + 8, 600 - 40 + 8); // "Use LightPreset1"
    EXPECT_EQ(Offsets()[4], 1) << "screen slot 4 holds entry 7";
    EXPECT_EQ(Offsets()[7], 4) << "screen slot 7 holds entry 4";
    EXPECT_EQ(light->slotOn[0], 0);

    Click(800 - 288 + 4 * 32 + 8, 600 - 40 + 8); // "Use LightPreset5"
    EXPECT_EQ(Offsets()[0], -12);
    DragSlotTo(0, 393 - 24 * 16);
    Click(96 + 32 * 2 + 8, 600 - 40 + 8); // store into preset 3
    EXPECT_EQ(vel->LightPresets[2].frameOffset[0], -16);
    EXPECT_EQ(vel->LightPresets[2].frameOffset[4], 12) << "entry 4 is screen slot 7";

    Click(800 - 128 + 8, 600 - 40 + 8); // the factory arrangement
    const i32 factory[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(Offsets(), factory, sizeof factory));
    EXPECT_EQ(light->slotOn[7], 0);
    EXPECT_FLOAT_EQ(f32(light->LightSetupFades[7]), 0.95f);
}

// Every preset button shows its pressed look while the pen holds it down and
// its normal look again once the pen is lifted.
TEST_F(LightSetupScreen, PresetButtonsShowTheirPressedLook) {
    struct Button {
        i32 x;                    // left edge at 800 x 600
        i32 upX, upY, downX, downY; // the gui pieces of both looks
    };
    std::vector<Button> buttons;
    for (u32 b = 0; b < 5; b++) {
        const FunctionInfo& f = FunctionTable[FnUseLightPreset1 + b];
        buttons.push_back({800 - 288 + 32 * i32(b), f.iconX, f.iconY, f.iconX + 960, f.iconY});
    }
    buttons.push_back({800 - 128, 1152, 192, 1152, 256});
    for (i32 k = 0; k < 5; k++)
        buttons.push_back({96 + 32 * k, 288 + 32 * k, 32, 288 + 32 * k, 96});
    Open();
    const CRaw& gui = *vel->gui;
    auto shows = [&](i32 x, i32 sx, i32 sy) {
        for (i32 r = 0; r < 32; r++)
            for (i32 c = 0; c < 32; c++) {
                const u8 want = gui.pixels[size_t(sy + r) * gui.width + size_t(sx + c)];
                if (want != 1 && session.PixelAt(x + c, 560 + r) != want) return false;
            }
        return true;
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE("button at x " + std::to_string(b.x));
        // Pressed outside every button first, so that no preset acts.
        Tick(b.x + 16, 576, 0);
        Tick(b.x + 16, 576, 1);
        Tick(b.x + 16, 576, 1);
        EXPECT_TRUE(shows(b.x, b.downX, b.downY)) << "held down";
        Tick(b.x + 16, 576, 0);
        Tick(b.x + 16, 576, 0);
        EXPECT_TRUE(shows(b.x, b.upX, b.upY)) << "let go";
    }
}

TEST_F(LightSetupScreen, SwatchesStayOnTheScreen) {
    // Offsets far outside the light table's range put slots off the screen.
    vel->lightTable.frameOffset[0] = -1000;
    vel->lightTable.frameOffset[4] = 1000;
    vel->lightTable.fade[1] = 7.0f;
    Open();
    for (int i = 0; i < 3; i++)
        Tick(400, 20, 0);
    Cancel();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

} // namespace
