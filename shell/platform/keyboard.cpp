#include "shell/platform/keyboard.h"

#include <SDL.h>

u8 keyState[256];
u32 lastKey;
KeyQueue theKeyQueue;

namespace {
u32 keyFifo[64];
u32 keyReadIndex, keyWriteIndex, keyCount;
} // namespace

u32 KeyQueue::Init() {
    for (auto& k : keyState)
        k = 0;
    Flush();
    lastKey = 0;
    return 1;
}

void KeyQueue::PutKey(i32 code, u32 down) {
    if (code < 0 || code > 255) return;
    keyState[code] = down ? 1 : 0;
    lastKey = u32(code);
    if (keyCount < 64 && keyState[code]) {
        keyFifo[keyWriteIndex] = u32(code);
        keyWriteIndex = (keyWriteIndex + 1) % 64;
        keyCount++;
    }
}

u32 KeyQueue::GetKey() {
    if (keyCount == 0) return 0;
    lastKey = keyFifo[keyReadIndex];
    keyReadIndex = (keyReadIndex + 1) % 64;
    keyCount--;
    return lastKey;
}

void KeyQueue::Flush() {
    keyReadIndex = keyWriteIndex = keyCount = 0;
}

u32 KeyQueue::Count() {
    return keyCount;
}

void PutModifierKeys(u32 bits) {
    u32 shift = (bits & kModShift) != 0;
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
    for (int i = 0; qwerty[i]; i++)
        if (sym == u32(qwerty[i])) return 16 + i;
    for (int i = 0; asdf[i]; i++)
        if (sym == u32(asdf[i])) return 30 + i;
    for (int i = 0; zxcv[i]; i++)
        if (sym == u32(zxcv[i])) return 44 + i;
    if (sym >= '1' && sym <= '9') return 2 + i32(sym - '1');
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
