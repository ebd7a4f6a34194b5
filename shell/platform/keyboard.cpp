/*
 * Keeps a down flag for each of 256 set-1 scan codes and a 64-entry ring of presses, each stamped
 * with the Shift, Ctrl and Alt flags at the moment it arrived. The event layer feeds PutKey and
 * PutModifierKeys, with SDLKeyToScancode turning SDL symbols into codes. Ticks read the flags
 * directly, take presses with TakeKey and turn them into text with TypedCharacter. Consume keeps
 * the two views in step by clearing a key's flag together with its queued presses.
 */
#include "shell/platform/keyboard.h"

#include <SDL.h>

u8 keyState[256];
u32 lastKey;
KeyQueue theKeyQueue;

namespace {
// A ring in which keyReadIndex is the oldest press, keyWriteIndex is the next free slot and
// keyCount runs from 0 to 64.
QueuedKey keyFifo[64];
u32 keyReadIndex, keyWriteIndex, keyCount;

// The modifiers held now, as their flags stand.
u32 HeldModifiers() {
    // Either Shift code counts as Shift. PutKey sets the pressed key's own flag before this runs,
    // so a press of Shift itself is queued carrying kPressShift.
    return (keyState[kKeyLShift] || keyState[kKeyRShift] ? kPressShift : 0) |
           (keyState[kKeyCtrl] ? kPressCtrl : 0) | (keyState[kKeyAlt] ? kPressAlt : 0);
}
} // namespace

u32 KeyQueue::Init() {
    for (auto& k : keyState)
        k = 0;
    Flush();
    lastKey = 0;
    return 1;
}

void KeyQueue::PutKey(i32 code, u32 down) {
    // Codes outside the flag table are dropped whole, neither flagged nor queued.
    if (code < 0 || code > 255) return;
    keyState[code] = down ? 1 : 0;
    lastKey = u32(code);
    // Only presses are queued, and a release just clears the flag. With 64 already queued, the
    // press is lost but its flag stays set.
    if (keyCount < 64 && keyState[code]) {
        keyFifo[keyWriteIndex] = QueuedKey{u32(code), HeldModifiers()};
        keyWriteIndex = (keyWriteIndex + 1) % 64;
        keyCount++;
    }
}

QueuedKey KeyQueue::TakeKey() {
    if (keyCount == 0) return {};
    const QueuedKey press = keyFifo[keyReadIndex];
    lastKey = press.code;
    keyReadIndex = (keyReadIndex + 1) % 64;
    keyCount--;
    return press;
}

void KeyQueue::Consume(u32 code) {
    if (code > 255) return;
    keyState[code] = 0;
    u32 kept = 0;
    // Compacts in place and keeps the order. Because kept never exceeds i, a write never lands on
    // an entry not yet read. Example: A, B, A consumed for A leaves B alone, with a count of 1.
    for (u32 i = 0; i < keyCount; i++) {
        const QueuedKey press = keyFifo[(keyReadIndex + i) % 64];
        if (press.code != code) keyFifo[(keyReadIndex + kept++) % 64] = press;
    }
    keyCount = kept;
    keyWriteIndex = (keyReadIndex + kept) % 64;
}

void KeyQueue::Flush() {
    keyReadIndex = keyWriteIndex = keyCount = 0;
}

u32 KeyQueue::Count() {
    return keyCount;
}

char TypedCharacter(QueuedKey press, bool path) {
    const u32 key = press.code;
    const bool shift = press.Shift();
    // Each row is indexed by code minus the row's first code. Code 18 gives kTopRow[2], which is
    // 'e', or 'E' with Shift.
    static const char kDigitRow[] = "1234567890"; // 2..11
    static const char kTopRow[] = "qwertyuiop";   // 16..25
    static const char kHomeRow[] = "asdfghjkl";   // 30..38
    static const char kBottomRow[] = "zxcvbnm";   // 44..50
    auto letter = [shift](char c) { return shift ? char(c - 'a' + 'A') : c; };
    if (key >= 2 && key <= 11) return kDigitRow[key - 2];
    if (key >= 16 && key <= 25) return letter(kTopRow[key - 16]);
    if (key >= 30 && key <= 38) return letter(kHomeRow[key - 30]);
    if (key >= 44 && key <= 50) return letter(kBottomRow[key - 44]);
    switch (key) {
    case 43:
    case 86:
        return '\\';
    case 53: // the slash key and the keypad's
        return path && !shift ? '/' : 0;
    case 12: // the key right of 0
        return shift ? '_' : '-';
    case 52:
        return shift ? ':' : '.';
    case 57:
        return ' ';
    // Keypad digits arrive as 128 + the code of the navigation key they share.
    case 199:
        return '7';
    case 200:
        return '8';
    case 201:
        return '9';
    case 203:
        return '4';
    case 204:
        return '5';
    case 205:
        return '6';
    case 207:
        return '1';
    case 208:
        return '2';
    case 209:
        return '3';
    case 210:
        return '0';
    default:
        return 0;
    }
}

