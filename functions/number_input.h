// The numbers typed into the bottom bar: reading them, and the callbacks of
// the text input line that check and apply them to the active layer.
#pragma once
#include "shell/types.h"

// A whole number from the start of text: leading blanks, an optional sign,
// then decimal digits up to the first other character; 0 without digits.
// Values beyond the i32 range are held at its ends.
i32 ParseWholeNumber(const char* text);
// The same with an optional fraction after a point. The point is always
// '.', whatever the locale.
f64 ParseDecimalNumber(const char* text);

// The five fields' callbacks: 1 when the value was taken, 0 when refused.
int ApplyFpsInput();
int ApplyFrameCountInput();
int ApplyRangeStartInput();
int ApplyRangeEndInput();
int ApplyGotoFrameInput();
