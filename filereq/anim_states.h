// The requester states that load and save animation files, and what they
// share with the other states: the load options and the chosen file type.
#pragma once
#include <string>

#include "filereq/anim_file.h"
#include "shell/types.h"

class CVEL;

struct AnimLoadOptions {
    u8 fillMissing = 0;
    u8 append = 0;
    u32 importAt = 0;
    u32 fromNumber = 0, throughNumber = 0;
    u32 fitMode = 0; // 0 crop or centre, 1 scale good, 2 scale fast, 3 resize the sheet
    u8 importLayout = 1;
    u8 importFrameRate = 1;
};
extern AnimLoadOptions animLoadOptions;

// The chosen file type's name ("KEL" or "VEL" here).
extern char SaveFileType[16];
// Why the last load or save failed, shown under the requester's message.
extern std::string FileErrorReason;
// What a load that left out a damaged sound, a damaged frame rate, or
// both, says.
extern const char* const kSoundLeftOut;
extern const char* const kFrameRateLeftOut;
extern const char* const kSoundAndFrameRateLeftOut;

// Replaces the animation (a six-layer document) or the active layer (a
// one-layer document, or appends to it) by a complete document read from a
// file. false, with nothing changed and why said, when it cannot be done
// (the layer would pass 9999 frames, memory ran out). A load that left the
// sound or the file's frame rate out says so in why and returns true.
bool ApplyAnimDocument(CVEL& v, AnimDocument& doc, const AnimLoadOptions& options,
                       const char* title, std::string* why);
