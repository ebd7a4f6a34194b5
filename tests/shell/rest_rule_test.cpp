// The loop's rest against a loop that never rests: the same input, at the
// same times, through the real loop of a started program, once sleeping as
// built (the wait moves the clock on by its limit, or to the next input when
// it has none) and once ticking every 10 ms. Just before every input, and at
// the end, both show the same screen, mode and quit: whatever a tick sets for
// the next to act on shows without further input, and held controls repeat
// on the clock. The controls clicked are read from the screens' own lists:
// the retained widgets, the setup screens' tables of controls.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "functions/function_table.h"
#include "interface/about_screen.h"
#include "interface/bars.h"
#include "interface/layer_panel.h"
#include "interface/single_column.h"
#include "settings/light_setup.h"
#include "settings/setup_screen.h"
#include "sheet/key_marks.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/tick_timer.h"
#include "tests/harness/harness.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 kStartClock = 500000;
constexpr u32 kTickEveryMs = 10;

#if defined(VEL_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What the user sees at a moment, and whether the program has ended.
struct Shot {
    u32 at;
    u32 mode;
    bool ended;
    std::vector<u8> pixels;
    std::vector<u8> palette;
};

// One input of a script at `at` ms after the start; an input that puts no
// event in the queue only marks a moment to compare.
struct Step {
    u32 at;
    std::function<void(harness::Session&)> input;
    std::string what;
    bool putsInput = true;
};

struct Script {
    std::string name;
    // Called once the program has started, before the loop runs.
    std::function<void(CVEL&)> prepare;
    std::vector<Step> steps;
    u32 end; // ms after the start
};

// ---- building scripts
Step MoveTo(u32 at, int x, int y) {
    return {at, [=](harness::Session& s) { s.MouseMove(x, y); }, "move"};
}
Step Press(u32 at, int x, int y) {
    return {at,
            [=](harness::Session& s) {
                s.MouseMove(x, y);
                s.MouseButton(SDL_BUTTON_LEFT, true, x, y);
            },
            "press"};
}
// The pointer moves with the button held.
Step DragTo(u32 at, int x, int y) {
    return {at, [=](harness::Session& s) { s.MouseMove(x, y, true); }, "drag"};
}
Step Lift(u32 at, int x, int y) {
    return {at, [=](harness::Session& s) { s.MouseButton(SDL_BUTTON_LEFT, false, x, y); }, "lift"};
}
Step KeyDown(u32 at, SDLKey key) {
    return {at, [=](harness::Session& s) { s.KeyDown(key); }, "key down"};
}
Step KeyUp(u32 at, SDLKey key) {
    return {at, [=](harness::Session& s) { s.KeyUp(key); }, "key up"};
}
Step Look(u32 at) {
    return {at, [](harness::Session&) {}, "look", false};
}
// The pointer comes to (x, y), presses, and lifts 200 ms later; it then
// stays where it is.
void Click(std::vector<Step>& steps, u32 at, int x, int y) {
    steps.push_back(Press(at, x, y));
    steps.push_back(Lift(at + 200, x, y));
}

// The button pressed on control c at `press` and held until `lift`, looked
// at every 50 ms from `firstLook` meanwhile.
void Hold(std::vector<Step>& steps, const ScreenControl& c, u32 press, u32 firstLook, u32 lift) {
    steps.push_back(Press(press, c.CentreX(), c.CentreY()));
    for (u32 t = firstLook; t < lift; t += 50)
        steps.push_back(Look(t));
    steps.push_back(Lift(lift, c.CentreX(), c.CentreY()));
}

// ---- running a script
struct RunResult {
    std::vector<Shot> shots;
    u32 wakes = 0;
    std::string output;
};

// One installation for both runs, the same folder, as it was at the start
// of each: what the first run wrote is gone before the second.
class SharedInstallation {
  public:
    SharedInstallation() : kept(installation.path() + ".kept") {
        std::filesystem::copy(installation.path(), kept, std::filesystem::copy_options::recursive);
        std::memcpy(folders[0], installFolder, sizeof installFolder);
        std::memcpy(folders[1], settingsFolder, sizeof settingsFolder);
        std::memcpy(folders[2], defaultProjectsPath, sizeof defaultProjectsPath);
    }
    ~SharedInstallation() { std::filesystem::remove_all(kept); }
    void Restore() {
        std::filesystem::remove_all(installation.path());
        std::filesystem::copy(kept, installation.path(), std::filesystem::copy_options::recursive);
        std::memcpy(installFolder, folders[0], sizeof installFolder);
        std::memcpy(settingsFolder, folders[1], sizeof settingsFolder);
        std::memcpy(defaultProjectsPath, folders[2], sizeof defaultProjectsPath);
    }

  private:
    harness::Installation installation;
    std::string kept;
    char folders[3][kProjectsPathSize];
};

struct Runner;
Runner* running = nullptr;

struct Runner {
    const Script& script;
    bool resting;
    harness::Session session;
    std::unique_ptr<CVEL> vel{new CVEL};
    size_t next = 0;
    bool finished = false;
    RunResult result;

    Runner(const Script& s, bool rest) : script(s), resting(rest) {}

    u32 Due(size_t i) const { return kStartClock + script.steps[i].at; }
    u32 End() const { return kStartClock + script.end; }

    void Shoot() {
        Shot shot;
        shot.at = harness::Clock() - kStartClock;
        shot.mode = vel->AppMode;
        shot.ended = quitFlag == 1;
        shot.pixels = session.Area(0, 0, i32(screenWidth), i32(screenHeight));
        shot.palette = session.Palette();
        result.shots.push_back(std::move(shot));
    }
    // The next step's moment has come: the screen as it is, then its input.
    // True when the input put something in the queue.
    bool TakeStep() {
        Shoot();
        const Step& step = script.steps[next++];
        step.input(session);
        return step.putsInput;
    }

