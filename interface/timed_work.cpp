// Timed work of the interface: while the layer cards play or the zoom dial
// shows a highlight that runs out, the loop keeps ticking without input.
#include "interface/layer_panel.h"
#include "interface/zoom_dial.h"
#include "shell/app/cvel.h"

bool CVEL::TimedWorkPending() {
    if (AppMode != AppModeDrawing) return false;
    if (LayerPanelOpen) return true;
    return ToolState == ToolZoomPanDial && ZoomDialHighlight != -1;
}