void PutModifierKeys(u32 bits) {
    u32 shift = (bits & kModShift) != 0;
    // Both Shift codes take one state because the bits do not tell left from right. Each call
    // queues a press for every modifier reported held, even one already down.
    KeyQueue::PutKey(kKeyLShift, shift);
    KeyQueue::PutKey(kKeyRShift, shift);
    KeyQueue::PutKey(kKeyCtrl, (bits & kModControl) != 0);
    KeyQueue::PutKey(kKeyAlt, (bits & kModOption) != 0);
}

i32 SDLKeyToScancode(u32 sym) {
    // Letters in keyboard order of the set-1 codes.
    static const char qwerty[] = "qwertyuiop"; // 16..25
    static const char asdf[] = "asdfghjkl";    // 30..38
    static const char zxcv[] = "zxcvbnm";      // 44..50
    // Letters are found by their place in the row strings. 'q' gives 16, and 'm' gives 44 + 6 =
    // 50.
    for (int i = 0; qwerty[i]; i++)
        if (sym == u32(qwerty[i])) return 16 + i;
    for (int i = 0; asdf[i]; i++)
        if (sym == u32(asdf[i])) return 30 + i;
    for (int i = 0; zxcv[i]; i++)
        if (sym == u32(zxcv[i])) return 44 + i;
    if (sym >= '1' && sym <= '9') return 2 + i32(sym - '1');
    // SDL 1.2 numbers F1 to F10 consecutively, so F1 gives 59 and F10 gives 68.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return 59 + i32(sym - SDLK_F1);
    switch (sym) {
    case '0':
        return 11;
    case SDLK_ESCAPE:
        return 1;
    case SDLK_MINUS:
        return 12;
    case SDLK_EQUALS:
        return 13;
    case SDLK_BACKSPACE:
        return 14;
    case SDLK_TAB:
        return 15;
    case SDLK_LEFTBRACKET:
        return 26;
    case SDLK_RIGHTBRACKET:
        return 27;
    case SDLK_RETURN:
        return 28;
    case SDLK_SEMICOLON:
        return 39;
    case SDLK_QUOTE:
        return 40;
    case SDLK_BACKQUOTE:
        return 41;
    case SDLK_BACKSLASH:
        return 43;
    case SDLK_COMMA:
        return 51;
    case SDLK_PERIOD:
        return 52;
    case SDLK_SLASH:
        return 53;
    case SDLK_SPACE:
        return 57;
    case SDLK_F11:
        return 87;
    case SDLK_F12:
        return 88;
    case SDLK_F13:
        return 100;
    case SDLK_F14:
        return 101;
    case SDLK_F15:
        return 102;
    // The separate navigation block takes the plain codes.
    case SDLK_HOME:
        return 71;
    case SDLK_UP:
        return 72;
    case SDLK_PAGEUP:
        return 73;
    case SDLK_LEFT:
        return 75;
    case SDLK_RIGHT:
        return 77;
    case SDLK_END:
        return 79;
    case SDLK_DOWN:
        return 80;
    case SDLK_PAGEDOWN:
        return 81;
    case SDLK_INSERT:
        return 82;
    case SDLK_DELETE:
        return 83;
    // Keypad: digits take 128 plus the navigation code on the same key.
    case SDLK_KP7:
        return 199;
    case SDLK_KP8:
        return 200;
    case SDLK_KP9:
        return 201;
    case SDLK_KP4:
        return 203;
    case SDLK_KP5:
        return 204;
    case SDLK_KP6:
        return 205;
    case SDLK_KP1:
        return 207;
    case SDLK_KP2:
        return 208;
    case SDLK_KP3:
        return 209;
    case SDLK_KP0:
        return 210;
    case SDLK_KP_PERIOD:
        // Keypad period, Enter, divide and equals share the codes of their main-keyboard keys, so
        // neither the flags nor TypedCharacter can tell them apart.
        return 52;
    case SDLK_KP_MULTIPLY:
        return 55;
    case SDLK_KP_PLUS:
        return 78;
    case SDLK_KP_MINUS:
        return 74;
    case SDLK_KP_ENTER:
        return 28;
    case SDLK_KP_DIVIDE:
        return 53;
    case SDLK_KP_EQUALS:
        return 13;
    default:
        return 0;
    }
}
