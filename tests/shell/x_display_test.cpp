// The tests' private X server leaves nothing running: not after a start that
// failed, not after its test, and not when the process that started it is
// killed, as a test's time limit kills it. A window manager turned away by
// a busy server is started again; one always turned away fails the start
// with its own message.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/harness/x_display.h"

namespace {

// Each wait only ends a wait for what never comes.
constexpr int kLimitMs = 30000;

// Whether process pid has ended: gone, or a zombie that nobody reaped yet.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool EndsInTime(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (!Ended(pid)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether process pid runs program `comm` (and has not ended): a pid that
// was freed may since have been given to another process.
bool Runs(pid_t pid, const std::string& comm) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(in, name) && name == comm && !Ended(pid);
}

TEST(PrivateXServer, AStartThatFailsEndsWhatItStarted) {
    harness::XDisplay display(320, 240, true, "vel-no-such-window-manager");
    ASSERT_FALSE(display.Started());
    EXPECT_NE(display.Failure().find("vel-no-such-window-manager could not be started"),
              std::string::npos)
        << display.Failure();
    ASSERT_FALSE(display.Name().empty()) << "the server never started";
    EXPECT_EQ(display.ServerPid(), -1) << "the failed start kept its server";
    // Decided by the server's own process: its display number is free now,
    // and another test's new server may already answer on it.
    ASSERT_GT(display.ServerStarted(), 0);
    EXPECT_FALSE(Runs(display.ServerStarted(), "Xvfb"))
        << "the failed start left its server running";
}

// The window manager on PATH is the stand-in that a busy server's refusal
// makes of openbox: it ends at once, with openbox's message, on its first
// start on a display ("once") or on every start ("never").
struct RefusedWindowManager : ::testing::Test {
    std::string dir, oldPath;

    void SetUp() override {
        char tmpl[] = "/tmp/vel_wm_stand_in.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char* source = std::getenv("VEL_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (std::string(source) + "/tests/stand_ins:" + oldPath).c_str(), 1);
        setenv("VEL_WM_STAND_IN_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("VEL_WM_STAND_IN");
        unsetenv("VEL_WM_STAND_IN_DIR");
        const int removed = std::system(("rm -rf '" + dir + "'").c_str());
        EXPECT_EQ(removed, 0);
    }
    // How often the stand-in was started on display `name`.
    int Starts(const std::string& name) {
        std::ifstream log(dir + "/starts." + name);
        int n = 0;
        for (std::string line; std::getline(log, line);)
            n++;
        return n;
    }
};

TEST_F(RefusedWindowManager, OneTurnedAwayIsStartedAgain) {
    setenv("VEL_WM_STAND_IN", "once", 1);
    harness::XDisplay display(320, 240, true);
    ASSERT_TRUE(display.Started()) << display.Failure();
    EXPECT_EQ(Starts(display.Name()), 2);
    EXPECT_TRUE(Runs(display.ManagerPid(), "openbox"));
}

TEST_F(RefusedWindowManager, OneAlwaysTurnedAwayFailsWithItsMessage) {
    setenv("VEL_WM_STAND_IN", "never", 1);
    harness::XDisplay display(320, 240, true);
    ASSERT_FALSE(display.Started());
    EXPECT_NE(display.Failure().find("openbox ended before it framed a window"), std::string::npos)
        << display.Failure();
    EXPECT_NE(
        display.Failure().find("Failed to open the display from the DISPLAY environment variable."),
        std::string::npos)
        << display.Failure();
    // A few starts, not the whole wait's worth.
    EXPECT_GT(Starts(display.Name()), 1);
    EXPECT_LE(Starts(display.Name()), 5);
    EXPECT_FALSE(Runs(display.ServerStarted(), "Xvfb"));
}

TEST(PrivateXServer, ServerAndWindowManagerEndWithTheProcessThatStartedThem) {
    int fds[2];
    // Close-on-exec: the programs the child starts must not hold the pipe
    // open, or its end would come only with them.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A test that is killed while its server runs.
        close(fds[0]);
        harness::XDisplay display(320, 240, true);
        const pid_t pids[2] = {display.Started() ? display.ServerPid() : -1,
                               display.Started() ? display.ManagerPid() : -1};
        if (write(fds[1], pids, sizeof pids) != ssize_t(sizeof pids)) _exit(1);
        // Then why the start failed, if it did.
        const std::string& why = display.Failure();
        if (!why.empty() && write(fds[1], why.data(), why.size()) != ssize_t(why.size())) _exit(1);
        close(fds[1]);
        pause();
        _exit(0);
    }
    close(fds[1]);
    pid_t pids[2] = {-1, -1};
    const ssize_t n = read(fds[0], pids, sizeof pids);
    std::string why;
    char buf[512];
    for (ssize_t got; n == ssize_t(sizeof pids) && (got = read(fds[0], buf, sizeof buf)) > 0;)
        why.append(buf, size_t(got));
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(n, ssize_t(sizeof pids));
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_GT(pids[0], 0) << "the server did not start";
    ASSERT_GT(pids[1], 0) << "the window manager did not start";
    EXPECT_TRUE(EndsInTime(pids[0])) << "the server outlived the killed test";
    EXPECT_TRUE(EndsInTime(pids[1])) << "the window manager outlived the killed test";
}

} // namespace
