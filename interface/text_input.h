// The one-line text field of the bottom bar's numbers: drawn straight onto
// the screen with a blinking caret while the application is in its text
// input mode; Enter hands the text to the field's callback.
#pragma once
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

// The caret's tick counter and the pen of the previous tick; they carry
// over from one opening of the field to the next.
extern i32 InputBlink;
extern u8 InputPenWasDown;

// The character a key types into the field (0 for none). Digits ignore
// Shift; letters are upper case with it.
char InputCharForKey(u32 key, bool shift);
