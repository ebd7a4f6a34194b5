// Keys as state: a down flag per PC set-1 scan code and a queue of presses
// for text entry. The event layer feeds both between ticks.
#pragma once
#include "shell/types.h"

extern u8 keyState[256];
extern u32 lastKey;

// Scan codes the program reads by name.
enum ScanCode : u32 {
    kKeyEsc = 1,
    kKeyBackspace = 14,
    kKeyTab = 15,
    kKeyQ = 16,
    kKeyY = 21,
    kKeyO = 24,
    kKeyP = 25,
    kKeyEnter = 28,
    kKeyCtrl = 29,
    kKeyA = 30,
    kKeyLShift = 42,
    kKeyZ = 44,
    kKeyX = 45,
    kKeyC = 46,
    kKeyN = 49,
    kKeyComma = 51,
    kKeyPeriod = 52,
    kKeyRShift = 54,
    kKeyAlt = 56,
    kKeySpace = 57,
    kKeyF1 = 59,
    kKeyF2 = 60,
    kKeyF3 = 61,
    kKeyF4 = 62,
    kKeyF8 = 66,
    kKeyF9 = 67,
    kKeyF10 = 68,
    kKeyHome = 71,
    kKeyUp = 72,
    kKeyPageUp = 73,
    kKeyLeft = 75,
    kKeyRight = 77,
    kKeyEnd = 79,
    kKeyDown = 80,
    kKeyPageDown = 81,
    kKeyInsert = 82,
    kKeyDelete = 83,
    kKeyF11 = 87,
    kKeyF12 = 88,
};

// The modifiers a queued press carries: those held when it came in, which
// may be let go again before a tick takes the press.
constexpr u32 kPressShift = 1, kPressCtrl = 2, kPressAlt = 4;

// Shift, Ctrl and Alt: their flags tell what is held, and a field that
// takes their presses leaves the flags alone, so that a chord typed while a
// field has the caret (Ctrl Q, Alt F4) still reaches its shortcut.
constexpr bool IsModifierKey(u32 code) {
    return code == kKeyLShift || code == kKeyRShift || code == kKeyCtrl || code == kKeyAlt;
}

// One press from the key queue; code 0 when the queue was empty.
struct QueuedKey {
    u32 code = 0;
    u32 modifiers = 0;
    bool Shift() const { return (modifiers & kPressShift) != 0; }
};

class KeyQueue {
  public:
    static u32 Init();
    // Sets the key's flag; a press is also queued with the modifiers held now.
    static void PutKey(i32 code, u32 down);
    // The oldest press, with its modifiers.
    static QueuedKey TakeKey();
    // The oldest press's code alone.
    static u32 GetKey() { return TakeKey().code; }
    // A key acted on by its flag (an answer, a shortcut, a screen's key):
    // the flag clears and the key's queued presses go with it, so that no
    // text field types them afterwards.
    static void Consume(u32 code);
    static void Flush();
    static void Shutdown() {}
    static u32 Count();
};

extern KeyQueue theKeyQueue;

// Window-system modifier bits as the keyboard layer reports them.
constexpr u32 kModShift = 0x0200, kModOption = 0x0800, kModControl = 0x1000;

// A modifiers-changed event: Shift (both codes), Ctrl and Alt, all four every time.
void PutModifierKeys(u32 modifierBits);

// The character a press types into a text field, by scan code and the
// modifiers of the press; 0 for keys that type nothing. The slash keys type
// '/' only into a field that takes a folder's path.
char TypedCharacter(QueuedKey press, bool path = false);

// SDL 1.2 key symbol to set-1 scan code; 0 for keys the program has no code for.
i32 SDLKeyToScancode(u32 sdlKeySym);
