/*
 * Tests how held keys become function calls. Most tests either press keys through session and run
 * the program until idle, or set keyState flags by hand and call HandleKeyboard once to see which
 * flags are consumed. After Record(true), the functions the keyboard asks for collect in calls as
 * (number, argument) pairs, and each test compares them with its expectations. KeysOfHelp reads
 * the bracketed keys out of every help text in FunctionTable. The help-text test presses each of
 * those keys, so the top bar and the key handling must agree. Other tests check pointer nudges,
 * shade picking, dials, panels and the order of rows within one pass.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "interface/about_screen.h"
#include "sheet/view.h"
#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

using Keyboard = Program;
using Call = std::pair<u32, u32>;

// One row of the shortcut table. Each row is pressed with either one or two frames in the active
// layer, because the flipping keys (1, 2, arrows, Shift 1) run nothing when there is only one
// frame.
struct KeyCase {
    std::initializer_list<SDLKey> keys; // pressed in this order, modifiers first
    u32 frames;                         // frames in the active layer
    std::initializer_list<Call> want;   // what the executor is asked to run
};

// Builds the trace text for a row: each key name followed by a blank, then for example "with 2
// frame(s)". A failing row can then be found without counting table entries.
std::string Describe(std::initializer_list<SDLKey> keys, u32 frames) {
    std::string s;
    for (SDLKey k : keys)
        s += std::string(SDL_GetKeyName(k)) + " ";
    return s + "with " + std::to_string(frames) + " frame(s)";
}

// Every row of the shortcut table, pressed as the window system delivers the
// keys; the calls are recorded and go no further.
TEST_F(Keyboard, EachKeyRunsItsFunctionWithItsArgument) {
    // The left-hand modifiers are the only ones pressed here; the right-hand ones are not
    // exercised by this table.
    const SDLKey shift = SDLK_LSHIFT, ctrl = SDLK_LCTRL, alt = SDLK_LALT;
    // Calls are raw function numbers with their arguments. An empty list means the chord runs
    // nothing. For example, Ctrl Left nudges the pointer instead (see PointerNudges), and plain
    // Delete, F1 and Shift F11 have no row that fires.
    const KeyCase cases[] = {
        {{ctrl, SDLK_1}, 2, {{43, 0}}},
        {{ctrl, SDLK_3}, 2, {{45, 0}}},
        {{ctrl, SDLK_5}, 2, {{47, 0}}},
        {{alt, SDLK_1}, 2, {{97, 0}}},
        {{alt, SDLK_5}, 2, {{101, 0}}},
        {{alt, SDLK_6}, 2, {{102, 0}}},
        {{SDLK_ESCAPE}, 2, {{41, 0}}},
        {{shift, SDLK_ESCAPE}, 2, {{41, 0}}},
        {{ctrl, SDLK_ESCAPE}, 2, {{41, 0}}},
        {{ctrl, SDLK_o}, 2, {{1, 0}}},
        {{ctrl, SDLK_s}, 2, {{105, 0}}},
        {{alt, SDLK_s}, 2, {{3, 0}}},
        {{ctrl, alt, SDLK_s}, 2, {{36, 0}}},
        {{SDLK_s}, 2, {{36, 0}}},
        {{shift, SDLK_s}, 2, {{36, 0}}},
        {{ctrl, SDLK_LEFT}, 2, {}},
        {{ctrl, shift, SDLK_LEFT}, 2, {}},
        {{SDLK_1}, 2, {{6, 0}}},
        {{SDLK_LEFT}, 2, {{6, 0}}},
        {{SDLK_UP}, 2, {{6, 0}}},
        {{alt, SDLK_LEFT}, 2, {{6, 0}}},
        {{SDLK_1}, 1, {}},
        {{SDLK_LEFT}, 1, {}},
        {{SDLK_UP}, 1, {}},
        {{SDLK_2}, 2, {{7, 0}}},
        {{SDLK_RIGHT}, 2, {{7, 0}}},
        {{SDLK_DOWN}, 2, {{7, 0}}},
        {{SDLK_2}, 1, {}},
        {{SDLK_7}, 2, {{12, 0}}},
        {{SDLK_8}, 2, {{13, 0}}},
        {{shift, SDLK_7}, 2, {{20, 0}}},
        {{shift, SDLK_8}, 2, {{21, 0}}},
        {{SDLK_HOME}, 1, {{14, 0}}},
        {{ctrl, alt, SDLK_HOME}, 2, {{14, 0}}},
        {{shift, SDLK_1}, 2, {{14, 0}}},
        {{shift, SDLK_1}, 1, {}},
        {{SDLK_END}, 1, {{15, 0}}},
        {{shift, SDLK_2}, 2, {{15, 0}}},
        {{shift, SDLK_LEFT}, 2, {{6, 1}}},
        {{shift, SDLK_UP}, 2, {{6, 1}}},
        {{shift, SDLK_RIGHT}, 2, {{7, 1}}},
        {{shift, SDLK_DOWN}, 2, {{7, 1}}},
        {{shift, SDLK_RIGHT}, 1, {}},
        {{SDLK_3}, 2, {{8, 0}}},
        {{shift, SDLK_3}, 2, {{16, 0}}},
        {{shift, SDLK_F1}, 2, {{50, 0}}},
        {{shift, SDLK_F2}, 2, {{51, 0}}},
        {{shift, SDLK_F3}, 2, {{52, 0}}},
        {{shift, SDLK_F4}, 2, {{53, 0}}},
        {{shift, SDLK_p}, 2, {}},
        {{SDLK_PAGEUP}, 2, {{70, 0}}},
        {{SDLK_PAGEDOWN}, 2, {{71, 0}}},
        {{shift, SDLK_PAGEUP}, 2, {{86, 0}}},
        {{shift, SDLK_PAGEDOWN}, 2, {{87, 0}}},
        {{ctrl, SDLK_PAGEUP}, 2, {{86, 1}}},
        {{ctrl, SDLK_PAGEDOWN}, 2, {{87, 1}}},
        {{shift, SDLK_DELETE}, 2, {{30, 0}}},
        {{SDLK_DELETE}, 2, {}},
        {{SDLK_KP_PLUS}, 2, {{29, 0}}},
        {{SDLK_INSERT}, 2, {{72, 0}}},
        {{ctrl, SDLK_INSERT}, 2, {{72, 1}}},
        {{ctrl, SDLK_z}, 2, {{37, 0}}},
        {{SDLK_u}, 2, {{37, 0}}},
        {{ctrl, SDLK_u}, 2, {{37, 0}}},
        {{ctrl, shift, SDLK_z}, 2, {{38, 0}}},
        {{shift, SDLK_u}, 2, {{38, 0}}},
        {{ctrl, shift, SDLK_u}, 2, {{38, 0}}},
        {{SDLK_x}, 2, {{49, 0}}},
        {{SDLK_c}, 2, {{28, 0}}},
        {{shift, SDLK_x}, 2, {{48, 0}}},
        {{shift, SDLK_c}, 2, {{27, 0}}},
        {{SDLK_F5}, 2, {{25, 0}}},
        {{SDLK_F6}, 2, {{26, 0}}},
        {{SDLK_a}, 2, {{67, 0}}},
        {{ctrl, SDLK_a}, 2, {{67, 0}}},
        {{shift, SDLK_l}, 2, {{23, 0}}},
        {{SDLK_l}, 2, {{22, 0}}},
        {{SDLK_SPACE}, 2, {{24, 0}}},
        {{shift, SDLK_SPACE}, 2, {{93, 0}}},
        {{SDLK_6}, 2, {{11, 0}}},
        {{SDLK_5}, 2, {{10, 0}}},
        {{SDLK_4}, 2, {{9, 0}}},
        {{SDLK_9}, 2, {{80, 0}}},
        {{SDLK_0}, 2, {{81, 0}}},
        {{shift, SDLK_9}, 2, {{82, 0}}},
        {{shift, SDLK_0}, 2, {{83, 0}}},
        {{shift, SDLK_6}, 2, {{19, 0}}},
        {{shift, SDLK_5}, 2, {{18, 0}}},
        {{shift, SDLK_4}, 2, {{17, 0}}},
        {{SDLK_F1}, 2, {}},
        {{SDLK_h}, 2, {{56, 0}}},
        {{SDLK_v}, 2, {{57, 0}}},
        {{SDLK_g}, 2, {{66, 0}}},
        {{shift, SDLK_BACKSPACE}, 2, {{39, 0}}},
        {{ctrl, SDLK_BACKSPACE}, 2, {{107, 0}}},
        {{SDLK_BACKSPACE}, 2, {{123, 0}}},
        {{ctrl, shift, SDLK_BACKSPACE}, 2, {}},
        {{SDLK_k}, 2, {{130, 0}}},
        {{shift, SDLK_k}, 2, {{131, 0}}},
        {{ctrl, SDLK_k}, 2, {{132, 0}}},
        {{ctrl, shift, SDLK_k}, 2, {{132, 0}}},
        {{alt, SDLK_UP}, 2, {{127, 0}}},
        {{alt, SDLK_PAGEUP}, 2, {{125, 0}}},
        {{alt, SDLK_PAGEDOWN}, 2, {{126, 0}}},
        {{alt, SDLK_DOWN}, 2, {{128, 0}}},
        {{shift, SDLK_TAB}, 2, {{124, 0}}},
        {{SDLK_TAB}, 2, {{122, 0}}},
        {{SDLK_n}, 2, {{103, 0}}},
        {{SDLK_m}, 2, {{104, 0}}},
        {{SDLK_b}, 2, {{55, 0}}},
        {{SDLK_r}, 2, {{35, 0}}},
        {{SDLK_F10}, 2, {{92, 0}}},
        {{SDLK_F11}, 2, {{40, 0}}},
        {{shift, SDLK_F11}, 2, {}},
        {{SDLK_F8}, 2, {{84, 0}}},
        {{SDLK_KP1}, 2, {{110, 0}}},
        {{SDLK_KP3}, 2, {{112, 0}}},
        {{SDLK_KP6}, 2, {{115, 0}}},
        {{shift, SDLK_KP1}, 2, {{116, 0}}},
        {{shift, SDLK_KP4}, 2, {{119, 0}}},
        {{shift, SDLK_KP6}, 2, {{121, 0}}},
        // Two keys: each is read on the tick its event brings.
        {{SDLK_l, SDLK_ESCAPE}, 2, {{22, 0}, {41, 0}}},
    };
    // The whole table runs twice, once with optSkipClonesWhenFlipping off and once on. Only the
    // arguments of the two flipping functions may differ between the passes.
    for (u8 skip : {0, 1}) {
        optSkipClonesWhenFlipping = skip;
        for (const KeyCase& c : cases) {
            const std::string what = Describe(c.keys, c.frames);
            SCOPED_TRACE(what + (skip ? " skipping clones" : ""));
            // The layer is one "o" per frame, so the frame count of the row decides whether
            // flipping can happen.
            Layer(c.frames == 1 ? "o" : "oo");
            // Recording starts before any key goes down, so every call the tick makes is captured.
            Record(true);
            // All keys go down before the tick that reads them.
            for (SDLKey k : c.keys)
                session.KeyDown(k);
            harness::AdvanceClock(10);
            session.RunUntilIdle(*vel);
            // The expected calls are copied into a vector because an initializer_list cannot be
            // changed.
            std::vector<Call> want(c.want);
            // The flipping keys pass the option (1 - option with Shift).
            for (Call& w : want)
                if ((w.first == FnStepBack || w.first == FnStepForward) && skip)
                    w.second = 1 - w.second;
            // The vectors must match in order and count, so an extra or repeated call also fails
            // the row.
            EXPECT_EQ(calls, want);
            // The chord is released so that the next row starts with no key held.
            ReleaseChord(c.keys);
        }
    }
}

// Esc and L are set in one pass and both run, in table order: Escape before ToggleLayout. Both
// flags are cleared. The pass with only Ctrl and both Shifts set then checks that modifiers
// survive a pass untouched.
TEST_F(Keyboard, RowsThatFireTogetherRunInTableOrder) {
    Layer("oo");
    Record(true);
    keyState[kKeyEsc] = keyState[38] = 1; // Esc and L
    vel->HandleKeyboard();
    EXPECT_EQ(calls, (std::vector<Call>{{FnEscape, 0}, {FnToggleLayout, 0}}));
    EXPECT_EQ(keyState[kKeyEsc], 0);
    EXPECT_EQ(keyState[38], 0);
    keyState[kKeyCtrl] = 1;
    keyState[kKeyLShift] = keyState[kKeyRShift] = 1;
    vel->HandleKeyboard();
    EXPECT_EQ(keyState[kKeyCtrl], 1) << "modifiers are never consumed";
    EXPECT_EQ(keyState[kKeyLShift], 1);
}

// The keys a help text names in brackets, as "[Shift Ctrl Z]/[U]", each as
// modifiers then key; false with a message for a key no shortcut can name.
struct NamedKey {
    // Keys in the order they are named, modifiers first, which is also the order in which they are
    // pressed.
    std::vector<SDLKey> keys;
    // The text between the brackets, kept for failure messages.
    std::string text;
};
// Walks each "[" with the next "]" and splits the inside into words. For example, "[Shift Ctrl
// Z]/[U]" gives {LSHIFT, LCTRL, z} and {u}. It returns false and fills unknown for an unclosed
// bracket, an empty bracket or a word it cannot read; groups parsed before the failure stay in
// out.
bool KeysOfHelp(const char* help, std::vector<NamedKey>& out, std::string& unknown) {
    // Named keys are tried before single letters and F keys, so "Esc" is never read as E followed
    // by more text.
    static const std::pair<const char*, SDLKey> kNamed[] = {
        {"Shift", SDLK_LSHIFT},    {"Ctrl", SDLK_LCTRL},       {"Alt", SDLK_LALT},
        {"Left", SDLK_LEFT},       {"Right", SDLK_RIGHT},      {"Up", SDLK_UP},
        {"Down", SDLK_DOWN},       {"Home", SDLK_HOME},        {"End", SDLK_END},
        {"PageUp", SDLK_PAGEUP},   {"PageDown", SDLK_PAGEDOWN}, {"Insert", SDLK_INSERT},
        {"Delete", SDLK_DELETE},   {"Backspace", SDLK_BACKSPACE}, {"Space", SDLK_SPACE},
        {"Tab", SDLK_TAB},         {"Esc", SDLK_ESCAPE},       {"NUM +", SDLK_KP_PLUS},
    };
    const std::string h = help;
    // Each search starts one past the previous "[", so every bracket group in the text is visited.
    for (size_t open = h.find('['); open != std::string::npos; open = h.find('[', open + 1)) {
        const size_t close = h.find(']', open);
        if (close == std::string::npos) {
            unknown = "an unclosed bracket";
            return false;
        }
        NamedKey k{{}, h.substr(open + 1, close - open - 1)};
        std::string rest = k.text;
        while (!rest.empty()) {
            bool found = false;
            for (const auto& [name, key] : kNamed) {
                const size_t n = std::strlen(name);
                // A name matches only as a whole word, followed by a blank or the end. "Up"
                // therefore does not match the start of "Up2", and "PageUp" is never taken for
                // "Up" because the comparison starts at the front.
                if (rest.compare(0, n, name) == 0 && (rest.size() == n || rest[n] == ' ')) {
                    k.keys.push_back(key);
                    // Drops the name and its following blank; min keeps the erase inside the
                    // string at the end.
                    rest.erase(0, std::min(rest.size(), n + 1));
                    found = true;
                    break;
                }
            }
            if (found) continue;
            // The loop condition guarantees that rest is not empty here.
            const char c = rest[0];
            const bool single = rest.size() == 1 || rest[1] == ' ';
            // SDL letter and digit codes are consecutive, so "Z" becomes SDLK_a + 25, that is
            // SDLK_z, and "7" becomes SDLK_0 + 7.
            if (single && c >= 'A' && c <= 'Z') {
                k.keys.push_back(SDLKey(SDLK_a + (c - 'A')));
            } else if (single && c >= '0' && c <= '9') {
                k.keys.push_back(SDLKey(SDLK_0 + (c - '0')));
            } else if (c == 'F' && rest.size() >= 2 && std::isdigit(u8(rest[1]))) {
                const int f = std::atoi(rest.c_str() + 1);
                if (f < 1 || f > 12) break;
                k.keys.push_back(SDLKey(SDLK_F1 + f - 1));
                // When no blank follows, find returns npos and min erases the rest of the string.
                // Otherwise it erases up to the blank, and the next line drops the blank itself.
                rest.erase(0, std::min(rest.size(), rest.find(' ')));
                if (!rest.empty()) rest.erase(0, 1);
                continue;
            } else {
                break;
            }
            // Removes the letter or digit and the blank after it, or just the one character at the
            // end.
            rest.erase(0, std::min<size_t>(rest.size(), 2));
        }
        // Leftover text (an unreadable word) or an empty group such as "[]" makes the whole help
        // text fail.
        if (!rest.empty() || k.keys.empty()) {
            unknown = k.text;
            return false;
        }
        out.push_back(k);
    }
    return true;
}

// A key that a help text names in brackets must run that function: the top
// bar may not promise a key that does something else, or nothing.
TEST_F(Keyboard, EveryKeyAHelpTextNamesRunsItsFunction) {
    // The functions that run another one with a fixed argument, as the
    // keyboard runs them.
    const std::pair<u32, Call> kRunsAs[] = {
        {FnStepBackSkippingClones, {FnStepBack, 1}},
        {FnStepForwardSkippingClones, {FnStepForward, 1}},
    };
    // Counts bracket groups actually pressed; the final check shows that the parser found keys at
    // all.
    u32 keysChecked = 0;
    for (u32 fn = 1; fn < kFunctionCount; fn++) {
        std::vector<NamedKey> keys;
        std::string unknown;
        const char* help = FunctionTable[fn].help;
        ASSERT_TRUE(KeysOfHelp(help, keys, unknown))
            << fn << " " << FunctionTable[fn].name << ": no key is called [" << unknown << "]";
        // By default the key must run this very function with any argument. kRunsAs replaces that
        // with a fixed call, because the skipping-clone functions arrive as StepBack or
        // StepForward with argument 1.
        Call want{fn, 0};
        for (const auto& [from, to] : kRunsAs)
            if (from == fn) want = to;
        for (const NamedKey& k : keys) {
            SCOPED_TRACE(std::to_string(fn) + " " + FunctionTable[fn].name + " [" + k.text + "]");
            Layer("oo");
            Record(true);
            for (SDLKey key : k.keys)
                session.KeyDown(key);
            harness::AdvanceClock(10);
            session.RunUntilIdle(*vel);
            // The zoom key opens the dial itself rather than asking for a function call.
            if (fn == FnZoom) {
                // The zoom key opens the function's dial itself, held open
                // while the key is down.
                EXPECT_TRUE(calls.empty());
                EXPECT_EQ(vel->ToolState, u32(ToolZoomPanDial));
            } else {
                // The assertion ends the test at the first silent key. Otherwise every recorded
                // call must be the wanted function, with its argument checked only when kRunsAs
                // fixed one.
                ASSERT_FALSE(calls.empty()) << "the key runs nothing";
                for (const Call& c : calls)
                    EXPECT_TRUE(c.first == want.first && (want == Call{fn, 0} || c == want))
                        << "the key runs " << c.first << " " << FunctionTable[c.first].name;
            }
            keysChecked++;
            // Still recorded: a key is down for the first tick of the release.
            for (SDLKey key : k.keys)
                session.KeyUp(key);
            session.RunUntilIdle(*vel);
            // The hook and the tool state are reset so that one key's effects cannot leak into the
            // next key's check.
            functionCallHook = nullptr;
            vel->ToolState = ToolIdle;
            for (u32& open : vel->panelVisible)
                open = 0; // Alt F4 toggled a panel on its way
        }
    }
    EXPECT_GT(keysChecked, 80u) << "the help texts were read";
}

// Holding Right over five ticks moves from frame 0 to frame 1 only. A fresh press after release
// moves to 2. Four frames keep both moves inside the layer.
TEST_F(Keyboard, OnePressActsOnceHoweverLongItIsHeld) {
    Layer("oooo");
    session.KeyDown(SDLK_RIGHT);
    for (int i = 0; i < 5; i++) {
        harness::AdvanceClock(10);
        Tick();
    }
    EXPECT_EQ(vel->currentFrame, 1u);
    session.KeyUp(SDLK_RIGHT);
    Tick();
    session.KeyDown(SDLK_RIGHT);
    Tick();
    EXPECT_EQ(vel->currentFrame, 2u);
    session.KeyUp(SDLK_RIGHT);
    Tick();

    // With one frame the flipping keys keep their flags; Home still works.
    Layer("o");
    // With one frame, flipping does nothing and leaves these three flags set, so they are not
    // consumed.
    keyState[2] = keyState[kKeyLeft] = keyState[kKeyUp] = 1;
    vel->HandleKeyboard();
    EXPECT_EQ(keyState[2], 1);
    EXPECT_EQ(keyState[kKeyLeft], 1);
    EXPECT_EQ(keyState[kKeyUp], 1);
}

// Only the first mode change of a pass is acted on. Ctrl S switches to the file requester as Save
// As, and F10 stays set for a later pass.
TEST_F(Keyboard, LeavingTheDrawingModeEndsThePass) {
    // Ctrl+S opens the file requester (no quick-save target yet) and F10
    // would open the setup screen over it in the same tick.
    Layer("oo");
    keyState[kKeyCtrl] = 1;
    // Index 31 and kKeyF10 are the raw keyState slots that HandleKeyboard reads.
    keyState[31] = 1;      // S
    keyState[kKeyF10] = 1; // Setup
    vel->HandleKeyboard();
    EXPECT_EQ(vel->AppMode, u32(AppModeFileRequester));
    EXPECT_EQ(vel->RequesterKind, u32(FnSaveAs));
    EXPECT_EQ(keyState[kKeyF10], 1) << "the second key waits for the drawing mode";
}

// Ctrl with an arrow moves the pointer by 1, or by 8 with Shift, within [0, W-1] or [0, H-1]. A
// Shift step that would leave the screen falls back to 1. From 8, Left gives 0, but from 7 it
// gives 6; from W-8, Right gives W-7.
TEST_F(Keyboard, PointerNudges) {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    struct {
        u8 key;
        bool shift;
        i32 from, want;
    } cases[] = {
        {kKeyLeft, false, 100, 99},
        {kKeyLeft, true, 100, 92},
        {kKeyLeft, true, 8, 0},
        {kKeyLeft, true, 7, 6},
        {kKeyLeft, false, 0, 0},
        {kKeyRight, false, 100, 101},
        {kKeyRight, true, 100, 108},
        {kKeyRight, true, W - 9, W - 1},
        {kKeyRight, true, W - 8, W - 7},
        {kKeyRight, false, W - 1, W - 1},
        {kKeyUp, false, 100, 99},
        {kKeyUp, true, 100, 92},
        {kKeyUp, true, 7, 6},
        {kKeyDown, true, 100, 108},
        {kKeyDown, true, H - 9, H - 1},
        {kKeyDown, false, H - 1, H - 1},
    };
    Layer("oooo");
    Record(true);
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.shift ? " shift " : " ") + std::to_string(c.from));
        const bool vertical = c.key == kKeyUp || c.key == kKeyDown;
        // Both axes restart at 50, so the check below can see that the other axis never moves.
        pointerX = pointerY = 50;
        (vertical ? pointerY : pointerX) = c.from;
        // The fractional part .25 must survive the nudge, so the float position moves by whole
        // steps only.
        pointerXF = pointerX + 0.25;
        pointerYF = pointerY + 0.25;
        keyState[kKeyCtrl] = 1;
        keyState[kKeyLShift] = keyState[kKeyRShift] = c.shift;
        keyState[c.key] = 1;
        vel->HandleKeyboard();
        EXPECT_EQ(vertical ? pointerY : pointerX, c.want);
        EXPECT_EQ(vertical ? pointerYF : pointerXF, c.want + 0.25);
        EXPECT_EQ(vertical ? pointerX : pointerY, 50);
        EXPECT_EQ(keyState[c.key], 0);
    }
    EXPECT_TRUE(calls.empty()) << "Ctrl with an arrow never flips";
}

// Shift P copies the shade under the pointer into PenShade. It reads the layout sheet while
// layoutEditing is set, and it changes nothing when the pointer is not over the sheet or lies on
// the desk beside it.
TEST_F(Keyboard, ShiftPPicksTheShadeUnderThePointer) {
    Layer("o");
    viewZoom = 0.5; // the sheet in the middle of the view, desk around it
    viewRotation = viewPanX = viewPanY = 0.0;
    SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);
    // A point 13 right and 7 above the view centre; ViewToSheet turns it into sheet coordinates,
    // and at = sy * sheetWidth + sx.
    const i32 px = i32(viewX) + i32(viewWidth) / 2 + 13, py = i32(viewY) + i32(viewHeight) / 2 - 7;
    f64 sx = 0, sy = 0;
    ViewToSheet(px - f64(viewX), py - f64(viewY), i32(sheetWidth), i32(sheetHeight), sx, sy);
    const size_t at = size_t(sy) * sheetWidth + size_t(sx);
    vel->sheet[at] = 140;       // blue, shade 12
    vel->layoutSheet[at] = 200; // red, shade 8

    struct {
        const char* what;
        i32 x, y;
        u32 over, layout;
        u32 want;
    } cases[] = {
        {"sheet", px, py, 1, 0, 12},
        {"layout sheet", px, py, 1, 1, 8},
        {"not over the sheet view", px, py, 0, 0, 33},
        {"over the desk beside the sheet", i32(viewX) + 2, py, 1, 0, 33},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // PenShade starts at 33 in every case, so an unchanged 33 means no shade was picked.
        vel->PenShade = 33;
        vel->layoutEditing = c.layout;
        vel->PointerOverSheet = c.over;
        pointerX = c.x;
        pointerY = c.y;
        keyState[kKeyLShift] = keyState[kKeyRShift] = 1;
        keyState[kKeyP] = 1;
        vel->HandleKeyboard();
        EXPECT_EQ(vel->PenShade, c.want);
        EXPECT_EQ(keyState[kKeyP], 0) << "consumed in any case";
    }
    vel->layoutEditing = 0;
}

// O and Z act on every pass while held and are not consumed. Ctrl O instead loads and clears the
// paste-at-origin flag.
TEST_F(Keyboard, HeldKeysActEveryTick) {
    Layer("oo");
    Record(true);
    // O without Ctrl holds a cutout where it was picked up; with Ctrl it loads.
    keyState[kKeyO] = 1;
    vel->HandleKeyboard();
    EXPECT_EQ(vel->CutoutPasteAtOrigin, 1);
    vel->HandleKeyboard();
    EXPECT_EQ(vel->CutoutPasteAtOrigin, 1) << "O is not consumed";
    keyState[kKeyO] = 0;
    vel->HandleKeyboard();
    EXPECT_EQ(vel->CutoutPasteAtOrigin, 0);
    keyState[kKeyO] = keyState[kKeyCtrl] = 1;
    vel->HandleKeyboard();
    EXPECT_EQ(vel->CutoutPasteAtOrigin, 0);
    EXPECT_EQ(calls, (std::vector<Call>{{FnLoad, 0}}));
    keyState[kKeyO] = keyState[kKeyCtrl] = 0;

    // Z opens the zoom and pan dial at the pointer and stays down.
    pointerX = 300;
    pointerY = 200;
    keyState[kKeyZ] = 1;
    vel->HandleKeyboard();
    EXPECT_EQ(vel->ToolState, u32(ToolZoomPanDial));
    EXPECT_EQ(vel->dialMode, 0u);
    // The dial is placed 228 to the left of the pointer: 300 gives 72.
    EXPECT_EQ(dialX, 300 - 228);
    EXPECT_EQ(keyState[kKeyZ], 1);
    vel->HandleKeyboard();
    // A second pass that reopened the dial would store ToolZoomPanDial as the saved state; it
    // stays ToolIdle.
    EXPECT_EQ(vel->savedToolState, u32(ToolIdle)) << "only the first tick opens it";
    // With the lasso active, Z leaves the tool state alone.
    vel->ToolState = ToolLasso;
    vel->HandleKeyboard();
    EXPECT_EQ(vel->ToolState, u32(ToolLasso)) << "not over a lasso";
    keyState[kKeyZ] = 0;

    // Cutting and copying first end whatever the pointer was doing.
    vel->ToolState = ToolLasso;
    keyState[kKeyX] = 1;
    u32 stateSeen = 99;
    // The hook is a captureless lambda so that it converts to a function pointer. It reaches
    // stateSeen through this static pointer instead of a capture.
    static u32* seen;
    seen = &stateSeen;
    functionCallHook = [](u32 n, u32) {
        // ToolState is read at the moment the cut is asked for; ToolIdle proves that the lasso was
        // ended first.
        if (n == FnCutStillCutout) *seen = theProgram->ToolState;
        return true;
    };
    vel->HandleKeyboard();
    EXPECT_EQ(stateSeen, u32(ToolIdle));
}

// F1 to F4 toggle panels 0 to 3, mark them for redraw with 2 and queue two dirty rects. The rects
// are cleared first, so the count covers only this press.
TEST_F(Keyboard, FunctionKeysTogglePanels) {
    for (u32 p = 0; p < 4; p++) {
        SCOPED_TRACE(p);
        const u32 before = vel->panelVisible[p];
        vel->ClearDirtyRects();
        keyState[kKeyF1 + p] = 1;
        vel->HandleKeyboard();
        EXPECT_EQ(vel->panelVisible[p], 1 - before);
        EXPECT_EQ(vel->panelRedraw[p], 2u);
        EXPECT_EQ(QueuedRects(), 2u) << "the sheet under the panel is drawn again";
        EXPECT_EQ(keyState[kKeyF1 + p], 0);
    }
}

} // namespace
} // namespace functions_test
