// The central object's life: creation, Init in its fixed order, Shutdown.
#include "shell/app/cvel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "filereq/file_req.h"
#include "functions/frame_jobs.h"
#include "functions/function_table.h"
#include "interface/about_screen.h"
#include "interface/function_icons.h"
#include "settings/light_setup.h"
#include "settings/setup_screen.h"
#include "sheet/key_marks.h"
#include "sheet/paint_tables.h"
#include "shell/app/globals.h"
#include "shell/app/startup.h"
#include "shell/platform/files.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/sound.h"
#include "shell/screen/picture_check.h"
#include "shell/screen/raw.h"

CVEL* theProgram = nullptr;

i32 NewSheetWidth = 800, NewSheetHeight = 600;
i32 SheetSizePresetWidths[8] = {720, 720, 720, 1920, 1828, 1828, 2048, 0};
i32 SheetSizePresetHeights[8] = {576, 486, 576, 1080, 1332, 1556, 1556, 0};
i32 ResizeMethod = 3;
i32 SoundOffsetInput = 0;

u32 NullCallback() {
    return 0;
}

CAbstractProgram* CreateCentralObject() {
    return new (std::nothrow) CVEL;
}

// The screen object spans the whole screen: its rectangles are in sheet-view
// coordinates, which always lie inside it, and Refresh keeps to the view.
CVEL::CVEL() : CRefreshable(screenWidth, screenHeight) {
    theProgram = nullptr;
}

CVEL::~CVEL() = default;

u32 CVEL::Refresh(u32 x, u32 y, u32 w, u32 h) {
    i32 cx = i32(x), cy = i32(y), cw = i32(w), ch = i32(h);
    SheetState::Refresh(cx, cy, cw, ch);
    if (!ClipToView(cx, cy, cw, ch)) return 1;
    i32 left = i32(viewX) + cx, top = i32(viewY) + cy;
    MarkPanelsOver(left, top, left + cw, top + ch);
    return 1;
}

void CVEL::RedrawView() {
    AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
    liveThumbFromStore = 0;
}

void CVEL::QueueViewRect(i32 x, i32 y, i32 w, i32 h) {
    AddDirtyRect(x, y, w, h, true);
    liveThumbFromStore = 0;
}

namespace {

void Say(const char* line) {
    std::printf("%s", line);
    std::fflush(stdout);
}

} // namespace

bool IsProjectFolderName(const char* name) {
    if (!name || !*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32) return false;
    return true;
}

namespace {

const char* const kPictureNames[9] = {"/gfx/gui4.raw",     "/gfx/move_05.raw", "/gfx/setup4.raw",
                                      "/gfx/light4.raw",   "/gfx/about4.raw",  "/gfx/file4.raw",
                                      "/gfx/ficon_01.raw", "/gfx/menu4.raw",   "/gfx/zoom.raw"};

} // namespace

bool CVEL::LoadGuiPictures() {
    CRaw** fields[9] = {&gui, &move, &setup, &light, &about, &file, &fileIcons, &menu, &zoom};
    for (int i = 0; i < 9; i++) {
        // The folder ends in "/" as a rule: the path is shown with one.
        std::string path = installFolder;
        if (!path.empty() && path.back() == '/') path.pop_back();
        path += kPictureNames[i];
        std::string why = CRaw::kNoMemory;
        CRaw* picture = new (std::nothrow) CRaw;
        if (picture) *fields[i] = picture;
        // A picture smaller than the pieces cut from it is refused.
        if (!picture || !picture->LoadTGA(path.c_str(), &why) ||
            !PictureLargeEnough(kPictureNames[i] + 5, picture->width, picture->height, &why)) {
            // The message box names it inside the installation folder,
            // which fits its lines; the output gives the whole path.
            initFailure =
                std::string("The picture ") + (kPictureNames[i] + 1) + " cannot be used: " + why;
            std::printf("The picture %s cannot be used: %s\n", path.c_str(), why.c_str());
            std::fflush(stdout);
            return false;
        }
    }
    return true;
}

