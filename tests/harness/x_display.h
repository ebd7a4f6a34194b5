// A private X server for tests that need a real one: Xvfb on a display of
// its own, optionally with a window manager (openbox) running on it. $DISPLAY
// names it while the object lives, so connections the code under test opens
// reach it; the server and the window manager end with the object.
#pragma once
#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace harness {

// The parent of window w on display d (a window manager's frame, or the
// root), None when the server cannot tell.
unsigned long ParentOf(_XDisplay* d, unsigned long w);

class XDisplay {
  public:
    // A width x height display; with windowManager, the window manager
    // (openbox unless another program is named) manages it once the
    // constructor returns. A window manager that ends before it frames a
    // window (a busy server may turn it away) is started again, a few times.
    // Check Started() before use: a start that failed has already ended
    // whatever it started, and Failure() holds what the window manager said.
    XDisplay(int width, int height, bool windowManager, const char* managerProgram = "openbox");
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Empty when the server (and the window manager asked for) runs, else
    // what went wrong.
    const std::string& Failure() const { return failure; }
    bool Started() const { return failure.empty(); }
    const std::string& Name() const { return name; }
    // The processes started, -1 for one not (or no longer) running.
    pid_t ServerPid() const { return server; }
    pid_t ManagerPid() const { return manager; }
    // The server process started, kept after it ended; -1 when none was.
    pid_t ServerStarted() const { return serverStarted; }

  private:
    // Records why the start failed and ends what it started.
    void Fail(const std::string& why);

    std::string failure, name, oldDisplay;
    bool hadDisplay = false;
    pid_t server = -1, manager = -1, serverStarted = -1;
    // What the window manager last started writes.
    int managerOutput = -1;
};

} // namespace harness
