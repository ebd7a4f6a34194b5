// Timed work of the interface: while a press on a function icon counts
// toward its option pop-up, the pointer rests on an icon waiting for its
// tooltip (or a tooltip is to be drawn or taken away), the layer cards play,
// the X-strip scrolls near an end or the zoom dial shows a highlight that
// runs out, the loop keeps ticking without input; so it does while a folder
// clicked in the requester blinks before it opens, and while the caret of
// the text input line blinks.
#include "interface/layer_panel.h"
#include "interface/text_input.h"
#include "interface/zoom_dial.h"
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"

bool CVEL::TimedWorkPending() {
    if (AppMode == AppModeFileRequester || AppMode == AppModeSetupFileRequester)
        return RequesterTimedWork();
    if (AppMode == AppModeTextInput) return true;
    if (AppMode != AppModeDrawing) return false;
    // A press held on an icon counts even while the pen rests.
    if (penDown && PressedFunction != 0 && !OptionPopupOpen) return true;
    if (LayerPanelOpen) return true;
    if (HoverWorkPending()) return true;
    if (XStripScrollsByItself()) return true;
    return ToolState == ToolZoomPanDial && ZoomDialHighlight != -1;
}

u32 CVEL::TimedWorkWakeMs() {
    // The caret is all that moves by itself while a number is typed.
    if (AppMode == AppModeTextInput) return InputCaretChangesIn(CTickTimer::clock());
    return kTimedWorkWakeMs;
}
