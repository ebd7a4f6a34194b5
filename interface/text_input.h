// The one-line text field of the bottom bar's numbers: drawn straight onto
// the screen with a blinking caret while the application is in its text
// input mode; Enter hands the text to the field's callback.
#pragma once
#include "shell/platform/keyboard.h"
#include "shell/types.h"

// Called on Enter; non-zero takes the value, zero refuses it.
using InputCallbackFn = int (*)();

constexpr u32 kInputTextSize = 32;

struct NumberInput {
    u32 InputX = 0, InputY = 0;
    u32 InputMaxLength = 4;
    u32 InputLength = 0;
    char InputText[kInputTextSize] = " ";
    char PreviousInputText[kInputTextSize] = " ";
    InputCallbackFn InputCallback = nullptr;
    u32 InputReturnMode = 1;
};

// The caret shows for kCaretBlinkMs, then hides as long, from the clock
// time the field opened; the pen of the previous tick carries over from one
// opening of the field to the next.
constexpr u32 kCaretBlinkMs = 500;
extern u32 InputOpenedAt;
extern u8 InputPenWasDown;
// Whether the caret shows at clock time now, and the milliseconds from now
// until it next shows or hides (at least 1).
bool InputCaretShown(u32 now);
u32 InputCaretChangesIn(u32 now);

// The character a press types into the field (0 for none): what a text
// field types, by the modifiers of the press, but no space.
char InputCharForKey(QueuedKey press);
