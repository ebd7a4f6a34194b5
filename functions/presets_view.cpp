// Display and pen modes, pen and light presets, and the zoom steps. None of
// these changes frames.
#include <algorithm>

#include "functions/function_cases.h"
#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

namespace {

void ToggleEditLayout(CVEL& vel) {
    if (vel.layoutEditing) {
        vel.PenColour = vel.savedPenColour;
        vel.layoutEditing = 0;
        vel.BuildPalette();
        // Layout strokes marked the sheet changed; the sheet itself was
        // committed on the way in, so there is nothing of it to keep.
        vel.sheetChanged = 0;
        // A cutout picked up from the layout keeps no red ink on the sheet.
        vel.CutoutRedToBlue();
    } else {
        // Strokes on the sheet are committed first: leaving the layout sheet
        // clears the changed flag, which would otherwise lose them.
        if (!vel.StoreCurrentFrame()) return;
        vel.savedPenColour = vel.PenColour;
        vel.PenColour = 255;
        vel.layoutEditing = 1;
        vel.BuildLayoutPalette();
    }
    vel.RedrawView();
}

void ReloadLightTable(CVEL& vel) {
    vel.lightCacheFrame = kNoFrame;
    vel.BuildLightTables();
    vel.ClearDirtyRects();
    vel.RedrawView();
}

void UseLightPreset(CVEL& vel, const LightPreset& p) {
    // The inverse display keeps its own fades.
    for (int i = 0; i < 8; i++) {
        vel.lightTable.on[i] = p.on[i];
        vel.lightTable.fade[i] = p.fade[i];
        vel.lightTable.frameOffset[i] = p.frameOffset[i];
    }
    ReloadLightTable(vel);
}

void LightFactorySetting(CVEL& vel) {
    static const LightTable factory = {
        {0, 1, 1, 1, 0, 1, 1, 1},
        {-4, -3, -2, -1, 4, 3, 2, 1},
        {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f},
        {0.8f, 0.7f, 0.6f, 0.4f, 0.8f, 0.7f, 0.6f, 0.4f},
    };
    vel.lightTable = factory;
    ReloadLightTable(vel);
}

void UsePenPreset(CVEL& vel, const PenPreset& p) {
    vel.PenSizeFollowsPressure = p.sizeFollowsPressure;
    vel.PenShadeFollowsPressure = p.shadeFollowsPressure;
    vel.PenSize = p.size;
    vel.PenShade = p.shade;
}

void SetPenPreset(CVEL& vel, PenPreset& p) {
    p = {vel.PenSizeFollowsPressure, vel.PenShadeFollowsPressure, vel.PenSize, vel.PenShade};
    vel.UpdatePenPresetIcons();
}

// The largest zoom, up to 1, at which the sheet turned by the current
// rotation fits the view with 5 pixels to spare on each side.
void ZoomShowAll() {
    viewPanX = viewPanY = 0.0;
    viewZoom = 1.0;
    SetViewTransform(viewRotation, 1.0, 0.0, 0.0);
    i32 tw = 1, th = 1;
    ViewTransformedSize(i32(sheetWidth), i32(sheetHeight), tw, th);
    const f64 fitX = (f64(viewWidth) - 10.0) / std::max(tw, 1);
    const f64 fitY = (f64(viewHeight) - 10.0) / std::max(th, 1);
    viewZoom = std::min(1.0, std::min(fitX, fitY));
}

} // namespace

void PresetOrViewFunction(CVEL& vel, u32 function, u32 arg) {
    switch (function) {
    case FnToggleLayout:
        vel.layoutShown = vel.layoutShown ? 0 : 1;
        if (vel.layoutShown && !vel.layoutEditing) vel.PenColour = vel.savedPenColour;
        vel.RedrawView();
        break;
    case FnToggleEditLayout:
        ToggleEditLayout(vel);
        break;
    case FnToggleLight:
        vel.lightOn = vel.lightOn ? 0 : 1;
        if (!vel.lightOn) vel.lightCacheFrame = kNoFrame;
        vel.RedrawView();
        break;
    case FnToggleDrawErase:
        vel.DrawMode = vel.DrawMode ? 0 : 1;
        break;
    case FnToggleBlackBlue:
        // The red of the layout sheet stays while it is edited.
        if (vel.PenColour == 191 || vel.PenColour == 127) {
            vel.PenColour = vel.PenColour == 191 ? 127 : 191;
            vel.savedPenColour = vel.PenColour;
        }
        break;
    case FnToggleAntiAlias:
        vel.Antialias = vel.Antialias ? 0 : 1;
        transformHistory.SetAntialias(vel.Antialias != 0);
        break;
    case FnToggleInverse:
        vel.inverseDisplay = vel.inverseDisplay ? 0 : 1;
        if (vel.lightOn) vel.lightCacheFrame = kNoFrame;
        vel.ShowPalette();
        vel.ClearDirtyRects();
        vel.RedrawView();
        break;
    case FnToggleXStripMode:
        vel.XStripMode = vel.XStripMode ? 0 : 1;
        break;
    case FnZoom:
        vel.EnterZoomPanDial(1);
        break;
    case FnPan:
        vel.EnterZoomPanDial(2);
        break;

    case FnUsePenPreset1:
    case FnUsePenPreset2:
    case FnUsePenPreset3:
    case FnUsePenPreset4:
    case FnUsePenPreset5:
        UsePenPreset(vel, vel.PenPresets[function - FnUsePenPreset1]);
        break;
    case FnSetPenPreset1:
    case FnSetPenPreset2:
    case FnSetPenPreset3:
        SetPenPreset(vel, vel.PenPresets[function - FnSetPenPreset1]);
        break;
    case FnSetPenPreset4:
    case FnSetPenPreset5:
        SetPenPreset(vel, vel.PenPresets[3 + function - FnSetPenPreset4]);
        break;

    case FnUseLightPreset1:
    case FnUseLightPreset2:
    case FnUseLightPreset3:
    case FnUseLightPreset4:
    case FnUseLightPreset5:
        UseLightPreset(vel, vel.LightPresets[function - FnUseLightPreset1]);
        break;
    case FnLightFactorySetting:
        LightFactorySetting(vel);
        break;

    // The zoom and pan dial passes 1: it redraws the view itself.
    case FnZoomShowAll:
    case FnZoomHalf:
    case FnZoom1:
    case FnZoom2:
    case FnZoom4:
    case FnZoom8: {
        static const f64 steps[5] = {0.5, 1.0, 2.0, 4.0, 8.0};
        if (function == FnZoomShowAll)
            ZoomShowAll();
        else
            viewZoom = steps[function - FnZoomHalf];
        if (arg == 0) vel.RedrawView();
        break;
    }
    case FnZoomReset:
        viewZoom = 1.0;
        viewRotation = 0.0;
        viewPanX = viewPanY = 0.0;
        vel.RedrawView();
        break;
    default:
        break;
    }
}
