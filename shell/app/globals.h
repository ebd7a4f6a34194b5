// Process-wide state of the shell: folders, screen and sheet geometry,
// display flags and the main loop's flags. Filled by start-up and the event
// pump, read by nearly every part of the program.
#pragma once
#include "shell/types.h"

// Longest installation folder we accept, "/" included; longer ones are
// refused at start-up with a message instead of being cut.
constexpr size_t kInstallFolderSize = 256;
constexpr size_t kSettingsFolderSize = 1024;
constexpr size_t kProjectsPathSize = 2048;
constexpr size_t kJoinPathSize = 1024;

extern char installFolder[kInstallFolderSize];
extern char settingsFolder[kSettingsFolderSize];
extern char defaultProjectsPath[kProjectsPathSize];

// Screen and sheet geometry.
extern u32 screenWidth, screenHeight;
extern u32 sheetWidth, sheetHeight;
extern u32 viewWidth, viewHeight, viewX, viewY;

constexpr u32 kMinScreenWidth = 800, kMaxScreenWidth = 3000;
constexpr u32 kMinScreenHeight = 600, kMaxScreenHeight = 2500;
constexpr u32 kMinSheetWidth = 32, kMaxSheetWidth = 4096;
constexpr u32 kMinSheetHeight = 32, kMaxSheetHeight = 1744;

// Display flags read whenever the video mode is set.
extern u8 fullScreen;
extern u8 noWindowFrame;

// Main loop flags.
extern u32 quitFlag;
extern u32 appActive;
extern u8 idleSleep;
extern u32 redrawAll;
extern u8 penInWindow;
extern u8 mouseInWindow;
extern u8 quitRequested;
extern u8 audioOn;

// Sets the screen geometry and the sheet view derived from it.
void SetScreenGeometry(u32 width, u32 height);

// "folder" + "name" in one static buffer that the next call overwrites.
// Returns null when the two do not fit; callers treat that as a missing file.
const char* JoinPath(const char* folder, const char* name);
