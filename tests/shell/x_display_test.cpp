// The tests' private X server leaves nothing running: not after a start that
// failed, not after its test, and not when the process that started it is
// killed, as a test's time limit kills it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

TEST(PrivateXServer, AStartThatFailsEndsWhatItStarted) {
    pid_t serverPid = -1;
    std::string name;
    {
        harness::XDisplay display(320, 240, true, "vel-no-such-window-manager");
        ASSERT_FALSE(display.Started());
        EXPECT_NE(display.Failure().find("vel-no-such-window-manager could not be started"),
                  std::string::npos)
            << display.Failure();
        name = display.Name();
        ASSERT_FALSE(name.empty()) << "the server never started";
        serverPid = display.ServerPid();
        EXPECT_EQ(serverPid, -1) << "the failed start left its server running";
    }
    Display* d = XOpenDisplay(name.c_str());
    EXPECT_EQ(d, nullptr) << "the server of a failed start still answers on " << name;
    if (d) XCloseDisplay(d);
}

TEST(PrivateXServer, ServerAndWindowManagerEndWithTheProcessThatStartedThem) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A test that is killed while its server runs.
        close(fds[0]);
        harness::XDisplay display(320, 240, true);
        const pid_t pids[2] = {display.Started() ? display.ServerPid() : -1,
                               display.Started() ? display.ManagerPid() : -1};
        if (write(fds[1], pids, sizeof pids) != ssize_t(sizeof pids)) _exit(1);
        pause();
        _exit(0);
    }
    close(fds[1]);
    pid_t pids[2] = {-1, -1};
    const ssize_t n = read(fds[0], pids, sizeof pids);
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(n, ssize_t(sizeof pids));
    ASSERT_GT(pids[0], 0) << "the server did not start";
    ASSERT_GT(pids[1], 0) << "the window manager did not start";
    EXPECT_TRUE(EndsInTime(pids[0])) << "the server outlived the killed test";
    EXPECT_TRUE(EndsInTime(pids[1])) << "the window manager outlived the killed test";
}

} // namespace
