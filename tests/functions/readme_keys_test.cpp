// The key list of README.md is the one a user learns the keyboard from:
// every key it names is pressed here and must run the function it names.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

// One row of the list: the keys (each a chord such as "Ctrl Shift Z") and
// the name in the function column.
struct KeyRow {
    int line;
    std::vector<std::string> chords;
    std::string function;
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The texts between backquotes in s.
std::vector<std::string> Quoted(const std::string& s) {
    std::vector<std::string> spans;
    for (size_t at = s.find('`'); at != std::string::npos;) {
        const size_t end = s.find('`', at + 1);
        if (end == std::string::npos) break;
        spans.push_back(s.substr(at + 1, end - at - 1));
        at = s.find('`', end + 1);
    }
    return spans;
}

struct Readme {
    std::vector<KeyRow> rows; // the table under "### Keys"
    // Everything else quoted in the section that holds the list, with its line.
    std::vector<std::pair<int, std::string>> elsewhere;
};

Readme ReadReadme(const std::string& path) {
    std::ifstream in(path);
    Readme r;
    std::string line;
    bool inSection = false, inList = false;
    for (int n = 1; std::getline(in, line); n++) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## The first hour";
        if (line.rfind("#", 0) == 0) {
            inList = line == "### Keys";
            continue;
        }
        if (inList && line.rfind("| `", 0) == 0) {
            std::vector<std::string> cells;
            std::stringstream ss(line.substr(1));
            for (std::string cell; std::getline(ss, cell, '|');)
                cells.push_back(Trim(cell));
            r.rows.push_back({n, Quoted(cells[0]), cells.size() > 1 ? cells[1] : ""});
        } else if (inSection) {
            for (const std::string& span : Quoted(line))
                r.elsewhere.push_back({n, span});
        }
    }
    return r;
}

// The keys of a chord as the window system names them, modifiers first;
// empty when a word is not a key the list may name.
std::vector<SDLKey> ReadChord(const std::string& chord) {
    static const struct {
        const char* word;
        SDLKey key;
    } kNamed[] = {
        {"Ctrl", SDLK_LCTRL},
        {"Shift", SDLK_LSHIFT},
        {"Alt", SDLK_LALT},
        {"Esc", SDLK_ESCAPE},
        {"Space", SDLK_SPACE},
        {"Tab", SDLK_TAB},
        {"Insert", SDLK_INSERT},
        {"Delete", SDLK_DELETE},
        {"Backspace", SDLK_BACKSPACE},
        {"Home", SDLK_HOME},
        {"End", SDLK_END},
        {"PageUp", SDLK_PAGEUP},
        {"PageDown", SDLK_PAGEDOWN},
        {"Left", SDLK_LEFT},
        {"Right", SDLK_RIGHT},
        {"Up", SDLK_UP},
        {"Down", SDLK_DOWN},
        {"Num +", SDLK_KP_PLUS},
    };
    std::vector<SDLKey> keys;
    std::stringstream ss(chord);
    for (std::string word; ss >> word;) {
        if (word == "Num" && ss >> word) word = "Num " + word;
        SDLKey key = SDLK_UNKNOWN;
        for (const auto& n : kNamed)
            if (word == n.word) key = n.key;
        if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0])))
            key = SDLKey(std::tolower(static_cast<unsigned char>(word[0])));
        if (word.size() == 5 && word.rfind("Num ", 0) == 0 && word[4] >= '1' && word[4] <= '6')
            key = SDLKey(SDLK_KP1 + (word[4] - '1'));
        if (word.size() >= 2 && word[0] == 'F' &&
            std::isdigit(static_cast<unsigned char>(word[1]))) {
            const int f = std::atoi(word.c_str() + 1);
            if (f >= 1 && f <= 15) key = SDLKey(SDLK_F1 + f - 1);
        }
        if (key == SDLK_UNKNOWN) return {};
        keys.push_back(key);
    }
    return keys;
}

u32 FunctionNamed(const std::string& name) {
    for (u32 n = 1; n < kFunctionCount; n++)
        if (name == FunctionTable[n].name) return n;
    return 0;
}

// Not numbered functions: F1 to F4 show and hide the panels, F9 switches
// between the window and the whole screen.
const char kPanels[] = "Function panels";
const char kFullScreen[] = "Full screen";

Readme ReadTheReadme() {
    const char* source = std::getenv("VEL_SOURCE_DIR");
    return ReadReadme(std::string(source ? source : ".") + "/README.md");
}

using ReadmeKeys = Program;

TEST_F(ReadmeKeys, EveryKeyInTheListRunsTheFunctionItNames) {
    const std::vector<KeyRow> rows = ReadTheReadme().rows;
    ASSERT_FALSE(rows.empty()) << "README.md has no key list under \"### Keys\"";
    for (const KeyRow& row : rows) {
        SCOPED_TRACE("README.md line " + std::to_string(row.line) + ": " + row.function);
        const u32 function = FunctionNamed(row.function);
        ASSERT_TRUE(function != 0 || row.function == kPanels || row.function == kFullScreen)
            << "no function is called \"" << row.function << "\"";
        ASSERT_FALSE(row.chords.empty());
        for (const std::string& chord : row.chords) {
            SCOPED_TRACE(chord);
            const std::vector<SDLKey> keys = ReadChord(chord);
            ASSERT_FALSE(keys.empty()) << "not a key the list may name";
            // Two frames, so that the flipping keys act.
            Layer("oo");
            Record(true);
            u32 panelsBefore[4];
            std::memcpy(panelsBefore, vel->panelVisible, sizeof panelsBefore);
            const u8 fullBefore = fullScreen;
            for (SDLKey k : keys)
                session.KeyDown(k);
            harness::AdvanceClock(10);
            session.RunUntilIdle(*vel);
            if (function) {
                // A key read while it is held runs its function on every tick.
                ASSERT_FALSE(calls.empty()) << "the key runs nothing";
                for (const auto& call : calls)
                    EXPECT_EQ(call.first, function) << FunctionTable[call.first].name;
            } else if (row.function == kFullScreen) {
                EXPECT_TRUE(calls.empty());
                EXPECT_NE(fullScreen, fullBefore) << "the screen did not change";
                theGraphicsSystem.ToggleFullScreen(); // back to the window
            } else {
                EXPECT_TRUE(calls.empty());
                const u32 panel = u32(keys.back() - SDLK_F1);
                ASSERT_LT(panel, 4u);
                for (u32 p = 0; p < 4; p++)
                    EXPECT_EQ(vel->panelVisible[p],
                              p == panel ? 1 - panelsBefore[p] : panelsBefore[p])
                        << "panel " << p + 1;
            }
            ReleaseChord(keys);
        }
    }
}

// The list is the one place keys are told: a key named elsewhere in the
// section is one of the list's.
TEST(ReadmeKeyList, KeysNamedAroundItAreInIt) {
    const Readme r = ReadTheReadme();
    ASSERT_FALSE(r.rows.empty());
    std::vector<std::vector<SDLKey>> listed;
    for (const KeyRow& row : r.rows)
        for (const std::string& chord : row.chords)
            listed.push_back(ReadChord(chord));
    for (const auto& [line, span] : r.elsewhere) {
        const std::vector<SDLKey> keys = ReadChord(span);
        if (keys.empty()) continue; // a file, a folder, a number
        EXPECT_NE(std::find(listed.begin(), listed.end(), keys), listed.end())
            << "README.md line " << line << " names `" << span << "`, which the key list lacks";
    }
}

} // namespace
} // namespace functions_test
