// Every test executable starts with the environment its tests expect: SDL's
// dummy drivers and the folders of this build (a variable already set wins).
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("VEL_SOURCE_DIR", VEL_SOURCE_DIR_DEFAULT, 0);
        setenv("VEL_BUILD_DIR", VEL_BUILD_DIR_DEFAULT, 0);
        setenv("VEL_INSTALL_DIR", VEL_INSTALL_DIR_DEFAULT, 0);
    }
} environment;
} // namespace

// Allocations the system libraries keep for the life of the process are not
// ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libSDL-1.2\nleak:libX11\nleak:libfontconfig\nleak:libdbus\n"
           "leak:libfltk\n";
}
