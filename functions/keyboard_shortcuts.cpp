// The keyboard shortcuts of the drawing mode, read once per tick from the
// key-down flags. A shortcut that acts clears the flags of its keys, so one
// press acts once however long the key is held; modifier flags are never
// cleared. The whole keyboard is the one table below, tested in its order.
#include "functions/function_table.h"
#include "settings/options.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

namespace {

// Scan codes of the keys only this table reads.
enum : u8 {
    k1 = 2,
    k2 = 3,
    k3 = 4,
    k4 = 5,
    k5 = 6,
    k6 = 7,
    k7 = 8,
    k8 = 9,
    k9 = 10,
    k0 = 11,
    kR = 19,
    kU = 22,
    kS = 31,
    kG = 34,
    kH = 35,
    kK = 37,
    kL = 38,
    kV = 47,
    kB = 48,
    kM = 50,
    kF5 = 63,
    kF6 = 64,
    kPadPlus = 78,
    kPad1 = 207,
    kPad2 = 208,
    kPad3 = 209,
    kPad4 = 203,
    kPad5 = 204,
    kPad6 = 205,
};

// A modifier's part in a condition.
enum Need : u8 { Either, Held, NotHeld };

// One way to fire a shortcut: a key with what the modifiers must be, and
// whether the active layer must have at least two frames.
struct When {
    u8 key = 0;
    Need shift = Either, ctrl = Either, alt = Either;
    bool twoFrames = false;

    constexpr When Shift() const { return With(&When::shift, Held); }
    constexpr When NoShift() const { return With(&When::shift, NotHeld); }
    constexpr When Ctrl() const { return With(&When::ctrl, Held); }
    constexpr When NoCtrl() const { return With(&When::ctrl, NotHeld); }
    constexpr When Alt() const { return With(&When::alt, Held); }
    constexpr When NoAlt() const { return With(&When::alt, NotHeld); }
    constexpr When TwoFrames() const {
        When w = *this;
        w.twoFrames = true;
        return w;
    }

