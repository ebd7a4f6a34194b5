/*
 * Tests the pen and light presets and the view toggles through ExecuteFunction on a started
 * program. The start-up test saves changed presets to the settings file and starts a second CVEL
 * to check that Init applies preset 1 of each kind. The other tests set state, run one function
 * and check the pen, light table, palette, light cache and queued rects it leaves. They also check
 * that the zoom functions change only the zoom, and that "show all" fits the turned sheet within
 * the view.
 */
#include <cmath>
#include <memory>

#include "sheet/view.h"
#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

using PresetsView = Program;

TEST_F(PresetsView, StartUpTakesPenPresetOneAndLightPresetOne) {
    // The program as started: the pen is pen preset 1 and the light table
    // light preset 1, both as the settings (here the factory ones) hold them.
    const PenPreset& pen = vel->PenPresets[0];
    EXPECT_EQ(vel->PenSizeFollowsPressure, pen.sizeFollowsPressure);
    EXPECT_EQ(vel->PenShadeFollowsPressure, pen.shadeFollowsPressure);
    EXPECT_EQ(vel->PenSize, pen.size);
    EXPECT_EQ(vel->PenShade, pen.shade);
    const LightPreset& one = vel->LightPresets[0];
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(vel->lightTable.on[i], one.on[i]);
        EXPECT_EQ(vel->lightTable.frameOffset[i], one.frameOffset[i]);
        EXPECT_EQ(vel->lightTable.fade[i], one.fade[i]);
    }

    // Presets that differ from the start values show that Init applies them.
    // Init takes the presets from the settings file, so they go there.
    LightPreset wide = vel->LightPresets[0];
    for (int i = 0; i < 8; i++) {
        wide.on[i] = 1;
        // Offsets run -12, -9, -6, -3 for the first four entries and 12, 9, 6, 3 for the last
        // four.
        wide.frameOffset[i] = i < 4 ? -12 + 3 * i : 12 - 3 * (i - 4);
    }
    vel->PenPresets[0] = {1, 0, 33, 17};
    vel->LightPresets[0] = wide;
    // Init reads its presets from this file, so they must be saved there before the second object
    // starts.
    ASSERT_EQ(vel->SaveSettings(JoinPath(settingsFolder, "/vel_pro.cfg")), 1);
    std::unique_ptr<CVEL> other(new CVEL);
    // Init's console output is captured so that it does not reach the test log.
    testing::internal::CaptureStdout();
    ASSERT_EQ(other->Init(), 1u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(other->PenSizeFollowsPressure, 1u);
    EXPECT_EQ(other->PenShadeFollowsPressure, 0u);
    EXPECT_EQ(other->PenSize, 33u);
    EXPECT_EQ(other->PenShade, 17u);
    EXPECT_EQ(other->lightTable.frameOffset[0], -12);
    EXPECT_EQ(other->lightTable.on[0], 1);
    EXPECT_EQ(other->lightTable.fadeInverse[0], 0.8f) << "the inverse fades are not preset";
    // The tint tables were built from the preset's fades.
    EXPECT_EQ(other->LightTintTable[0][2][64], u8(i32(64 + f64(0.8f) * 63)));
    other->Shutdown();
    // Points theProgram back at the fixture's object, which the second object's start-up may have
    // replaced.
    theProgram = vel.get();
}

TEST_F(PresetsView, PenPresetsStoreAndRestoreThePenSettings) {
    const u32 set[5] = {FnSetPenPreset1, FnSetPenPreset2, FnSetPenPreset3, FnSetPenPreset4,
                        FnSetPenPreset5};
    for (u32 k = 0; k < 5; k++) {
        // Bit 0 of k sets size-follows-pressure and bit 1 sets shade-follows-pressure. For
        // example, k = 3 stores both on, with size 13 and shade 23.
        vel->PenSizeFollowsPressure = k & 1;
        vel->PenShadeFollowsPressure = (k >> 1) & 1;
        vel->PenSize = 10 + k;
        vel->PenShade = 20 + k;
        vel->ExecuteFunction(set[k], 0);
    }
    for (u32 k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        // 63 matches none of the stored sizes or shades, so a preset that restored nothing would
        // fail.
        vel->PenSize = vel->PenShade = 63;
        // The Use functions are numbered consecutively from FnUsePenPreset1.
        vel->ExecuteFunction(FnUsePenPreset1 + k, 0);
        EXPECT_EQ(vel->PenSizeFollowsPressure, k & 1);
        EXPECT_EQ(vel->PenShadeFollowsPressure, (k >> 1) & 1);
        EXPECT_EQ(vel->PenSize, 10 + k);
        EXPECT_EQ(vel->PenShade, 20 + k);
    }
}

