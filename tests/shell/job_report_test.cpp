// What the setup test program reports of long jobs and notices, read the way
// an end-to-end script reads it: each write of the report arrives as one
// message of a packet socket, so a job's end and the notice of its tick must
// come in the same one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/job_report.h"

namespace {

struct JobReportTest : ::testing::Test {
    int fds[2] = {-1, -1};
    JobReport report;

    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0); }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
    }
    void Tick(bool running, const char* heading, const char* text, long long us) {
        report.AfterTick(fds[0], running, heading != nullptr, heading, text, us);
    }
    // Every write so far, one message each.
    std::vector<std::string> Writes() {
        std::vector<std::string> out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            out.emplace_back(buffer, size_t(n));
        }
        return out;
    }
};

TEST_F(JobReportTest, AJobStoppedWithANoticeEndsInOneWriteWithIt) {
    Tick(false, nullptr, nullptr, 5);
    Tick(true, nullptr, nullptr, 10);
    report.Rested(3);
    Tick(true, nullptr, nullptr, 20);
    report.Rested(4);
    Tick(false, "Clearing stopped", "Not enough memory to clear every frame.", 30);
    Tick(false, "Clearing stopped", "Not enough memory to clear every frame.", 40);
    Tick(false, nullptr, nullptr, 50);
    report.Rested(100); // no job runs: not counted
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "job began at 10 us\n",
                            "job ended at 30 us, 2 ticks, rested 7 ms\n"
                            "notice: Clearing stopped: Not enough memory to clear every frame.\n",
                        }));
}

TEST_F(JobReportTest, EachJobAndEachNoticeIsReportedOnItsOwn) {
    // A job that finishes without a notice, a notice that refuses a job, and
    // a second job counted from nothing.
    Tick(true, nullptr, nullptr, 1);
    Tick(false, nullptr, nullptr, 2);
    Tick(false, "Frame not changed", "Not enough memory.", 3);
    Tick(false, nullptr, nullptr, 4);
    Tick(true, nullptr, nullptr, 5);
    Tick(true, nullptr, nullptr, 6);
    Tick(true, nullptr, nullptr, 7);
    report.Rested(9);
    Tick(false, nullptr, nullptr, 8);
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "job began at 1 us\n",
                            "job ended at 2 us, 1 ticks, rested 0 ms\n",
                            "notice: Frame not changed: Not enough memory.\n",
                            "job began at 5 us\n",
                            "job ended at 8 us, 3 ticks, rested 9 ms\n",
                        }));
}

} // namespace