  private:
    constexpr When With(Need When::*field, Need need) const {
        When w = *this;
        w.*field = need;
        return w;
    }
};

constexpr When Key(u8 key) {
    When w;
    w.key = key;
    return w;
}

enum class Act : u8 {
    Run,            // the function with the argument
    RunFlip,        // the function, argument = skip clones when flipping
    RunFlipOther,   // the function, argument = 1 - skip clones when flipping
    IdleThenRun,    // tool state idle, then the function
    NudgeLeft,      // the pointer by 1 pixel (8 with Shift)
    NudgeRight,     //
    NudgeUp,        //
    NudgeDown,      //
    PickShade,      // the pen shade from the sheet under the pointer
    TogglePanel,    // function panel `arg`
    CutoutAtOrigin, // every tick: the held cutout sits where it was picked up
    ZoomDial,       // every tick while held: the zoom and pan dial at the pointer
};

struct Shortcut {
    When when[3]; // any of these fires it; key 0 ends the list
    u8 clears[3]; // flags cleared when it fires; 0 ends the list
    Act act;
    u32 function;
    u32 arg;
};

constexpr Act Run = Act::Run;

// clang-format off
const Shortcut kShortcuts[] = {
    // Pen presets, light presets.
    {{Key(k1).Ctrl()}, {k1}, Run, FnUsePenPreset1, 0},
    {{Key(k2).Ctrl()}, {k2}, Run, FnUsePenPreset2, 0},
    {{Key(k3).Ctrl()}, {k3}, Run, FnUsePenPreset3, 0},
    {{Key(k4).Ctrl()}, {k4}, Run, FnUsePenPreset4, 0},
    {{Key(k5).Ctrl()}, {k5}, Run, FnUsePenPreset5, 0},
    {{Key(k1).Alt()}, {k1}, Run, FnUseLightPreset1, 0},
    {{Key(k2).Alt()}, {k2}, Run, FnUseLightPreset2, 0},
    {{Key(k3).Alt()}, {k3}, Run, FnUseLightPreset3, 0},
    {{Key(k4).Alt()}, {k4}, Run, FnUseLightPreset4, 0},
    {{Key(k5).Alt()}, {k5}, Run, FnUseLightPreset5, 0},
    {{Key(k6).Alt()}, {k6}, Run, FnLightFactorySetting, 0},
    {{Key(kKeyEsc)}, {kKeyEsc}, Run, FnEscape, 0},
    {{Key(kKeyO).Ctrl()}, {kKeyO}, Run, FnLoad, 0},
    {{}, {}, Act::CutoutAtOrigin, 0, 0},
    {{Key(kS).Ctrl().NoAlt()}, {kS}, Run, FnSave, 0},
    {{Key(kS).Alt().NoCtrl()}, {kS}, Run, FnSaveAs, 0},
    // Pointer nudges.
    {{Key(kKeyLeft).Ctrl()}, {kKeyLeft}, Act::NudgeLeft, 0, 0},
    {{Key(kKeyRight).Ctrl()}, {kKeyRight}, Act::NudgeRight, 0, 0},
    {{Key(kKeyUp).Ctrl()}, {kKeyUp}, Act::NudgeUp, 0, 0},
    {{Key(kKeyDown).Ctrl()}, {kKeyDown}, Act::NudgeDown, 0, 0},
    // Flipping.
    {{Key(k1).NoShift().NoCtrl().TwoFrames(), Key(kKeyLeft).NoShift().NoCtrl().TwoFrames(),
      Key(kKeyUp).NoAlt().NoShift().NoCtrl().TwoFrames()},
     {k1, kKeyLeft, kKeyUp}, Act::RunFlip, FnStepBack, 0},
    {{Key(k2).NoShift().NoCtrl().TwoFrames(), Key(kKeyRight).NoShift().NoCtrl().TwoFrames(),
      Key(kKeyDown).NoAlt().NoShift().NoCtrl().TwoFrames()},
     {k2, kKeyRight, kKeyDown}, Act::RunFlip, FnStepForward, 0},
    {{Key(k7).NoShift()}, {k7}, Run, FnStepCutoutBack, 0},
    {{Key(k8).NoShift()}, {k8}, Run, FnStepCutoutForward, 0},
    {{Key(k7).Shift()}, {k7}, Run, FnGotoCutoutStart, 0},
    {{Key(k8).Shift()}, {k8}, Run, FnGotoCutoutEnd, 0},
    {{Key(kKeyHome), Key(k1).Shift().TwoFrames()}, {k1, kKeyHome}, Run, FnGotoStart, 0},
    {{Key(kKeyEnd), Key(k2).Shift().TwoFrames()}, {k2, kKeyEnd}, Run, FnGotoEnd, 0},
    {{Key(kKeyLeft).Shift().TwoFrames(), Key(kKeyUp).Shift().TwoFrames()}, {kKeyLeft, kKeyUp},
     Act::RunFlipOther, FnStepBack, 0},
    {{Key(kKeyRight).Shift().TwoFrames(), Key(kKeyDown).Shift().TwoFrames()},
     {kKeyRight, kKeyDown}, Act::RunFlipOther, FnStepForward, 0},
    {{Key(k3).NoShift()}, {k3}, Run, FnGotoInputNumber, 0},
    {{Key(k3).Shift()}, {k3}, Run, FnGotoLastInput, 0},
    // Range markers.
    {{Key(kKeyF1).Shift()}, {kKeyF1}, Run, FnRangeStartBack, 0},
    {{Key(kKeyF2).Shift()}, {kKeyF2}, Run, FnRangeStartForward, 0},
    {{Key(kKeyF3).Shift()}, {kKeyF3}, Run, FnRangeEndBack, 0},
    {{Key(kKeyF4).Shift()}, {kKeyF4}, Run, FnRangeEndForward, 0},
    {{Key(kKeyP).Shift().NoCtrl()}, {kKeyP}, Act::PickShade, 0, 0},
    {{Key(kKeyPageUp).NoShift().NoCtrl().NoAlt()}, {kKeyPageUp}, Run, FnRangeStartToFirst, 0},
    {{Key(kKeyPageDown).NoShift().NoCtrl().NoAlt()}, {kKeyPageDown}, Run, FnRangeEndToLast, 0},
    {{Key(kKeyPageUp).Shift().NoCtrl()}, {kKeyPageUp}, Run, FnRangeStartToCurrent, 0},
    {{Key(kKeyPageDown).Shift().NoCtrl()}, {kKeyPageDown}, Run, FnRangeEndToCurrent, 0},
    {{Key(kKeyPageUp).Ctrl().NoShift()}, {kKeyPageUp}, Run, FnRangeStartToCurrent, 1},
    {{Key(kKeyPageDown).Ctrl().NoShift()}, {kKeyPageDown}, Run, FnRangeEndToCurrent, 1},
    // Frames.
    {{Key(kKeyDelete).Shift()}, {kKeyDelete}, Run, FnDeleteFrame, 0},
    {{Key(kPadPlus)}, {kPadPlus}, Run, FnAddCloneFrame, 0},
    {{Key(kKeyInsert).NoCtrl()}, {kKeyInsert}, Run, FnAddBlankFrame, 0},
    {{Key(kKeyInsert).Ctrl()}, {kKeyInsert}, Run, FnAddBlankFrame, 1},
    // Undo, redo.
    {{Key(kKeyZ).Ctrl().NoShift(), Key(kU).NoShift()}, {kU, kKeyZ}, Run, FnUndo, 0},
    {{Key(kKeyZ).Ctrl().Shift(), Key(kU).Shift()}, {kU, kKeyZ}, Run, FnRedo, 0},
    // Cutout pick-up.
    {{Key(kKeyX).NoShift()}, {kKeyX}, Act::IdleThenRun, FnCutStillCutout, 0},
    {{Key(kKeyC).NoShift()}, {kKeyC}, Act::IdleThenRun, FnCopyStillCutout, 0},
    {{Key(kKeyX).Shift()}, {kKeyX}, Act::IdleThenRun, FnCutAnimCutout, 0},
    {{Key(kKeyC).Shift()}, {kKeyC}, Act::IdleThenRun, FnCopyAnimCutout, 0},
    // Pen, layout sheet, light table.
    {{Key(kF5)}, {kF5}, Run, FnToggleDrawErase, 0},
    {{Key(kF6)}, {kF6}, Run, FnToggleBlackBlue, 0},
    {{Key(kKeyA)}, {kKeyA}, Run, FnToggleAntiAlias, 0},
    {{Key(kL).Shift()}, {kL}, Run, FnToggleEditLayout, 0},
    {{Key(kL).NoShift()}, {kL}, Run, FnToggleLayout, 0},
    {{Key(kS)}, {kS}, Run, FnScaleCutout, 0},
    {{Key(kKeySpace).NoShift()}, {kKeySpace}, Run, FnToggleLight, 0},
    {{Key(kKeySpace).Shift()}, {kKeySpace}, Run, FnLightSetup, 0},
    // Playback.
    {{Key(k6).NoShift()}, {k6}, Run, FnPlayOscillate, 0},
    {{Key(k5).NoShift()}, {k5}, Run, FnPlayOnce, 0},
    {{Key(k4).NoShift()}, {k4}, Run, FnPlayLoop, 0},
    {{Key(k9).NoShift()}, {k9}, Run, FnPresentationPlayLoop, 0},
    {{Key(k0).NoShift()}, {k0}, Run, FnPresentationPlayOnce, 0},
    {{Key(k9).Shift()}, {k9}, Run, FnPresentationPlayLoopReverse, 0},
    {{Key(k0).Shift()}, {k0}, Run, FnPresentationPlayOnceReverse, 0},
    {{Key(k6).Shift()}, {k6}, Run, FnPlayOscillateReverse, 0},
    {{Key(k5).Shift()}, {k5}, Run, FnPlayOnceReverse, 0},
    {{Key(k4).Shift()}, {k4}, Run, FnPlayLoopReverse, 0},
    // Function panels, cutout transforms, the zoom dial.
    {{Key(kKeyF1).NoShift()}, {kKeyF1}, Act::TogglePanel, 0, 0},
    {{Key(kKeyF2).NoShift()}, {kKeyF2}, Act::TogglePanel, 0, 1},
    {{Key(kKeyF3).NoShift()}, {kKeyF3}, Act::TogglePanel, 0, 2},
    {{Key(kKeyF4).NoShift()}, {kKeyF4}, Act::TogglePanel, 0, 3},
    {{Key(kH).NoShift()}, {kH}, Run, FnMirrorCutoutHorizontally, 0},
    {{Key(kV).NoShift()}, {kV}, Run, FnMirrorCutoutVertically, 0},
    {{Key(kKeyZ).NoCtrl().NoShift()}, {}, Act::ZoomDial, 0, 0},
    {{Key(kG).NoShift()}, {kG}, Run, FnMoveGrabHandle, 0},
    // Clearing, clones.
    {{Key(kKeyBackspace).Shift().NoCtrl()}, {kKeyBackspace}, Run, FnClear, 0},
    {{Key(kKeyBackspace).Ctrl().NoShift()}, {kKeyBackspace}, Run, FnForceClone, 0},
    {{Key(kKeyBackspace).NoShift().NoCtrl()}, {kKeyBackspace}, Run, FnForceOriginal, 0},
    // Keys.
    {{Key(kK).NoShift().NoCtrl()}, {kK}, Run, FnToggleKey, 0},
    {{Key(kK).Shift().NoCtrl()}, {kK}, Run, FnToggleKeyMode, 0},
    {{Key(kK).Ctrl()}, {kK}, Run, FnClearKeys, 0},
    // Layers.
    {{Key(kKeyUp).Alt().NoShift().NoCtrl()}, {kKeyUp}, Run, FnGoToLayerAbove, 0},
    {{Key(kKeyPageUp).Alt().NoShift().NoCtrl()}, {kKeyPageUp}, Run, FnMoveLayerUp, 0},
    {{Key(kKeyPageDown).Alt().NoShift().NoCtrl()}, {kKeyPageDown}, Run, FnMoveLayerDown, 0},
    {{Key(kKeyDown).Alt().NoShift().NoCtrl()}, {kKeyDown}, Run, FnGoToLayerBelow, 0},
    {{Key(kKeyTab).Shift().NoCtrl()}, {kKeyTab}, Run, FnToggleLayers, 0},
    {{Key(kKeyTab).NoShift().NoCtrl()}, {kKeyTab}, Run, FnLastActiveLayer, 0},
    // Cutout history, setup, about, sound.
    {{Key(kKeyN)}, {kKeyN}, Run, FnTransformHistoryBack, 0},
    {{Key(kM)}, {kM}, Run, FnTransformHistoryForward, 0},
    {{Key(kB)}, {kB}, Run, FnGetCutoutBack, 0},
    {{Key(kR)}, {kR}, Run, FnRotateCutout, 0},
    {{Key(kKeyF10)}, {kKeyF10}, Run, FnSetup, 0},
    {{Key(kKeyF11).NoShift()}, {kKeyF11}, Run, FnAbout, 0},
    {{Key(kKeyF8)}, {kKeyF8}, Run, FnToggleSound, 0},
    // Layers by the keypad.
    {{Key(kPad1).NoShift()}, {kPad1}, Run, FnGoToLayerA, 0},
    {{Key(kPad2).NoShift()}, {kPad2}, Run, FnGoToLayerB, 0},
    {{Key(kPad3).NoShift()}, {kPad3}, Run, FnGoToLayerC, 0},
    {{Key(kPad4).NoShift()}, {kPad4}, Run, FnGoToLayerD, 0},
    {{Key(kPad5).NoShift()}, {kPad5}, Run, FnGoToLayerE, 0},
    {{Key(kPad6).NoShift()}, {kPad6}, Run, FnGoToLayerF, 0},
    {{Key(kPad1).Shift()}, {kPad1}, Run, FnToggleLayerA, 0},
    {{Key(kPad2).Shift()}, {kPad2}, Run, FnToggleLayerB, 0},
    {{Key(kPad3).Shift()}, {kPad3}, Run, FnToggleLayerC, 0},
    {{Key(kPad4).Shift()}, {kPad4}, Run, FnToggleLayerD, 0},
    {{Key(kPad5).Shift()}, {kPad5}, Run, FnToggleLayerE, 0},
    {{Key(kPad6).Shift()}, {kPad6}, Run, FnToggleLayerF, 0},
};
// clang-format on

struct Modifiers {
    bool shift, ctrl, alt;
};

bool Meets(Need need, bool held) {
    return need == Either || (need == Held) == held;
}

bool Fires(const When& w, const Modifiers& m, u32 frameCount) {
    return w.key != 0 && keyState[w.key] && Meets(w.shift, m.shift) && Meets(w.ctrl, m.ctrl) &&
           Meets(w.alt, m.alt) && (!w.twoFrames || frameCount > 1);
}

// Moves the pointer and its sub-pixel copy together; a Shift nudge goes 7
// further only where that keeps it on the screen.
void Nudge(i32& pos, f64& posF, i32 dir, u32 size, bool shift) {
    const i32 last = i32(size) - 1;
    if (dir < 0 ? pos > 0 : pos < last) {
        pos += dir;
        posF += dir;
    }
    if (shift && (dir < 0 ? pos > 6 : pos <= i32(size) - 8)) {
        pos += 7 * dir;
        posF += 7 * dir;
    }
}

} // namespace

