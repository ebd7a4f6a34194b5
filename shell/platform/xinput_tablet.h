// Pen tablets through XInput2: pressure, side buttons and the eraser end of
// the devices that drive SDL's X11 window, turned into tablet samples for
// the input handler. Without a tablet (or without X11) nothing is produced
// and the mouse path works alone.
#pragma once
#include <X11/extensions/XInput2.h>

#include <vector>

#include "shell/platform/pen_input.h"

struct TabletDevice {
    int deviceId = 0;
    int pressureValuator = -1; // valuator number carrying pressure
    double pressureMin = 0, pressureMax = 0;
    bool eraser = false;
    double lastPressure = 0; // XI2 sends only the valuators that changed
};

// Translates one XI2 motion event of a known tablet device into the events
// the handler takes: a proximity event when the tool changed since the last
// sample (pen tip or eraser end), then the tablet point. Returns how many
// events were written into out (0, 1 or 2).
int TranslateTabletMotion(const XIDeviceEvent& ev, TabletDevice& dev, int* lastDeviceId,
                          InputEvent out[2]);

// Scales a raw valuator value onto the 0..65535 pressure range.
u16 ScalePressure(double value, double min, double max);

class XInputTablet {
  public:
    ~XInputTablet();
    // Follows SDL's X11 window; selects motion events on it when it changed,
    // and changes of its size and place. The connection is kept for those
    // on a server without XInput2 too.
    void Attach();
    // The same for X window win of the server $DISPLAY names.
    void Follow(unsigned long win);
    // Reads every pending X event and appends the tablet's input events,
    // their places in window pixels of the window's size at the time.
    void Poll(std::vector<InputEvent>& out);
    // True once after Poll read a configure notice that gave the window
    // another size or place than the one known before.
    bool TakeWindowChange();
    // File descriptor to wait on, -1 without a connection.
    int Fd() const;
    // The window's size as the server last told it: tablet samples are
    // places in a window of this size.
    int WindowWidth() const { return windowWidth; }
    int WindowHeight() const { return windowHeight; }
    bool HasTablet() const { return !devices.empty(); }

  private:
    void FindDevices();
    // The place on the display of the followed window, which a notice or
    // the window's attributes give as (x, y) of its parent; (x, y) itself
    // when the server cannot tell.
    void PlaceOnDisplay(int x, int y, int* displayX, int* displayY);
    struct _XDisplay* display = nullptr;
    unsigned long window = 0;
    int windowWidth = 0, windowHeight = 0;
    // The window's place on the display as of the last notice.
    int windowX = 0, windowY = 0;
    bool windowChanged = false;
    bool xiAvailable = false;
    int xiOpcode = 0;
    bool unavailable = false;
    int lastDeviceId = 0;
    std::vector<TabletDevice> devices;
};