TEST_F(PresetsView, LightPresetsKeepInverseFadesAndLightSwitch) {
    // Set before the loop so the checks can show that applying a preset leaves the inverse fades
    // and the light switch alone.
    vel->lightTable.fadeInverse[3] = 0.25f;
    vel->lightOn = 0;
    for (u32 k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        vel->lightCacheFrame = 0;
        vel->ClearDirtyRects();
        vel->ExecuteFunction(FnUseLightPreset1 + k, 0);
        const LightPreset& p = vel->LightPresets[k];
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(vel->lightTable.on[i], p.on[i]);
            EXPECT_EQ(vel->lightTable.frameOffset[i], p.frameOffset[i]);
            EXPECT_EQ(vel->lightTable.fade[i], p.fade[i]);
            // At index 100 a normal tint is 100 + fade × 27. A fade of 0.5 gives 113.5, truncated
            // to 113.
            EXPECT_EQ(vel->LightTintTable[0][i][100], u8(i32(100 + f64(p.fade[i]) * 27)));
        }
        EXPECT_EQ(vel->lightTable.fadeInverse[3], 0.25f);
        EXPECT_EQ(vel->lightOn, 0u);
        EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
        // Two rects: the whole view in each of the two banks.
        EXPECT_EQ(QueuedRects(), 2u);
    }
    // The third preset's fades are slider positions out of 94.
    EXPECT_EQ(vel->LightPresets[2].fade[7], 53.0f / 94.0f);

    // Unlike the presets, the factory setting also resets the inverse fades, and it rebuilds the
    // inverse tints (table 1) from them. For example, inverse 0.8 gives 100 + 21.6, truncated to
    // 121.
    vel->ExecuteFunction(FnLightFactorySetting, 0);
    const i32 on[8] = {0, 1, 1, 1, 0, 1, 1, 1}, offset[8] = {-4, -3, -2, -1, 4, 3, 2, 1};
    const f32 fade[8] = {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f};
    const f32 inverse[8] = {0.8f, 0.7f, 0.6f, 0.4f, 0.8f, 0.7f, 0.6f, 0.4f};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(vel->lightTable.on[i], on[i]);
        EXPECT_EQ(vel->lightTable.frameOffset[i], offset[i]);
        EXPECT_EQ(vel->lightTable.fade[i], fade[i]);
        EXPECT_EQ(vel->lightTable.fadeInverse[i], inverse[i]);
        EXPECT_EQ(vel->LightTintTable[1][i][100], u8(i32(100 + f64(inverse[i]) * 27)));
    }
}

TEST_F(PresetsView, DisplayAndPenToggles) {
    // Black and blue swap, and the choice is what layout editing returns to;
    // red stays while the layout sheet is edited.
    const struct {
        u32 colour, wantColour, wantSaved;
    } inks[] = {{127, 191, 191}, {191, 127, 127}, {255, 255, 5}};
    for (auto& c : inks) {
        vel->PenColour = c.colour;
        vel->savedPenColour = 5;
        vel->ExecuteFunction(FnToggleBlackBlue, 0);
        EXPECT_EQ(vel->PenColour, c.wantColour);
        EXPECT_EQ(vel->savedPenColour, c.wantSaved);
    }

    vel->PenColour = 191;
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    EXPECT_EQ(vel->PenColour, 255u);
    EXPECT_EQ(vel->layoutEditing, 1u);
    // 768 bytes of the palette shown by the session are compared with the program's normal
    // palette.
    EXPECT_EQ(0, std::memcmp(session.Palette().data(), vel->normalPalette, 768))
        << "the layout palettes are built and shown";
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    EXPECT_EQ(vel->PenColour, 191u);
    EXPECT_EQ(vel->layoutEditing, 0u);

    vel->PenColour = 127;
    vel->savedPenColour = 191;
    vel->ExecuteFunction(FnToggleLayout, 0);
    EXPECT_EQ(vel->layoutShown, 1u);
    // Showing the layout takes the saved ink of 191; hiding it again leaves the current 127.
    EXPECT_EQ(vel->PenColour, 191u) << "showing the layout takes the saved ink";
    vel->PenColour = 127;
    vel->ExecuteFunction(FnToggleLayout, 0);
    EXPECT_EQ(vel->layoutShown, 0u);
    EXPECT_EQ(vel->PenColour, 127u);

    vel->lightCacheFrame = 4;
    vel->ExecuteFunction(FnToggleLight, 0);
    EXPECT_EQ(vel->lightOn, 1u);
    EXPECT_EQ(vel->lightCacheFrame, 4u) << "switching on leaves the composite to the render";
    vel->ExecuteFunction(FnToggleLight, 0);
    EXPECT_EQ(vel->lightOn, 0u);
    // Only switching the light off drops the composite cache.
    EXPECT_EQ(vel->lightCacheFrame, kNoFrame);

    const u32 drawMode = vel->DrawMode, antialias = vel->Antialias, strip = vel->XStripMode;
    vel->ExecuteFunction(FnToggleDrawErase, 0);
    vel->ExecuteFunction(FnToggleAntiAlias, 0);
    vel->ExecuteFunction(FnToggleXStripMode, 0);
    EXPECT_EQ(vel->DrawMode, 1 - drawMode);
    EXPECT_EQ(vel->Antialias, 1 - antialias);
    EXPECT_EQ(vel->XStripMode, 1 - strip);

    vel->lightOn = 1;
    vel->lightCacheFrame = 0;
    vel->ExecuteFunction(FnToggleInverse, 0);
    EXPECT_EQ(vel->inverseDisplay, 1u);
    // With the light on, inverting the display drops the composite cache and shows the inverse
    // palette.
    EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
    auto palette = session.Palette();
    EXPECT_EQ(0, std::memcmp(palette.data(), vel->inversePalette, 768));
    vel->ExecuteFunction(FnToggleInverse, 0);
    palette = session.Palette();
    EXPECT_EQ(0, std::memcmp(palette.data(), vel->normalPalette, 768));
}