void CVEL::PickPenShade() {
    if (!PointerOverSheet) return;
    SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);
    f64 sx = 0.0, sy = 0.0;
    ViewToSheet(f64(pointerX) - f64(viewX), f64(pointerY) - f64(viewY), i32(sheetWidth),
                i32(sheetHeight), sx, sy);
    if (!(sx >= 0.0 && sx < f64(sheetWidth) && sy >= 0.0 && sy < f64(sheetHeight))) return;
    const PixelBuffer& surface = layoutEditing ? layoutSheet : sheet;
    const size_t at = size_t(sy) * sheetWidth + size_t(sx);
    if (at < surface.size()) PenShade = surface.data()[at] % 64;
}

void CVEL::HandleKeyboard() {
    const Modifiers m = {keyState[kKeyLShift] || keyState[kKeyRShift], keyState[kKeyCtrl] != 0,
                         keyState[kKeyAlt] != 0};
    const u32 mode = AppMode;
    for (const Shortcut& s : kShortcuts) {
        if (s.act == Act::CutoutAtOrigin) {
            CutoutPasteAtOrigin = keyState[kKeyO] && !m.ctrl ? 1 : 0;
            continue;
        }
        const u32 frames = FrameCount();
        bool fires = false;
        for (const When& w : s.when)
            fires = fires || Fires(w, m, frames);
        if (!fires) continue;
        for (u8 key : s.clears)
            if (key) KeyQueue::Consume(key);
        switch (s.act) {
        case Act::Run:
            ExecuteFunction(s.function, s.arg);
            break;
        case Act::RunFlip:
            ExecuteFunction(s.function, optSkipClonesWhenFlipping ? 1 : 0);
            break;
        case Act::RunFlipOther:
            ExecuteFunction(s.function, optSkipClonesWhenFlipping ? 0 : 1);
            break;
        case Act::IdleThenRun:
            ToolState = ToolIdle;
            ExecuteFunction(s.function, s.arg);
            break;
        case Act::NudgeLeft:
            Nudge(pointerX, pointerXF, -1, screenWidth, m.shift);
            break;
        case Act::NudgeRight:
            Nudge(pointerX, pointerXF, 1, screenWidth, m.shift);
            break;
        case Act::NudgeUp:
            Nudge(pointerY, pointerYF, -1, screenHeight, m.shift);
            break;
        case Act::NudgeDown:
            Nudge(pointerY, pointerYF, 1, screenHeight, m.shift);
            break;
        case Act::PickShade:
            PickPenShade();
            break;
        case Act::TogglePanel:
            ToggleFunctionPanel(s.arg);
            break;
        case Act::ZoomDial:
            EnterZoomPanDial(0);
            break;
        case Act::CutoutAtOrigin:
            break;
        }
        // A function that left the drawing mode (a job, a dialog, playback,
        // another screen) ends the pass: a second key in the same tick must
        // not start something over it.
        if (AppMode != mode) return;
    }
}
