#include "shell/platform/xinput_tablet.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstring>
#include <string>

#include "shell/platform/x_server.h"

u16 ScalePressure(double value, double min, double max) {
    if (!(max > min)) return 0;
    double t = (value - min) / (max - min);
    if (!(t > 0)) return 0;
    if (t >= 1) return 65535;
    return u16(t * 65535.0 + 0.5);
}

int TranslateTabletMotion(const XIDeviceEvent& ev, TabletDevice& dev, int* lastDeviceId,
                          InputEvent out[2]) {
    int n = 0;
    if (*lastDeviceId != dev.deviceId) {
        *lastDeviceId = dev.deviceId;
        out[n] = InputEvent{InputEventKind::TabletProximity};
        out[n].pointerType = dev.eraser ? 3 : 1;
        n++;
    }
    // Values are packed: one entry per set bit of the mask, in bit order.
    if (dev.pressureValuator >= 0 && dev.pressureValuator < ev.valuators.mask_len * 8 &&
        XIMaskIsSet(ev.valuators.mask, dev.pressureValuator)) {
        int index = 0;
        for (int bit = 0; bit < dev.pressureValuator; bit++)
            if (XIMaskIsSet(ev.valuators.mask, bit)) index++;
        dev.lastPressure = ev.valuators.values[index];
    }
    InputEvent& p = out[n++];
    p = InputEvent{InputEventKind::TabletPoint};
    p.hasTabletPoint = true;
    p.x = ev.event_x;
    p.y = ev.event_y;
    p.pressure = ScalePressure(dev.lastPressure, dev.pressureMin, dev.pressureMax);
    auto pressed = [&](int button) {
        return button < ev.buttons.mask_len * 8 && XIMaskIsSet(ev.buttons.mask, button);
    };
    p.buttons = u16((pressed(1) ? 1 : 0) | (pressed(2) ? 2 : 0) | (pressed(3) ? 4 : 0));
    return n;
}

XInputTablet::~XInputTablet() {
    if (display) XCloseDisplay(display);
}

int XInputTablet::Fd() const {
    return display ? ConnectionNumber(display) : -1;
}

void XInputTablet::Attach() {
    if (unavailable) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return;
    Follow(info.info.x11.window);
}

void XInputTablet::Follow(unsigned long win) {
    if (unavailable || !win || win == window) return;
    if (!display) {
        // A connection of its own, made the way SDL's was: a busy server
        // that turns the first try away must not cost the pen its pressure.
        display = OpenXDisplay();
        if (!display) {
            unavailable = true;
            return;
        }
        int event, error, major = 2, minor = 0;
        xiAvailable = XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error) &&
                      XIQueryVersion(display, &major, &minor) == Success;
        if (xiAvailable) {
            FindDevices();
            // Follow tablets that are plugged in or out while we run.
            unsigned char rootMask[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(rootMask, XI_HierarchyChanged);
            XIEventMask rm = {XIAllDevices, int(sizeof rootMask), rootMask};
            XISelectEvents(display, DefaultRootWindow(display), &rm, 1);
        }
    }
    window = win;
    if (xiAvailable) {
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask, XI_Motion);
        XIEventMask em = {XIAllDevices, int(sizeof mask), mask};
        XISelectEvents(display, window, &em, 1);
    }
    // Samples are in the window's pixels; in full screen the window is the
    // display's size and shows the screen scaled, so its size goes with them.
    // Its notices also tell when a change of mode or size has come about.
    XSelectInput(display, window, StructureNotifyMask);
    XWindowAttributes a;
    windowWidth = windowHeight = windowX = windowY = 0;
    if (XGetWindowAttributes(display, window, &a)) {
        windowWidth = a.width;
        windowHeight = a.height;
        PlaceOnDisplay(a.x, a.y, &windowX, &windowY);
    }
    XFlush(display);
}

void XInputTablet::PlaceOnDisplay(int x, int y, int* displayX, int* displayY) {
    Window child = None;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, displayX,
                               displayY, &child)) {
        *displayX = x;
        *displayY = y;
    }
}

bool XInputTablet::TakeWindowChange() {
    const bool changed = windowChanged;
    windowChanged = false;
    return changed;
}

void XInputTablet::FindDevices() {
    devices.clear();
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    if (!info) return;
    Atom pressureLabel = XInternAtom(display, "Abs Pressure", True);
    for (int i = 0; i < count; i++) {
        const XIDeviceInfo& d = info[i];
        if (d.use != XISlavePointer || !d.enabled) continue;
        TabletDevice dev;
        dev.deviceId = d.deviceid;
        for (int c = 0; c < d.num_classes; c++) {
            if (d.classes[c]->type != XIValuatorClass) continue;
            auto* v = reinterpret_cast<XIValuatorClassInfo*>(d.classes[c]);
            // Pressure is the labelled axis, or the third axis of a device
            // whose driver labels none.
            if ((pressureLabel && v->label == pressureLabel) ||
                (dev.pressureValuator < 0 && !v->label && v->number == 2)) {
                dev.pressureValuator = v->number;
                dev.pressureMin = v->min;
                dev.pressureMax = v->max;
            }
        }
        if (dev.pressureValuator < 0 || !(dev.pressureMax > dev.pressureMin)) continue;
        std::string name = d.name ? d.name : "";
        for (auto& ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        dev.eraser = name.find("eraser") != std::string::npos;
        devices.push_back(dev);
    }
    XIFreeDeviceInfo(info);
}

void XInputTablet::Poll(std::vector<InputEvent>& out) {
    if (!display) return;
    while (XPending(display)) {
        XEvent xev;
        XNextEvent(display, &xev);
        if (xev.type == ConfigureNotify && xev.xconfigure.window == window) {
            const XConfigureEvent& c = xev.xconfigure;
            // A window manager's own notice gives the place on the display;
            // the server's gives it in the parent's pixels, which are the
            // frame's once a window manager has framed the window. Both
            // come for one change: the place is compared on the display.
            int x = c.x, y = c.y;
            if (!c.send_event) PlaceOnDisplay(c.x, c.y, &x, &y);
            // A restacking, or the same geometry told again, changes nothing.
            if (c.width != windowWidth || c.height != windowHeight || x != windowX || y != windowY)
                windowChanged = true;
            windowWidth = c.width;
            windowHeight = c.height;
            windowX = x;
            windowY = y;
            continue;
        }
        XGenericEventCookie* cookie = &xev.xcookie;
        if (!xiAvailable || cookie->type != GenericEvent || cookie->extension != xiOpcode ||
            !XGetEventData(display, cookie))
            continue;
        if (cookie->evtype == XI_HierarchyChanged) {
            FindDevices();
        } else if (cookie->evtype == XI_Motion) {
            auto* ev = static_cast<XIDeviceEvent*>(cookie->data);
            for (auto& dev : devices) {
                if (dev.deviceId != ev->sourceid) continue;
                InputEvent events[2];
                int n = TranslateTabletMotion(*ev, dev, &lastDeviceId, events);
                for (int i = 0; i < n; i++) {
                    events[i].windowWidth = windowWidth;
                    events[i].windowHeight = windowHeight;
                }
                out.insert(out.end(), events, events + n);
                break;
            }
        }
        XFreeEventData(display, cookie);
    }
}
