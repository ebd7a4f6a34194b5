/*
 * Holds the shell's shared folders, screen and view geometry and loop flags with their start-up
 * values, plus a geometry setter and a path joiner.
 */
#include "shell/app/globals.h"

#include <cstring>

char installFolder[kInstallFolderSize];
char settingsFolder[kSettingsFolderSize];
char defaultProjectsPath[kProjectsPathSize];

u32 screenWidth = 800, screenHeight = 600;
u32 sheetWidth = 720, sheetHeight = 576;
u32 viewWidth = 720, viewHeight = 576, viewX = 48, viewY = 12;

u8 fullScreen = 0;
u8 noWindowFrame = 0;

u32 quitFlag = 0;
u32 appActive = 1;
u8 idleSleep = 0;
u32 redrawAll = 0;
u8 penInWindow = 1;
u8 mouseInWindow = 0;
u8 quitRequested = 0;
u8 audioOn = 0;

void SetScreenGeometry(u32 width, u32 height) {
    screenWidth = width;
    screenHeight = height;
    // The view leaves 48 pixels left, 32 right and 12 above and below, so an 800 by 600 screen
    // gives 720 by 576 at 48, 12.
    viewWidth = width - 80;
    viewHeight = height - 24;
    viewX = 48;
    viewY = 12;
}

const char* JoinPath(const char* folder, const char* name) {
    static char joined[kJoinPathSize];
    if (!folder || !name) return nullptr;
    size_t a = std::strlen(folder), b = std::strlen(name);
    // The +1 is the terminating zero, which the second copy brings along with name.
    if (a + b + 1 > sizeof joined) return nullptr;
    std::memcpy(joined, folder, a);
    std::memcpy(joined + a, name, b + 1);
    return joined;
}