    // The wait of the resting loop.
    bool Wait(i32 limit) {
        result.wakes++;
        const u32 now = harness::Clock();
        for (;;) {
            const bool more = next < script.steps.size();
            const u32 due = more ? Due(next) : End();
            if (limit >= 0 && now + u32(limit) <= due) {
                harness::SetClock(now + u32(limit));
                return false;
            }
            harness::SetClock(due);
            if (!more) {
                Shoot();
                finished = true;
                events::SetWaitingAllowed(false);
                return false;
            }
            if (TakeStep()) return true;
        }
    }
    static bool FakeWait(i32 limit) { return running->Wait(limit); }

    RunResult Go() {
        // The layer panel's state lives outside the program: both runs start
        // from the same.
        ResetLayerPanel();
        sheetWidth = 720;
        sheetHeight = 576;
        harness::SetClock(kStartClock);
        // The clock's ticks count from the start in both runs.
        theTickTimer.Start(100);
        testing::internal::CaptureStdout();
        const bool started = vel->Init() == 1;
        result.output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << result.output;
        if (!started) return result;
        KeyMode = 0;
        // The requester shows when files changed: the same in both runs.
        const timeval fixed[2] = {{1600000000, 0}, {1600000000, 0}};
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(installFolder, ec))
            utimes(e.path().c_str(), fixed);
        utimes(installFolder, fixed);
        if (script.prepare) script.prepare(*vel);
        AllowResting(resting);
        bool (*realWait)(i32) = events::waitForInput;
        running = this;
        void (*realDelay)(u32) = loopDelay;
        if (resting) {
            events::waitForInput = FakeWait;
            events::SetWaitingAllowed(true);
        } else {
            // The ticks come every 10 ms, the short rests of quiet ticks
            // within them.
            loopDelay = [](u32) {};
        }
        int busyPasses = 0;
        while (!finished) {
            const u32 before = harness::Clock();
            const bool goesOn = session.Pass(*vel);
            if (!goesOn) {
                // The program ended: what shows then, and nothing more.
                Shoot();
                break;
            }
            if (finished) break;
            if (resting) {
                // A pass that did not sleep takes a little time of its own.
                if (harness::Clock() == before) {
                    harness::AdvanceClock(1);
                    if (++busyPasses > 100000) {
                        ADD_FAILURE() << "the loop never rests";
                        break;
                    }
                }
            } else {
                // Every 10 ms, and at the moment of the next step.
                const u32 now = harness::Clock(), to = now + kTickEveryMs;
                const u32 due = next < script.steps.size() ? Due(next) : End();
                harness::SetClock(now < due && due < to ? due : to);
            }
            // Steps whose moment came while the loop did not sleep.
            while (!finished &&
                   harness::Clock() >= (next < script.steps.size() ? Due(next) : End())) {
                if (next >= script.steps.size()) {
                    harness::SetClock(End());
                    Shoot();
                    finished = true;
                    break;
                }
                if (harness::Clock() < Due(next)) harness::SetClock(Due(next));
                if (!resting) session.Pass(*vel); // the tick of that moment
                if (TakeStep()) break;
            }
        }
        events::waitForInput = realWait;
        loopDelay = realDelay;
        events::SetWaitingAllowed(false);
        running = nullptr;
        AllowResting(true);
        vel->Shutdown();
        // What the program may have left set for the next one.
        for (auto& k : keyState)
            k = 0;
        KeyMode = 0;
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        return result;
    }
};

RunResult RunScript(const Script& script, bool resting) {
    Runner runner(script, resting);
    return runner.Go();
}

std::string Describe(const Script& s, size_t shot) {
    std::ostringstream o;
    o << s.name << ": ";
    if (shot < s.steps.size())
        o << "before step " << shot << " (" << s.steps[shot].what << " at " << s.steps[shot].at
          << " ms)";
    else
        o << "at the end";
    return o.str();
}

// Pixels that differ, and the box around them.
std::string Differing(const std::vector<u8>& a, const std::vector<u8>& b) {
    if (a.size() != b.size()) return "screens of other sizes";
    size_t n = 0;
    const u32 W = screenWidth;
    u32 x0 = W, y0 = ~0u, x1 = 0, y1 = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) {
            n++;
            const u32 x = u32(i % W), y = u32(i / W);
            x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
            y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
        }
    if (!n) return "";
    std::ostringstream o;
    o << n << " pixels differ in (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    return o.str();
}

// The failures as text, empty when both runs agree.
std::string Compare(const Script& script, const RunResult& rested, const RunResult& ticked) {
    std::ostringstream o;
    if (rested.shots.empty() || ticked.shots.empty()) return script.name + ": did not run\n";
    const size_t n =
        rested.shots.size() < ticked.shots.size() ? rested.shots.size() : ticked.shots.size();
    for (size_t i = 0; i < n; i++) {
        const Shot &r = rested.shots[i], &t = ticked.shots[i];
        // The requester lists the folders around the temporary installation,
        // which other processes change between the runs: there only the
        // mode is compared.
        const bool requester =
            r.mode == AppModeFileRequester || r.mode == AppModeSetupFileRequester;
        const std::string px = requester ? "" : Differing(r.pixels, t.pixels);
        if (!px.empty() || r.mode != t.mode || r.ended != t.ended || r.palette != t.palette) {
            o << Describe(script, i) << ": resting shows mode " << r.mode
              << (r.ended ? " ended" : "") << ", ticking mode " << t.mode
              << (t.ended ? " ended" : "") << "; " << px
              << (r.palette != t.palette ? "; palettes differ" : "") << "\n";
            return o.str();
        }
    }
    if (rested.shots.size() != ticked.shots.size()) {
        o << script.name << ": the resting program "
          << (rested.shots.size() < ticked.shots.size() ? "ended" : "went on") << " at "
          << rested.shots.back().at << " ms, the ticking one at " << ticked.shots.back().at
          << " ms\n";
    }
    return o.str();
}

// Both loops through the script.
std::string Compare(const Script& script) {
    SharedInstallation installation;
    const RunResult rested = RunScript(script, true);
    installation.Restore();
    const RunResult ticked = RunScript(script, false);
    return Compare(script, rested, ticked);
}

