// The operating system version query and its stop alert. This system has no
// minimum-version requirement of its own, so the query reports a version
// that passes the check; the alert remains for a layer that reports less.
#pragma once
#include "shell/types.h"

// The system version in the 0xMMmp form the start-up check compares
// (0x1030 is version 10.3.0); false when it cannot be asked.
bool QuerySystemVersion(u32* version);

// A modal stop alert with one message.
void ShowStopAlert(const char* message);

// True when the system is new enough; shows the alert when it is not.
bool CheckOSVersion();
