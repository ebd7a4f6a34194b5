// Velloma's entry point.
#include "shell/app/startup.h"

int main(int argc, char** argv) {
    return SDL_main(argc, argv);
}
