// The real program with two additions for the end-to-end scripts: right
// after its init it opens the setup screen or the light-table setup screen
// (VEL_OPEN_SCREEN = "setup" or "light"), and on a tick of the drawing mode
// on which the file named by VEL_CUE exists it runs what the file names (a
// function number, with ":argument" when it takes one, or "merge" for the
// question that merges layer B into layer A) and removes the file, so a
// script reaches every requester and dialog without the panels' icons that
// open them. With VEL_REPORT_JOBS set it prints, on a steady clock, the tick
// on which a long job began and the tick on which it ended, and with the end
// how many ticks the job ran and how many milliseconds the loop rested
// meanwhile, and each notice over the drawing as it opens, its heading and
// its text; a tick's lines in one write (job_report.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/main_loop.h"
#include "shell/app/startup.h"
#include "tests/e2e/job_report.h"

namespace {

// What the program reports; the loop's rests while a long job runs are
// counted on their way to the real rest.
JobReport report;
void (*realDelay)(u32 ms) = nullptr;
void CountedDelay(u32 ms) {
    report.Rested(ms);
    realDelay(ms);
}

class OpeningProgram : public CVEL {
  public:
    u32 Init() override {
        u32 ok = CVEL::Init();
        if (std::getenv("VEL_REPORT_JOBS") && loopDelay != CountedDelay) {
            realDelay = loopDelay;
            loopDelay = CountedDelay;
        }
        const char* screen = std::getenv("VEL_OPEN_SCREEN");
        if (ok && screen && !std::strcmp(screen, "setup")) ExecuteFunction(FnSetup, 0);
        if (ok && screen && !std::strcmp(screen, "light")) ExecuteFunction(FnLightSetup, 0);
        return ok;
    }
    u32 Run() override {
        const char* cue = std::getenv("VEL_CUE");
        std::string what;
        if (cue && AppMode == AppModeDrawing && std::ifstream(cue) >> what) {
            std::remove(cue);
            if (what == "merge")
                OpenMergeDialog(1, 0);
            else {
                char* rest = nullptr;
                const u32 function = u32(std::strtoul(what.c_str(), &rest, 10));
                ExecuteFunction(function,
                                *rest == ':' ? u32(std::strtoul(rest + 1, nullptr, 10)) : 0);
            }
        }
        const u32 go = CVEL::Run();
        Report();
        return go;
    }

  private:
    // The notice's heading is the title of its panel (id 3). What the
    // program printed before goes out first.
    void Report() {
        static const bool reporting = std::getenv("VEL_REPORT_JOBS") != nullptr;
        if (!reporting) return;
        const bool notice = AppMode == AppModeSaveFailed;
        const char* heading = "";
        for (u32 i = 0; notice && i < widgetCount; i++)
            if (widgets[i].type == WidgetPanel && widgets[i].id == 3 && widgets[i].text)
                heading = widgets[i].text;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::fflush(stdout);
        report.AfterTick(STDOUT_FILENO, AppMode == AppModeLongJob, notice, heading, saveFailureText,
                         static_cast<long long>(us.count()));
    }
};

CAbstractProgram* MakeOpeningProgram() {
    return new (std::nothrow) OpeningProgram;
}

} // namespace

int main(int argc, char** argv) {
    return RunProgram(argc, argv, MakeOpeningProgram);
}
