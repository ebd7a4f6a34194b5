// The file requester's share of the central object: which function opened
// it, and the target of the quick save.
#pragma once
#include "shell/types.h"

struct FileReqState {
    u32 RequesterKind = 0;
    u8 QuickSaveReady = 0;
    char QuickSavePath[2048] = {};
};
