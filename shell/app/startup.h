// Start-up and exit: the program's whole life from the command line to the
// exit code.
#pragma once
#include <string>

#include "shell/app/program.h"

// The central object's factory; null when it cannot be created.
CAbstractProgram* CreateCentralObject();

// The whole life of the program with the central object made by factory.
int RunProgram(int argc, char** argv, CAbstractProgram* (*factory)());

int SDL_main(int argc, char** argv);

// Fills installFolder from the executable's path; false (after the message
// box) when it cannot be found or does not fit.
bool FindInstallFolder(const char* argv0);
void CreateProjectFolders();

// Reads "resolution.cfg" text: screen and sheet sizes and the full-screen
// flag. Fields not read keep the values passed in.
struct ResolutionConfig {
    u32 screenWidth, screenHeight, sheetWidth, sheetHeight;
    u8 fullScreen;
    // The text the sizes were read from, for a refusal to quote.
    std::string line = {};
};
void ParseResolutionLine(const char* text, ResolutionConfig* cfg);
// Reads the file at path into cfg. Without the file the defaults stay and
// "No resolution file. Using defaults" is printed; a file there that cannot
// be read (a folder or a pipe in its place, no permission) keeps them too,
// and the error output names the file and the reason.
void ReadResolutionFile(const char* path, ResolutionConfig* cfg);
bool SizesAccepted(const ResolutionConfig& cfg);
// The line that ends a start whose sizes are refused: the file they were
// read from, the four sizes in force, the file's text they came from
// (quoted, cut with "..." when long) and the sizes accepted.
std::string SizesRefused(const char* path, const ResolutionConfig& cfg);

// Exit code for sizes outside their limits: a failure, not a normal end.
constexpr int kExitInvalidParams = 2;
