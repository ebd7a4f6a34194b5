/*
 * Starts the program and keeps its window and sheet sizes between runs. It finds the installation
 * folder (from /proc/self/exe when the marker file is there, else from argv[0], the current folder
 * or PATH), enters it, creates the project folders, and reads and checks resolution.cfg. It then
 * brings up input, sound, graphics and the central object from the factory in that order, runs the
 * main loop, and takes them down again. A failed start returns -1, or kExitInvalidParams for
 * refused sizes. At the end it writes the sizes in force back to resolution.cfg in the form
 * ParseResolutionLine reads.
 */
#include "shell/app/startup.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/message_box.h"
#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/files.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/os_version.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/safe_file.h"
#include "shell/platform/sound.h"
#include "shell/platform/tick_timer.h"

namespace {

// FolderFromSelf and the current-folder case of FolderFromArgv accept a folder only when this file
// can be opened in it; an absolute argv[0] and the PATH search do not look for it.
const char kMarkerFile[] = "magicvel40.txt";
const char kExecutableName[] = "vel";

bool FileReadable(const std::string& path) {
    // Only whether the file opens matters, so no failure reason is asked for and the descriptor is
    // closed at once.
    const int fd = OpenRegularFile(path.c_str(), nullptr);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    // S_ISREG keeps a folder named "vel" on PATH from being taken for the program.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FolderOf(const std::string& path) {
    // Keeps the trailing '/': "/opt/vel/vel" gives "/opt/vel/". A path without '/' gives "", since
    // npos + 1 wraps to 0.
    return path.substr(0, path.find_last_of('/') + 1);
}

// The executable's folder as the system knows it, when the marker is there.
std::string FolderFromSelf() {
    char buf[4096];
    // readlink does not end the text with a NUL, so one byte is held back for the terminator
    // written at buf[n].
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    std::string folder = FolderOf(buf);
    return FileReadable(folder + kMarkerFile) ? folder : "";
}

std::string FolderFromArgv(const char* argv0) {
    std::string arg = argv0 ? argv0 : "";
    // An absolute argv[0] is taken as it stands, without the marker check.
    if (!arg.empty() && arg[0] == '/') return FolderOf(arg);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) {
        // With cwd "/home/u" and argv[0] "bin/vel" this gives "/home/u/bin/".
        std::string folder = FolderOf(std::string(cwd) + "/" + arg);
        if (FileReadable(folder + "/" + kMarkerFile)) return folder;
    }
    // As a shell would: the first executable "vel" along PATH.
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    // Using <= lets a trailing ':' or an empty PATH produce one last empty entry, which becomes
    // "."; so "/usr/bin:" tries "/usr/bin/vel", then "./vel".
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + kExecutableName;
        if (IsExecutableFile(candidate)) return FolderOf(candidate);
        start = end + 1;
    }
    return "";
}

// Field i of resolution.cfg: up to `width` characters (0: any) read like an
// integer literal. Returns false when no number starts here.
bool ReadField(const char*& p, int width, long long* out) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        p++;
    char field[64];
    size_t n = 0;
    // A width of 0 still stops at 63 characters, the buffer's limit.
    size_t limit = width ? size_t(width) : sizeof field - 1;
    while (p[n] && n < limit && n < sizeof field - 1 && !std::strchr(" \t\n\r\v\f", p[n])) {
        field[n] = p[n];
        n++;
    }
    field[n] = 0;
    if (!n) return false;
    char* end = nullptr;
    // Base 0 reads a sign, a "0x" prefix as hex and a leading 0 as octal: "0x20" gives 32.
    long long v = std::strtoll(field, &end, 0);
    if (end == field) return false;
    *out = v;
    // Only the characters strtoll used are passed over. For "1024x" the field yields 1024, p stops
    // at "x", and the next read fails there.
    p += end - field;
    return true;
}

// The file's text for a one-line message: line ends, tabs and other control
// characters as spaces, without the whitespace that ends it, and past
// kQuotedChars bytes cut (never inside a UTF-8 character) and ended with
// "...", as the program's other shortened texts are.
constexpr size_t kQuotedChars = 60;

std::string QuotedLine(const std::string& text) {
    std::string line = text;
    for (char& ch : line)
        if (u8(ch) < 32 || u8(ch) == 127) ch = ' ';
    // A line made only of spaces is erased whole, since npos + 1 is 0.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.size() <= kQuotedChars) return line;
    size_t cut = kQuotedChars;
    // Steps back over UTF-8 continuation bytes, so the cut falls before the first byte of a
    // character and the "..." follows whole characters.
    while (cut > 0 && (u8(line[cut]) & 0xC0) == 0x80)
        cut--;
    return line.substr(0, cut) + "...";
}

} // namespace

