// Timed work of the interface: while a press on a function icon counts
// toward its option pop-up, the pointer rests on an icon waiting for its
// tooltip (or a tooltip is to be drawn or taken away), the layer cards play,
// the X-strip scrolls near an end or the zoom dial shows a highlight that
// runs out, the loop keeps ticking without input; so it does while a folder
// clicked in the requester blinks before it opens, and while the caret of
// the text input line blinks.
#include "interface/layer_panel.h"
#include "interface/single_column.h"
#include "settings/setup_screen.h"
#include "interface/text_input.h"
#include "interface/zoom_dial.h"
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"

namespace {
// The drawing mode's timed work other than a held column arrow.
bool DrawingTimedWork(CVEL& v) {
    // A press held on an icon counts even while the pen rests.
    if (penDown && v.PressedFunction != 0 && !v.OptionPopupOpen) return true;
    if (LayerPanelOpen && v.LayerCardsMove()) return true;
    if (v.HoverWorkPending()) return true;
    if (v.XStripScrollsByItself()) return true;
    return v.ToolState == ToolZoomPanDial && ZoomDialHighlight != -1;
}
} // namespace

bool CVEL::TimedWorkPending() {
    if (AppMode == AppModeFileRequester || AppMode == AppModeSetupFileRequester)
        return RequesterTimedWork();
    if (AppMode == AppModeTextInput) return true;
    if (AppMode == AppModeSetup) return setupScreen && setupScreen->RepeatPending();
    if (AppMode != AppModeDrawing) return false;
    return DrawingTimedWork(*this) || ColumnRepeatPending(*this, penDown != 0, screenHeight);
}

bool CVEL::LayerCardsMove() const {
    // A drag glides the cards along their paths; otherwise they play the
    // layers' frames, which moves only a layer of more than one frame.
    if (LayerDropTarget != -1) return true;
    for (u32 i = 0; i < kLayerCount; i++)
        if (layers[i].lastFrame > 0) return true;
    return false;
}

u32 CVEL::TimedWorkWakeMs() {
    // The caret is all that moves by itself while a number is typed.
    if (AppMode == AppModeTextInput) return InputCaretChangesIn(CTickTimer::clock());
    // A held arrow wakes the loop for its next step.
    if (AppMode == AppModeSetup && setupScreen && setupScreen->RepeatPending())
        return setupScreen->RepeatDueIn();
    if (AppMode == AppModeDrawing && !DrawingTimedWork(*this) &&
        ColumnRepeatPending(*this, penDown != 0, screenHeight))
        return SingleFunctionsRepeat.DueIn();
    return kTimedWorkWakeMs;
}