// ---- the screens and their controls
struct ScreenCase {
    const char* name;
    std::function<void(CVEL&)> open;
    u32 mode;
    // The screen's retained widgets.
    std::function<const CRefreshable*(CVEL&)> widgets;
};

const std::vector<ScreenCase>& Screens() {
    static const std::vector<ScreenCase> screens = {
        {"setup", [](CVEL& v) { v.ExecuteFunction(FnSetup, 0); }, AppModeSetup,
         [](CVEL& v) -> const CRefreshable* { return v.setupScreen; }},
        {"light setup", [](CVEL& v) { v.ExecuteFunction(FnLightSetup, 0); }, AppModeLightSetup,
         [](CVEL& v) -> const CRefreshable* { return v.lightSetupScreen; }},
        {"quit question", [](CVEL& v) { v.ExecuteFunction(FnExit, 0); }, AppModeQuitDialog,
         [](CVEL& v) -> const CRefreshable* { return &v; }},
        {"new animation", [](CVEL& v) { v.ExecuteFunction(FnNew, 0); }, AppModeNewDialog,
         [](CVEL& v) -> const CRefreshable* { return &v; }},
        {"merge", [](CVEL& v) { v.OpenMergeDialog(1, 0); }, AppModeMergeDialog,
         [](CVEL& v) -> const CRefreshable* { return &v; }},
        {"sound start", [](CVEL& v) { v.ExecuteFunction(FnSetSoundStart, 1); },
         AppModeSoundOffsetDialog, [](CVEL& v) -> const CRefreshable* { return &v; }},
        {"sheet size", [](CVEL& v) { v.ExecuteFunction(FnNewSize, 0); }, AppModeNewSizeDialog,
         [](CVEL& v) -> const CRefreshable* { return &v; }},
    };
    return screens;
}

struct Control {
    std::string name;
    int x, y;
    bool repeats;
    // What the control does, whichever row or panel it lies on: the same
    // button on each layer's row, the same function on two panels.
    std::string kind;
};

// A control's name without the number that tells it from its siblings
// ("panel tab 3", "store preset 2", "Use PenPreset1"): what it does.
std::string WithoutNumber(std::string name) {
    while (!name.empty() && (isdigit(u8(name.back())) || name.back() == ' '))
        name.pop_back();
    return name;
}

// Widgets that are one control repeated down a list, told apart by their
// row alone: the light setup's layer switches and light slots, the sheet
// size dialog's presets and resize methods.
struct WidgetRow {
    u32 mode, first, last;
    const char* kind;
};
constexpr WidgetRow kWidgetRows[] = {
    {AppModeLightSetup, 600, 605, "layer switch"},
    {AppModeLightSetup, 100, 107, "light slot"},
    {AppModeNewSizeDialog, 110, 116, "sheet size preset"},
    {AppModeNewSizeDialog, 120, 123, "resize method"},
};

std::string WidgetKind(u32 mode, const Widget& w, const std::string& name) {
    for (const WidgetRow& r : kWidgetRows)
        if (r.mode == mode && w.id >= r.first && w.id <= r.last) return r.kind;
    return name;
}

// Which of the controls the sanitizer builds click; the plain build clicks
// them all. Of the controls of one kind one is clicked, and the kinds take
// their places in turn: the n-th kind (in the order of the list) the one at
// n modulo its count. So every kind is clicked, and the kinds that repeat
// along rows reach different rows (the light setup's six buttons of a layer
// each on another of the six layers).
std::vector<bool> SanitizerShare(const std::vector<std::string>& kinds) {
    std::vector<std::string> order;
    std::vector<size_t> count;
    for (const std::string& k : kinds) {
        size_t i = 0;
        while (i < order.size() && order[i] != k)
            i++;
        if (i == order.size()) order.push_back(k), count.push_back(0);
        count[i]++;
    }
    std::vector<bool> keep(kinds.size(), !kSanitized);
    if (!kSanitized) return keep;
    std::vector<size_t> seen(order.size(), 0);
    for (size_t c = 0; c < kinds.size(); c++) {
        size_t i = 0;
        while (order[i] != kinds[c])
            i++;
        keep[c] = seen[i]++ == i % count[i];
    }
    return keep;
}

bool Clickable(const Widget& w) {
    if (!w.visible || w.disabled) return false;
    return w.type == WidgetCheckbox || w.type == WidgetTextField || w.type == WidgetIconButton ||
           w.type == WidgetToggleButton || w.type == WidgetDropDown;
}

// A started program driven through the real loop at a user's pace: each
// input, then ticks 10 ms apart.
struct Still {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    bool started = false;

    Still() {
        sheetWidth = 720;
        sheetHeight = 576;
        harness::SetClock(kStartClock);
        testing::internal::CaptureStdout();
        started = vel->Init() == 1;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << out;
        KeyMode = 0;
        AllowResting(true);
        Ticks(4);
    }
    ~Still() {
        if (started) vel->Shutdown();
        for (auto& k : keyState)
            k = 0;
        KeyMode = 0;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; i++) {
            session.Pass(*vel);
            harness::AdvanceClock(kTickEveryMs);
        }
    }
    void Move(int x, int y) {
        session.MouseMove(x, y, penDown != 0);
        Ticks(2);
    }
    void Press(int x, int y) {
        session.MouseMove(x, y);
        session.MouseButton(SDL_BUTTON_LEFT, true, x, y);
        Ticks(2);
    }
    void Lift(int x, int y) {
        session.MouseButton(SDL_BUTTON_LEFT, false, x, y);
        Ticks(2);
    }
    void Tap(SDLKey key) {
        session.Tap(key);
        Ticks(2);
    }
    // Ticks without input until the loop may sleep; how many it took.
    int Settle() {
        for (int i = 0; i < 8; i++) {
            if (LoopMayRest(vel.get())) return i;
            session.Pass(*vel);
            harness::AdvanceClock(1);
        }
        return -1;
    }
};

