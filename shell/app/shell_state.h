// The shell's share of the central object: the application mode, the quit
// and dialog flags, playback pacing, the project and document names, the
// loaded sound and the secondary screens.
#pragma once
#include "shell/app/globals.h"
#include "shell/types.h"

class CAbstractSound;
class CSetup;
class CLightSetup;
class CAbout;
class CFileReq;

// The application modes that select the per-tick handler.
enum AppModeValue : u32 {
    AppModeDrawing = 1,
    AppModePlayback = 2,
    AppModeSetup = 4,
    AppModeTextInput = 6,
    AppModeAbout = 9,
    AppModeLongJob = 10,
    AppModeFileRequester = 11,
    AppModeQuitDialog = 12,
    AppModeLightSetup = 13,
    AppModeSaveFailed = 14,
    AppModeNewDialog = 15,
    AppModeSetupFileRequester = 16,
    AppModeMergeDialog = 19,
    AppModeSoundOffsetDialog = 20,
    AppModeNewSizeDialog = 21,
};

constexpr size_t kProjectNameSize = 64;

struct ShellState {
    u32 AppMode = AppModeDrawing;
    u32 quitConfirmed = 0;
    // The mode the quit dialog interrupted; "No" goes back to it.
    u32 quitReturnMode = AppModeDrawing;
    u32 dialogOpen = 0;
    u8 rememberSettings = 1;
    u8 paletteRebuild = 0;
    // Palettes filled but not yet shown: the next tick that presents shows
    // them together with its picture.
    u8 palettePending = 0;
    // The mode and the option pop-up as the last tick began: a tick that
    // changed them leaves the new screen to the next tick.
    u32 tickStartMode = AppModeDrawing;
    u32 tickStartPopupOpen = 0;

    // Playback.
    f32 framesPerSecond = 12.5f;
    // The frame at which the sound track starts; before frame 0 when negative.
    i32 SoundOffset = 0; // kMinSoundOffset..kMaxSoundOffset
    u32 soundMuted = 0;
    u32 playbackLate = 0;
    u32 soundStartPending = 0;
    u32 PlayKind = 0;
    u32 playStartFrame = 0;
    i32 playDirection = 0;
    u32 savedLightOn = 0;
    u8 playFirstTick = 0;
    CAbstractSound* loadedSound = nullptr;

    // Names.
    char ProjectsPath[kProjectsPathSize] = {};
    char ProjectName[kProjectNameSize] = {};
    char animationTitle[256] = {};
    char statusText[128] = {};
    // The words of the notice on screen (ShowNotice), kept until answered.
    char saveFailureText[512] = {};
    static constexpr size_t kSaveFailureLines = 3;
    char saveFailureLines[kSaveFailureLines][512] = {};

    // Secondary screens, created by Init.
    CSetup* setupScreen = nullptr;
    CLightSetup* lightSetupScreen = nullptr;
    CAbout* aboutScreen = nullptr;
    CFileReq* fileRequester = nullptr;
};

// Globals of the new-size and sound-offset dialogs.
extern i32 NewSheetWidth, NewSheetHeight;
extern i32 SheetSizePresetWidths[8], SheetSizePresetHeights[8];
extern i32 ResizeMethod;
extern i32 SoundOffsetInput;
// The frames the sound track may start at: it may start before frame 0.
constexpr i32 kMinSoundOffset = -9999, kMaxSoundOffset = 9998;
