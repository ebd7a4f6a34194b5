// What the setup test program reports after each tick with VEL_REPORT_JOBS:
// the tick on which a long job began, the tick on which it ended with how
// many ticks it ran and how many milliseconds the loop rested meanwhile, and
// each notice as it opens. A tick's lines go out in one write, so a reader
// that sees a job's end also sees the notice that the same tick opened:
//
//   job began at <us> us
//   job ended at <us> us, <ticks> ticks, rested <ms> ms
//   notice: <heading>: <text>
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "shell/types.h"

class JobReport {
  public:
    // Whether a job ran after the last tick; the loop's rests count while
    // it does.
    bool JobRunning() const { return jobRunning; }
    void Rested(u32 ms) {
        if (jobRunning) restedMs += ms;
    }

    // After a tick that left a job running or not, and a notice shown (its
    // heading and text) or not, at nowUs on a steady clock: writes the lines
    // of what changed to fd in one write.
    void AfterTick(int fd, bool running, bool notice, const char* heading, const char* text,
                   long long nowUs) {
        std::string lines;
        char line[160];
        if (running) jobTicks++;
        if (running != jobRunning) {
            jobRunning = running;
            if (running)
                std::snprintf(line, sizeof line, "job began at %lld us\n", nowUs);
            else
                std::snprintf(line, sizeof line, "job ended at %lld us, %u ticks, rested %u ms\n",
                              nowUs, jobTicks, restedMs);
            lines += line;
            if (!running) jobTicks = restedMs = 0;
        }
        if (notice != noticeShown) {
            noticeShown = notice;
            if (notice) {
                lines += "notice: ";
                lines += heading ? heading : "";
                lines += ": ";
                lines += text ? text : "";
                lines += '\n';
            }
        }
        if (lines.empty()) return;
        ssize_t n;
        do
            n = write(fd, lines.data(), lines.size());
        while (n < 0 && errno == EINTR);
    }

  private:
    bool jobRunning = false;
    u32 jobTicks = 0;
    u32 restedMs = 0;
    bool noticeShown = false;
};
