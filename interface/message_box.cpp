/*
 * Shows a modal FLTK box with a heading, wrapped text and an OK button, and blocks in its own
 * event loop until OkPressed or WindowClosed clears MessageBoxRunning. If FLTK has no display yet,
 * it is given an X connection opened here; without one, the message goes to stderr and 0 is
 * returned. The window, which owns every box made before end(), is deleted once the loop stops.
 */
#include "interface/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <cstdio>

#include "shell/platform/x_server.h"

u32 MessageBoxResult;
u8 MessageBoxRunning;

namespace {
// Leaves the window shown; ShowMessage's loop sees the cleared flag and deletes it.
void OkPressed(Fl_Widget*, void*) {
    MessageBoxResult = 1;
    MessageBoxRunning = 0;
}

// The window's close box ends the wait too, with no result.
void WindowClosed(Fl_Widget* w, void*) {
    MessageBoxRunning = 0;
    w->hide();
}
} // namespace

u32 ShowMessage(const char* heading, const char* text) {
    // Reset first, so any exit other than OK returns 0.
    MessageBoxResult = 0;
    // FLTK ends the process when it cannot reach a display, so it is given
    // a connection made here.
    if (!fl_display) {
        if (Display* d = OpenXDisplay()) fl_open_display(d);
    }
    if (!fl_display) {
        std::fprintf(stderr, "%s: %s\n", heading ? heading : "", text ? text : "");
        return MessageBoxResult;
    }
    auto* window = new Fl_Double_Window(445, 280, "Velloma");
    auto* body = new Fl_Box(160, 80, 265, 90, text);
    body->align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    new Fl_Box(10, 10, 145, 200);
    auto* line = new Fl_Box(15, 223, 415, 2);
    line->box(FL_FLAT_BOX);
    line->color(FL_FOREGROUND_COLOR);
    auto* title = new Fl_Box(160, 10, 245, 30, heading);
    title->labelfont(FL_HELVETICA_BOLD);
    title->labelsize(16);
    title->align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* ok = new Fl_Button(15, 235, 85, 35, "OK");
    ok->labelfont(FL_HELVETICA_BOLD);
    ok->labelsize(18);
    ok->callback(OkPressed);
    window->end();
    window->callback(WindowClosed);
    window->show();
    MessageBoxRunning = 1;
    while (MessageBoxRunning && window->shown()) {
        // A negative result from Fl::wait ends the wait, so the loop cannot spin forever.
        if (Fl::wait() < 0) break;
    }
    MessageBoxRunning = 0;
    delete window;
    Fl::flush();
    return MessageBoxResult;
}
