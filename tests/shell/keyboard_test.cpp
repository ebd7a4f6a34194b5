/*
 * Checks the key queue and the SDL key map. KeyQueue keeps at most 64 presses in order, queues no
 * releases, and Flush empties it while leaving the keyState flags alone. SDL events fed through a
 * harness session reach the queue as codes from SDLKeyToScancode. Held repeats count once, and
 * each press keeps the modifiers of its moment. TypedCharacter then turns a queued code and its
 * modifiers into a character. The KeyMap test checks the table itself and keeps punctuation away
 * from letters and Shift.
 */
#include <gtest/gtest.h>

#include "shell/platform/keyboard.h"
#include "tests/harness/harness.h"

namespace {

struct KeyboardTest : ::testing::Test {
    harness::Session session;
    harness::ProbeProgram program;
    // Run delivers the session's pending SDL events and ticks the probe program until nothing is
    // left.
    void Run() { session.RunUntilIdle(program); }
    std::vector<u32> Drain() {
        std::vector<u32> codes;
        // GetKey answers 0 on an empty queue, which ends the drain.
        while (u32 c = KeyQueue::GetKey())
            codes.push_back(c);
        return codes;
    }
};

TEST_F(KeyboardTest, QueueHoldsSixtyFourPressesInOrderAndDropsTheRest) {
    for (int i = 0; i < 65; i++)
        KeyQueue::PutKey(i % 2 ? 30 : 31, 1);
    EXPECT_EQ(KeyQueue::Count(), 64u);
    auto codes = Drain();
    ASSERT_EQ(codes.size(), 64u);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(codes[i], i % 2 ? 30u : 31u);
    // lastKey is saved so the GetKey on an empty queue below can be shown not to change it.
    u32 last = lastKey;
    EXPECT_EQ(KeyQueue::GetKey(), 0u);
    EXPECT_EQ(lastKey, last) << "an empty queue leaves lastKey alone";
}

TEST_F(KeyboardTest, ReleasesAreNotQueuedAndFlushKeepsFlags) {
    KeyQueue::PutKey(30, 1);
    // The release clears keyState[30] but queues nothing.
    KeyQueue::PutKey(30, 0);
    KeyQueue::PutKey(31, 1);
    // Flush drops the queued presses of 30 and 31, while their flags keep their values.
    KeyQueue::Flush();
    EXPECT_EQ(KeyQueue::GetKey(), 0u);
    EXPECT_EQ(keyState[31], 1);
    EXPECT_EQ(keyState[30], 0);
    EXPECT_EQ(lastKey, 31u);
    // A code of 300 lies outside keyState, so the press is ignored and lastKey keeps 31.
    KeyQueue::PutKey(300, 1); // out of range: nothing changes
    EXPECT_EQ(lastKey, 31u);
}

TEST_F(KeyboardTest, HeldKeyWithRepeatsGivesOnePress) {
    session.KeyDown(SDLK_a);
    session.KeyDown(SDLK_a); // the window system repeating the held key
    session.KeyDown(SDLK_a);
    Run();
    EXPECT_EQ(Drain(), std::vector<u32>{30});
    EXPECT_EQ(keyState[30], 1);
    keyState[30] = 0; // a consumer takes the key
    // A repeat with no key-up between does not set the cleared flag again.
    session.KeyDown(SDLK_a);
    Run();
    EXPECT_EQ(keyState[30], 0) << "a consumed key stays consumed until pressed again";
    session.KeyUp(SDLK_a);
    // Only a fresh press after the key-up sets the flag and queues another 30.
    session.KeyDown(SDLK_a);
    Run();
    EXPECT_EQ(keyState[30], 1);
    EXPECT_EQ(Drain(), std::vector<u32>{30});
}

TEST_F(KeyboardTest, ModifiersQueueShiftPairThenCtrl) {
    session.KeyDown(SDLK_LSHIFT);
    Run();
    // One left Shift press queues both Shift codes, 42 and 54.
    EXPECT_EQ(Drain(), (std::vector<u32>{42, 54}));
    session.KeyDown(SDLK_LCTRL);
    Run();
    // With Shift still held, the Ctrl press queues the Shift pair again and then 29.
    EXPECT_EQ(Drain(), (std::vector<u32>{42, 54, 29}));
    session.KeyUp(SDLK_LSHIFT);
    session.KeyUp(SDLK_LCTRL);
    // After both are up, Right Alt sets only its own flag, 56.
    session.KeyDown(SDLK_RALT);
    Run();
    EXPECT_EQ(keyState[42], 0);
    EXPECT_EQ(keyState[29], 0);
    EXPECT_EQ(keyState[56], 1);
}

// Each press keeps the modifiers held when it came in, whatever they are
// by the time it is taken.
TEST_F(KeyboardTest, EachPressCarriesTheModifiersOfItsMoment) {
    session.KeyDown(SDLK_LSHIFT);
    session.KeyDown(SDLK_a);
    session.KeyUp(SDLK_LSHIFT);
    session.KeyUp(SDLK_a);
    session.KeyDown(SDLK_b);
    session.KeyUp(SDLK_b);
    session.KeyDown(SDLK_RCTRL);
    session.KeyDown(SDLK_LALT);
    session.KeyDown(SDLK_c);
    session.KeyUp(SDLK_RCTRL);
    session.KeyUp(SDLK_LALT);
    // The events are queued without ticks, so all presses wait in the queue together with the
    // modifiers recorded as they came.
    session.DeliverWithoutTicks();
    EXPECT_EQ(keyState[kKeyLShift], 0) << "Shift is up again";
    // A modifiers event queues each held modifier again, Ctrl before Alt.
    const std::vector<std::pair<u32, u32>> want = {{42, kPressShift},
                                                   {54, kPressShift},
                                                   {30, kPressShift},
                                                   {48, 0},
                                                   {29, kPressCtrl},
                                                   {29, kPressCtrl},
                                                   {56, kPressCtrl | kPressAlt},
                                                   {46, kPressCtrl | kPressAlt},
                                                   {56, kPressAlt}};
    std::vector<std::pair<u32, u32>> got;
    // TakeKey returns the code with its modifiers, and a zero code ends the loop.
    for (QueuedKey k = KeyQueue::TakeKey(); k.code; k = KeyQueue::TakeKey())
        got.push_back({k.code, k.modifiers});
    EXPECT_EQ(got, want);
    // And the characters they type.
    EXPECT_EQ(TypedCharacter(QueuedKey{30, kPressShift}), 'A');
    // Code 12 belongs to the minus key in the table below. Shift gives '_' even with Ctrl held,
    // and Ctrl alone leaves '-'.
    EXPECT_EQ(TypedCharacter(QueuedKey{12, kPressShift | kPressCtrl}), '_');
    EXPECT_EQ(TypedCharacter(QueuedKey{12, kPressCtrl}), '-');
    // With the second argument true, code 53 types '/', while with Shift it types nothing (0).
    EXPECT_EQ(TypedCharacter(QueuedKey{53, 0}, true), '/');
    EXPECT_EQ(TypedCharacter(QueuedKey{53, kPressShift}, true), 0);
}

TEST(KeyMap, EveryKeyGetsItsOwnSetOneCode) {
    struct Case {
        SDLKey key;
        i32 code;
    } cases[] = {
        {SDLK_ESCAPE, 1},
        {SDLK_1, 2},
        {SDLK_0, 11},
        {SDLK_MINUS, 12},
        {SDLK_EQUALS, 13},
        {SDLK_BACKSPACE, 14},
        {SDLK_TAB, 15},
        {SDLK_q, 16},
        {SDLK_y, 21},
        {SDLK_o, 24},
        {SDLK_p, 25},
        {SDLK_LEFTBRACKET, 26},
        {SDLK_RIGHTBRACKET, 27},
        {SDLK_RETURN, 28},
        {SDLK_a, 30},
        {SDLK_l, 38},
        {SDLK_SEMICOLON, 39},
        {SDLK_QUOTE, 40},
        {SDLK_BACKQUOTE, 41},
        {SDLK_BACKSLASH, 43},
        {SDLK_z, 44},
        {SDLK_n, 49},
        {SDLK_m, 50},
        {SDLK_COMMA, 51},
        {SDLK_PERIOD, 52},
        {SDLK_SLASH, 53},
        {SDLK_SPACE, 57},
        {SDLK_F1, 59},
        {SDLK_F9, 67},
        {SDLK_F10, 68},
        {SDLK_F11, 87},
        {SDLK_F12, 88},
        {SDLK_HOME, 71},
        {SDLK_UP, 72},
        {SDLK_PAGEUP, 73},
        {SDLK_LEFT, 75},
        {SDLK_RIGHT, 77},
        {SDLK_END, 79},
        {SDLK_DOWN, 80},
        {SDLK_PAGEDOWN, 81},
        {SDLK_INSERT, 82},
        {SDLK_DELETE, 83},
        {SDLK_KP7, 199},
        {SDLK_KP8, 200},
        {SDLK_KP9, 201},
        {SDLK_KP4, 203},
        {SDLK_KP5, 204},
        {SDLK_KP6, 205},
        {SDLK_KP1, 207},
        {SDLK_KP2, 208},
        {SDLK_KP3, 209},
        {SDLK_KP0, 210},
        {SDLK_KP_MULTIPLY, 55},
        {SDLK_KP_MINUS, 74},
        {SDLK_KP_PLUS, 78},
        {SDLK_KP_ENTER, 28},
        {SDLK_KP_DIVIDE, 53},
    };
    for (auto& c : cases)
        EXPECT_EQ(SDLKeyToScancode(c.key), c.code) << SDL_GetKeyName(c.key);
    // The punctuation keys no longer land on letters or Shift.
    for (SDLKey k : {SDLK_MINUS, SDLK_EQUALS, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET, SDLK_SEMICOLON,
                     SDLK_QUOTE, SDLK_BACKQUOTE, SDLK_BACKSLASH, SDLK_SLASH}) {
        i32 code = SDLKeyToScancode(k);
        // Stepping the SDLKey value from a to z walks all 26 letters, since SDL numbers them in a
        // row.
        for (SDLKey letter = SDLK_a; letter <= SDLK_z; letter = SDLKey(letter + 1))
            EXPECT_NE(code, SDLKeyToScancode(letter)) << SDL_GetKeyName(k);
        // 42 is the left Shift code queued above.
        EXPECT_NE(code, 42);
    }
}

} // namespace
