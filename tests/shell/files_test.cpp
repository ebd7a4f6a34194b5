/*
 * Checks the platform file layer: CStdFileSystem's fixed table of open handles, CFileSystemList's
 * four-member list and whole-file loading, CLinuxDir's folder and file listing, and SafeFileWriter
 * with WriteFileSafely, which replace a target only once all of the content is written. Each test
 * works in its own harness TempDir. The helpers in the second namespace report a path's permission
 * bits and count what a folder lists as files, so a leftover temporary raises the count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "shell/platform/files.h"
#include "shell/platform/safe_file.h"
#include "tests/harness/harness.h"

namespace {

TEST(StdFileSystem, TwentyFiveHandlesThenNullAndSlotsAreReused) {
    harness::TempDir dir;
    std::string path = dir.File("a.bin");
    harness::WriteFile(path, "hello");
    CStdFileSystem fs;
    std::vector<FileHandleSlot*> open;
    // Twenty-five opens of one file succeed and the twenty-sixth returns null, so the table holds
    // 25 handles. Closing slot 7 frees it, and the next open gets that same slot back.
    for (int i = 0; i < 25; i++) {
        open.push_back(fs.Open(path.c_str(), "rb", nullptr));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    EXPECT_EQ(fs.Open(path.c_str(), "rb", nullptr), nullptr);
    EXPECT_EQ(fs.Close(open[7]), 0);
    EXPECT_EQ(fs.Open(path.c_str(), "rb", nullptr), open[7]);
    EXPECT_EQ(fs.Open(dir.File("missing").c_str(), "rb", nullptr), nullptr);

    char buf[8] = {};
    // The file holds 5 bytes, so asking for 8 reads 5 and leaves the position at 5. Seek with
    // origin 0 goes to offset 1 from the start, so the next byte read is the 'e' of hello.
    EXPECT_EQ(fs.Read(buf, 1, 8, open[0]), 5u);
    EXPECT_EQ(fs.Tell(open[0]), 5);
    EXPECT_EQ(fs.Seek(open[0], 1, 0), 0);
    EXPECT_EQ(fs.Read(buf, 1, 1, open[0]), 1u);
    EXPECT_EQ(buf[0], 'e');
    // A handle that is not open answers as the interface says.
    FileHandleSlot stranger{0, 3};
    EXPECT_EQ(fs.Close(&stranger), -1);
    EXPECT_EQ(fs.Tell(&stranger), -1);
    EXPECT_EQ(fs.Read(buf, 1, 1, &stranger), 0u);
    // The destructor closes the rest.
}

TEST(FileSystemList, HoldsFourAndLoadsWholeFiles) {
    harness::TempDir dir;
    std::string path = dir.File("data.bin");
    harness::WriteFile(path, std::string("abc\0def", 7));
    CFileSystemList list;
    CStdFileSystem a, b, c, d, e;
    // The list takes four file systems: Add answers 1 for each of them and 0 for a fifth.
    EXPECT_EQ(list.Add(&a), 1u);
    EXPECT_EQ(list.Add(&b), 1u);
    EXPECT_EQ(list.Add(&c), 1u);
    EXPECT_EQ(list.Add(&d), 1u);
    EXPECT_EQ(list.Add(&e), 0u);
    // Find answers null for a null path or a file no member can open. Otherwise it gives the
    // member that opens the path, here a, the first one added.
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.Find(path.c_str()), &a);
    EXPECT_EQ(list.Find(dir.File("none").c_str()), nullptr);

    size_t size = 0;
    // With no buffer given, LoadFile allocates one that the caller releases with delete[], and
    // reports the size through the last argument. The embedded zero byte shows that all 7 bytes
    // are read.
    u8* data = list.LoadFile(path.c_str(), nullptr, 0, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 7), std::string("abc\0def", 7));
    delete[] data;

    // A 4-byte buffer for a 7-byte file gives null; a 16-byte buffer is filled and returned as it
    // is.
    u8 small[4];
    EXPECT_EQ(list.LoadFile(path.c_str(), small, sizeof small), nullptr)
        << "a caller's buffer that is too small is never overrun";
    u8 big[16];
    EXPECT_EQ(list.LoadFile(path.c_str(), big, sizeof big), big);
}

TEST(LinuxDir, ListsFoldersAndFilesWithSizes) {
    harness::TempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    harness::WriteFile(dir.File("file.txt"), "12345");
    ASSERT_EQ(symlink(dir.File("sub").c_str(), dir.File("link").c_str()), 0);
    // One link points at the subfolder, the other at a target that does not exist.
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("broken").c_str()), 0);
    std::string base = dir.path() + "/";

    CLinuxDir lister;
    std::set<std::string> folders;
    for (const char* n = lister.FindFirstDir(base.c_str()); n; n = lister.FindNextDir())
        folders.insert(n);
    // The dot entries and the link to a folder list as folders, while the broken link lists as a
    // file.
    EXPECT_EQ(folders, (std::set<std::string>{".", "..", "sub", "link"}));

    std::set<std::string> files;
    for (const char* n = lister.FindFirstFile(base.c_str()); n; n = lister.FindNextFile()) {
        files.insert(n);
        if (std::string(n) == "file.txt") {
            // After each step of the listing, LastFileSize and LastFileTime describe the entry
            // just returned.
            EXPECT_EQ(lister.LastFileSize(), 5u);
            EXPECT_GT(lister.LastFileTime(), 0u);
        }
    }
    EXPECT_EQ(files, (std::set<std::string>{"file.txt", "broken"}));
    EXPECT_EQ(lister.FindFirstDir((base + "nowhere/").c_str()), nullptr);

    // Every drive letter from C to Z is refused with 0, and the drive stays C.
    for (char c = 'C'; c <= 'Z'; c++)
        EXPECT_EQ(lister.SetDrive(c), 0u);
    EXPECT_EQ(lister.GetDrive(), 'C');
    // PathDepth gives 2 for /a/b/c whether or not a slash ends it, and 0 for an empty path.
    EXPECT_EQ(lister.PathDepth("/a/b/c/"), 2u);
    EXPECT_EQ(lister.PathDepth("/a/b/c"), 2u);
    EXPECT_EQ(lister.PathDepth(""), 0u);
}

TEST(LinuxDir, FolderWithoutSubfoldersEndsAfterDots) {
    harness::TempDir dir;
    CLinuxDir lister;
    std::string base = dir.path() + "/";
    // An empty folder still lists '.' and '..' as folders, and the listing then ends with null.
    EXPECT_NE(lister.FindFirstDir(base.c_str()), nullptr);
    EXPECT_NE(lister.FindNextDir(), nullptr);
    EXPECT_EQ(lister.FindNextDir(), nullptr);
}

TEST(SafeFileWriter, ReplacesTheFileOnlyWhenEverythingWasWritten) {
    harness::TempDir dir;
    std::string path = dir.File("doc.bin");
    harness::WriteFile(path, "old");
    {
        SafeFileWriter w;
        ASSERT_TRUE(w.Open(path.c_str()));
        w.Write("new contents", 12);
        EXPECT_EQ(harness::ReadFile(path), "old") << "nothing replaced before commit";
        // Dropped without commit: the old file stays, no temporary is left.
    }
    EXPECT_EQ(harness::ReadFile(path), "old");
    CLinuxDir lister;
    int entries = 0;
    for (const char* n = lister.FindFirstFile((dir.path() + "/").c_str()); n;
         n = lister.FindNextFile())
        entries++;
    EXPECT_EQ(entries, 1);

    SafeFileWriter w;
    ASSERT_TRUE(w.Open(path.c_str()));
    ASSERT_TRUE(w.Write("VELC    ", 8));
    ASSERT_TRUE(w.WriteU32(0x01020304));
    u32 length = 12;
    // Patch overwrites 4 bytes at offset 4 of what was already written, turning the spaces into
    // the length 12. The expected bytes show both numbers stored low byte first.
    ASSERT_TRUE(w.Patch(4, &length, 4));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(harness::ReadFile(path), std::string("VELC\x0c\0\0\0\x04\x03\x02\x01", 12));
}

TEST(SafeFileWriter, FailureLeavesTheOldFileAndSaysWhy) {
    harness::TempDir dir;
    // The target cannot be replaced (it is a folder with something in it).
    std::string target = dir.File("doc");
    // A folder with a file in it cannot be replaced by a file, so the write fails. The error names
    // the target and the folder's file keeps its content.
    mkdir(target.c_str(), 0755);
    harness::WriteFile(target + "/inside", "keep");
    std::string error;
    EXPECT_FALSE(WriteFileSafely(target.c_str(), "new", 3, &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(harness::ReadFile(target + "/inside"), "keep");
    int entries = 0;
    CLinuxDir lister;
    for (const char* n = lister.FindFirstFile((dir.path() + "/").c_str()); n;
         n = lister.FindNextFile())
        entries++;
    EXPECT_EQ(entries, 0) << "no temporary file is left behind";

    // A folder that does not exist cannot even be started.
    EXPECT_FALSE(WriteFileSafely(dir.File("no/such/file").c_str(), "x", 1, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace

namespace {

// Permission bits of the path, or 0 when stat fails.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Counts the entries CLinuxDir lists as files in folder.
int ListedFiles(const std::string& folder) {
    int n = 0;
    CLinuxDir lister;
    for (const char* e = lister.FindFirstFile((folder + "/").c_str()); e; e = lister.FindNextFile())
        n++;
    return n;
}

TEST(SafeFileWriter, KeepsTheTargetsModeAndWritesThroughLinks) {
    harness::TempDir dir;
    const std::string path = dir.File("resolution.cfg");
    harness::WriteFile(path, "old");
    // The target is made 0600 so that the replacement can be checked for the same bits.
    chmod(path.c_str(), 0600);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path.c_str(), "new", 3, &error)) << error;
    EXPECT_EQ(ModeOf(path), 0600u) << "the replacement keeps the mode";

    // A link: the file it names is replaced, the link stays a link.
    mkdir(dir.File("real").c_str(), 0755);
    harness::WriteFile(dir.File("real/anim.KEL"), "old");
    // The relative link target resolves against the link's own folder, so the write must reach
    // real/anim.KEL.
    ASSERT_EQ(symlink("real/anim.KEL", dir.File("link.KEL").c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(dir.File("link.KEL").c_str(), "new", 3, &error)) << error;
    struct stat st;
    ASSERT_EQ(lstat(dir.File("link.KEL").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(harness::ReadFile(dir.File("real/anim.KEL")), "new");
}

TEST(SafeFileWriter, RefusesATargetThatMayNotBeWritten) {
    harness::TempDir dir;
    const std::string path = dir.File("resolution.cfg");
    harness::WriteFile(path, "old");
    // With a read-only target, the write is refused with a permission message, the old content is
    // kept and no temporary is left.
    chmod(path.c_str(), 0444);
    std::string error;
    EXPECT_FALSE(WriteFileSafely(path.c_str(), "new", 3, &error));
    EXPECT_NE(error.find("Permission problem"), std::string::npos) << error;
    EXPECT_EQ(harness::ReadFile(path), "old");
    EXPECT_EQ(ListedFiles(dir.path()), 1);
}

TEST(SafeFileWriter, TemporaryFilesAreHiddenAndStaleOnesAreRemoved) {
    harness::TempDir dir;
    // What a save killed midway left: the writer's name with the id of a
    // process that has ended, beside a save of a live process.
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string stale =
        dir.File(std::string(kSafeWriterTempPrefix) + std::to_string(child) + "-abcdef");
    const std::string live =
        dir.File(std::string(kSafeWriterTempPrefix) + std::to_string(getppid()) + "-abcdef");
    harness::WriteFile(stale, "half");
    harness::WriteFile(live, "busy");
    EXPECT_TRUE(IsSafeWriterTemporary(kSafeWriterTempPrefix));
    EXPECT_FALSE(IsSafeWriterTemporary("walk.KEL"));

    // Opening a writer in the folder removes temporaries of ended processes and keeps those whose
    // process is still running.
    SafeFileWriter w;
    ASSERT_TRUE(w.Open(dir.File("walk.KEL").c_str()));
    struct stat st;
    EXPECT_NE(stat(stale.c_str(), &st), 0) << "the dead process's file is gone";
    EXPECT_EQ(stat(live.c_str(), &st), 0) << "a running process's save is left alone";
    ASSERT_TRUE(w.Write("x", 1));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(harness::ReadFile(dir.File("walk.KEL")), "x");
}

} // namespace