// The start values that the state's own initialisers cannot give: those of
// the light table and those that depend on the screen.
void CVEL::SetStartValues() {
    static const i32 on[8] = {0, 1, 1, 1, 0, 1, 1, 1};
    static const i32 offset[8] = {-4, -3, -2, -1, 4, 3, 2, 1};
    static const f32 fade[8] = {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f};
    static const f32 fadeInverse[8] = {0.8f, 0.7f, 0.6f, 0.4f, 0.8f, 0.7f, 0.6f, 0.4f};
    // Every run starts with an empty cutout history resampling as the pen's
    // antialias setting says.
    transformHistory.Reset();
    transformHistory.SetAntialias(Antialias != 0);
    for (int i = 0; i < 8; i++) {
        lightTable.on[i] = on[i];
        lightTable.frameOffset[i] = offset[i];
        lightTable.fade[i] = fade[i];
        lightTable.fadeInverse[i] = fadeInverse[i];
    }
    markingMenuX = i32(viewWidth / 2);
    markingMenuY = i32(viewHeight / 2);
    std::strcpy(ProjectName, "Scratch");
    std::strcpy(statusText, "Ready");
    std::strcpy(animationTitle, "Untitled");
    SetBuiltInPanels();
}

u32 CVEL::Init() {
    std::printf("init debug 0: basepath=[%s]\n", installFolder);
    if (!LoadGuiPictures()) return 0;
    Say("init debug 1\n");
    for (u32 L = 0; L < kLayerCount; L++)
        ClearKeys(L);
    InitFunctionIcons();

    skinPicture = gui;
    if (!ResizePixelBuffers()) return 0; // also points lassoMask into penBuffer
    theProgram = this;
    inRun = 0;

    theGraphicsSystem.Flip();
    ClearScreen();
    theGraphicsSystem.Flip();
    ClearScreen();
    theGraphicsSystem.Flip();

    Say("init debug 2\n");
    sheet.Fill(BlankPaper);
    layoutSheet.Fill(BlankPaper);
    std::memset(liveThumb, BlankPaper, sizeof liveThumb);
    std::memset(thumbBuild, BlankPaper, sizeof thumbBuild);
    FreeUndoLists();
    std::snprintf(ProjectsPath, sizeof ProjectsPath, "%s", defaultProjectsPath);
    SetStartValues();

    Say("init debug 3\n");
    theGraphicsSystem.SetCaption(animationTitle);
    for (u32 L = 0; L < kLayerCount; L++)
        if (!ResetLayer(L)) return 0;

    SetGuiColours();
    theGraphicsSystem.SetPalette(normalPalette, 0, 256);

    penSmoothing = 1.0;
    boardLeft = boardTop = 0;
    boardRight = i32(screenWidth);
    boardBottom = i32(screenHeight);
    pointerMapRect = {0, 0, i32(screenWidth), i32(screenHeight)};
    AppMode = AppModeDrawing;
    ClearDirtyRects();
    RedrawView();

    Say("init debug 5.99\n");
    if (!setupScreen) setupScreen = new (std::nothrow) CSetup(this);
    if (!setupScreen) return 0;
    if (!aboutScreen) aboutScreen = new (std::nothrow) CAbout(this);
    if (!aboutScreen) return 0;
    Say("init debug 6\n");
    layoutInkColour = 128;

    LoadSettings(JoinPath(settingsFolder, "/vel_pro.cfg"));
    TrimProjectsPath();

    Say("init debug 6.1\n");
    TakeWidthSettings();
    if (!lightSetupScreen) lightSetupScreen = new (std::nothrow) CLightSetup(this);
    if (!lightSetupScreen) return 0;

    if (!CheckProjects()) return 0;
    if (!fileRequester) fileRequester = new CFileReq(this);

    CountSingleFunctions();
    ExecuteFunction(FnUsePenPreset1, 0);
    ExecuteFunction(FnUseLightPreset1, 0);
    BuildLightTables();
    Say("init debug 8\n");

    SheetPointerX = SheetPointerY = PrevSheetPointerX = PrevSheetPointerY = 0;
    ToolState = ToolIdle;
    PenWasDown = 0;
    penDown = 0;

    Say("init debug 8a\n");
    FillStartupRamps();
    Say("init debug 8b\n");
    BuildPalette();
    Say("init debug 8b0\n");
    Say("init debug 8b1\n");
    BuildPaintTables();
    Say("init debug 8b2\n");
    Say("init debug 8b3\n");
    Say("init debug 8c\n");
    ShowPalette();
    Say("init debug 9\n");
    return 1;
}