// The controls of a screen as the screen lists them, read from a program
// with the screen open.
std::vector<Control> ControlsOf(const ScreenCase& screen) {
    Still p;
    std::vector<Control> list;
    if (!p.started) return list;
    CVEL* vel = p.vel.get();
    screen.open(*vel);
    p.Ticks(4);
    EXPECT_EQ(vel->AppMode, screen.mode) << screen.name;
    if (const CRefreshable* r = screen.widgets(*vel))
        for (u32 i = 0; i < r->widgetCount; i++) {
            const Widget& w = r->widgets[i];
            if (!Clickable(w)) continue;
            const std::string name =
                "widget " + std::to_string(w.id) + " (" +
                (w.text ? std::string(w.text).substr(0, 24) : std::string()) + ")";
            list.push_back({name, w.x + 4, w.y + 4, false, WidgetKind(screen.mode, w, name)});
        }
    if (screen.mode == AppModeSetup)
        for (u32 id = 0; id < kSetupControlCount; id++) {
            const ScreenControl c = CSetup::Control(id);
            list.push_back(
                {c.name, c.CentreX(), c.CentreY(), c.repeatsWhileHeld, WithoutNumber(c.name)});
        }
    // The light setup lists its presets, then the six buttons of each
    // layer's row: those keep their names as their kinds, so the sanitizer
    // builds click each of the six on another layer.
    if (screen.mode == AppModeLightSetup && vel->lightSetupScreen) {
        const std::vector<ScreenControl> controls = vel->lightSetupScreen->Controls();
        for (size_t i = 0; i < controls.size(); i++) {
            const ScreenControl& c = controls[i];
            const bool preset = i < CLightSetup::kPresetButtons;
            list.push_back({c.name, c.CentreX(), c.CentreY(), c.repeatsWhileHeld,
                            preset ? WithoutNumber(c.name) : std::string(c.name)});
        }
    }
    return list;
}

// The screen opens; the pointer comes to the control and clicks it, then
// stays; then once more (a control that opened something closes it, or a
// switch goes back).
Script ClickScript(const ScreenCase& screen, const Control& c) {
    Script s;
    s.name = std::string(screen.name) + ", " + c.name;
    s.prepare = screen.open;
    s.steps.push_back(MoveTo(300, c.x, c.y));
    Click(s.steps, 700, c.x, c.y);
    Click(s.steps, 1300, c.x, c.y);
    s.end = 1900;
    return s;
}

struct RestRule : ::testing::Test {
    void TearDown() override { AllowResting(true); }
};

// The plain build clicks every control; the sanitizer builds click one of
// each kind (SanitizerShare).
TEST_F(RestRule, EveryControlOfEveryScreenShowsItsClickWithThePointerStill) {
    std::string failures;
    size_t count = 0, clicked = 0;
    for (const ScreenCase& screen : Screens()) {
        const std::vector<Control> controls = ControlsOf(screen);
        EXPECT_FALSE(controls.empty()) << screen.name;
        std::vector<std::string> kinds;
        for (const Control& c : controls)
            kinds.push_back(c.kind);
        const std::vector<bool> keep = SanitizerShare(kinds);
        for (size_t i = 0; i < controls.size(); i++) {
            count++;
            if (!keep[i]) continue;
            failures += Compare(ClickScript(screen, controls[i]));
            clicked++;
        }
    }
    EXPECT_GT(count, 60u);
    if (!kSanitized) {
        EXPECT_EQ(clicked, count);
    }
    EXPECT_EQ(failures, "");
}

TEST_F(RestRule, QuitByClickingYesEndsTheProgramAtOnce) {
    Script s;
    s.name = "quit by click";
    s.steps.push_back(MoveTo(300, 400, 300));
    s.steps.push_back(KeyDown(600, SDLK_F12));
    s.steps.push_back(KeyUp(700, SDLK_F12));
    s.end = 2500;
    // Yes, found in the dialog as it lays it out.
    {
        harness::Session session;
        harness::Installation installation;
        std::unique_ptr<CVEL> vel(new CVEL);
        testing::internal::CaptureStdout();
        ASSERT_EQ(vel->Init(), 1u);
        testing::internal::GetCapturedStdout();
        vel->ExecuteFunction(FnExit, 0);
        session.Pass(*vel);
        int yesX = -1, yesY = -1;
        for (u32 i = 0; i < vel->widgetCount; i++)
            if (vel->widgets[i].type == WidgetIconButton && vel->widgets[i].id == 4)
                yesX = vel->widgets[i].x + 8, yesY = vel->widgets[i].y + 6;
        vel->Shutdown();
        ASSERT_GE(yesX, 0);
        Click(s.steps, 1000, yesX, yesY);
    }
    SharedInstallation installation;
    const RunResult rested = RunScript(s, true);
    installation.Restore();
    const RunResult ticked = RunScript(s, false);
    ASSERT_FALSE(ticked.shots.empty());
    EXPECT_TRUE(ticked.shots.back().ended);
    EXPECT_EQ(Compare(s, rested, ticked), "");
    ASSERT_FALSE(rested.shots.empty());
    EXPECT_TRUE(rested.shots.back().ended) << "the program still runs";
    // Within the ticking loop's 10 ms.
    EXPECT_LE(rested.shots.back().at, ticked.shots.back().at);
    EXPECT_GE(rested.shots.back().at + kTickEveryMs, ticked.shots.back().at);
}

TEST_F(RestRule, QuitByHoldingYEndsTheProgramBeforeTheKeyIsLifted) {
    Script s;
    s.name = "quit by the Y key held";
    s.steps = {MoveTo(300, 400, 300),
               KeyDown(600, SDLK_F12),
               KeyUp(700, SDLK_F12),
               KeyDown(1000, SDLK_y),
               Look(1400),
               KeyUp(2000, SDLK_y)};
    s.end = 2500;
    EXPECT_EQ(Compare(s), "");
}