// Screen width and height, then sheet width and height, each at most four characters. Reading
// stops at the first field that is not a number, and later fields keep the values cfg already
// held.
void ParseResolutionLine(const char* text, ResolutionConfig* cfg) {
    const char* p = text;
    u32* sizes[4] = {&cfg->screenWidth, &cfg->screenHeight, &cfg->sheetWidth, &cfg->sheetHeight};
    cfg->line = text;
    long long v;
    for (u32* field : sizes) {
        // A negative number wraps in the u32 cast: "-800" becomes 4294966496. SizesAccepted
        // refuses it, and SizesRefused prints it back as -800.
        if (!ReadField(p, 4, &v)) return;
        *field = u32(v);
    }
    // The optional fifth field, of any width, sets full screen when nonzero.
    if (ReadField(p, 0, &v)) cfg->fullScreen = v != 0;
}

void ReadResolutionFile(const char* path, ResolutionConfig* cfg) {
    std::string why;
    if (FILE* f = OpenRegularStream(path, &why)) {
        char line[512] = {};
        // At most 511 bytes are read. ReadField skips newlines too, so the fields may span lines.
        size_t n = std::fread(line, 1, sizeof line - 1, f);
        line[n] = 0;
        std::fclose(f);
        ParseResolutionLine(line, cfg);
        return;
    }
    struct stat st;
    // Only a file that does not exist gets the quiet defaults message. Any other failure, such as
    // a folder or a refused permission, prints the opener's reason to stderr.
    if (stat(path, &st) != 0 && errno == ENOENT) {
        std::printf("No resolution file. Using defaults\n");
        return;
    }
    // Adds a full stop so the reason ends as a sentence before "Using defaults".
    if (!why.empty() && why.back() != '.') why += '.';
    std::fprintf(stderr, "The resolution file %s cannot be read: %s Using defaults\n", path,
                 why.c_str());
}

bool SizesAccepted(const ResolutionConfig& c) {
    return c.sheetWidth >= kMinSheetWidth && c.sheetWidth <= kMaxSheetWidth &&
           c.sheetHeight >= kMinSheetHeight && c.sheetHeight <= kMaxSheetHeight &&
           c.screenWidth >= kMinScreenWidth && c.screenWidth <= kMaxScreenWidth &&
           c.screenHeight >= kMinScreenHeight && c.screenHeight <= kMaxScreenHeight;
}

std::string SizesRefused(const char* path, const ResolutionConfig& c) {
    // The sizes as they were read, each field at most four characters of the
    // file's text, and the sizes the file did not set as they stand; signed,
    // so that "-800" reads back as written.
    const u32 inForce[4] = {c.screenWidth, c.screenHeight, c.sheetWidth, c.sheetHeight};
    std::string size[4];
    for (size_t i = 0; i < 4; i++)
        size[i] = std::to_string(i32(inForce[i]));
    char ranges[200];
    std::snprintf(ranges, sizeof ranges,
                  "a screen may be %u to %u wide and %u to %u high, a sheet %u to %u wide and "
                  "%u to %u high.",
                  kMinScreenWidth, kMaxScreenWidth, kMinScreenHeight, kMaxScreenHeight,
                  kMinSheetWidth, kMaxSheetWidth, kMinSheetHeight, kMaxSheetHeight);
    // The path is cut to 1000 characters to keep the message bounded.
    return "Invalid params in " + std::string(path).substr(0, 1000) + ": a screen of " + size[0] +
           " x " + size[1] + " and a sheet of " + size[2] + " x " + size[3] + " were read from \"" +
           QuotedLine(c.line) + "\"; " + ranges;
}

bool FindInstallFolder(const char* argv0) {
    std::string folder = FolderFromSelf();
    // The /proc answer comes first because it does not depend on how the program was started.
    if (folder.empty()) folder = FolderFromArgv(argv0);
    static char message[600];
    if (folder.empty()) {
        std::snprintf(message, sizeof message, "VELMAIN ERROR 7: %s", kExecutableName);
        ShowMessage("Error", message);
        return false;
    }
    if (folder.back() != '/') folder += '/';
    // Uses >= because the terminator needs one more byte; a shorter folder then fits the strcpy
    // below.
    if (folder.size() >= kInstallFolderSize) {
        std::snprintf(message, sizeof message,
                      "The installation folder path is too long (at most %u characters): %.400s",
                      unsigned(kInstallFolderSize - 1), folder.c_str());
        ShowMessage("Error", message);
        return false;
    }
    std::strcpy(installFolder, folder.c_str());
    return true;
}

void CreateProjectFolders() {
    std::strcpy(defaultProjectsPath, installFolder);
    std::strcpy(settingsFolder, installFolder);
    std::string root = std::string(installFolder) + "/vel_projects";
    // Folders that exist already are fine: failures are ignored.
    mkdir(root.c_str(), 0777);
    mkdir((root + "/Scratch").c_str(), 0777);
    for (const char* sub : {"anims", "frames", "layout", "cutouts", "misc"})
        mkdir((root + "/Scratch/" + sub).c_str(), 0777);
}

