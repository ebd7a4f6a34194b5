// The base of every screen: queued dirty rectangles redrawn through the
// screen's own Refresh, retained widgets drawn from the skin picture, and the
// ring of events those widgets report.
#pragma once
#include "shell/screen/widgets.h"
#include "shell/types.h"

class CRaw;

// A queued area; a slot whose w is 0 is free.
struct DirtyRect {
    u32 x, y, w, h;
};

constexpr u32 kDirtyBanks = 2;
constexpr u32 kDirtySlots = 32;

class CRefreshable {
  public:
    CRefreshable(u32 width, u32 height);
    virtual ~CRefreshable();
    CRefreshable(const CRefreshable&) = delete;
    CRefreshable& operator=(const CRefreshable&) = delete;

    // Redraws that rectangle, in the coordinates it was queued in, from the
    // screen's own state.
    virtual u32 Refresh(u32 x, u32 y, u32 w, u32 h) = 0;

    // Dirty rectangles. Clipped to the screen size; bothBanks also queues the
    // rectangle in the bank the next flush redraws.
    void AddDirtyRect(i32 x, i32 y, i32 w, i32 h, bool bothBanks);
    void ClearDirtyRects();
    // True while either bank holds a rectangle that a flush has yet to draw.
    bool DirtyRectsQueued() const;
    // Reduces a bank to its bounding box in slot 0 and hands that box, in
    // screen coordinates, to the graphics system's update bounds.
    void MergeDirtyRects(u32 bank);

    // Widgets.
    void UseDefaultSkin();
    void ClearWidgets();
    void AddLabel(u32 id, i32 x, i32 y, const char* text);
    // A label's text changed in place (kept by pointer, like AddLabel's).
    void SetLabelText(u32 id, const char* text);
    void AddPanel(u32 id, i32 x, i32 y, u32 width, u32 height, const char* title);
    void AddButton(u32 id, i32 x, i32 y, const char* caption);
    void AddToggleButton(u32 id, i32 x, i32 y, u32 width, const char* caption, u8 selected);
    void AddDropDown(u32 id, i32 x, i32 y, u32 width, const char* items);
    void AddCheckbox(u32 id, i32 x, i32 y, const char* label, u32 set);
    void AddCheckboxAlt(u32 id, i32 x, i32 y, const char* label, u32 set);
    void AddTextField(u32 id, i32 x, i32 y, i32 width, const char* text);
    char* GetTextFieldText(u32 id);
    void FocusTextField(u32 id);
    void ShowWidget(u32 id, u8 visible);
    void DisableWidget(u32 id, u8 disabled);
    // The oldest event; id 0 (value and data untouched) when there is none.
    void PopWidgetEvent(u32* id, u32* value, char** data);
    // One pass: unless noFlush, flush the dirty rectangles; then draw and
    // handle every visible widget.
    void UpdateWidgets(bool noFlush);
    // Keys wait in the queue for the text field being typed into: the next
    // pass takes one of them.
    bool TypingPending() const;

    // Widget text from the skin.
    void DrawText(const char* text, i32 x, i32 y);
    void DrawText3(const char* text, i32 x, i32 y);
    void DrawTextRows(const char* text, i32 x, i32 y, u32 firstRow, u32 rowCount);
    u32 TextWidth(const char* text);
    void DrawTitleText(const char* text, i32 x, i32 y);

    // Widget drawing from the skin.
    void DrawCheckbox(i32 x, i32 y, u32 set, u32 look);
    void DrawCheckboxAlt(i32 x, i32 y, u32 set, bool pressed);
    void DrawTextField(i32 x, i32 y, u32 width, const char* text, u32 cursor);
    void DrawIconButton(const char* caption, i32 x, i32 y, bool pressed);
    void DrawPanel(i32 x, i32 y, u32 width, u32 height, const char* title);
    void DrawToggleButton(i32 x, i32 y, u32 width, const char* caption, bool selected,
                          bool pressed);
    void DrawDropDown(i32 x, i32 y, u32 width, const char* items, i64 offset, bool pressed,
                      u32 itemCount);

    u32 width, height;
    DirtyRect dirtyRects[kDirtyBanks][kDirtySlots];
    u32 currentBank;
    CRaw* skin;
    Widget widgets[kWidgetSlots];
    u32 widgetCount;
    WidgetEvent events[kEventSlots];
    u32 eventRead, eventWrite;
    u32 previousPenDown;
    // The id of the text field that takes a folder's path, and so '/';
    // 0 when the screen has none.
    u32 pathFieldId = 0;

  private:
    // Stores an already clipped rectangle in one bank.
    void QueueInBank(u32 bank, u32 x, u32 y, u32 w, u32 h);
    void Flush();
    Widget* NewWidget(u32 type, u32 id, i32 x, i32 y);
    Widget* FindWidget(u32 type, u32 id);
    void AddCheckboxWithLook(u32 id, i32 x, i32 y, const char* label, u32 set, u32 look);
    void PushEvent(u32 id, u32 value, char* data);
    // The widget passes; false when a text field's Enter ends the pass.
    bool HandleWidget(u32 slot, i32 px, i32 py, bool click, bool held, bool release);
    bool PollTextField(Widget& w);
    void ReleaseDropDown(u32 slot, i32 py);
};
