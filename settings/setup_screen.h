// The setup screen: which function sits where in the four function panels,
// the two marking-menu sets, the single-functions column and the two stylus
// side buttons, picked from a palette of every function and dropped onto
// slots; the marking-menu and side-button switches; the four options.
#pragma once
#include "shell/platform/tick_timer.h"
#include "shell/screen/refreshable.h"
#include "shell/screen/screen_control.h"
#include "shell/types.h"

class CVEL;

struct KeyReferenceEntry {
    i32 functionNumber; // 0 for a heading row
    const char* name;   // " " for a heading
    const char* keys;   // the keyboard shortcut, " " for none; a heading's text
};

constexpr u32 kKeyReferenceRows = 144;
extern const KeyReferenceEntry KeyReferenceList[kKeyReferenceRows];

// The setup screen's controls that act on a click or a hold, in the order of
// CSetup::Control.
enum SetupControlId : u32 {
    kSetupMarkingMenuSwitch,
    kSetupStylusSwitch,
    kSetupFirstTab,
    kSetupFirstBarButton = kSetupFirstTab + 4,
    kSetupPaletteUp = kSetupFirstBarButton + 6,
    kSetupPaletteDown,
    kSetupSingleUp,
    kSetupSingleDown,
    kSetupControlCount
};

class CSetup : public CRefreshable {
  public:
    explicit CSetup(CVEL* owner);

    // One tick: 1 to stay in the screen, 0 to leave it.
    u32 Run();
    // Repaints a rectangle from the setup picture, stretched to the screen.
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;
    // The function-number slot under the pointer, or null: a grid cell of
    // `panel`, a palette row (a scratch slot: writing to it changes nothing),
    // a single-functions entry, a marking-menu slot, a stylus button.
    u32* HitTest(u32 panel, u32 paletteScroll);
    // One top-bar button from x0 to x1 with its label right-aligned.
    void DrawBarButton(i32 x0, i32 x1, const char* label, u32 state);

    // The factory settings; the snapshot taken on entry; going back to it.
    void FactorySettings();
    void RememberSettings();
    void RevertSettings();

    // Rows of the palette and of the single-functions column on this screen.
    static u32 ListRows();
    // The furthest the palette and the single-functions list scroll: their
    // last row in the last row the screen shows.
    static u32 PaletteLastScroll();
    static u32 SingleLastScroll();
    // Control `id` (SetupControlId) on the screen as it is now: the two
    // switches, the four panel tabs, the six bar buttons, the list arrows.
    static ScreenControl Control(u32 id);
    // The control of the ids from `first` on (count of them) at (x, y); -1
    // for none.
    static i32 ControlAt(i32 x, i32 y, u32 first, u32 count);
    // A list's arrow is held and the list can still move that way: the
    // auto-repeat runs on time, without input.
    bool RepeatPending() const;
    // Milliseconds until the held arrow's next step.
    u32 RepeatDueIn() const { return repeat.DueIn(); }

    // Kept for the program's lifetime, across openings.
    CVEL* owner;
    i32 pointerX = 0, pointerY = 0; // as read on the previous tick
    u8 singleUpHeld = 0, singleDownHeld = 0;
    u8 paletteUpHeld = 0, paletteDownHeld = 0;
    HoldRepeat repeat;
    u32 singleScroll = 0;
    u32 penWasDown = 0;
    u32 entryPending = 1;
    u32 pressedTab = 1000;
    u32 panelRedraw = 2, paletteRedraw = 2;
    u32 selectedPanel = 0;
    u32 paletteScroll = 0;
    u32 dragging = 0, carried = 0;
    u8 optionShadows[4] = {};
    // 0 none, 1 pressed with the pointer on the box, 2 pressed and off it.
    u32 menuBoxPress = 0, stylusBoxPress = 0;
    u32 buttonStates[6] = {};

  private:
    void EnterScreen();
    void DrawPanelArea();
    void DrawPalette();
    void DrawSwitches();
    void DrawIcon(u32 function, i32 x, i32 y);
    void HandlePress();
    void HandleKeys();
    void HandleHeld(bool firstTick);
    void HandleRelease();
    // Steps a list by one row when its arrow is held (auto-repeat).
    bool RepeatStep(u8& held, bool firstTick);
    // The top bar: -1 to stay, 0 or 1 to end the tick with that result.
    i32 HandleButtons(bool press, bool release);
    void UseChanges();
    void QueueSheetView();
    u32 scratchSlot = 0;
};

// Fills a rectangle of the screen with one colour, clipped to the screen.
void FillScreenClipped(i32 x, i32 y, i32 w, i32 h, u8 colour);

// Panel sizes after editing: up to the rightmost column and the lowest row
// holding a function; a panel without any is 2 columns by 1 row.
void FitPanelSizes(CVEL& v);
