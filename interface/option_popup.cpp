// The option pop-up: a pen held on the icon of a function with three
// variants fans three captions out beside it; the direction of the drag
// chooses one and lifting the pen runs the function with that variant.
#include <cmath>

#include "functions/function_table.h"
#include "gfx/regions.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"

namespace {

struct OptionRow {
    u32 function;
    const char* captions[3];
};

const OptionRow OptionPopupLabels[10] = {
    {FnClear, {"Frame", "Range", "All"}},
    {FnBlackToBlue, {"Frame", "Range", "All"}},
    {FnBlueToBlack, {"Frame", "Range", "All"}},
    {FnClearBlue, {"Frame", "Range", "All"}},
    {FnDeleteFrame, {"Frame", "Range", "All"}},
    {FnStretchRange, {"On 2's", "On 3's", "On 4's"}},
    {FnCopyAnimCutout, {"Forward", "Backwards", "Oscillate"}},
    {FnCutAnimCutout, {"Forward", "Backwards", "Oscillate"}},
    {FnScaleCutout, {"Free", "Proportional", "Squash"}},
    {FnSetSoundStart, {"This Frame", "Input Frame", ""}},
};

constexpr u32 kScaleRow = 8, kSoundRow = 9;
constexpr u32 kHoldTicks = 40;

// Sector limits of the three captions, as angles from straight up.
constexpr f64 kHalfPi = 1.570796326795;
constexpr f64 kPi = 3.14159265359;
constexpr f64 kCaption1From = 0.39269908169875;  // pi / 8
constexpr f64 kCaption2From = 1.374446785945625; // 7 pi / 16
constexpr f64 kCaption3From = 1.767145867644375; // 9 pi / 16
constexpr f64 kCaption3Until = 2.74889357189125; // 7 pi / 8

} // namespace

u32 CVEL::OpenOptionPopup(u32 function, u32 value) {
    // The row follows the pressed function; the openers pass the same one.
    (void)function;
    OptionPopupNumber = kNoOptions;
    for (u32 row = 0; row < 10; row++)
        if (OptionPopupLabels[row].function == PressedFunction) OptionPopupNumber = row;
    if (OptionPopupNumber == kNoOptions) return 0;
    OptionPopupOpen = 1;
    OptionPopupValue = value;
    OptionPopupChoice = 1;
    return 1;
}

void CVEL::RunOptionPopup() {
    // 1. The hold time of the current press, counted from the press.
    if (penDown && !OptionPopupPenWasDown) {
        theTickTimer.clickTicks = 0;
        OptionPopupHoldTicks = 0;
    } else if (penDown) {
        OptionPopupHoldTicks = theTickTimer.clickTicks;
    } else {
        OptionPopupHoldTicks = 0;
    }
    OptionPopupPenWasDown = penDown ? 1 : 0;

    // 2. Nothing more while it is closed.
    if (!OptionPopupOpen) return;
    const u32 row = OptionPopupNumber < 10 ? OptionPopupNumber : 0;

    // 3. The direction of the pen from the anchor, measured from straight up.
    const i32 px = SheetPointerX, py = SheetPointerY;
    const i32 ax = OptionPopupAnchorX, ay = OptionPopupAnchorY;
    const i32 dx = px - ax, dy = py - ay;
    f64 a = kPi;
    if (dx != 0) {
        a = std::atan(f64(dy) / f64(dx)) + kHalfPi;
        if (dx < 0) a = kPi - a;
    }

    // 4. The captions open away from the screen's left edge.
    const bool right = ax <= 200;
    const i32 x0 = right ? ax + 64 : ax - 112;

    // 5. The caption chosen, once the pen has gone far enough toward it.
    OptionPopupChoice = 0;
    const bool farOuter = right ? px >= x0 - 16 : px < x0 + 96;
    const bool farMiddle = right ? px >= x0 : px < x0 + 80;
    if (a > kCaption1From && a <= kCaption2From && farOuter) OptionPopupChoice = 1;
    if (a > kCaption2From && a < kCaption3From && farMiddle) OptionPopupChoice = 2;
    if (a >= kCaption3From && a < kCaption3Until && farOuter) OptionPopupChoice = 3;

    // 6. The captions, the frame around them and the line from the pen.
    const OptionRow& labels = OptionPopupLabels[row];
    const i32 outer = right ? x0 - 16 : x0 + 16;
    DrawCaptionBar(outer, ay - 40, 80, labels.captions[0], OptionPopupChoice == 1);
    DrawCaptionBar(x0, ay - 8, 80, labels.captions[1], OptionPopupChoice == 2);
    DrawCaptionBar(outer, ay + 24, 80, labels.captions[2], OptionPopupChoice == 3);
    const gfxregion::Rect& frame =
        right ? gfxregion::kOptionFrameRight : gfxregion::kOptionFrameLeft;
    const i32 frameX = right ? x0 - 86 : x0 - 20;
    if (menu) {
        menu->SetPos(frameX, ay - 67);
        menu->DrawRect(frame.x, frame.y, frame.w, frame.h);
    }
    const i32 lineX = right ? ax + 32 : ax;
    const i32 second = py >= ay ? -1 : 1;
    DrawOverlayLine(px, py, lineX, ay);
    DrawOverlayLine(px, py + second, lineX, ay + second);
    OptionPopupRect[0] = frameX;
    OptionPopupRect[1] = ay - 67;
    OptionPopupRect[2] = frameX + 184;
    OptionPopupRect[3] = ay + 65;
    AddDirtyRect(OptionPopupRect[0] - i32(viewX), OptionPopupRect[1] - i32(viewY), 184, 132, true);

    // 7. Lifting the pen chooses.
    if (OptionPopupValue != 0 || penDown) return;
    OptionPopupOpen = 0;
    const u32 choice = OptionPopupChoice;
    if (row < kScaleRow) {
        if (choice) ExecuteFunction(labels.function, choice - 1);
    } else if (row == kScaleRow) {
        ScaleKeyOverride = 0;
        if (choice) {
            CutoutScaleMode = choice - 1;
            ExecuteFunction(FnScaleCutout, 1);
        }
    } else if (row == kSoundRow) {
        if (choice == 1 || choice == 2) ExecuteFunction(FnSetSoundStart, choice - 1);
    }
    const i32 top = ay - 73 < 0 ? 0 : ay - 73;
    AddDirtyRect(x0 - 108 - i32(viewX), top - i32(viewY), 184, 120, true);
    AddDirtyRect(ax - 59 - i32(viewX), ay - 20 - i32(viewY), 64, 16, true);
}
