// Retained widgets: the records a screen keeps for its labels, buttons and
// fields, and the events they report.
#pragma once
#include "shell/types.h"

enum WidgetType : u32 {
    WidgetFree = 0,
    WidgetLabel = 1,
    WidgetCheckbox = 2,
    WidgetTextField = 3,
    WidgetIconButton = 4,
    WidgetPanel = 5,
    WidgetToggleButton = 7,
    WidgetDropDown = 8,
};

// A press state: idle, pressed with the pointer inside, pressed with the
// pointer moved outside.
constexpr u32 kPressIdle = 0;
constexpr u32 kPressOutside = 2;
constexpr u32 kPressInside = 3;

// A text field holds at most this many characters and its terminating zero.
constexpr u32 kTextFieldBufferSize = 512;
// Typing inserts only while the cursor is below this.
constexpr u32 kTextFieldTypingLimit = 255;
// A cursor value that means "no focus" to the text-field drawing.
constexpr u32 kNoCursor = 100000;
// A position or width given as this keeps the one an existing widget has.
constexpr i32 kKeepValue = -10000;

// One widget. What value, state and extra hold depends on the kind:
//   checkbox:      set (0/1)         press state          look (0 standard, 1 alternative)
//   text field:    cursor index      focus (1)            -
//   icon button:   press state       -                    -
//   panel:         width             height               -
//   toggle button: caption width     selected (0/1)       press state
//   drop-down:     width with arrow  press state          pointer y where the press began
struct Widget {
    u32 type;
    u32 id;
    i32 x, y;
    u32 width; // text field
    // The caller's text, kept by pointer; for a text field its own buffer.
    const char* text;
    u32 value;
    u32 state;
    u32 extra;
    // Drop-down drum offset in pixels; moved both ways by drags.
    i32 scroll;
    u32 itemCount; // drop-down: newline characters in its items text
    u8 visible;
    u8 disabled;
    // A text field's own buffer of kTextFieldBufferSize bytes; null otherwise.
    char* fieldBuffer;
};

struct WidgetEvent {
    u32 id;
    char* data;
    u32 value;
};

constexpr u32 kWidgetSlots = 128;
constexpr u32 kMaxWidgets = 127;
constexpr u32 kEventSlots = 128;
constexpr u32 kDropDownTextSize = 256;

// The item each drop-down slot index last reported, shared by all screens
// (only one screen runs its widget pass at a time).
extern char DropDownSelections[kWidgetSlots][kDropDownTextSize];

// The drop-down drum: the item shown at a drum offset (one item per 20
// pixels, cyclic both ways; 0 without items), and a bounded copy of item n
// of a newline-separated list (empty when there is no such item).
u32 DrumItem(i64 offset, u32 itemCount);
void DrumItemText(const char* items, u32 n, char* out, size_t size);
