// The text input line: one tick of the field in the text input mode.
#include "interface/text_input.h"

#include <cstring>

#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"

u32 InputOpenedAt = 0;
u8 InputPenWasDown = 0;

bool InputCaretShown(u32 now) {
    return (now - InputOpenedAt) / kCaretBlinkMs % 2 == 0;
}

u32 InputCaretChangesIn(u32 now) {
    return kCaretBlinkMs - (now - InputOpenedAt) % kCaretBlinkMs;
}

char InputCharForKey(QueuedKey press) {
    // The line types what a text field types, but never a space or the
    // extra backslash key: numbers and names hold neither.
    if (press.code == 57 || press.code == 86) return 0;
    return TypedCharacter(press);
}

void CVEL::OpenNumberInput(u32 x, u32 y, InputCallbackFn callback) {
    std::strcpy(PreviousInputText, " ");
    std::strcpy(InputText, " ");
    InputLength = 0;
    InputX = x;
    InputY = y;
    InputMaxLength = 4;
    InputCallback = callback;
    InputReturnMode = AppModeDrawing;
    InputOpenedAt = CTickTimer::clock();
    AppMode = AppModeTextInput;
    KeyQueue::Flush();
}

void CVEL::AppendInputChar(char c) {
    const u32 limit = InputMaxLength < kInputTextSize ? InputMaxLength : kInputTextSize - 1;
    if (InputLength >= limit) return;
    InputText[InputLength++] = c;
    InputText[InputLength] = 0;
}

u32 CVEL::InputTextWidth() {
    u32 width = 0;
    for (u32 i = 0; i < InputLength && InputText[i]; i++) {
        const u32 c = u8(InputText[i]);
        if (c >= 32 && c - 32 < kGlyphCount) width += GuiFontGlyphs[c - 32].width;
    }
    return width;
}

void CVEL::RunTextInput() {
    if (gui) {
        const u32 w = screenWidth == 800 ? InputMaxLength * 8 : (InputX <= 399 ? 28 : 30);
        gui->SetPos(i32(InputX), i32(InputY));
        gui->DrawRect(400, 591, i32(w), 8);
    }
    DrawText(InputText, i32(InputX), i32(InputY));

    // Lifting the pen over the sheet view cancels.
    const bool overView = pointerX >= i32(viewX) && pointerX < i32(viewX + viewWidth) &&
                          pointerY >= i32(viewY) && pointerY < i32(viewY + viewHeight);
    if (overView && !penDown && InputPenWasDown) {
        AppMode = InputReturnMode;
        std::strcpy(InputText, PreviousInputText);
    }
    InputPenWasDown = penDown != 0;

    if (InputCaretShown(CTickTimer::clock()))
        FillScreenRect(InputX + InputTextWidth(), i32(InputY), 2, 8, 0);

    // Every queued key is taken: two quick presses of the same key are two
    // characters, not one.
    do {
        const QueuedKey press = KeyQueue::TakeKey();
        const u32 k = press.code;
        if (!IsModifierKey(k)) keyState[k] = 0;
        if (k == 0) break;
        if (k == kKeyBackspace) {
            if (InputLength > 0) InputText[--InputLength] = 0;
        } else if (k == kKeyEsc) {
            AppMode = InputReturnMode;
            std::strcpy(InputText, PreviousInputText);
            break;
        } else if (k == kKeyEnter) {
            const int taken = InputCallback ? InputCallback() : 0;
            if (!taken) std::strcpy(InputText, PreviousInputText);
            // A callback that opened a screen of its own (a notice of why the
            // number was refused) keeps it.
            if (AppMode == AppModeTextInput) AppMode = InputReturnMode;
            break;
        } else if (const char c = InputCharForKey(press)) {
            AppendInputChar(c);
        }
    } while (AppMode == AppModeTextInput);
    // The field is drawn whole on every tick; what lies under it comes back
    // once it closes.
    if (AppMode != AppModeTextInput)
        AddDirtyRect(i32(InputX), i32(InputY), i32(InputMaxLength * 8), 9, true);
}
