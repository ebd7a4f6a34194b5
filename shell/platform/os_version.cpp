/*
 * Reports a fixed version, 0x1040, which is above the 0x102F threshold, so CheckOSVersion returns
 * true. The stop alert goes through the program's message box.
 */
#include "shell/platform/os_version.h"

#include "interface/message_box.h"

bool QuerySystemVersion(u32* version) {
    *version = 0x1040; // every system we build for is supported
    return true;
}

void ShowStopAlert(const char* message) {
    ShowMessage("Error", message);
}

bool CheckOSVersion() {
    u32 version = 0;
    if (QuerySystemVersion(&version) && version > 0x102F) return true;
    ShowStopAlert("Mac OS X v10.3 (minimum) is required for this application");
    return false;
}
