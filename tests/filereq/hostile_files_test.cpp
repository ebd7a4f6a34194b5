// Every reader and writer of the program meets names that are not plain
// files: a link to a character device, a FIFO, a folder, a socket and a link
// loop. A read refuses at once and says why (a FIFO must not block it, a
// device must not feed it for ever); a write refuses and leaves the thing
// as it was.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "filereq/cutout_file.h"
#include "filereq/image_file.h"
#include "filereq/image_sequence.h"
#include "filereq/layout_image.h"
#include "shell/platform/files.h"
#include "shell/platform/safe_file.h"
#include "shell/platform/sound.h"
#include "shell/screen/raw.h"
#include "tests/functions/program_fixture.h"

namespace {

// What a hostile name is, as lstat and readlink see it.
struct Seen {
    mode_t mode = 0;
    dev_t rdev = 0;
    ino_t ino = 0;
    std::string link;
    bool operator==(const Seen& o) const {
        return mode == o.mode && rdev == o.rdev && ino == o.ino && link == o.link;
    }
};

Seen Look(const std::string& path) {
    Seen s;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return s;
    s.mode = st.st_mode;
    s.rdev = st.st_rdev;
    s.ino = st.st_ino;
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n > 0) s.link.assign(buf, size_t(n));
    return s;
}

struct Hostile {
    const char* what;
    // Makes the thing at path (in a folder of its own); false when it
    // cannot be made here.
    std::function<bool(const std::string& path)> make;
};

// A socket bound at path; the descriptor stays open until the end.
std::vector<int> sockets;
bool MakeSocket(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockets.push_back(fd);
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// A device node of its own (zero's numbers: reading it never ends) in the
// folder, and a link to it.
bool MakeDeviceLink(const std::string& path) {
    const std::string node = path.substr(0, path.find_last_of('/')) + "/zero-device";
    return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 &&
           symlink(node.c_str(), path.c_str()) == 0;
}

const Hostile kHostile[] = {
    {"link to a character device", MakeDeviceLink},
    {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }},
    {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }},
    {"socket", MakeSocket},
    {"link loop",
     [](const std::string& p) {
         const std::string other = p + ".other";
         return symlink(other.c_str(), p.c_str()) == 0 && symlink(p.c_str(), other.c_str()) == 0;
     }},
};

struct HostileFiles : functions_test::Program {
    // Runs use(path) on each kind of hostile name called name; use returns
    // "" when it accepted the name, else its message.
    void EachHostile(const char* name, const std::function<std::string(const std::string&)>& use,
                     bool writes) {
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(name) + ", " + h.what);
            harness::TempDir dir;
            const std::string path = dir.File(name);
            if (!h.make(path)) {
                ASSERT_NE(std::string(h.what), "FIFO") << "a FIFO can always be made";
                skipped.push_back(h.what);
                continue;
            }
            const Seen before = Look(path);
            const auto start = std::chrono::steady_clock::now();
            const std::string message = use(path);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_NE(message, "") << "refused with a message";
            // A name that makes the open wait (a FIFO with no writer) waits
            // for ever; the limit is far from any refusal that does not wait.
            EXPECT_LT(took, std::chrono::seconds(20)) << "refused without waiting";
            if (writes) {
                EXPECT_TRUE(Look(path) == before) << "left as it was";
            }
        }
    }
    static void TearDownTestSuite() {
        for (int fd : sockets)
            close(fd);
        sockets.clear();
    }
    std::vector<std::string> skipped;
};

