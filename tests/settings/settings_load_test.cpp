// The central object's settings: loading and saving them, the factory
// settings at each screen width, the setup screen's snapshot, and the start-up
// read and shutdown write of the settings file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/options.h"
#include "settings/settings_file.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace {

// LoadSettings prints exactly this line whenever it falls back to the factory settings; the tests
// compare the output with it exactly.
const char* const kMessage = "Could not load config... loading factory settings\n";

u32 U32At(const std::string& b, size_t at) {
    // Each char goes through u8 first, so bytes above 127 do not sign-extend into the higher bits.
    auto byte = [&](size_t i) { return u32(u8(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

struct Settings : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};

    // The session fixes the screen size, 800 × 600 unless a test asks for another.
    explicit Settings(u32 w = 800, u32 h = 600) : session(w, h) {}
    void SetUp() override {
        // Points the projects path at the installation folder, and clears the global
        // optXStripTiming so that a factory load visibly sets it to 1.
        std::snprintf(vel->ProjectsPath, sizeof vel->ProjectsPath, "%s",
                      installation.path().c_str());
        optXStripTiming = 0;
    }
    std::string Path(const char* name) const { return installation.path() + "/" + name; }
    // Loads and returns what it printed.
    std::string Load(CVEL& v, const std::string& path) {
        testing::internal::CaptureStdout();
        // LoadSettings returns 1 here even when it falls back to the factory settings.
        EXPECT_EQ(v.LoadSettings(path.c_str()), 1);
        return testing::internal::GetCapturedStdout();
    }
    std::string Load(const std::string& path) { return Load(*vel, path); }
    void Board(i32 l, i32 t, i32 r, i32 b) {
        EXPECT_EQ(boardLeft, l);
        EXPECT_EQ(boardTop, t);
        EXPECT_EQ(boardRight, r);
        EXPECT_EQ(boardBottom, b);
    }
};

TEST_F(Settings, MissingOrStrangeFilesGiveTheFactorySettingsWithAMessage) {
    harness::WriteFile(Path("not_settings.cfg"), std::string(100, 'x'));
    harness::WriteFile(Path("empty.cfg"), "");
    for (const char* name : {"missing.cfg", "not_settings.cfg", "empty.cfg"}) {
        // A fresh object and a second SetUp for each file, so nothing carries over from the
        // previous load.
        vel.reset(new CVEL);
        SetUp();
        EXPECT_EQ(Load(Path(name)), kMessage) << name;
        // The count is worked out on demand; the 11 factory single functions give 11.
        vel->CountSingleFunctions();
        EXPECT_EQ(vel->singleFunctionsCount, 11u) << name;
        EXPECT_EQ(vel->stylusButtons.markingMenuOn, 0u);
        EXPECT_EQ(vel->stylusButtons.buttonsRunFunctions, 0u);
        EXPECT_EQ(vel->stylusButtons.button1Function, 25u);
        EXPECT_EQ(optXStripTiming, 1);
        EXPECT_EQ(vel->layoutInkColour, 154u);
        EXPECT_EQ(vel->countFrames, 1u);
        EXPECT_EQ(vel->PenPresets[0].size, 58u);
        EXPECT_EQ(vel->LightPresets[4].frameOffset[0], -12);
        EXPECT_EQ(vel->FunctionPanels[1].x, 352);
        EXPECT_EQ(vel->FunctionPanels[1].y, 508);
        Board(0, 0, 800, 600);
        // "scratch" is no folder here (the Scratch project is spelt so).
        EXPECT_STREQ(vel->ProjectName, "Scratch");
    }
    // An unreadable path and a null one both fall back with the same line.
    EXPECT_EQ(Load(":no/such/folder/x.cfg"), kMessage);
    testing::internal::CaptureStdout();
    vel->LoadSettings(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kMessage);
}

// The factory settings at each screen width: panel positions and board area
// come from the width's records where it has them.
TEST(SettingsWidths, FactorySettingsFollowTheScreenWidth) {
    const struct {
        u32 w, h;
        int panel;
        i32 x, y;
        BoardArea board;
    } cases[] = {
        {800, 600, 0, 48, 412, {0, 0, 800, 600}},    {1024, 768, 1, 576, 668, {0, 0, 1024, 768}},
        {1280, 1024, 2, 640, 12, {0, 0, 800, 600}},  {1600, 1200, 2, 1424, 28, {0, 0, 1600, 1200}},
        {1600, 900, 0, 48, 1004, {0, 0, 1600, 900}}, // a record too tall for the screen
    };
    for (auto& c : cases) {
        harness::Session session(c.w, c.h);
        CVEL vel;
        vel.LoadFactorySettings();
        EXPECT_EQ(vel.FunctionPanels[c.panel].x, c.x) << c.w;
        EXPECT_EQ(vel.FunctionPanels[c.panel].y, c.y) << c.w;
        EXPECT_EQ(boardLeft, c.board.left) << c.w;
        EXPECT_EQ(boardTop, c.board.top) << c.w;
        EXPECT_EQ(boardRight, c.board.right) << c.w;
        EXPECT_EQ(boardBottom, c.board.bottom) << c.w;
    }
}

TEST_F(Settings, SavedSettingsLoadBackAndKeepEveryField) {
    vel->LoadFactorySettings();
    vel->FunctionPanels[2].functions[15 * 3 + 3] = 77;
    vel->MarkingMenuFunctions[1][2] = 12;
    vel->SingleFunctions[40] = 100;
    vel->stylusButtons.buttonsRunFunctions = 1;
    vel->inverseDisplay = 1;
    vel->PenPresets[2] = {0, 1, 9, 10};
    vel->LightPresets[3].fade[6] = 0.25f;
    vel->wrapAround = 1;
    vel->layoutInkColour = 3;
    optLayerPanelNumbers = 1;
    // The folder must exist, or the load would replace "Film" with "Scratch".
    mkdir(Path("Film").c_str(), 0755);
    std::strcpy(vel->ProjectName, "Film");
    boardLeft = 10, boardTop = 20, boardRight = 700, boardBottom = 500;
    ASSERT_EQ(vel->SaveSettings(Path("vel_pro.cfg").c_str()), 1);
    std::string file = harness::ReadFile(Path("vel_pro.cfg"));
    ASSERT_EQ(file.size(), kSettingsImageSize);
    EXPECT_EQ(U32At(file, 4), 4944u);

    // The bytes SaveSettings writes; a fresh object loaded from the file must give the same bytes.
    std::vector<u8> before = vel->SettingsImage();
    // Cleared so that only the load can set it again; it is cleared again at the end because the
    // option is global and outlives the test.
    optLayerPanelNumbers = 0;
    CVEL other;
    std::snprintf(other.ProjectsPath, sizeof other.ProjectsPath, "%s", vel->ProjectsPath);
    EXPECT_EQ(Load(other, Path("vel_pro.cfg")), "");
    EXPECT_EQ(other.SettingsImage(), before);
    EXPECT_STREQ(other.ProjectName, "Film");
    EXPECT_EQ(optLayerPanelNumbers, 1);
    Board(10, 20, 700, 500);
    optLayerPanelNumbers = 0;
}

TEST_F(Settings, MissingWidthRecordsAndUnwritableProjects) {
    vel->LoadFactorySettings();
    std::vector<u8> image = vel->SettingsImage();
    // Without "SC08" and "UM08" (renamed to a tag nobody knows).
    for (size_t at : {size_t(2504), size_t(3808)})
        std::memcpy(&image[at], "XXXX", 4);
    // "PTH1" data starts at 4016 + 8.
    std::memcpy(&image[4016 + 8], "Gone\0", 5); // no such project folder
    harness::WriteFile(Path("partial.cfg"), std::string(image.begin(), image.end()));
    // The panels stand elsewhere before the load; the kept 800 positions are
    // the factory ones.
    for (auto& p : vel->FunctionPanels)
        p.x = 200, p.y = 100;
    vel->panelPositions[0] = {{60, 61, 62, 63}, {70, 71, 72, 73}};
    boardRight = 300;
    EXPECT_EQ(Load(Path("partial.cfg")), "");
    // With no "SC08", the board is the whole screen, not the 300 set above.
    Board(0, 0, 800, 600);
    // With no "UM08", panel 3 takes x[3] and y[3] of the 800 record already held in memory.
    EXPECT_EQ(vel->FunctionPanels[3].x, 63);
    EXPECT_EQ(vel->FunctionPanels[3].y, 73);
    EXPECT_STREQ(vel->ProjectName, "Scratch");
}

// At 1024 wide, a save writes the panels and board into the 1024 records and leaves the 800 and
// 1600 records as they were loaded.
TEST(SettingsWidths, SavingKeepsOnlyTheCurrentWidthsRecords) {
    harness::Session wide(1024, 768);
    harness::TempDir dir;
    auto Path = [&](const char* name) { return dir.path() + "/" + name; };
    CVEL v;
    v.LoadFactorySettings();
    v.FunctionPanels[0].x = 100;
    v.FunctionPanels[0].y = 200;
    boardLeft = 1, boardTop = 2, boardRight = 1000, boardBottom = 700;
    ASSERT_EQ(v.SaveSettings(Path("wide.cfg").c_str()), 1);
    std::string f = harness::ReadFile(Path("wide.cfg"));
    ASSERT_EQ(f.size(), kSettingsImageSize);
    EXPECT_EQ(U32At(f, 2544 + 8), 100u);       // "UM10" x[0]
    EXPECT_EQ(U32At(f, 2544 + 8 + 16), 200u);  // "UM10" y[0]
    EXPECT_EQ(U32At(f, 3832 + 8), 1u);         // "SC10" left
    // "SC10" is left, top, right, bottom, so right is the third word.
    EXPECT_EQ(U32At(f, 3832 + 8 + 8), 1000u);  // "SC10" right
    EXPECT_EQ(U32At(f, 2504 + 8), 48u);        // "UM08" as loaded
    // The second x word of "UM16", panel 1's factory 1136.
    EXPECT_EQ(U32At(f, 2584 + 8 + 4), 1136u);  // "UM16" as loaded
    EXPECT_EQ(U32At(f, 3808 + 8 + 8), 800u);   // "SC08" as loaded
    EXPECT_EQ(U32At(f, 3856 + 8 + 12), 1200u); // "SC16" as loaded
}

TEST_F(Settings, SaveFailuresReturnZeroAndLeaveTheOldFile) {
    vel->LoadFactorySettings();
    // A folder that does not exist and a null path both give 0.
    EXPECT_EQ(vel->SaveSettings(Path("no_folder/vel_pro.cfg").c_str()), 0);
    EXPECT_EQ(vel->SaveSettings(nullptr), 0);
    // A target that is a folder cannot be replaced: it stays as it was.
    mkdir(Path("taken.cfg").c_str(), 0755);
    EXPECT_EQ(vel->SaveSettings(Path("taken.cfg").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(Path("taken.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Reverting restores the record and option globals such as optSkipClonesWhenFlipping, then empties
// the snapshot.
TEST_F(Settings, SnapshotRevertsEverythingChangedSinceAndIsThenDropped) {
    vel->LoadFactorySettings();
    std::vector<u8> at = vel->SettingsImage();
    vel->TakeSettingsSnapshot();
    vel->FunctionPanels[0].cols = 9;
    vel->SingleFunctions[0] = 1;
    vel->LightPresets[0].on[0] = 1;
    optSkipClonesWhenFlipping = 1;
    vel->RevertSettingsSnapshot();
    EXPECT_EQ(vel->SettingsImage(), at);
    EXPECT_EQ(optSkipClonesWhenFlipping, 0);
    EXPECT_TRUE(vel->settingsSnapshot.empty());
    // Nothing to go back to: nothing changes.
    vel->SingleFunctions[0] = 1;
    vel->RevertSettingsSnapshot();
    EXPECT_EQ(vel->SingleFunctions[0], 1u);
}

TEST_F(Settings, ProjectsPathLosesTrailingLineEndsAndOneSpace) {
    const struct {
        const char* path;
        const char* want;
    } cases[] = {{"/p \r\n", "/p"},    {"/p\n\n", "/p"}, {"/p\n ", "/p\n"},
                 {"/p\r\n\n", "/p\r"}, {"/p  ", "/p "},  {"", ""}};
    for (auto& c : cases) {
        std::strcpy(vel->ProjectsPath, c.path);
        vel->TrimProjectsPath();
        EXPECT_STREQ(vel->ProjectsPath, c.want);
    }
}

// Start-up reads the settings file and shutdown writes it.
struct SettingsLifeCycle : Settings {
    // Captures what Init prints into output, which the tests search for the fallback line.
    bool Start(CVEL& v) {
        testing::internal::CaptureStdout();
        bool ok = v.Init() == 1;
        output = testing::internal::GetCapturedStdout();
        return ok;
    }
    std::string output;
};

TEST_F(SettingsLifeCycle, ASettingChangedInOneRunIsThereInTheNext) {
    const std::string file = Path("vel_pro.cfg");
    ASSERT_TRUE(Start(*vel)) << output;
    // The first run finds no file and falls back to the factory settings.
    EXPECT_NE(output.find(kMessage), std::string::npos);
    EXPECT_EQ(vel->singleFunctionsCount, 11u);
    EXPECT_EQ(vel->PenPresets[0].size, 58u);
    vel->SingleFunctions[20] = 42;
    vel->LightPresets[0].frameOffset[0] = -9;
    vel->Shutdown();
    EXPECT_EQ(harness::ReadFile(file).size(), kSettingsImageSize);

    vel.reset(new CVEL);
    ASSERT_TRUE(Start(*vel)) << output;
    EXPECT_EQ(output.find(kMessage), std::string::npos);
    EXPECT_EQ(vel->SingleFunctions[20], 42u);
    // 11 factory entries fill indexes 0 to 10; a function at index 20 makes the count 21, one past
    // the highest index used.
    EXPECT_EQ(vel->singleFunctionsCount, 21u);
    EXPECT_EQ(vel->LightPresets[0].frameOffset[0], -9);

    // With remembering switched off nothing is written.
    vel->SingleFunctions[20] = 0;
    // Shutdown then writes nothing, so the next run still sees 42.
    vel->rememberSettings = 0;
    vel->Shutdown();
    vel.reset(new CVEL);
    ASSERT_TRUE(Start(*vel)) << output;
    EXPECT_EQ(vel->SingleFunctions[20], 42u);
    vel->Shutdown();
}

// Starting and quitting must change no file in the projects folder or in Scratch, must leave the
// link touch.bin a link to the file outside, and must leave no file whose name holds "veltouch".
TEST_F(SettingsLifeCycle, StartingLeavesEveryFileOfTheProjectFoldersAsItWas) {
    // Two starts: the first on factory settings, the second on the settings
    // the first saved, which name the project again.
    harness::TempDir outside;
    const std::string victim = outside.File("victim.txt");
    harness::WriteFile(victim, "someone's notes");
    ASSERT_TRUE(Start(*vel)) << output;
    vel->Shutdown();
    const std::string projects = vel->ProjectsPath;
    const std::string scratch = projects + "/Scratch";
    harness::WriteFile(scratch + "/touch.bin", "the user's own file");
    ASSERT_EQ(symlink(victim.c_str(), (projects + "/touch.bin").c_str()), 0);
    for (int run = 0; run < 2; run++) {
        vel.reset(new CVEL);
        ASSERT_TRUE(Start(*vel)) << output;
        EXPECT_STREQ(vel->ProjectName, "Scratch") << "the project folder counts as writable";
        vel->Shutdown();
    }
    EXPECT_EQ(harness::ReadFile(victim), "someone's notes");
    EXPECT_EQ(harness::ReadFile(scratch + "/touch.bin"), "the user's own file");
    char target[4096] = {};
    ASSERT_GT(readlink((projects + "/touch.bin").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), victim) << "the link is still the link";
    // Nothing of the probes is left behind.
    for (const std::string& folder : {projects, scratch}) {
        DIR* d = opendir(folder.c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d))
            EXPECT_EQ(std::string(e->d_name).find("veltouch"), std::string::npos) << e->d_name;
        closedir(d);
    }
}

TEST_F(SettingsLifeCycle, AFailedStartWritesNoSettings) {
    const std::string file = Path("vel_pro.cfg");
    harness::WriteFile(file, "kept");
    // Without this picture Init fails.
    installation.RemovePicture("zoom.raw");
    EXPECT_FALSE(Start(*vel));
    // Shutdown after the failed start leaves the file holding "kept".
    vel->Shutdown();
    EXPECT_EQ(harness::ReadFile(file), "kept");
}

TEST_F(SettingsLifeCycle, ASettingsFileThatIsAFolderIsNamedAtStartAndAtQuit) {
    // A folder stands at the settings file's path; start falls back with a note on stderr,
    // quitting reports EISDIR's text, and the folder stays.
    ASSERT_EQ(mkdir(Path("vel_pro.cfg").c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Start(*vel)) << output;
    const std::string atStart = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find(kMessage), std::string::npos);
    EXPECT_NE(atStart.find("vel_pro.cfg not read: It is a folder, not a file."), std::string::npos)
        << atStart;
    testing::internal::CaptureStderr();
    vel->Shutdown();
    const std::string atQuit = testing::internal::GetCapturedStderr();
    EXPECT_NE(atQuit.find("The settings were not saved: Cannot replace"), std::string::npos)
        << atQuit;
    EXPECT_NE(atQuit.find(std::strerror(EISDIR)), std::string::npos) << atQuit;
    struct stat st;
    ASSERT_EQ(stat(Path("vel_pro.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder is still the folder";
}

TEST_F(SettingsLifeCycle, AProjectsFolderThatTakesNoFilesStopsTheStartSayingWhichAndWhy) {
    // A plain file where the projects folder should be.
    const std::string notAFolder = Path("projects");
    harness::WriteFile(notAFolder, "x");
    char kept[sizeof defaultProjectsPath];
    // The global default path is kept and put back straight after Start, before any check can end
    // the test early.
    std::memcpy(kept, defaultProjectsPath, sizeof kept);
    std::snprintf(defaultProjectsPath, sizeof defaultProjectsPath, "%s", notAFolder.c_str());
    testing::internal::CaptureStderr();
    const bool started = Start(*vel);
    const std::string err = testing::internal::GetCapturedStderr();
    std::memcpy(defaultProjectsPath, kept, sizeof kept);
    EXPECT_FALSE(started);
    EXPECT_NE(output.find("Big problems with the projects path!"), std::string::npos) << output;
    EXPECT_NE(err.find("Cannot make files in the projects folder " + notAFolder + ": " +
                       std::strerror(ENOTDIR)),
              std::string::npos)
        << err;
    // Nothing is written at quit.
    vel->rememberSettings = 0;
    vel->Shutdown();
}

} // namespace
