#include "shell/screen/widgets.h"

#include <cstring>

#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"
#include "shell/screen/refreshable.h"

char DropDownSelections[kWidgetSlots][kDropDownTextSize];

namespace {

// Widget geometry the hit boxes depend on.
constexpr i32 kCheckboxBox = 16;
constexpr i32 kTextFieldHitHeight = 12;
constexpr i32 kIconButtonSize = 64;
constexpr i32 kToggleExtraWidth = 32;
constexpr i32 kToggleHeight = 15;
constexpr i32 kDropDownArrowWidth = 32;
constexpr i32 kDropDownHeight = 16;
// One drum item per this many pixels of drag.
constexpr i64 kDrumStep = 20;

// Hit boxes are open on all four sides.
bool Inside(i32 px, i32 py, i32 x, i32 y, i64 w, i64 h) {
    return x < px && px < x + w && y < py && py < y + h;
}

// The shared press handling of checkboxes and buttons; true when the press
// completes over the widget and its action is due.
bool HandlePress(u32& press, bool inside, bool click, bool held, bool release) {
    bool act = false;
    if (inside) {
        if (held && press != kPressIdle) press = kPressInside;
        if (click) press = kPressInside;
        if (release && press == kPressInside) {
            press = kPressIdle;
            act = true;
        }
    } else {
        press &= ~1u;
    }
    if (penDown == 0) press = kPressIdle;
    return act;
}

// Floor division and a non-negative remainder, for drum offsets of either sign.
i64 FloorDiv(i64 a, i64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
i64 FloorMod(i64 a, i64 b) {
    return a - FloorDiv(a, b) * b;
}

// Copies item n of a newline-separated list into out (at most size - 1
// characters); an empty text when the list has no such item.
void CopyItem(const char* items, u32 n, char* out, size_t size) {
    out[0] = 0;
    if (!items) return;
    const char* p = items;
    for (u32 i = 0; i < n; ++i) {
        p = std::strchr(p, '\n');
        if (!p) return;
        ++p;
    }
    size_t len = std::strcspn(p, "\n");
    if (len > size - 1) len = size - 1;
    std::memcpy(out, p, len);
    out[len] = 0;
}

} // namespace

// Shown-item arithmetic shared with the drop-down drawing.
u32 DrumItem(i64 offset, u32 itemCount) {
    if (itemCount == 0) return 0;
    return u32(FloorMod(FloorDiv(offset, kDrumStep), itemCount));
}

void DrumItemText(const char* items, u32 n, char* out, size_t size) {
    CopyItem(items, n, out, size);
}

// Events.

void CRefreshable::PushEvent(u32 id, u32 value, char* data) {
    const u32 next = (eventWrite + 1) % kEventSlots;
    // A full ring drops its oldest event rather than wrapping onto an empty
    // look and losing all of them.
    if (next == eventRead) eventRead = (eventRead + 1) % kEventSlots;
    events[eventWrite] = WidgetEvent{id, data, value};
    eventWrite = next;
}

void CRefreshable::PopWidgetEvent(u32* id, u32* value, char** data) {
    *id = 0;
    if (eventRead == eventWrite) return;
    const WidgetEvent& e = events[eventRead];
    *id = e.id;
    *value = e.value;
    *data = e.data;
    eventRead = (eventRead + 1) % kEventSlots;
}

// Building.

void CRefreshable::UseDefaultSkin() {
    if (!skin) skin = skinPicture;
}

void CRefreshable::ClearWidgets() {
    for (u32 i = widgetCount; i-- > 0;) {
        delete[] widgets[i].fieldBuffer;
        widgets[i].fieldBuffer = nullptr;
    }
    widgetCount = 0;
    eventRead = eventWrite = 0;
    previousPenDown = 0;
}

Widget* CRefreshable::NewWidget(u32 type, u32 id, i32 x, i32 y) {
    if (widgetCount >= kMaxWidgets) return nullptr;
    Widget& w = widgets[widgetCount++];
    delete[] w.fieldBuffer;
    w = Widget{};
    w.type = type;
    w.id = id;
    w.x = x;
    w.y = y;
    w.visible = 1;
    return &w;
}

Widget* CRefreshable::FindWidget(u32 type, u32 id) {
    for (u32 i = 0; i < widgetCount; ++i)
        if (widgets[i].type == type && widgets[i].id == id) return &widgets[i];
    return nullptr;
}

void CRefreshable::AddLabel(u32 id, i32 x, i32 y, const char* text) {
    if (Widget* w = NewWidget(WidgetLabel, id, x, y)) w->text = text;
}

void CRefreshable::SetLabelText(u32 id, const char* text) {
    if (Widget* w = FindWidget(WidgetLabel, id)) w->text = text;
}

void CRefreshable::AddPanel(u32 id, i32 x, i32 y, u32 width, u32 height, const char* title) {
    if (Widget* w = NewWidget(WidgetPanel, id, x, y)) {
        w->text = title;
        w->value = width;
        w->state = height;
    }
}

void CRefreshable::AddButton(u32 id, i32 x, i32 y, const char* caption) {
    if (widgetCount >= kMaxWidgets) return;
    Widget* w = FindWidget(WidgetIconButton, id);
    if (!w) w = NewWidget(WidgetIconButton, id, x, y);
    w->x = x;
    w->y = y;
    w->text = caption;
}

void CRefreshable::AddToggleButton(u32 id, i32 x, i32 y, u32 width, const char* caption,
                                   u8 selected) {
    if (Widget* w = NewWidget(WidgetToggleButton, id, x, y)) {
        w->text = caption;
        w->value = width;
        w->state = selected;
    }
}

void CRefreshable::AddDropDown(u32 id, i32 x, i32 y, u32 width, const char* items) {
    if (Widget* w = NewWidget(WidgetDropDown, id, x, y)) {
        w->text = items;
        w->value = width;
        for (const char* p = items; p && *p; ++p)
            w->itemCount += *p == '\n';
    }
}

void CRefreshable::AddCheckboxWithLook(u32 id, i32 x, i32 y, const char* label, u32 set, u32 look) {
    if (widgetCount >= kMaxWidgets) return;
    if (Widget* w = FindWidget(WidgetCheckbox, id)) {
        if (x != kKeepValue) w->x = x;
        if (y != kKeepValue) w->y = y;
        w->text = label;
        w->value = set != 0;
        w->state = kPressIdle;
        return;
    }
    Widget* w = NewWidget(WidgetCheckbox, id, x, y);
    w->text = label;
    w->value = set != 0;
    w->extra = look;
}

void CRefreshable::AddCheckbox(u32 id, i32 x, i32 y, const char* label, u32 set) {
    AddCheckboxWithLook(id, x, y, label, set, 0);
}

void CRefreshable::AddCheckboxAlt(u32 id, i32 x, i32 y, const char* label, u32 set) {
    AddCheckboxWithLook(id, x, y, label, set, 1);
}

void CRefreshable::AddTextField(u32 id, i32 x, i32 y, i32 width, const char* text) {
    if (widgetCount >= kMaxWidgets) return;
    Widget* w = FindWidget(WidgetTextField, id);
    if (w) {
        if (x != kKeepValue) w->x = x;
        if (y != kKeepValue) w->y = y;
        if (width != kKeepValue && width != 0) w->width = width > 0 ? u32(width) : 0;
    } else {
        w = NewWidget(WidgetTextField, id, x, y);
        w->width = width > 0 ? u32(width) : 0;
        w->fieldBuffer = new char[kTextFieldBufferSize];
        w->text = w->fieldBuffer;
    }
    // The buffer is zero behind the text; a longer text is cut to fit.
    std::memset(w->fieldBuffer, 0, kTextFieldBufferSize);
    if (text) std::strncpy(w->fieldBuffer, text, kTextFieldBufferSize - 1);
    w->value = u32(std::strlen(w->fieldBuffer));
    w->state = 0;
}

char* CRefreshable::GetTextFieldText(u32 id) {
    Widget* w = FindWidget(WidgetTextField, id);
    return w ? w->fieldBuffer : nullptr;
}

void CRefreshable::FocusTextField(u32 id) {
    for (u32 i = 0; i < widgetCount; ++i) {
        if (widgets[i].type != WidgetTextField || widgets[i].id != id) continue;
        for (u32 j = 0; j < widgetCount; ++j)
            if (widgets[j].type == WidgetTextField) widgets[j].state = 0;
        widgets[i].state = 1;
    }
}

void CRefreshable::ShowWidget(u32 id, u8 visible) {
    for (u32 i = 0; i < widgetCount; ++i)
        if (widgets[i].id == id) widgets[i].visible = visible;
}

void CRefreshable::DisableWidget(u32 id, u8 disabled) {
    for (u32 i = 0; i < widgetCount; ++i)
        if (widgets[i].id == id) widgets[i].disabled = disabled;
}

// The pass.

void CRefreshable::UpdateWidgets(bool noFlush) {
    if (!noFlush) Flush();
    if (widgetCount == 0 || !skin) return;
    const i32 px = pointerX, py = pointerY;
    const bool click = penDown != 0 && previousPenDown == 0;
    const bool held = penDown != 0 && previousPenDown != 0;
    const bool release = penDown == 0 && previousPenDown != 0;
    for (u32 i = 0; i < widgetCount; ++i) {
        if (widgets[i].visible != 1) continue;
        if (!HandleWidget(i, px, py, click, held, release)) return;
    }
    if (!noFlush) previousPenDown = penDown;
}

bool CRefreshable::TypingPending() const {
    if (KeyQueue::Count() == 0 || !skin) return false;
    for (u32 i = 0; i < widgetCount; ++i) {
        const Widget& w = widgets[i];
        if (w.type == WidgetTextField && w.visible == 1 && w.disabled == 0 && w.state == 1)
            return true;
    }
    return false;
}

bool CRefreshable::HandleWidget(u32 slot, i32 px, i32 py, bool click, bool held, bool release) {
    Widget& w = widgets[slot];
    switch (w.type) {
    case WidgetLabel:
        DrawText(w.text, w.x, w.y);
        break;
    case WidgetCheckbox: {
        DrawText(w.text, w.x + kCheckboxBox, w.y + 3);
        const bool inside =
            Inside(px, py, w.x, w.y, i64(kCheckboxBox) + TextWidth(w.text), kCheckboxBox);
        bool hover = false;
        if (w.disabled != 1) {
            if (HandlePress(w.state, inside, click, held, release)) {
                w.value = !w.value;
                PushEvent(w.id, w.value, nullptr);
            }
            hover = inside;
        }
        if (w.extra == 0) {
            const u32 look = w.state == kPressInside ? 1 : hover ? 2 : 0;
            DrawCheckbox(w.x, w.y, w.value, look);
        } else {
            DrawCheckboxAlt(w.x, w.y, w.value, w.state == kPressInside);
        }
        break;
    }
    case WidgetTextField:
        DrawTextField(w.x, w.y, w.width, w.text, w.state == 1 ? w.value : kNoCursor);
        if (w.disabled != 0) break;
        if (click && Inside(px, py, w.x, w.y, w.width, kTextFieldHitHeight)) {
            // A field the click gives the caret takes only what is typed
            // after the click: presses made before it on this screen, which
            // no field took, are dropped rather than typed now.
            if (w.state != 1) KeyQueue::Flush();
            for (u32 j = 0; j < widgetCount; ++j)
                if (widgets[j].type == WidgetTextField) widgets[j].state = 0;
            w.state = 1;
        }
        if (w.state == 1) return PollTextField(w);
        break;
    case WidgetIconButton:
        DrawIconButton(w.text, w.x, w.y, w.value == kPressInside);
        if (HandlePress(w.value, Inside(px, py, w.x, w.y, kIconButtonSize, kIconButtonSize), click,
                        held, release))
            PushEvent(w.id, 0, nullptr);
        break;
    case WidgetPanel:
        DrawPanel(w.x, w.y, w.value, w.state, w.text);
        break;
    case WidgetToggleButton:
        DrawToggleButton(w.x, w.y, w.value, w.text, w.state != 0, w.extra == kPressInside);
        if (HandlePress(w.extra,
                        Inside(px, py, w.x, w.y, i64(w.value) + kToggleExtraWidth, kToggleHeight),
                        click, held, release)) {
            for (u32 j = 0; j < widgetCount; ++j)
                if (widgets[j].type == WidgetToggleButton) widgets[j].state = 0;
            w.state = 1;
            PushEvent(w.id, 0, nullptr);
        }
        break;
    case WidgetDropDown: {
        const i64 offset = w.state != 0 ? i64(w.scroll) + (i64(i32(w.extra)) - py) : w.scroll;
        DrawDropDown(w.x, w.y, w.value, w.text, offset, w.state != 0, w.itemCount);
        const i64 arrowX = i64(w.x) + w.value - kDropDownArrowWidth;
        const bool inside = arrowX < px && px < arrowX + kDropDownArrowWidth && w.y < py &&
                            py < i64(w.y) + kDropDownHeight;
        if (inside) {
            if (held && w.state != 0) w.state = kPressInside;
            if (click) {
                w.state = kPressInside;
                w.extra = u32(py);
            }
        } else {
            w.state &= ~1u;
        }
        if (release && w.state != 0) ReleaseDropDown(slot, py);
        break;
    }
    default:
        break;
    }
    return true;
}

void CRefreshable::ReleaseDropDown(u32 slot, i32 py) {
    Widget& w = widgets[slot];
    w.state = kPressIdle;
    const i64 drag = i64(i32(w.extra)) - py;
    i64 scroll = i64(w.scroll) + FloorDiv(drag, kDrumStep) * kDrumStep;
    // Whole turns of the drum (and of the arrow's three frames) change
    // nothing on screen, so the offset is kept within one such period.
    if (w.itemCount > 0) scroll = FloorMod(scroll, kDrumStep * 3 * w.itemCount);
    w.scroll = i32(scroll);
    // A list without a complete line has nothing to choose.
    if (w.itemCount == 0)
        DropDownSelections[slot][0] = 0;
    else
        CopyItem(w.text, DrumItem(w.scroll, w.itemCount), DropDownSelections[slot],
                 kDropDownTextSize);
    PushEvent(w.id, 0, DropDownSelections[slot]);
}

bool CRefreshable::PollTextField(Widget& w) {
    // Each queued press is a key typed once, with the modifiers it was
    // pressed with: Shift may be up again by the time the press is taken.
    const QueuedKey press = KeyQueue::TakeKey();
    const u32 key = press.code;
    // The taken key is consumed, but for the modifiers' flags, which tell
    // what is held, and Esc, which is the screen's: one Esc closes a screen
    // whether or not a field has the caret.
    if (!IsModifierKey(key) && key != kKeyEsc) keyState[key] = 0;
    char* buf = w.fieldBuffer;
    const u32 len = u32(std::strlen(buf));
    u32& cursor = w.value;
    if (cursor > len) cursor = len;
    switch (key) {
    case kKeyBackspace:
        if (cursor > 0) {
            --cursor;
            std::memmove(buf + cursor, buf + cursor + 1, len - cursor);
        }
        break;
    case kKeyDelete:
        if (cursor < len) std::memmove(buf + cursor, buf + cursor + 1, len - cursor);
        break;
    case kKeyHome:
        cursor = 0;
        break;
    case kKeyEnd:
        cursor = len;
        break;
    case kKeyLeft:
        if (cursor > 0) --cursor;
        break;
    case kKeyRight:
        if (cursor < len) ++cursor;
        break;
    case kKeyEsc:
        w.state = 0;
        break;
    case kKeyEnter:
        w.state = 0;
        PushEvent(w.id, 0, buf);
        return false;
    default: {
        const char c = TypedCharacter(press, pathFieldId != 0 && w.id == pathFieldId);
        // Room is kept for the terminating zero of a full buffer.
        if (c && cursor < kTextFieldTypingLimit && len < kTextFieldBufferSize - 1) {
            std::memmove(buf + cursor + 1, buf + cursor, len - cursor + 1);
            buf[cursor++] = c;
        }
        break;
    }
    }
    return true;
}
