// The settings file: everything the user customises, as one record, and the
// one reader and the one writer of its format. The central object's
// LoadSettings and SaveSettings move the record in and out of its state; the
// factory settings and the setup screen's snapshot are images of the same
// format kept in memory.
//
// The tagged format: "VELC", u32 total length, then chunks of { char tag[4];
// u32 size; payload }, little-endian. Two older fixed layouts are still read.
#pragma once
#include <cstddef>
#include <vector>

#include "interface/interface_state.h"
#include "sheet/pen_settings.h"
#include "sheet/sheet_state.h"
#include "shell/types.h"

// Bytes in a file the writer writes: the 33 chunks after the 8-byte header.
constexpr size_t kSettingsImageSize = 4944;
// Files larger than this are not settings files and are not read at all.
constexpr size_t kSettingsFileLimit = 1 << 20;

struct SettingsRecord {
    FunctionPanel panels[4];
    PanelPositions panelPositions[3]; // screens 800, 1024 and 1600 wide
    u32 markingMenus[2][8];
    u32 singleFunctions[256];
    u32 stylusLower, stylusUpper; // side-button functions
    u32 stylusSwitch;             // 1: the side buttons run their functions
    u32 markingMenuSwitch;        // 1: the marking menu is on
    BoardArea board;              // the current board area
    BoardArea boardAreas[3];      // per screen width; right 0: never set
    char projectsPath[128];       // written only; never taken from a file
    char projectName[64];         // always NUL-terminated
    u32 inverseDisplay;
    PenPreset penPresets[5];
    LightPreset lightPresets[5];
    // wrapAround, wrapInRange, keepInRange, countFrames,
    // showSheetWhileEditingLayout
    u32 lightOptions[5];
    u32 layoutInkColour;
    u8 options[4]; // skip clones, draw on clone, layer numbers, X-strip timing
};

enum class SettingsLayout {
    Tagged, // "VELC"
    Fixed,  // "VCFG"
    Oldest, // no magic, 3552 bytes
    Refused // not a settings file: nothing was taken from it
};

// Reads a settings image over rec: each part that the bytes hold whole
// replaces its fields, checked and brought into range; every other field
// keeps what rec held. The current board area is checked against the
// screen (screenW x screenH) and becomes the whole screen when it does not
// fit. The per-width board areas are not cleared here.
SettingsLayout ReadSettingsImage(const u8* data, size_t size, u32 screenW, u32 screenH,
                                 SettingsRecord& rec);

// The tagged image of rec: always kSettingsImageSize bytes, the chunks in
// their fixed order.
std::vector<u8> WriteSettingsImage(const SettingsRecord& rec);

// The factory settings, a complete tagged image.
extern const u8 FactorySettingsImage[kSettingsImageSize];
