// The central object's settings: taking them out of its state into the
// settings record and putting them back, loading and saving the settings
// file, the factory settings and the setup screen's snapshot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/options.h"
#include "settings/settings_file.h"
#include "shell/app/cvel.h"
#include "shell/platform/files.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/safe_file.h"

namespace {

// Looks up the current screen width in kPerWidthScreens and returns its index, or -1 for any other
// width. On -1 both KeepWidthSettings and TakeWidthSettings do nothing, so the per-width board
// areas and panel positions stay as they were.
int WidthRecord() {
    for (int w = 0; w < 3; w++)
        if (screenWidth == kPerWidthScreens[w]) return w;
    return -1;
}

// The four option bytes, in the order of the record's options array. GatherSettings and
// ApplySettings copy them by index, and setup_screen.cpp keeps a table in the same order, so the
// two must stay in step.
u8* const kOptions[4] = {&optSkipClonesWhenFlipping, &optDrawOnCloneKeepsClone,
                         &optLayerPanelNumbers, &optXStripTiming};

} // namespace

// Zeroing the whole record first makes padding and string tails zero. Copying at most size-1 bytes
// then always leaves a NUL at the end of both strings. boardAreas is copied as last kept; only
// SettingsImage runs KeepWidthSettings before gathering.
void CVEL::GatherSettings(SettingsRecord& rec) const {
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(rec.panels, FunctionPanels, sizeof rec.panels);
    std::memcpy(rec.panelPositions, panelPositions, sizeof rec.panelPositions);
    std::memcpy(rec.markingMenus, MarkingMenuFunctions, sizeof rec.markingMenus);
    std::memcpy(rec.singleFunctions, SingleFunctions, sizeof rec.singleFunctions);
    rec.stylusLower = stylusButtons.button1Function;
    rec.stylusUpper = stylusButtons.button2Function;
    rec.stylusSwitch = stylusButtons.buttonsRunFunctions;
    rec.markingMenuSwitch = stylusButtons.markingMenuOn;
    rec.board = {boardLeft, boardTop, boardRight, boardBottom};
    std::memcpy(rec.boardAreas, boardAreas, sizeof rec.boardAreas);
    // Only as much of the path as its 128 bytes hold; it is never read back.
    std::memcpy(rec.projectsPath, ProjectsPath, strnlen(ProjectsPath, sizeof rec.projectsPath - 1));
    // A longer project name is cut to 63 bytes. The zeroed byte after it keeps the header's rule
    // that the name is always NUL-terminated.
    std::memcpy(rec.projectName, ProjectName, strnlen(ProjectName, sizeof rec.projectName - 1));
    rec.inverseDisplay = inverseDisplay;
    std::memcpy(rec.penPresets, PenPresets, sizeof rec.penPresets);
    std::memcpy(rec.lightPresets, LightPresets, sizeof rec.lightPresets);
    // This array fixes which state field sits in each lightOptions slot of the file. ApplySettings
    // reads them back at the same indices 0 to 4.
    const u32 lightOptions[5] = {wrapAround, wrapInRange, showOutsideRange, countFrames,
                                 showDrawingUnderLayout};
    std::memcpy(rec.lightOptions, lightOptions, sizeof rec.lightOptions);
    rec.layoutInkColour = layoutInkColour;
    for (int i = 0; i < 4; i++)
        rec.options[i] = *kOptions[i];
}

// Puts every part of the record back into the central object's state except projectsPath, which is
// written only. The width-dependent board area and panel positions are chosen afterwards by
// TakeWidthSettings, and only for tagged images.
void CVEL::ApplySettings(const SettingsRecord& rec) {
    std::memcpy(FunctionPanels, rec.panels, sizeof rec.panels);
    std::memcpy(panelPositions, rec.panelPositions, sizeof rec.panelPositions);
    std::memcpy(MarkingMenuFunctions, rec.markingMenus, sizeof rec.markingMenus);
    std::memcpy(SingleFunctions, rec.singleFunctions, sizeof rec.singleFunctions);
    stylusButtons.button1Function = rec.stylusLower;
    stylusButtons.button2Function = rec.stylusUpper;
    stylusButtons.buttonsRunFunctions = rec.stylusSwitch;
    stylusButtons.markingMenuOn = rec.markingMenuSwitch;
    boardLeft = rec.board.left;
    boardTop = rec.board.top;
    boardRight = rec.board.right;
    boardBottom = rec.board.bottom;
    std::memcpy(boardAreas, rec.boardAreas, sizeof rec.boardAreas);
    // snprintf cuts the name to ProjectName's size and always ends it with NUL, even if the
    // record's bytes came from a file.
    std::snprintf(ProjectName, sizeof ProjectName, "%s", rec.projectName);
    inverseDisplay = rec.inverseDisplay;
    std::memcpy(PenPresets, rec.penPresets, sizeof rec.penPresets);
    std::memcpy(LightPresets, rec.lightPresets, sizeof rec.lightPresets);
    wrapAround = rec.lightOptions[0];
    wrapInRange = rec.lightOptions[1];
    // Frames outside the range are never shown while searches wrap within it.
    showOutsideRange = wrapInRange ? 0 : rec.lightOptions[2];
    countFrames = rec.lightOptions[3];
    showDrawingUnderLayout = rec.lightOptions[4];
    layoutInkColour = rec.layoutInkColour;
    for (int i = 0; i < 4; i++)
        *kOptions[i] = rec.options[i];
}