int RunProgram(int argc, char** argv, CAbstractProgram* (*factory)()) {
    std::printf("VEL starting up...\n");
    if (!CheckOSVersion()) {
        std::printf("System too old! (before 10.3)\n");
        return 0;
    }
    // Set aside before anything else takes memory: when memory runs out, the
    // program lets it go and goes on.
    memory_reserve::Install();
    appActive = 1;
    if (!FindInstallFolder(argc > 0 ? argv[0] : nullptr)) return -1;
    // After this, relative paths resolve inside the installation folder.
    if (chdir(installFolder) != 0) {
        std::printf("Cannot enter the installation folder %s\n", installFolder);
        return -1;
    }
    CreateProjectFolders();

    // Defaults: an 800 x 600 screen, a 720 x 576 sheet, windowed. Fields the file leaves unset
    // keep these values.
    ResolutionConfig cfg = {800, 600, 720, 576, 0};
    // The settings folder ends in '/'.
    std::string cfgPath = std::string(settingsFolder) + "resolution.cfg";
    ReadResolutionFile(cfgPath.c_str(), &cfg);
    // Only argv[1] is checked, both here and for "-noframe" below, so only one of the two can be
    // given in a run.
    if (argc > 1 && std::strcmp(argv[1], "fullscreen") == 0) cfg.fullScreen = 1;
    if (!SizesAccepted(cfg)) {
        std::fprintf(stderr, "%s\n", SizesRefused(cfgPath.c_str(), cfg).c_str());
        return kExitInvalidParams;
    }
    fullScreen = cfg.fullScreen;
    sheetWidth = cfg.sheetWidth;
    sheetHeight = cfg.sheetHeight;
    if (argc > 1 && std::strcmp(argv[1], "-noframe") == 0) noWindowFrame = 1;
    SetScreenGeometry(cfg.screenWidth, cfg.screenHeight);
    InitPenInput();

    std::printf("debug test 0\n");
    CStdFileSystem stdFileSystem;
    theFileSystemList.Add(&stdFileSystem);
    // The guard removes the file system on every later return, the normal end included, before
    // stdFileSystem goes out of scope.
    struct FileSystemGuard {
        CStdFileSystem* fs;
        ~FileSystemGuard() { theFileSystemList.Remove(fs); }
    } fsGuard{&stdFileSystem};

    if (!KeyQueue::Init()) return -1;
    theSoundSystem.Open();

    std::printf("debug test 0a\n");
    std::fflush(stdout);
    if (!theGraphicsSystem.Init()) {
        theSoundSystem.Close();
        return -1;
    }
    std::printf("debug test 1\n");
    std::fflush(stdout);
    if (!theGraphicsSystem.SetVideoMode(i32(screenWidth), i32(screenHeight), 8)) {
        std::fprintf(stderr, " * GFX-modeset went wrong\n");
        theSoundSystem.Close();
        theGraphicsSystem.Shutdown();
        return -1;
    }
    quitFlag = 0;
    CAbstractProgram* program = factory ? factory() : nullptr;
    if (!program) {
        theSoundSystem.Close();
        theGraphicsSystem.Shutdown();
        return -1;
    }
    std::printf("debug test 2\n");
    std::fflush(stdout);
    if (!program->Init()) {
        std::printf("debug test 2a\n");
        std::fflush(stdout);
        // The reason is taken before Shutdown and delete, while the program still exists.
        const std::string why = program->InitFailure();
        program->Shutdown();
        delete program;
        theSoundSystem.Close();
        theGraphicsSystem.Shutdown();
        // Said once the window is gone, so that nothing covers the message.
        if (!why.empty()) ShowMessage("Error", why.c_str());
        return -1;
    }
    std::printf("debug test 3\n");
    std::fflush(stdout);
    theTickTimer.Start(100);
    penDown = 0;
    pointerX = pointerY = 0;
    penPressure = 0;
    InstallTabletHandlers();

    RunMainLoop(program);

    // The sound device closes before SDL shuts down, which would otherwise
    // wait for an audio thread that the parked device keeps waiting.
    theSoundSystem.Close();
    theGraphicsSystem.Shutdown();
    program->Shutdown();
    delete program;
    events::Reset();
    KeyQueue::Shutdown();

    // These are the sizes in force after the run, in the order ParseResolutionLine reads them, so
    // the next start opens with the same window and sheet.
    char text[64];
    int len = std::snprintf(text, sizeof text, "%u %u %u %u %u", unsigned(screenWidth),
                            unsigned(screenHeight), unsigned(sheetWidth), unsigned(sheetHeight),
                            unsigned(fullScreen ? 1 : 0));
    std::string error;
    // Written after everything is shut down. A failed write makes an otherwise normal run return
    // -1.
    if (!WriteFileSafely(cfgPath.c_str(), text, size_t(len), &error)) {
        // The writer's reason names the file: a permission, a read-only
        // disk, a folder or a pipe in its place.
        std::printf("Cannot keep the window and sheet sizes: %s\n", error.c_str());
        return -1;
    }
    return 0;
}

int SDL_main(int argc, char** argv) {
    // SDL's entry point: the program runs with the central object as its factory.
    return RunProgram(argc, argv, CreateCentralObject);
}