TEST_F(HostileFiles, EveryReaderRefusesWhatIsNotAPlainFile) {
    CImageFile image;
    const std::pair<const char*, std::function<std::string(const std::string&)>> readers[] = {
        {"picture.png",
         [&](const std::string& p) { return image.Load(p.c_str()) ? "" : std::string(image.error); }},
        {"picture.tga",
         [&](const std::string& p) { return image.Load(p.c_str()) ? "" : std::string(image.error); }},
        {"palette.tga",
         [&](const std::string& p) {
             return image.LoadTGA8(p.c_str()) ? "" : std::string(image.error);
         }},
        {"layout.png",
         [&](const std::string& p) {
             const u8* picture = theImageFile.Load(p.c_str());
             return picture && LayoutFromLoadedPicture(*vel, picture, theImageFile.width,
                                                       theImageFile.height)
                        ? ""
                        : std::string(theImageFile.error);
         }},
        {"shot1.png",
         [&](const std::string& p) {
             SequenceImport import({{1, p}}, 1, 1, 1, true);
             while (import.Step(*vel)) {
             }
             return import.Failed() ? import.Error() : std::string();
         }},
        {"walk.KEL",
         [&](const std::string& p) {
             AnimFileReader r;
             return r.Begin(p.c_str(), true, AnimReadTarget()) ? "" : r.Error();
         }},
        {"walk.VEL",
         [&](const std::string& p) {
             AnimFileReader r;
             return r.Begin(p.c_str(), false, AnimReadTarget()) ? "" : r.Error();
         }},
        {"hand.CUT",
         [&](const std::string& p) {
             CutoutFileReader r;
             return r.Begin(p.c_str(), size_t(720) * 576) ? "" : r.Error();
         }},
        {"settings.cfg",
         [&](const std::string& p) {
             std::string why;
             return vel->ReadSettingsFile(p.c_str(), &why) ? "" : why;
         }},
        {"voice.wav",
         [&](const std::string& p) {
             CLinuxSound* s = theSoundSystem.OpenWAVStream(p.c_str());
             if (s) theSoundSystem.CancelWAVStream();
             return s ? "" : theSoundSystem.StreamError();
         }},
        {"gui.raw",
         [&](const std::string& p) {
             CRaw raw;
             return raw.Load(p.c_str()) ? "" : "refused";
         }},
        {"any file",
         [&](const std::string& p) {
             std::vector<u8> bytes;
             std::string why;
             return ReadRegularFile(p.c_str(), 1000, bytes, &why) ? "" : why;
         }},
    };
    for (const auto& [name, read] : readers)
        EachHostile(name, read, false);
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped.size() << " cases not run: a device node can be made only by root";
    }
}

TEST_F(HostileFiles, EveryWriterRefusesAndLeavesTheTargetAsItWas) {
    CImageFile image;
    const u8 picture[4 * 3 * 3] = {};
    const std::pair<const char*, std::function<std::string(const std::string&)>> writers[] = {
        {"raw bytes",
         [](const std::string& p) {
             std::string why;
             return WriteFileSafely(p.c_str(), "abc", 3, &why) ? "" : why;
         }},
        {"picture.tga",
         [&](const std::string& p) {
             return image.Save(p.c_str(), picture, 4, 3) ? "" : std::string(image.error);
         }},
        {"picture.png",
         [&](const std::string& p) {
             return image.Save(p.c_str(), picture, 4, 3) ? "" : std::string(image.error);
         }},
        {"walk.KEL",
         [&](const std::string& p) {
             AnimFileWriter w;
             AnimSaveSource src;
             src.sheet = vel.get();
             if (!w.Begin(p.c_str(), true, src)) return w.Error();
             while (!w.AllFramesWritten())
                 if (!w.Step(32)) return w.Error();
             return w.Finish() ? "" : w.Error();
         }},
        {"settings.cfg",
         [&](const std::string& p) {
             std::string why;
             return vel->SaveSettings(p.c_str(), &why) ? "" : why;
         }},
    };
    for (const auto& [name, write] : writers)
        EachHostile(name, write, true);
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped.size() << " cases not run: a device node can be made only by root";
    }
}

TEST(ReadRegularFile, TakesAPlainFileWithinItsLimitAndNoMore) {
    harness::TempDir dir;
    const std::string path = dir.File("f");
    harness::WriteFile(path, "twelve bytes");
    std::vector<u8> bytes;
    std::string why;
    ASSERT_TRUE(ReadRegularFile(path.c_str(), 12, bytes, &why)) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "twelve bytes");
    EXPECT_FALSE(ReadRegularFile(path.c_str(), 11, bytes, &why));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    EXPECT_TRUE(bytes.empty());
    // Through a link to it: the file it names.
    ASSERT_EQ(symlink(path.c_str(), dir.File("link").c_str()), 0);
    EXPECT_TRUE(ReadRegularFile(dir.File("link").c_str(), 12, bytes, &why)) << why;
    EXPECT_FALSE(ReadRegularFile(dir.File("missing").c_str(), 12, bytes, &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

} // namespace