// Strips up to two trailing line-end characters, CR or LF in any order, and then one trailing
// space. For example, "work \r\n" becomes "work". An empty path is left as it is.
void CVEL::TrimProjectsPath() {
    size_t len = std::strlen(ProjectsPath);
    for (int i = 0; i < 2; i++)
        if (len && (ProjectsPath[len - 1] == '\n' || ProjectsPath[len - 1] == '\r'))
            ProjectsPath[--len] = 0;
    if (len && ProjectsPath[len - 1] == ' ') ProjectsPath[--len] = 0;
}

// Stores the current board area and the four panels' positions under the current width's index.
// Other widths' records are not touched.
void CVEL::KeepWidthSettings() {
    int w = WidthRecord();
    if (w < 0) return;
    boardAreas[w] = {boardLeft, boardTop, boardRight, boardBottom};
    for (int p = 0; p < 4; p++) {
        panelPositions[w].x[p] = FunctionPanels[p].x;
        panelPositions[w].y[p] = FunctionPanels[p].y;
    }
}

// The reverse of KeepWidthSettings. It also rewrites the stored record itself when that record
// stands for the whole screen, so it fits the screen from then on.
void CVEL::TakeWidthSettings() {
    int w = WidthRecord();
    if (w < 0) return;
    BoardArea& area = boardAreas[w];
    // A record that was never set, or that a shorter screen cannot hold,
    // stands for the whole screen.
    if (area.right == 0 || area.bottom > i32(screenHeight))
        area = {0, 0, i32(screenWidth), i32(screenHeight)};
    boardLeft = area.left, boardTop = area.top;
    boardRight = area.right, boardBottom = area.bottom;
    for (int p = 0; p < 4; p++) {
        // Positions never kept for this width leave the panel where it is.
        if (panelPositions[w].x[p] == 0 && panelPositions[w].y[p] == 0) continue;
        FunctionPanels[p].x = panelPositions[w].x[p];
        FunctionPanels[p].y = panelPositions[w].y[p];
    }
}

// KeepWidthSettings must come first, so that the gathered boardAreas and panelPositions hold this
// width's current layout and not the one from the last load.
std::vector<u8> CVEL::SettingsImage() {
    KeepWidthSettings();
    SettingsRecord rec;
    GatherSettings(rec);
    return WriteSettingsImage(rec);
}

// Starts from the current state, so any part the image does not hold keeps its value. It returns
// false only when the reader refuses the bytes, and then nothing changes. Fixed and oldest layouts
// are applied but skip path trimming, the width settings and the project folder check.
bool CVEL::LoadSettingsImage(const u8* data, size_t size) {
    SettingsRecord rec;
    GatherSettings(rec);
    // A width whose record the image does not hold counts as never set.
    std::memset(rec.boardAreas, 0, sizeof rec.boardAreas);
    SettingsLayout layout = ReadSettingsImage(data, size, screenWidth, screenHeight, rec);
    if (layout == SettingsLayout::Refused) return false;
    ApplySettings(rec);
    if (layout != SettingsLayout::Tagged) return true;

    TrimProjectsPath();
    TakeWidthSettings();
    // If the folder ProjectsPath/ProjectName will not take new files, the project name falls back
    // to "Scratch".
    if (!FolderAcceptsNewFiles(std::string(ProjectsPath) + "/" + ProjectName))
        std::snprintf(ProjectName, sizeof ProjectName, "%s", "Scratch");
    return true;
}

// The result is not checked: the factory image is a complete tagged image built into the program.
void CVEL::LoadFactorySettings() {
    LoadSettingsImage(FactorySettingsImage, sizeof FactorySettingsImage);
}

// Reads at most kSettingsFileLimit bytes. On failure why holds ReadRegularFile's reason, or "Not a
// configuration file." when the reader refuses the bytes.
bool CVEL::ReadSettingsFile(const char* path, std::string* why) {
    std::vector<u8> bytes;
    if (!ReadRegularFile(path, kSettingsFileLimit, bytes, why)) return false;
    if (!LoadSettingsImage(bytes.data(), bytes.size())) {
        if (why) *why = "Not a configuration file.";
        return false;
    }
    return true;
}

// Always returns 1 and marks the settings as loaded. Any failure to read or accept the file falls
// back to the factory settings.
i32 CVEL::LoadSettings(const char* path) {
    std::string why;
    if (!ReadSettingsFile(path, &why)) {
        std::printf("Could not load config... loading factory settings\n");
        std::fflush(stdout);
        // No file is the usual first start; anything else says what it was.
        struct stat st;
        if (path && lstat(path, &st) == 0)
            std::fprintf(stderr, "Settings %s not read: %s\n", path, why.c_str());
        LoadFactorySettings();
    }
    settingsLoaded = true;
    return 1;
}

// The image is built, and KeepWidthSettings run, even when no path is given. Returns 1 when the
// file was written and 0 otherwise, with why filled.
i32 CVEL::SaveSettings(const char* path, std::string* why) {
    std::vector<u8> image = SettingsImage();
    if (!path || !*path) {
        if (why) *why = "No file name.";
        return 0;
    }
    return WriteFileSafely(path, image.data(), image.size(), why) ? 1 : 0;
}

// The snapshot is a full tagged image of the current settings. The setup screen takes it on entry
// so that Cancel and "Revert to last config" can restore it.
void CVEL::TakeSettingsSnapshot() {
    settingsSnapshot = SettingsImage();
}

// An empty snapshot restores nothing. The snapshot is cleared either way, so a second revert does
// nothing.
void CVEL::RevertSettingsSnapshot() {
    if (!settingsSnapshot.empty())
        LoadSettingsImage(settingsSnapshot.data(), settingsSnapshot.size());
    settingsSnapshot.clear();
}