bool CVEL::CheckProjects() {
    // The project named by the settings must be one writable folder of the
    // projects folder; otherwise work goes to the Scratch project.
    Say("init debug 6.2\n");
    if (!IsProjectFolderName(ProjectName) ||
        !FolderAcceptsNewFiles(std::string(ProjectsPath) + "/" + ProjectName))
        std::strcpy(ProjectName, "Scratch");

    Say("init debug 6.3\n");
    Say("init debug 6.4\n");
    Say("init debug 6.6\n");
    Say("init debug 6.7\n");
    Say("init debug 7\n");
    ClampFunctionPanels();
    UpdatePenPresetIcons();

    std::string why;
    if (!FolderAcceptsNewFiles(ProjectsPath, &why)) {
        std::printf("Big problems with the projects path!\r\n");
        std::fprintf(stderr, "Cannot make files in the projects folder %s: %s\n", ProjectsPath,
                     why.c_str());
        return false;
    }
    std::string scratch = std::string(ProjectsPath) + "/Scratch";
    if (!FolderAcceptsNewFiles(scratch)) {
        mkdir(scratch.c_str(), 0755);
        for (const char* sub : {"anims", "cutouts", "layouts", "misc", "frames"})
            mkdir((scratch + "/" + sub).c_str(), 0755);
    }
    return true;
}

u32 CVEL::Shutdown() {
    std::string why;
    if (rememberSettings && settingsLoaded &&
        !SaveSettings(JoinPath(settingsFolder, "/vel_pro.cfg"), &why))
        std::fprintf(stderr, "The settings were not saved: %s\n", why.c_str());
    // A save or load under way is given up; its temporary file goes.
    delete fileRequester;
    fileRequester = nullptr;
    AbandonQuickSave();
    for (CRaw** p : {&gui, &menu, &move, &setup, &light, &about, &file, &fileIcons, &zoom}) {
        delete *p;
        *p = nullptr;
    }
    if (skinPicture && !gui) skinPicture = nullptr;
    delete setupScreen;
    setupScreen = nullptr;
    delete aboutScreen;
    aboutScreen = nullptr;
    delete lightSetupScreen;
    lightSetupScreen = nullptr;
    // The layers' frames are released with their records: a frame shared by
    // clones goes when its last entry does.
    for (u32 L = 0; L < kLayerCount; L++)
        layers[L].ReleaseAll();
    ReleaseLayerJobs(); // what an interrupted resize or merge still holds
    ReleaseCutoutStore();
    FreeUndoLists();
    ReleaseSound();
    if (theProgram == this) theProgram = nullptr;
    return 1;
}

void CVEL::StopLoadedSound() {
    if (loadedSound) loadedSound->Stop();
}

void CVEL::ReleaseSound() {
    if (!loadedSound) return;
    loadedSound->Stop();
    loadedSound->Free();
    loadedSound = nullptr;
}

bool CVEL::NewAnimation(u32 width, u32 height) {
    // The buffers are sized anew only when the sheet size changes ("Clear
    // All" of the new-size dialog); their contents are replaced below anyway.
    // The blank layers are made first: short of memory nothing changes.
    if (!ClearToSheetSize(width, height)) return false;
    layoutSheet.Fill(BlankPaper);
    ReleaseSound();
    if (layoutEditing) paletteRebuild = 1; // back to the drawing palette
    layoutEditing = 0;
    layoutShown = 0;
    lightOn = 0;
    modified = 0;
    KeyQueue::Consume(kKeyY);
    std::strcpy(animationTitle, "Untitled");
    theGraphicsSystem.SetCaption(animationTitle);
    for (u32 L = 0; L < kLayerCount; L++)
        ClearKeys(L);
    // A held cutout is put away and the tools are idle.
    ExecuteFunction(FnEscape, 0);
    sheet.Fill(BlankPaper);
    sheetChanged = 0;
    SetCurrentFrame(0);
    // A new animation starts without a cutout, held or put away.
    ReleaseCutoutStore();
    cutoutPutAway = 0;
    if (ToolState == ToolCutoutHeld) ToolState = ToolIdle;
    FreeUndoLists();
    // The last saved file is not this animation: a quick save must not
    // write the empty one over it.
    QuickSaveReady = 0;
    QuickSavePath[0] = 0;
    std::memset(liveThumb, BlankPaper, sizeof liveThumb);
    lightCacheFrame = layerCacheFrame = kNoFrame;
    ClearDirtyRects();
    RedrawView();
    return true;
}

void CVEL::StartLongJob(JobStep step, const char* title) {
    JobStepFn = step;
    std::snprintf(jobTitle, sizeof jobTitle, "%s", title);
    jobPercent = 0;
    JobCursor = 0;
    AppMode = AppModeLongJob;
}
