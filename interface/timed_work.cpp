// Timed work of the interface: while a press on a function icon counts
// toward its option pop-up, the pointer rests on an icon waiting for its
// tooltip (or a tooltip is to be drawn or taken away), the layer cards play,
// the X-strip scrolls near an end or the zoom dial shows a highlight that
// runs out, the loop keeps ticking without input; so it does while a folder
// clicked in the requester blinks before it opens, and while the caret of
// the text input line blinks. Most of it wakes the loop every tick; the
// cards playing the layers' frames wake it when a card's next picture is
// due.
#include <algorithm>

#include "interface/layer_panel.h"
#include "interface/single_column.h"
#include "settings/setup_screen.h"
#include "interface/text_input.h"
#include "interface/zoom_dial.h"
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"

namespace {
// The drawing mode's timed work that wakes the loop every tick: all but the
// layer cards playing and a held column arrow.
bool DrawingTickWork(CVEL& v) {
    // A press held on an icon counts toward its pop-up even while the pen
    // rests; once the hold is long enough the pop-up has opened, or the
    // function has none and nothing more comes of the hold.
    if (penDown && v.PressedFunction != 0 && !v.OptionPopupOpen &&
        v.OptionPopupHoldTicks <= kOptionPopupHoldTicks)
        return true;
    // A drag glides the cards along their paths.
    if (LayerPanelOpen && LayerDropTarget != -1) return true;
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
    return DrawingTickWork(*this) || (LayerPanelOpen && LayerCardsMove()) ||
           ColumnRepeatPending(*this, penDown != 0, screenHeight);
}

bool CVEL::LayerCardsMove() const {
    // A drag glides the cards along their paths; otherwise they play the
    // layers' frames, which moves only a card whose picture changes.
    return LayerDropTarget != -1 || CardFramesToNextPicture() != 0;
}

u32 CVEL::TimedWorkWakeMs() {
    // The caret is all that moves by itself while a number is typed.
    if (AppMode == AppModeTextInput) return InputCaretChangesIn(CTickTimer::clock());
    // A held arrow wakes the loop for its next step.
    if (AppMode == AppModeSetup && setupScreen && setupScreen->RepeatPending())
        return setupScreen->RepeatDueIn();
    if (AppMode != AppModeDrawing || DrawingTickWork(*this)) return kTimedWorkWakeMs;
    // The cards playing wake it when their next picture is due, a held
    // arrow for its next step.
    const u32 frames = LayerPanelOpen ? CardFramesToNextPicture() : 0;
    const u32 cards = frames ? LayerCardFrameDueIn(framesPerSecond, frames) : 0;
    const bool arrow = ColumnRepeatPending(*this, penDown != 0, screenHeight);
    if (frames && arrow) return std::min(cards, SingleFunctionsRepeat.DueIn());
    if (frames) return cards;
    if (arrow) return SingleFunctionsRepeat.DueIn();
    return kTimedWorkWakeMs;
}
