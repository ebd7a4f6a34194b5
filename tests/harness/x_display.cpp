#include "tests/harness/x_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "shell/platform/x_server.h"

namespace harness {
namespace {

// Each wait only ends a wait for what never comes: a server or a window
// manager starts within a second or two even on a busy machine.
constexpr int kStartLimitMs = 30000;
// Starts of a window manager that ends before it frames a window.
constexpr int kManagerStarts = 5;

// Starts argv[0] (found on $PATH) with its output thrown away, or kept in
// file `said` when that is >= 0, and with fd `keep` as its descriptor 3 when
// keep >= 0; -1 when it could not be started. The program is sent SIGTERM
// when this process ends, however it ends: a test that crashes, or that its
// time limit stops, leaves no server behind.
pid_t Spawn(const std::vector<const char*>& argv, int keep, int said = -1) {
    std::vector<char*> args;
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    // The child tells of a failed exec through this pipe; it closes on a
    // good one.
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(said >= 0 ? said : null, 1);
            dup2(said >= 0 ? said : null, 2);
        }
        if (keep >= 0 && dup2(keep, 3) < 0) _exit(127);
        execvp(args[0], args.data());
        const int e = errno;
        ssize_t unused = write(told[1], &e, sizeof e);
        (void)unused;
        _exit(127);
    }
    close(told[1]);
    if (pid < 0) {
        close(told[0]);
        return -1;
    }
    int e = 0;
    ssize_t n;
    while ((n = read(told[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(told[0]);
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void End(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Whether process pid, a child of ours, has ended; reaps it if so.
bool ChildEnded(pid_t pid) {
    int status;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// The last line that a program wrote to file fd, trimmed; "(nothing)" when
// it wrote none.
std::string LastLine(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while (text.size() < 65536 && (n = pread(fd, buf, sizeof buf, at)) > 0) {
        text.append(buf, size_t(n));
        at += n;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t nl = text.rfind('\n');
    if (nl != std::string::npos) text.erase(0, nl + 1);
    return text.empty() ? "(nothing)" : text;
}

enum class Framing { Framed, NotYet, ManagerEnded };

// Whether a window manager (process `manager`) frames a window mapped now.
// One that has only just started may have named itself on the root and
// still pass over a window mapped then, so a probe window is mapped until
// one is framed. A parent the server could not tell is no frame.
Framing FramesNewWindows(Display* d, pid_t manager, int limitMs) {
    const Window root = DefaultRootWindow(d);
    const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    Framing framing = Framing::NotYet;
    for (;;) {
        const Window parent = ParentOf(d, probe);
        if (parent != None && parent != root) {
            framing = Framing::Framed;
            break;
        }
        if (ChildEnded(manager)) {
            framing = Framing::ManagerEnded;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return framing;
}

} // namespace

unsigned long ParentOf(_XDisplay* d, unsigned long w) {
    Window root = None, parent = None, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return None;
    if (children) XFree(children);
    return parent;
}

XDisplay::XDisplay(int width, int height, bool windowManager, const char* managerProgram) {
    if (const char* d = std::getenv("DISPLAY")) {
        hadDisplay = true;
        oldDisplay = d;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        failure = "no pipe for the server's display number";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp"},
                   fds[1]);
    close(fds[1]);
    serverStarted = server;
    if (server < 0) {
        close(fds[0]);
        Fail("Xvfb could not be started (is it installed?)");
        return;
    }
    // The server writes its display number and a newline once it listens.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, kStartLimitMs) > 0) {
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        Fail("Xvfb did not say its display number");
        return;
    }
    name = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", name.c_str(), 1);
    if (!windowManager) return;
    const std::string program = managerProgram;
    // The program's own connection, tried again while a busy server turns
    // it away; $DISPLAY names this server now.
    Display* d = OpenXDisplay();
    if (!d) {
        Fail("no connection to " + name);
        return;
    }
    // A busy server may turn the window manager's own connection away too,
    // and it then ends at once: it is started again, a few times within the
    // same wait. One that keeps ending fails the start with what it said.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    std::string said;
    int starts = 0;
    Framing framing = Framing::ManagerEnded;
    while (framing != Framing::Framed && std::chrono::steady_clock::now() < end) {
        if (framing == Framing::ManagerEnded) {
            if (starts == kManagerStarts) break;
            const int out = memfd_create("window-manager-output", MFD_CLOEXEC);
            manager = Spawn({managerProgram}, -1, out);
            starts++;
            if (manager < 0) {
                if (out >= 0) close(out);
                XCloseDisplay(d);
                Fail(program + " could not be started (is it installed?)");
                return;
            }
            if (managerOutput >= 0) close(managerOutput);
            managerOutput = out;
        }
        framing = FramesNewWindows(d, manager, 1000);
        if (framing == Framing::ManagerEnded) {
            manager = -1;
            said = managerOutput >= 0 ? LastLine(managerOutput) : "(its output was not kept)";
            std::fprintf(stderr, "%s ended before it framed a window (start %d): %s\n",
                         program.c_str(), starts, said.c_str());
        }
    }
    XCloseDisplay(d);
    if (framing == Framing::ManagerEnded)
        Fail(program + " ended before it framed a window, " + std::to_string(starts) +
             " starts; it said: " + said);
    else if (framing != Framing::Framed)
        Fail(program + " did not frame a window");
}

void XDisplay::Fail(const std::string& why) {
    failure = why;
    if (managerOutput >= 0) close(managerOutput);
    managerOutput = -1;
    End(manager);
    End(server);
}

XDisplay::~XDisplay() {
    if (managerOutput >= 0) close(managerOutput);
    End(manager);
    End(server);
    if (hadDisplay)
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace harness
