#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shell/app/globals.h"
#include "shell/app/startup.h"
#include "tests/harness/harness.h"

namespace {

TEST(ResolutionFile, FieldsAreReadLikeIntegerLiterals) {
    struct Case {
        const char* line;
        ResolutionConfig want;
        bool accepted;
    } cases[] = {
        {"1024 768 1920 1080 1", {1024, 768, 1920, 1080, 1}, true},
        {"1024 768", {1024, 768, 720, 576, 0}, true},
        // The first four fields take at most four characters each.
        {"12345 768 720 576 0", {1234, 5, 768, 720, 1}, false},
        {"800 600 720 576 0 7", {800, 600, 720, 576, 0}, true},
        {"0x320 600 720 576 0", {0x32, 0, 600, 720, 1}, false},
        {"0x50 0x3f 0x20 040", {0x50, 0x3f, 0x20, 040, 0}, false},
        {"800 600 010 576", {800, 600, 8, 576, 0}, false},
        {"-800 600 720 576 0", {u32(-800), 600, 720, 576, 0}, false},
        {"800 600 junk 576 1", {800, 600, 720, 576, 0}, true},
        {"799 600 720 576 0", {799, 600, 720, 576, 0}, false},
        {"800 600 4097 576 0", {800, 600, 4097, 576, 0}, false},
        {"3000 2500 4096 1744 99999999999999999999", {3000, 2500, 4096, 1744, 1}, true},
        {"800 600 32 32 0", {800, 600, 32, 32, 0}, true},
        {"", {800, 600, 720, 576, 0}, true},
    };
    for (auto& c : cases) {
        ResolutionConfig cfg = {800, 600, 720, 576, 0};
        ParseResolutionLine(c.line, &cfg);
        EXPECT_EQ(cfg.screenWidth, c.want.screenWidth) << c.line;
        EXPECT_EQ(cfg.screenHeight, c.want.screenHeight) << c.line;
        EXPECT_EQ(cfg.sheetWidth, c.want.sheetWidth) << c.line;
        EXPECT_EQ(cfg.sheetHeight, c.want.sheetHeight) << c.line;
        EXPECT_EQ(cfg.fullScreen, c.want.fullScreen) << c.line;
        EXPECT_EQ(SizesAccepted(cfg), c.accepted) << c.line;
    }
}

TEST(JoinPathTest, JoinsOrRefusesWhatDoesNotFit) {
    EXPECT_STREQ(JoinPath("/a/b/", "c.cfg"), "/a/b/c.cfg");
    std::string longName(2000, 'x');
    EXPECT_EQ(JoinPath("/a/", longName.c_str()), nullptr);
    EXPECT_EQ(JoinPath(nullptr, "x"), nullptr);
}

TEST(InstallFolder, RelativeStartFindsTheMarkerInTheWorkingFolder) {
    harness::TempDir dir;
    harness::WriteFile(dir.File("magicvel40.txt"), "");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    bool found = FindInstallFolder("./vel");
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(installFolder), dir.path() + "/./");
}

TEST(InstallFolder, SearchPathIsUsedWhenTheMarkerIsMissing) {
    harness::TempDir bin, elsewhere;
    harness::WriteFile(bin.File("vel"), "#!/bin/sh\n");
    chmod(bin.File("vel").c_str(), 0755);
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ("/nonexistent:" + bin.path()).c_str(), 1);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    bool found = FindInstallFolder("vel");
    // Nothing anywhere: the message box (printed without a display) and failure.
    setenv("PATH", "/nonexistent", 1);
    unsetenv("DISPLAY");
    bool notFound = FindInstallFolder("vel");
    ASSERT_EQ(chdir(saved), 0);
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(installFolder), bin.path() + "/");
    EXPECT_FALSE(notFound);
}

TEST(InstallFolder, OverLongFolderIsRefusedNotCut) {
    std::string deep = "/" + std::string(300, 'd') + "/vel";
    unsetenv("DISPLAY");
    std::string before = installFolder;
    EXPECT_FALSE(FindInstallFolder(deep.c_str()));
    EXPECT_EQ(std::string(installFolder), before);
}

TEST(StarterFolders, AreCreatedAndExistingOnesAreFine) {
    harness::TempDir dir;
    std::snprintf(installFolder, sizeof installFolder, "%s/", dir.path().c_str());
    CreateProjectFolders();
    CreateProjectFolders();
    struct stat st;
    for (const char* sub : {"anims", "frames", "layout", "cutouts", "misc"})
        EXPECT_EQ(stat((dir.path() + "/vel_projects/Scratch/" + sub).c_str(), &st), 0) << sub;
    EXPECT_STREQ(settingsFolder, installFolder);
    EXPECT_STREQ(defaultProjectsPath, installFolder);
}

} // namespace