TEST_F(PresetsView, DrawingKeptWhenTheLayoutSheetIsEditedInBetween) {
    // Leaving the layout sheet drops the changed flag; a stroke made on the
    // sheet just before must still reach its frame.
    Layer("oo");
    vel->sheet[5000] = 70;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    vel->layoutSheet[5000] = 200;
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    // The forward step is where frame 0 gets packed. If the stroke were lost, stepping back would
    // reload a blank pixel 5000.
    vel->ExecuteFunction(FnStepForward, 0);
    vel->ExecuteFunction(FnStepBack, 0);
    EXPECT_EQ(vel->sheet[5000], 70);
    EXPECT_EQ(vel->layoutSheet[5000], 200);
}

TEST_F(PresetsView, ZoomSteps) {
    struct {
        u32 function, arg;
        f64 want;
        u32 rects;
    } steps[] = {
        {FnZoomHalf, 0, 0.5, 2}, {FnZoom1, 0, 1.0, 2}, {FnZoom2, 1, 2.0, 0},
        {FnZoom4, 0, 4.0, 2},    {FnZoom8, 1, 8.0, 0},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.function);
        // Pan and rotation are set to values the zoom functions must not touch.
        viewPanX = 12.0;
        viewRotation = 0.5;
        vel->ClearDirtyRects();
        vel->ExecuteFunction(s.function, s.arg);
        EXPECT_EQ(viewZoom, s.want);
        EXPECT_EQ(viewPanX, 12.0) << "pan and rotation stay";
        EXPECT_EQ(viewRotation, 0.5);
        EXPECT_EQ(QueuedRects(), s.rects);
    }

    // Show all: the turned sheet fits the view with 5 pixels each side, never
    // enlarged, and centred.
    struct {
        u32 w, h;
        f64 rotation;
    } sheets[] = {{720, 576, 0.0}, {320, 240, 0.0}, {4096, 1744, 0.0}, {720, 576, 0.7}};
    for (auto& s : sheets) {
        SCOPED_TRACE(s.w);
        sheetWidth = s.w;
        sheetHeight = s.h;
        viewRotation = s.rotation;
        viewPanX = viewPanY = 30.0;
        vel->ExecuteFunction(FnZoomShowAll, 0);
        EXPECT_EQ(viewPanX, 0.0);
        EXPECT_EQ(viewPanY, 0.0);
        EXPECT_LE(viewZoom, 1.0);
        SetViewTransform(viewRotation, viewZoom, 0.0, 0.0);
        i32 bw = 0, bh = 0;
        ViewTransformedSize(i32(s.w), i32(s.h), bw, bh);
        // The bound is viewWidth - 9, one pixel looser than the 10 that two five-pixel margins
        // take.
        EXPECT_LE(bw, i32(viewWidth) - 9);
        EXPECT_LE(bh, i32(viewHeight) - 9);
        if (s.w == 320) {
            EXPECT_EQ(viewZoom, 1.0);
        }
    }
    // Restores the sheet size that SetUp uses.
    sheetWidth = 720;
    sheetHeight = 576;

    viewZoom = 3.0;
    viewRotation = 1.0;
    viewPanX = viewPanY = 7.0;
    vel->ClearDirtyRects();
    // Unlike the zoom steps above, a reset with arg 1 still queues the whole view.
    vel->ExecuteFunction(FnZoomReset, 1);
    EXPECT_EQ(viewZoom, 1.0);
    EXPECT_EQ(viewRotation, 0.0);
    EXPECT_EQ(viewPanX, 0.0);
    EXPECT_EQ(viewPanY, 0.0);
    EXPECT_EQ(QueuedRects(), 2u) << "reset always redraws";

    vel->ExecuteFunction(FnZoom, 0);
    EXPECT_EQ(vel->ToolState, u32(ToolZoomPanDial));
    EXPECT_EQ(vel->dialMode, 1u);
    // Returned to idle so that FnPan starts from no tool rather than from the dial.
    vel->ToolState = ToolIdle;
    vel->ExecuteFunction(FnPan, 0);
    EXPECT_EQ(vel->dialMode, 2u);
}

} // namespace
} // namespace functions_test
