#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// A file that is there but cannot be read is named with what is wrong; only
// a missing one is "No resolution file". Either way the defaults stay.
TEST(ResolutionFile, WhatCannotBeReadIsNamedWithItsReason) {
    harness::TempDir dir;
    const std::string path = dir.path() + "/resolution.cfg";
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* printed;  // on the output
        const char* reported; // on the error output
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "No resolution file. Using defaults\n", ""},
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, "",
         "resolution.cfg cannot be read: It is a folder, not a file. Using defaults\n"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "",
         "resolution.cfg cannot be read: It is a pipe, not a file. Using defaults\n"},
        {"a link to nothing",
         [](const std::string& p) { ASSERT_EQ(symlink("gone", p.c_str()), 0); },
         "No resolution file. Using defaults\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(path);
        ResolutionConfig cfg = {800, 600, 720, 576, 0};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ReadResolutionFile(path.c_str(), &cfg);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.printed);
        if (*c.reported) {
            EXPECT_NE(err.find(path), std::string::npos) << err;
            EXPECT_EQ(err.substr(err.size() - std::strlen(c.reported)), c.reported) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(cfg.screenWidth, 800u);
        EXPECT_EQ(cfg.sheetHeight, 576u);
        std::remove(path.c_str());
        rmdir(path.c_str());
    }
    // A file that can be read is read.
    harness::WriteFile(path, "1024 768 1920 1080 1");
    ResolutionConfig cfg = {800, 600, 720, 576, 0};
    testing::internal::CaptureStdout();
    ReadResolutionFile(path.c_str(), &cfg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cfg.sheetWidth, 1920u);
    EXPECT_EQ(cfg.fullScreen, 1);
}

// Refused sizes are named with the file they came from, the file's text
// quoted, each size as read and the sizes accepted, whichever of them is out
// of range.
TEST(ResolutionFile, RefusedSizesNameTheFileTheSizesAndTheRanges) {
    harness::TempDir dir;
    const std::string path = dir.path() + "/resolution.cfg";
    const char* ranges = "a screen may be 800 to 3000 wide and 600 to 2500 high, a sheet 32 to "
                         "4096 wide and 32 to 1744 high.";
    const std::string nines(100000, '9');
    // Two-byte characters from the 18th byte on, so that the 61st byte is
    // the second half of one.
    std::string accented = "700 600 720 576 x";
    for (int i = 0; i < 30; i++)
        accented += "\xc3\xa9";
    struct Case {
        std::string line;
        std::string quoted;
        const char* read;
    } cases[] = {
        {"700 600 720 576 0", "700 600 720 576 0",
         "a screen of 700 x 600 and a sheet of 720 x 576"},
        {"800 2501 720 576 0", "800 2501 720 576 0",
         "a screen of 800 x 2501 and a sheet of 720 x 576"},
        {"3001 600 720 576 0", "3001 600 720 576 0",
         "a screen of 3001 x 600 and a sheet of 720 x 576"},
        {"800 600 4097 576 0", "800 600 4097 576 0",
         "a screen of 800 x 600 and a sheet of 4097 x 576"},
        {"800 600 720 31 0", "800 600 720 31 0", "a screen of 800 x 600 and a sheet of 720 x 31"},
        {"-800 600 720 576 0", "-800 600 720 576 0",
         "a screen of -800 x 600 and a sheet of 720 x 576"},
        // A number longer than a field is split among the fields: the sizes
        // named are the ones read, the line shows what the file wrote.
        {"800 600 20000 20000 0", "800 600 20000 20000 0",
         "a screen of 800 x 600 and a sheet of 2000 x 0"},
        {"20000 20000 720 576 0", "20000 20000 720 576 0",
         "a screen of 2000 x 0 and a sheet of 2000 x 0"},
        {"123456789012 600 720 576", "123456789012 600 720 576",
         "a screen of 1234 x 5678 and a sheet of 9012 x 600"},
        {"123456789012", "123456789012", "a screen of 1234 x 5678 and a sheet of 9012 x 576"},
        {"0x320 600 720 576 0", "0x320 600 720 576 0",
         "a screen of 50 x 0 and a sheet of 600 x 720"},
        {"0x300 600 720 576 0", "0x300 600 720 576 0",
         "a screen of 48 x 0 and a sheet of 600 x 720"},
        {"800 600 20000", "800 600 20000", "a screen of 800 x 600 and a sheet of 2000 x 0"},
        // Fields the file does not set keep their sizes.
        {"700", "700", "a screen of 700 x 600 and a sheet of 720 x 576"},
        // Line ends and tabs show as spaces; the line end that ends the
        // file is left out.
        {"800\t600\r\n720\n31\n", "800 600  720 31",
         "a screen of 800 x 600 and a sheet of 720 x 31"},
        // A long line is cut after 60 bytes, or before a character that
        // would be split there.
        {nines, nines.substr(0, 60) + "...", "a screen of 9999 x 9999 and a sheet of 9999 x 9999"},
        {accented, accented.substr(0, 59) + "...",
         "a screen of 700 x 600 and a sheet of 720 x 576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        harness::WriteFile(path, c.line);
        ResolutionConfig cfg = {800, 600, 720, 576, 0};
        ReadResolutionFile(path.c_str(), &cfg);
        ASSERT_FALSE(SizesAccepted(cfg));
        EXPECT_EQ(SizesRefused(path.c_str(), cfg), "Invalid params in " + path + ": " + c.read +
                                                       " were read from \"" + c.quoted + "\"; " +
                                                       ranges);
    }
    // The ranges given are the ones accepted: their ends pass, one past fails.
    for (const ResolutionConfig& ok :
         {ResolutionConfig{800, 600, 32, 32, 0}, ResolutionConfig{3000, 2500, 4096, 1744, 0}})
        EXPECT_TRUE(SizesAccepted(ok));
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
