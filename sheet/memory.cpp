#include "sheet/memory.h"

#include <cstdio>

#include "shell/platform/memory_reserve.h"

void ReportOutOfMemory(const char* what) {
    memory_reserve::LetGo();
    std::printf("Not enough memory to %s\n", what);
    // Flushed at once so the message is not held in the output buffer.
    std::fflush(stdout);
}
