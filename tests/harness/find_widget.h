// A screen's retained widget by type and id, for tests that read what a
// screen laid out.
#pragma once
#include "shell/screen/refreshable.h"

inline const Widget* FindShownWidget(const CRefreshable& screen, u32 type, u32 id) {
    for (u32 i = 0; i < screen.widgetCount; i++)
        if (screen.widgets[i].type == type && screen.widgets[i].id == id) return &screen.widgets[i];
    return nullptr;
}
