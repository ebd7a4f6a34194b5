// The top and bottom bars: what they show, worked out apart from the drawing
// so that each rule can be checked on its own.
#pragma once
#include <cstddef>
#include <cstdio>
#include <vector>

#include "shell/screen/screen_control.h"
#include "shell/types.h"

// What decides the top bar's left message.
struct TopBarInputs {
    u32 optionPopupOpen = 0;
    u32 panelDragged = 0;  // a function panel is being dragged by its title
    u32 hoverFunction = 0; // function under the pointer, 0 for none
    u32 appMode = 0;
    const char* jobTitle = "";
    u32 jobPercent = 0;
    u32 movingGrabHandle = 0; // a held cutout's grab handle is being moved
};

// The left message: out gets the text drawn in the first colour and help
// the text that follows it in the second colour (empty when none). Both are
// always terminated within their sizes.
void TopBarMessage(const TopBarInputs& in, char* out, size_t size, char* help, size_t helpSize);

// "project : title", a title longer than 20 characters cut to its first 20
// and followed by "...".
void ProjectAndTitle(const char* project, const char* title, char* out, size_t size);

// The frame ruler's intervals for n frames: a label every `label` frames, a
// tick every `tick` frames.
struct RulerIntervals {
    u32 label, tick;
};
RulerIntervals RulerIntervalsFor(u32 frameCount);

// The ruler's columns: frame f of n sits at x 187 + f * scale, spanning the
// screen from 187 to width - 136.
constexpr i32 kRulerLeft = 187;
constexpr i32 kRulerRightMargin = 136;
f64 RulerScale(u32 frameCount, u32 width);

// One tick or label of the ruler: a tick at column x (long or short), or the
// 1-based frame number drawn at column x.
struct RulerMark {
    i32 x;
    u32 isLabel; // 0 tick, 1 label
    u32 isLong;  // ticks: long; labels: unused
    u32 frame;   // 1-based
};
// Every tick and label of the ruler for n frames on a screen `width` wide,
// frame by frame, the tick before the label, handed to visit one by one: the
// bar draws them without taking any memory.
template <typename Visit> void ForEachRulerMark(u32 n, u32 width, Visit&& visit) {
    const RulerIntervals iv = RulerIntervalsFor(n);
    const f64 s = RulerScale(n, width);
    for (u32 i = 0; i < n; i++) {
        const f64 x = kRulerLeft + f64(i) * s;
        if (i % iv.tick == iv.tick - 1 || i == 0)
            visit(RulerMark{i32(x), 0, u32(i % iv.label == iv.label - 1), i + 1});
        if (i % iv.label == iv.label - 1 || i == 0) {
            char label[16];
            const int len = std::snprintf(label, sizeof label, "%i", int(i + 1));
            visit(RulerMark{i32(x - 2.0 * len), 1, 0, i + 1});
        }
    }
}
// The same marks in a list.
std::vector<RulerMark> RulerMarks(u32 frameCount, u32 width);

// The bars' buttons on a W x H screen. The bottom bar's five number fields,
// in this order: frames per second, frame count, range start, range end,
// the frame to go to; a click on one opens the number input there. The top
// bar's setup button, and its toggles of the four function panels.
constexpr u32 kBottomBarFields = 5;
ScreenControl BottomBarField(u32 i, i32 W, i32 H);
ScreenControl TopBarSetupButton(i32 W);
ScreenControl TopBarPanelToggle(u32 panel, i32 W);