// Holding a list arrow scrolls on the clock: the same rows after the same
// time, looked at every 100 ms while held.
TEST_F(RestRule, HeldArrowsRepeatOnTheClock) {
    std::vector<Script> scripts;
    const harness::Session session; // the screen's size for the table
    for (u32 id = 0; id < kSetupControlCount; id++) {
        const ScreenControl c = CSetup::Control(id);
        if (!c.repeatsWhileHeld) continue;
        Script s;
        s.name = std::string("setup, ") + c.name + " held";
        s.prepare = [](CVEL& v) { v.ExecuteFunction(FnSetup, 0); };
        // Down first: the up arrows have somewhere to go.
        if (id == kSetupPaletteUp || id == kSetupSingleUp) {
            const ScreenControl down = CSetup::Control(id + 1);
            s.steps.push_back(Press(300, down.CentreX(), down.CentreY()));
            s.steps.push_back(Lift(1000, down.CentreX(), down.CentreY()));
        }
        Hold(s.steps, c, 1300, 1350, 1900);
        s.end = 2300;
        scripts.push_back(s);
    }
    EXPECT_EQ(scripts.size(), 4u);
    std::string failures;
    for (const Script& s : scripts)
        failures += Compare(s);
    EXPECT_EQ(failures, "");
}

// ---- the drawing mode
// A control of the drawing mode, and what the program needs for it to show
// (the panel it lies on open, the others closed).
struct DrawingControl {
    Control at;
    std::function<void(CVEL&)> prepare;
};

void OnlyPanelOpen(CVEL& v, u32 panel) {
    for (u32 p = 0; p < 4; p++)
        if ((v.panelVisible[p] != 0) != (p == panel)) v.ToggleFunctionPanel(p);
}

// More single functions than the column shows at 800 x 600: it scrolls.
void LongColumn(CVEL& v) {
    for (u32 i = 0; i < 30; i++)
        v.SingleFunctions[i] = FnStepBack + i % 4;
    v.singleFunctionsCount = 30;
}

// Every clickable control of the drawing mode as its owners list them: the
// cells of each function panel, the layer buttons' two parts, the icon rows
// of the single-functions column, the bars' buttons. Every function icon is
// clicked: no function opens the system's message box (it tells of errors
// at start-up only), and the one that leaves the program asks first, in a
// screen compared like any other.
std::vector<DrawingControl> DrawingControls() {
    Still p;
    std::vector<DrawingControl> list;
    if (!p.started) return list;
    CVEL* vel = p.vel.get();
    EXPECT_EQ(vel->AppMode, AppModeDrawing);
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    auto add = [&](const std::string& name, const ScreenControl& c,
                   std::function<void(CVEL&)> prepare, const std::string& kind) {
        list.push_back({{name, c.CentreX(), c.CentreY(), c.repeatsWhileHeld, kind}, prepare});
    };
    for (u32 p = 0; p < 4; p++) {
        const FunctionPanel& panel = vel->FunctionPanels[p];
        const u32 cols = InterfaceState::PanelCols(panel), rows = InterfaceState::PanelRows(panel);
        for (u32 r = 0; r < rows; r++)
            for (u32 c = 0; c < cols; c++) {
                const u32 f = panel.functions[kPanelMaxCols * r + c];
                if (f == 0 || f >= kFunctionCount) continue;
                const i32 x = panel.x - i32(viewX) + 32 * i32(c), y = panel.y + 16 + 32 * i32(r);
                add("panel " + std::to_string(p) + ", " + FunctionTable[f].name,
                    {"", x, y, x + 31, y + 31, false}, [p](CVEL& v) { OnlyPanelOpen(v, p); },
                    "function " + WithoutNumber(FunctionTable[f].name));
            }
    }
    for (u32 row = 0; row < kLayerCount; row++)
        for (bool toggle : {false, true}) {
            const ScreenControl c = LayerButton(W, row, toggle);
            // The row is the kind: each row's button or its visibility
            // switch, in turn.
            add(std::string(c.name) + " " + std::to_string(row), c, nullptr,
                "layer row " + std::to_string(row));
        }
    for (u32 row = 0; row < ColumnIconRows(*vel, u32(H)); row++) {
        const u32 f = ColumnEntry(*vel, row);
        if (f == 0 || f >= kFunctionCount) continue;
        add(std::string("column, ") + FunctionTable[f].name, ColumnIcon(u32(W), row), nullptr,
            "function " + WithoutNumber(FunctionTable[f].name));
    }
    for (u32 i = 0; i < kBottomBarFields; i++) {
        const ScreenControl c = BottomBarField(i, W, H);
        add(std::string("bottom bar, ") + c.name, c, nullptr, c.name);
    }
    add("top bar, setup button", TopBarSetupButton(W), nullptr, "setup button");
    for (u32 p = 0; p < 4; p++)
        add("top bar, toggle of panel " + std::to_string(p), TopBarPanelToggle(p, W), nullptr,
            "panel toggle");
    return list;
}

// The plain build clicks every control; the sanitizer builds click one of
// each kind: every function once, each layer row once.
TEST_F(RestRule, EveryControlOfTheDrawingModeShowsItsClickWithThePointerStill) {
    const ScreenCase drawing{"drawing", nullptr, AppModeDrawing, nullptr};
    std::string failures;
    const std::vector<DrawingControl> controls = DrawingControls();
    std::vector<std::string> kinds;
    for (const DrawingControl& c : controls)
        kinds.push_back(c.at.kind);
    const std::vector<bool> keep = SanitizerShare(kinds);
    size_t clicked = 0;
    for (size_t i = 0; i < controls.size(); i++) {
        if (!keep[i]) continue;
        ScreenCase screen = drawing;
        screen.open = controls[i].prepare;
        failures += Compare(ClickScript(screen, controls[i].at));
        clicked++;
    }
    EXPECT_GT(controls.size(), 30u);
    if (!kSanitized) {
        EXPECT_EQ(clicked, controls.size());
    }
    EXPECT_EQ(failures, "");
}

