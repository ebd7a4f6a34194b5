// The real program with one difference: right after its init it opens the
// setup screen or the light-table setup screen (VEL_OPEN_SCREEN = "setup" or
// "light"), so the end-to-end scripts can reach them without the keys and
// buttons that open them in the drawing mode.
#include <cstdlib>
#include <cstring>
#include <new>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/startup.h"

namespace {

class OpeningProgram : public CVEL {
  public:
    u32 Init() override {
        u32 ok = CVEL::Init();
        const char* screen = std::getenv("VEL_OPEN_SCREEN");
        if (ok && screen && !std::strcmp(screen, "setup")) ExecuteFunction(FnSetup, 0);
        if (ok && screen && !std::strcmp(screen, "light")) ExecuteFunction(FnLightSetup, 0);
        return ok;
    }
};

CAbstractProgram* MakeOpeningProgram() {
    return new (std::nothrow) OpeningProgram;
}

} // namespace

int main(int argc, char** argv) {
    return RunProgram(argc, argv, MakeOpeningProgram);
}
