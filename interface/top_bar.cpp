// The top bar: the message of the moment on the left (an open pop-up, the
// help of the function under the pointer, playback, the running job, a grab
// handle being moved) and the project, animation and status icons on the
// right. Painted over completely every tick.
#include <cstdio>
#include <cstring>

#include "functions/function_table.h"
#include "interface/bar_strip.h"
#include "interface/bars.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/sound.h"
#include "shell/screen/raw.h"
#include "sheet/key_marks.h"

namespace {
constexpr u32 kTitleShown = 20;
} // namespace

void TopBarMessage(const TopBarInputs& in, char* out, size_t size, char* help, size_t helpSize) {
    if (!out || size == 0 || !help || helpSize == 0) return;
    out[0] = 0;
    help[0] = 0;
    if (in.optionPopupOpen) {
        std::snprintf(out, size, "Select an option from the menu and release the pen to select");
        return;
    }
    if (in.panelDragged) return;
    if (in.hoverFunction != 0 && in.hoverFunction < kFunctionCount && in.appMode == AppModeDrawing) {
        const FunctionInfo& f = FunctionTable[in.hoverFunction];
        std::snprintf(out, size, "%s", f.name ? f.name : "");
        std::snprintf(help, helpSize, "%s", f.help ? f.help : "");
        return;
    }
    if (in.appMode == AppModePlayback)
        std::snprintf(out, size, "Playing.. press ESC or tap pen to stop");
    if (in.appMode == AppModeLongJob) {
        if (in.jobPercent != 0)
            std::snprintf(out, size, "%s: %i%% complete", in.jobTitle, int(in.jobPercent));
        else
            std::snprintf(out, size, "%s...", in.jobTitle);
    }
    if (in.movingGrabHandle) std::snprintf(out, size, "Drag to reposition the Grab Handle");
}

void ProjectAndTitle(const char* project, const char* title, char* out, size_t size) {
    if (!out || size == 0) return;
    if (std::strlen(title) <= kTitleShown) {
        std::snprintf(out, size, "%s : %s", project, title);
        return;
    }
    char cut[kTitleShown + 1];
    std::memcpy(cut, title, kTitleShown);
    cut[kTitleShown] = 0;
    std::snprintf(out, size, "%s : %s...", project, cut);
}

void CVEL::DrawTopBar() {
    if (!gui) return;
    const i32 W = i32(screenWidth);
    // The strip's two ends stay in place; the middle is filled from the band
    // after its first 10 columns, in pieces of 224 and 256, and beyond that
    // by the plain 256-column piece repeated (a longer piece would show the
    // right end's toggles in the middle and, on very wide screens, what lies
    // beside the band in the picture).
    if (W <= kBarStripWidth) {
        gui->SetPos(0, 0);
        gui->DrawRectWrapped(0, 0, kBarStripWidth, 12);
    } else {
        gui->SetPos(0, 0);
        gui->DrawRectWrapped(0, 0, 400, 12);
        if (W < 1024) {
            DrawStripFill(*gui, 10, 0, W - 800, 12, 400, 0);
        } else {
            DrawStripFill(*gui, 10, 0, 224, 12, 400, 0);
            if (W < 1280) {
                DrawStripFill(*gui, 10, 0, W - 1024, 12, 624, 0);
            } else {
                DrawStripFill(*gui, 10, 0, 256, 12, 624, 0);
                DrawStripFill(*gui, 10, 0, W - 1280, 12, 880, 0, 256);
            }
        }
        gui->SetPos(W - 400, 0);
        gui->DrawRectWrapped(400, 0, 400, 12);
    }

    TopBarInputs in;
    in.optionPopupOpen = OptionPopupOpen;
    in.panelDragged = DraggedPanel != kNoPanel;
    in.hoverFunction = HoverFlag == 1 ? HoverFunction : 0;
    in.appMode = AppMode;
    in.jobTitle = jobTitle;
    in.jobPercent = jobPercent;
    in.movingGrabHandle = ToolState == ToolCutoutHeld && CutoutOperation == 2;
    char text[256], help[256];
    TopBarMessage(in, text, sizeof text, help, sizeof help);
    if (text[0]) DrawText(text, 2, 1);
    if (help[0]) DrawText2(help, 2 + i32(TextWidth(text)), 1);
}

void CVEL::DrawTopBarStatus() {
    if (!gui) return;
    const i32 W = i32(screenWidth);
    char name[sizeof ProjectName + 32];
    // The hover help may run past the name's place, and so may the pop-up's
    // message: the name gives way to them.
    if (HoverFlag != 1 && !OptionPopupOpen) {
        ProjectAndTitle(ProjectName, animationTitle, name, sizeof name);
        DrawText(name, 408, 1);
    }

    auto piece = [&](i32 x, i32 sx, i32 sy, i32 w) {
        gui->SetPos(x, 0);
        gui->DrawRect(sx, sy, w, 12);
    };
    for (i32 i = 0; i < 4; i++)
        if (panelVisible[i]) piece(W - 204 + 22 * i, 262 + 22 * i, 268, 22);
    if (SetupButtonPressed) piece(W - 116, 350, 268, 33);
    piece(W - 81, 300, XStripMode ? 297 : 285, 13);
    piece(W - 40, 283, layoutShown ? 309 : 285, 15);
    // Key mode on shows the mark the strip itself carries there.
    if (!KeyMode) piece(W - 22, 283, 285, 6);
    piece(W - 52, 283, lightOn ? 297 : 285, 12);
    i32 penRow = 321;
    if (DrawMode != 0) penRow = PenColour == 255 ? 309 : PenColour == 191 ? 297 : 285;
    piece(W - 68, 261, penRow, 15);
    if (audioOn != 1)
        piece(W - 14, 315, 285, 13);
    else if (loadedSound)
        piece(W - 14, 315, soundMuted ? 297 : 309, 13);
    else
        FillScreenRect(u32(W - 14), 0, 13, 10, 7);
}
