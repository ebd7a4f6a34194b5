#include "sheet/memory.h"

#include <cstdio>

void ReportOutOfMemory(const char* what) {
    std::printf("Not enough memory to %s\n", what);
    std::fflush(stdout);
}