// The column's arrows held in the drawing mode scroll on the clock: the
// same icons after the same time, looked at every 50 ms while held, between
// the steps (every 20 ms from 300 ms after the press).
TEST_F(RestRule, HeldColumnArrowsRepeatOnTheClock) {
    const harness::Session session; // the screen's size for the arrows
    const ScreenControl down = ColumnArrow(screenWidth, screenHeight, false);
    const ScreenControl up = ColumnArrow(screenWidth, screenHeight, true);
    ASSERT_TRUE(down.repeatsWhileHeld && up.repeatsWhileHeld);
    Script s;
    s.name = "drawing, column arrows held";
    s.prepare = LongColumn;
    s.steps.push_back(MoveTo(200, down.CentreX(), down.CentreY()));
    Hold(s.steps, down, 300, 325, 1305);
    Hold(s.steps, up, 1600, 1625, 2205);
    s.end = 2600;
    EXPECT_EQ(Compare(s), "");
}

// ---- the layer cards
// Layers A, B, ... hold one frame for each seed: a pencil drawing of its own
// for each seed, the same drawing (in an object of its own) for the same
// seed, blank paper for seed 0.
void LayersOf(CVEL& v, const std::vector<std::vector<u32>>& seeds) {
    for (u32 L = 0; L < seeds.size(); L++) {
        const u32 n = u32(seeds[L].size());
        ASSERT_TRUE(v.InsertFrameSlots(L, 1, n - 1));
        LayerRecord& r = v.layers[L];
        for (u32 f = 0; f < n; f++) {
            std::vector<u8> img(size_t(sheetWidth) * sheetHeight, BlankPaper);
            if (seeds[L][f]) img = PencilDrawing(sheetWidth, sheetHeight, seeds[L][f]);
            u8 thumb[kThumbBytes];
            BuildThumbnail(img.data(), sheetWidth, sheetHeight, thumb);
            r.frames[f] = FrameRef::Make();
            r.thumbs[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f] && r.thumbs[f]);
            ASSERT_TRUE(r.frames[f]->Pack(img.data(), u32(img.size())));
            ASSERT_TRUE(r.thumbs[f]->Pack(thumb, kThumbBytes));
            r.isClone[f] = 0;
        }
        r.visible = 1;
    }
    v.UnpackCurrentFrame();
    redrawAll = 1;
}

// Layer A plays four different drawings and layer B three, so every card
// frame shows another picture on some card.
void PlayingLayers(CVEL& v) {
    LayersOf(v, {{11, 12, 13, 14}, {18, 19, 20}});
}

// Looks every `every` ms from `from` to before `to`.
void Looks(std::vector<Step>& steps, u32 from, u32 to, u32 every) {
    for (u32 t = from; t < to; t += every)
        steps.push_back(Look(t));
}

// With the pointer resting on the layer buttons the cards play the layers'
// frames at the frame rate: the same pictures at the same moments. A drag
// from there glides the cards along their paths at the pace of the clock,
// however the loop slept before it; the drop moves the layer. The clock
// starts on a multiple of 40 ms, so a frame (every 80 ms, 12.5 a second)
// and a glide step (every 40 ms) fall on multiples of 40 ms. The resting
// loop wakes on a frame's moment, and the looks come 5 and 25 ms after one;
// while the cards glide it wakes up to a tick late, and the looks come
// 25 ms after.
TEST_F(RestRule, LayerCardsPlayAndGlideOnTheClock) {
    static_assert(kStartClock % 40 == 0, "the looks fall between the cards' moments");
    const harness::Session session; // the screen's size for the buttons
    const i32 W = i32(screenWidth);
    const ScreenControl b = LayerButton(W, 1, false), e = LayerButton(W, 4, false);
    std::vector<Script> scripts;
    {
        Script s;
        s.name = "layer cards playing, the pointer resting on the buttons";
        s.prepare = PlayingLayers;
        s.steps.push_back(MoveTo(300, b.CentreX(), b.CentreY()));
        Looks(s.steps, 345, 1500, 20);
        s.steps.push_back(MoveTo(1500, b.CentreX() + 3, b.CentreY() + 2));
        Looks(s.steps, 1545, 2400, 20);
        s.end = 2425;
        scripts.push_back(s);
    }
    {
        Script s;
        s.name = "layer cards gliding, B dragged over E";
        s.prepare = PlayingLayers;
        s.steps.push_back(MoveTo(300, b.CentreX(), b.CentreY()));
        Looks(s.steps, 345, 1000, 40);
        s.steps.push_back(Press(1013, b.CentreX(), b.CentreY()));
        s.steps.push_back(DragTo(1100, b.CentreX(), e.top));
        Looks(s.steps, 1145, 2200, 40);
        s.steps.push_back(Lift(2225, b.CentreX(), e.top));
        Looks(s.steps, 2265, 2700, 40);
        s.end = 2825;
        scripts.push_back(s);
    }
    std::string failures;
    for (const Script& s : scripts)
        failures += Compare(s);
    EXPECT_EQ(failures, "");
}

