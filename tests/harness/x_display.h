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
    // A width x height display; with windowManager, openbox manages it once
    // the constructor returns. Check Started() before use.
    XDisplay(int width, int height, bool windowManager);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Empty when the server (and the window manager asked for) runs, else
    // what went wrong.
    const std::string& Failure() const { return failure; }
    bool Started() const { return failure.empty(); }
    const std::string& Name() const { return name; }

  private:
    std::string failure, name, oldDisplay;
    bool hadDisplay = false;
    pid_t server = -1, manager = -1;
};

} // namespace harness