// The cards playing, the pointer resting on the buttons: over 2 s, one
// sleep of the loop per change of a card's picture, each wake showing the
// next frame, when it is due at 12.5 frames a second. Frames that show the
// same picture on every card wake nothing.
TEST_F(RestRule, PlayingCardsWakeTheLoopOncePerChangeOfAPicture) {
    struct Case {
        const char* name;
        std::vector<std::vector<u32>> seeds;
        u32 apart; // ms from one wake to the next; 0: the loop rests
    };
    const Case cases[] = {
        {"another drawing on every frame", {{11, 12, 13, 14}, {18, 19, 20}}, 80},
        {"each drawing twice", {{11, 11, 12, 12}}, 160},
        {"the same drawing on two layers' frames", {{0, 0, 0}, {15, 15, 15, 15, 15}}, 0},
        {"four blank frames", {{0, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Still p;
        ASSERT_TRUE(p.started);
        LayersOf(*p.vel, c.seeds);
        const ScreenControl b = LayerButton(i32(screenWidth), 1, false);
        p.Move(b.CentreX(), b.CentreY());
        ASSERT_EQ(LayerPanelOpen, 1);
        p.Ticks(30);
        static u32 until, sleeps, rests, lastWake, offTime, framesNotShown, frameAtSleep, apart;
        apart = c.apart;
        until = harness::Clock() + 2000;
        sleeps = rests = lastWake = offTime = framesNotShown = 0;
        frameAtSleep = LayerCardFrame;
        bool (*realWait)(i32) = events::waitForInput;
        events::waitForInput = [](i32 limit) {
            if (limit < 0) rests++;
            if (limit < 0 || harness::Clock() + u32(limit) > until) {
                harness::SetClock(until);
                events::SetWaitingAllowed(false);
                return false;
            }
            if (sleeps++ && LayerCardFrame != frameAtSleep + apart / 80) framesNotShown++;
            frameAtSleep = LayerCardFrame;
            harness::AdvanceClock(u32(limit));
            if (lastWake && harness::Clock() != lastWake + apart) offTime++;
            lastWake = harness::Clock();
            return false;
        };
        events::SetWaitingAllowed(true);
        int passes = 0;
        while (harness::Clock() < until && passes++ < 10000)
            p.session.Pass(*p.vel);
        events::waitForInput = realWait;
        events::SetWaitingAllowed(false);
        if (c.apart) {
            EXPECT_GE(sleeps, 2000 / c.apart - 1);
            EXPECT_LE(sleeps, 2000 / c.apart);
            EXPECT_EQ(rests, 0u);
        } else {
            EXPECT_EQ(sleeps, 0u);
            EXPECT_EQ(rests, 1u) << "the loop does not rest";
        }
        EXPECT_EQ(offTime, 0u) << "wakes other than when a picture is due";
        EXPECT_EQ(framesNotShown, 0u) << "wakes that showed another frame than the one due";
        EXPECT_LT(passes, 100);
    }
}

// A stroke drawn on the sheet, then the pointer on the layer buttons: the
// active layer's card shows the new drawing, resting or not.
TEST_F(RestRule, TheCardShowsAStrokeJustDrawn) {
    const harness::Session session;
    const i32 W = i32(screenWidth);
    const ScreenControl a = LayerButton(W, 0, false);
    Script s;
    s.name = "a stroke, then the layer cards";
    s.steps.push_back(MoveTo(300, a.CentreX(), a.CentreY()));
    s.steps.push_back(Look(600)); // shot 1: the blank card
    s.steps.push_back(Press(800, 200, 250));
    for (int i = 1; i <= 12; i++)
        s.steps.push_back(DragTo(800 + 20 * u32(i), 200 + 25 * i, 250 + 8 * (i % 3)));
    s.steps.push_back(Lift(1100, 500, 250));
    s.steps.push_back(MoveTo(1300, a.CentreX(), a.CentreY()));
    s.steps.push_back(Look(1700));
    s.end = 2000; // the last shot: the card after the stroke
    SharedInstallation installation;
    const RunResult rested = RunScript(s, true);
    installation.Restore();
    const RunResult ticked = RunScript(s, false);
    EXPECT_EQ(Compare(s, rested, ticked), "");
    ASSERT_EQ(rested.shots.size(), s.steps.size() + 1);
    // Layer A's card: 51 x 42 at the top of the cards.
    const i32 cardX = W - 146, cardY = 17, cardW = 51, cardH = 42;
    auto card = [&](const Shot& shot) {
        std::vector<u8> px;
        for (i32 y = cardY; y < cardY + cardH; y++)
            for (i32 x = cardX; x < cardX + cardW; x++)
                px.push_back(shot.pixels[size_t(y) * screenWidth + size_t(x)]);
        return px;
    };
    EXPECT_NE(card(rested.shots[1]), card(rested.shots.back())) << "the card shows no stroke";
}

// Where a function's icon lies on the panels, with that panel open alone.
bool PanelCell(Still& p, u32 function, int* x, int* y) {
    for (u32 n = 0; n < 4; n++) {
        const FunctionPanel& panel = p.vel->FunctionPanels[n];
        for (u32 r = 0; r < InterfaceState::PanelRows(panel); r++)
            for (u32 c = 0; c < InterfaceState::PanelCols(panel); c++)
                if (panel.functions[kPanelMaxCols * r + c] == function) {
                    OnlyPanelOpen(*p.vel, n);
                    p.Ticks(3);
                    *x = panel.x - i32(viewX) + 32 * i32(c) + 16;
                    *y = panel.y + 16 + 32 * i32(r) + 16;
                    return true;
                }
    }
    return false;
}

// A closed loop of the pen around (x, y), held down until `lift`.
void Loop(Still& p, int x, int y, int r, bool lift) {
    p.Press(x - r, y - r);
    p.Move(x + r, y - r);
    p.Move(x + r, y + r);
    p.Move(x - r, y + r);
    p.Move(x - r, y - r);
    if (lift) p.Lift(x - r, y - r);
}

// The pen's side button pressed on the sheet and held; the pen moves a
// little, then rests.
void SideButtonHeld(Still& p, bool markingMenu) {
    p.vel->stylusButtons.markingMenuOn = markingMenu;
    p.vel->stylusButtons.buttonsRunFunctions = 0;
    p.session.MouseMove(400, 300);
    p.session.MouseButton(SDL_BUTTON_RIGHT, true, 400, 300);
    p.Ticks(3);
    p.Move(430, 290);
}

struct HeldState {
    const char* name;
    std::function<void(Still&)> reach;
    // What the program itself says about the state: one of its own flags.
    std::function<bool(CVEL&)> isIn;
};

const std::vector<HeldState>& HeldStates() {
    static const std::vector<HeldState> states = {
        {"a held cutout",
         [](Still& p) {
             p.Press(380, 300);
             p.Move(420, 330);
             p.Lift(420, 330);
             p.Tap(SDLK_c);
             Loop(p, 400, 315, 60, true);
             p.Move(405, 318);
         },
         [](CVEL& v) { return v.ToolState == ToolCutoutHeld; }},
        {"the lasso armed by C",
         [](Still& p) {
             p.Tap(SDLK_c);
             p.Move(300, 300);
         },
         [](CVEL& v) { return v.ToolState == ToolLasso; }},
        {"the lasso drawn and held",
         [](Still& p) {
             p.Tap(SDLK_c);
             Loop(p, 300, 300, 40, false);
         },
         [](CVEL& v) { return v.ToolState == ToolLasso && penDown; }},
        {"the pen held still on the sheet",
         [](Still& p) {
             p.Press(300, 300);
             p.Move(330, 310);
         },
         [](CVEL&) { return penDown != 0; }},
        {"the side button held still on the sheet", [](Still& p) { SideButtonHeld(p, false); },
         [](CVEL&) { return stylusButton1 != 0; }},
        {"the pointer on the layer buttons",
         [](Still& p) {
             const ScreenControl c = LayerButton(i32(screenWidth), 2, false);
             p.Move(c.CentreX(), c.CentreY());
         },
         [](CVEL&) { return LayerPanelOpen != 0; }},
        {"the option pop-up held open",
         [](Still& p) {
             int x = 0, y = 0;
             ASSERT_TRUE(PanelCell(p, FnClear, &x, &y));
             p.Press(x, y);
             p.Ticks(80);
             p.Move(x - 60, y - 20);
         },
         [](CVEL& v) { return v.OptionPopupOpen != 0; }},
        {"the marking menu held open", [](Still& p) { SideButtonHeld(p, true); },
         [](CVEL& v) { return v.MarkingMenuOpen != 0; }},
    };
    return states;
}

// Once the loop may sleep in a state held still, time passing changes
// nothing on the screen and asks for no wake.
TEST_F(RestRule, StatesHeldStillRestWhileNothingMoves) {
    for (const HeldState& state : HeldStates()) {
        SCOPED_TRACE(state.name);
        Still p;
        ASSERT_TRUE(p.started);
        state.reach(p);
        ASSERT_TRUE(state.isIn(*p.vel));
        const int settled = p.Settle();
        EXPECT_GE(settled, 0) << "the loop does not rest";
        EXPECT_FALSE(p.vel->TimedWorkPending());
        const u32 shown = theGraphicsSystem.ScreenChanges();
        const std::vector<u8> screen = p.session.Area(0, 0, i32(screenWidth), i32(screenHeight));
        for (int i = 0; i < 20; i++) {
            harness::AdvanceClock(250);
            TickProgram(p.vel.get());
        }
        EXPECT_TRUE(state.isIn(*p.vel));
        EXPECT_EQ(theGraphicsSystem.ScreenChanges(), shown);
        EXPECT_EQ(Differing(p.session.Area(0, 0, i32(screenWidth), i32(screenHeight)), screen), "");
        EXPECT_TRUE(LoopMayRest(p.vel.get()));
    }
}

// The number field's caret: over 2 s with the field open and a digit typed,
// one wake per change of the caret's look, and the wake when it is due.
TEST_F(RestRule, TheCaretWakesTheLoopOncePerChangeOfItsLook) {
    Still p;
    ASSERT_TRUE(p.started);
    const ScreenControl field = BottomBarField(4, i32(screenWidth), i32(screenHeight));
    p.Press(field.CentreX(), field.CentreY());
    p.Lift(field.CentreX(), field.CentreY());
    ASSERT_EQ(p.vel->AppMode, AppModeTextInput);
    p.Tap(SDLK_1);
    // The typed digit has shown.
    p.Ticks(10);
    // The loop's own wait, on the clock.
    static u32 sleeps;
    static u32 until;
    static u32 offTime;
    sleeps = offTime = 0;
    until = harness::Clock() + 2000;
    bool (*realWait)(i32) = events::waitForInput;
    events::waitForInput = [](i32 limit) {
        if (limit < 0 || harness::Clock() + u32(limit) > until) {
            harness::SetClock(until);
            events::SetWaitingAllowed(false);
            return false;
        }
        sleeps++;
        if (u32(limit) != InputCaretChangesIn(harness::Clock())) offTime++;
        harness::AdvanceClock(u32(limit));
        return false;
    };
    events::SetWaitingAllowed(true);
    const u32 from = harness::Clock();
    u32 changes = 0;
    bool shown = InputCaretShown(from);
    for (u32 t = from + 1; t <= until; t++)
        if (InputCaretShown(t) != shown) changes++, shown = !shown;
    int passes = 0;
    while (harness::Clock() < until && passes++ < 10000) {
        EXPECT_TRUE(p.vel->TimedWorkPending());
        p.session.Pass(*p.vel);
    }
    events::waitForInput = realWait;
    events::SetWaitingAllowed(false);
    EXPECT_EQ(changes, 4u);
    EXPECT_EQ(sleeps, changes);
    EXPECT_EQ(offTime, 0u) << "wakes other than when the caret changes";
    EXPECT_LT(passes, 40);
}

// F9 into full screen and back, the pointer on the sheet and still after
// each key. SDL's dummy driver takes full screen at the window's own size:
// the screen is not scaled here, so only the unscaled full screen is
// compared.
TEST_F(RestRule, FullScreenByF9ShowsWithThePointerStill) {
    Script s;
    s.name = "F9 into full screen and back";
    s.steps = {MoveTo(300, 400, 300),
               KeyDown(600, SDLK_F9),
               KeyUp(700, SDLK_F9),
               Look(800),
               Look(1200),
               MoveTo(1500, 420, 310),
               Look(1800),
               KeyDown(2000, SDLK_F9),
               KeyUp(2100, SDLK_F9),
               Look(2300)};
    s.end = 2700;
    EXPECT_EQ(Compare(s), "");
    EXPECT_EQ(fullScreen, 0u);
}

} // namespace
