// The file requester screen: opening by kind, the tick, scrolling, folder
// clicks and closing. What concerns one file type lives in the states.
#include "filereq/file_req.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "filereq/config_states.h"
#include "filereq/image_states.h"
#include "gfx/regions.h"
#include "interface/bar_strip.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

// The requester built most recently; the destructor clears it only while it still points at that
// requester.
CFileReq* theFileReq = nullptr;
// A state sets this when its work is done; Run then closes through the state's Exit.
u8 FileReqDone = 0;
// 1 while the requester is closed: the next Run calls FirstTick, and Close sets it back to 1.
u32 RequesterFirstTick = 1;
char RequesterTitle[256] = " ";
// The pointer's y and the knob's top at the moment a drag began; the knob then moves by the
// pointer's offset from that y.
i32 KnobDragStartY = 0, KnobDragStartTop = 0;

namespace {

// Nineteen RGB triples that FirstTick copies into palette entries 32 to 50.
const u8 kRequesterColours[19][3] = {
    {77, 116, 111}, {87, 138, 124},  {77, 116, 111},  {87, 138, 124},  {78, 87, 99},
    {86, 100, 117}, {0, 0, 0},       {140, 134, 136}, {163, 136, 110}, {246, 164, 87},
    {255, 174, 98}, {160, 161, 170}, {157, 150, 152}, {68, 76, 87},    {100, 113, 128},
    {99, 122, 168}, {111, 134, 179}, {101, 159, 136}, {108, 170, 145}};

// Gives, for a requester kind, the state the machine starts in, the suffix added to the project
// folder and the title shown.
struct KindInfo {
    u32 kind, start;
    const char* suffix; // null: the requester opens in the projects folder
    const char* title;
};
// The kinds whose states this build has; the others do not open.
const KindInfo kKinds[] = {
    {1, 1, "/anims/", "Load Animation"},
    {3, 100, "/anims/", "Save Animation"},
    {4, 800, "/cutouts/", "Load Cutout"},
    {5, 900, "/cutouts/", "Save Cutout"},
    {42, 300, "/misc/", "Load Sound"},
    {74, 1000, "", "Set Project"}, // opens on the project folder itself
    {75, 500, "/layouts/", "Save Layout"},
    {76, 600, "/misc/", "Load Configuration"}, // configurations live in "misc"
    {94, 1050, nullptr, "New Project"},        // opens on the projects folder
    {95, 700, "/misc/", "Save Configuration"}, // also opened from the setup screen
    {96, 400, "/layouts/", "Load Layout"},
};

// A linear search that returns the first entry with that kind, or null when there is none.
const KindInfo* FindKind(u32 kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

} // namespace

bool RequesterKindAvailable(u32 kind) {
    return FindKind(kind) != nullptr;
}

// ContentHeight starts equal to the visible height (screen height less 148), so MaxScroll is 0
// until the tree has been laid out. Each Register call adds its states to states, which the
// requester owns.
CFileReq::CFileReq(CVEL* owner) : CRefreshable(screenWidth, screenHeight), Owner(owner) {
    theFileReq = this;
    pathFieldId = 4;
    PointerXPrev = pointerX;
    PointerYPrev = pointerY;
    ContentHeight = i32(screenHeight) - 148;
    Concepts = new Concept;
    std::snprintf(Concepts->name, sizeof Concepts->name, "Local machine");
    UseDefaultSkin();
    RegisterAnimationStates(states);
    RegisterConfigProjectStates(states);
    RegisterCutoutStates(states);
    RegisterSoundStates(states);
    RegisterSequenceStates(states);
    RegisterLayoutStates(states);
}

CFileReq::~CFileReq() {
    // A requester still open is closed with Close(false), so the current state aborts whatever it
    // holds.
    if (!RequesterFirstTick) Close(false);
    RequesterFirstTick = 1;
    // The states die with the requester; the machine must not keep them.
    theStateMachine.Reset();
    FreeTree();
    delete Concepts;
    if (theFileReq == this) theFileReq = nullptr;
}

void CFileReq::FreeTree() {
    if (!Concepts) return;
    // Bumping treeChanges makes LookNow differ from the look last drawn, so the rows are drawn
    // again.
    treeChanges++;
    TreeNode* n = Concepts->folders;
    while (n) {
        TreeNode* next = n->next;
        TreeNode::FreeSubtree(n);
        n = next;
    }
    Concepts->folders = nullptr;
    // These point into the nodes just freed and must not be followed afterwards.
    CurrentFolder = SelectedEntry = nullptr;
    FolderPressed = FolderReleased = FilePressed = FileReleased = nullptr;
    LastClickedEntry = nullptr;
}

i32 CFileReq::MaxScroll() const {
    // The content height less the visible height: on a 600-row screen 452 rows show, so 1000 rows
    // of content scroll by at most 548.
    return ContentHeight - (i32(screenHeight) - 148);
}

void CFileReq::ClampScroll() {
    if (ScrollY < 0) ScrollY = 0;
    if (ScrollY >= MaxScroll()) ScrollY = MaxScroll();
}

void CFileReq::ScrollToCurrent() {
    // The current folder's row ends up 32 rows below the top of the view, clamped the same way as
    // in ClampScroll.
    ScrollY = CurrentFolderRowY - 32;
    if (ScrollY < 0) ScrollY = 0;
    if (ScrollY >= MaxScroll()) ScrollY = MaxScroll();
}

void CFileReq::SetPathField(const char* text) {
    // The path field is widget 4, placed 48 rows above the bottom and 128 pixels narrower than the
    // screen.
    AddTextField(4, 64, i32(screenHeight) - 48, i32(screenWidth) - 128, text);
}

void CFileReq::FirstTick() {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    DoubleClicked = 0;
    SelectedEntry = nullptr;
    penDown = 0;
    FileReqDone = 0;
    u8 palette[768];
    // The whole palette is read back, entries 32 to 50 are replaced, and it is written again, so
    // every other entry keeps its colour.
    theGraphicsSystem.GetPalette(palette, 0, 256);
    std::memcpy(palette + 32 * 3, kRequesterColours, sizeof kRequesterColours);
    theGraphicsSystem.SetPalette(palette, 0, 256);
    CurrentFolderRowY = 0;
    ClickLock = 0;
    ClickCountdown = 0;
    AddDirtyRect(0, 0, W, H, true);
    // This is cleared before the start state is entered, so a Close from here on runs in full.
    RequesterFirstTick = 0;
    KnobTop = 14;
    KnobHeight = 32;
    KnobDragging = 0;
    ClearWidgets();
    AddButton(2, W - 64, H - 64, "Cancel");

    std::string base;
    // A ProjectFolder of more than one character is used as it stands; otherwise the projects
    // path, a slash when it lacks one, and the project name.
    if (std::strlen(ProjectFolder) > 1) {
        base = ProjectFolder;
    } else {
        base = Owner->ProjectsPath;
        if (base.empty() || base.back() != '/') base += '/';
        base += Owner->ProjectName;
    }
    FileName[0] = 0;
    Owner->QuickSaveReady = 0;

    const KindInfo* k = FindKind(Owner->RequesterKind);
    if (k) {
        if (k->kind == 3) {
            // The title without a final ".VEL" or ".KEL".
            std::string t = Owner->animationTitle;
            const size_t n = t.size();
            // Only the dot and the last two letters are tested: "Walk.vel" becomes "Walk", and so
            // does any other name ending in a dot, one character and "EL".
            if (n >= 4 && t[n - 4] == '.' && (t[n - 2] == 'E' || t[n - 2] == 'e') &&
                (t[n - 1] == 'L' || t[n - 1] == 'l'))
                t.resize(n - 4);
            std::snprintf(FileName, sizeof FileName, "%s", t.c_str());
        }
        if (k->kind == 75) std::snprintf(FileName, sizeof FileName, "Untitled");
        // Kinds 3 and 75 have their file names set before the start state's Enter runs; kind 95's
        // name is written after it.
        theStateMachine.SetStart(k->start);
        if (BaseState* s = theStateMachine.GetCurrent()) s->Enter(0);
        // An empty suffix keeps the project folder itself, and a null one replaces it with the
        // projects path.
        if (k->suffix)
            base += k->suffix;
        else
            base = Owner->ProjectsPath;
        if (k->kind == 95) std::snprintf(FileName, sizeof FileName, "%s", "Untitled.CFG");
        std::snprintf(RequesterTitle, sizeof RequesterTitle, "%s", k->title);
    }
    std::snprintf(Folder, sizeof Folder, "%s", base.c_str());
    SetPathField(Folder);

    // Folder then becomes the path of the folder NavigateTo reached, or "c:\\" when it reached
    // none.
    NavigateTo(Folder);
    if (CurrentFolder) {
        std::snprintf(Folder, sizeof Folder, "%s", BuildEntryPath(CurrentFolder).c_str());
    } else {
        std::snprintf(Folder, sizeof Folder, "c:\\");
    }
    SetPathField(Folder);
    if (CurrentFolder) {
        // NavigateTo has just read it.
        if (!CurrentFolder->data->open) ExpandFolder(CurrentFolder);
        Relayout();
    }
    ScrollToCurrent();
}

// Returns false on every path, so Run returns 0 whenever it closes through here.
bool CFileReq::Close(bool callExit) {
    if (!Owner) return false;
    if (callExit) {
        if (BaseState* s = theStateMachine.GetCurrent()) s->Exit();
    } else {
        // Cancel, Esc or a quit: whatever the state holds open goes.
        if (BaseState* s = theStateMachine.GetCurrent()) s->Abort();
    }
    // The owner's whole view is marked dirty, so whatever the requester covered is drawn again.
    Owner->AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
    RequesterFirstTick = 1;
    ClearWidgets();
    return false;
}

void CFileReq::Abort() {
    // Before the first tick, or after a close, there is nothing to abort.
    if (RequesterFirstTick) return;
    Close(false);
}

u32 CFileReq::Run() {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    if (redrawAll) {
        AddDirtyRect(0, 0, W, H, true);
        redrawAll = 0;
    }
    if (RequesterFirstTick) FirstTick();
    // WorkLeft compares the machine's count with this one to tell whether a state changed during
    // this tick.
    entriesAtTickStart = theStateMachine.Entries();

    // The rows are drawn again only when they look different, when the
    // flush painted over them, or when the pen went down or up (the rows
    // take the press and the release). Their area is cleared before the
    // widgets are drawn, which it touches at the left edge.
    if (!KnobDragging) ComputeScrollKnob();
    const bool penChanged = (penDown != 0) != (PenWasDown != 0);
    const TreeLook look = LookNow();
    const bool changed = penChanged || !(look == drawnLook);
    refreshed = false;
    const u64 widgetsLook = WidgetsLook();
    if (widgetsLook != drawnWidgets) {
        // The bottom 148 rows are repainted only when the widgets' hash differs from the one last
        // drawn.
        Refresh(0, u32(H - 148), u32(W), 148);
        drawnWidgets = widgetsLook;
    }
    if (changed) {
        Refresh(0, 12, 16, u32(H - 160));
        Refresh(16, 12, u32(W - 16), u32(H - 160));
    }
    UpdateWidgets(false);
    // Taken before HandleTreeInput runs; while ClickLock holds they are put back below, so a click
    // made during a blink is ignored.
    TreeNode* keptPressed = FolderPressed;
    TreeNode* keptReleased = FolderReleased;
    if (changed || refreshed) {
        DrawScrollbar();
        SaveHeaderFooter();
        HandleTreeInput();
        RestoreHeaderFooter();
        drawnLook = look;
    }
    Owner->DrawText(RequesterTitle, 8, 1);

    // Scrollbar.
    const i32 x = PointerXPrev, y = PointerYPrev;
    const bool newPress = penDown && !PenWasDown;
    // The knob's hit zone is at least 32 rows tall, even when the knob is drawn shorter.
    const i32 hit = i32(KnobHeight < 32 ? 32 : KnobHeight);
    if (newPress && x <= 15 && y >= i32(KnobTop) && y <= i32(KnobTop) + hit) {
        KnobDragging = 1;
        KnobDragStartY = y;
        KnobDragStartTop = i32(KnobTop);
    } else if (newPress && x <= 15 && y < i32(KnobTop) && y > 14) {
        // A press on the track above the knob pages up by 400 and one below it pages down by 400,
        // both clamped; ScrollY at 15 or less does not move up.
        if (ScrollY > 15) ScrollY -= 400;
        if (ScrollY < 0) ScrollY = 0;
    } else if (newPress && x <= 15 && y >= i32(KnobTop) + hit && y < H - 142) {
        if (ScrollY < MaxScroll()) ScrollY += 400;
        if (ScrollY >= MaxScroll()) ScrollY = MaxScroll();
    }
    if (!penDown) KnobDragging = 0;
    if (KnobDragging) {
        const i32 d = y - KnobDragStartY;
        i32 top = KnobDragStartTop + d;
        // The knob's top stays between 14 and H - 142 - KnobHeight.
        if (top > H - i32(KnobHeight) - 142) top = H - i32(KnobHeight) - 142;
        if (top <= 13) top = 14;
        KnobTop = u32(top);
        if (d != 0) {
            // Knob travel maps linearly onto scroll: with H 600 and a knob 32 rows tall the span
            // is 412, so a knob top of 220 (206 rows down) gives half of MaxScroll.
            const double span = double((H - 142) - i32(KnobHeight) - 14);
            double s = span > 0 ? double(MaxScroll()) * double(i32(KnobTop) - 14) / span : 0;
            ScrollY = s < 0 ? 0 : i32(s);
            ClampScroll();
        }
    }
    if (ClickLock) {
        FolderPressed = keptPressed;
        FolderReleased = keptReleased;
    }

    // Folder clicks act after the row has blinked for ten ticks.
    if (FolderPressed && FolderPressed == FolderReleased && !ClickLock) {
        // A press and a release on the same folder row lock out further clicks and start a
        // countdown of 10 ticks.
        ClickLock = 1;
        ClickCountdown = 10;
    } else if (ClickLock && ClickCountdown > 0) {
        ClickCountdown--;
    }
    // At zero the folder becomes current and is opened or closed, the selection and name are
    // cleared, and the path field shows the folder.
    if (FolderPressed && FolderPressed == FolderReleased && ClickLock && ClickCountdown == 0) {
        TreeNode* folder = FolderPressed;
        CurrentFolder = folder;
        if (folder->data->open)
            CloseFolder(folder);
        else
            ExpandFolder(folder);
        SelectedEntry = nullptr;
        SelectedName[0] = 0;
        const std::string path = BuildEntryPath(folder);
        SetPathField(path.c_str());
        // Field 5 is emptied; when GetTextFieldText(5) gives null, it is added with zero width.
        AddTextField(5, 64, H - 16, GetTextFieldText(5) ? W - 128 : 0, "");
        std::snprintf(Folder, sizeof Folder, "%s", path.c_str());
        FolderPressed = FolderReleased = nullptr;
        Relayout();
        ClickLock = 0;
        ScrollToCurrent();
    }

    // Keys.
    if (keyState[kKeyDown]) {
        // Each key is consumed after it acts; Down and Up move 16 rows, clamped at both ends.
        KeyQueue::Consume(kKeyDown);
        if (ScrollY < MaxScroll()) ScrollY += 16;
        if (ScrollY > MaxScroll()) ScrollY = MaxScroll();
    }
    if (keyState[kKeyUp]) {
        KeyQueue::Consume(kKeyUp);
        // Up from 10 goes to 0 rather than to -6.
        ScrollY = ScrollY <= 15 ? 0 : ScrollY - 16;
    }
    if (keyState[kKeyHome]) {
        KeyQueue::Consume(kKeyHome);
        ScrollY = 0;
    }
    if (keyState[kKeyEnd]) {
        KeyQueue::Consume(kKeyEnd);
        ScrollY = MaxScroll();
    }
    if (keyState[kKeyPageDown]) {
        KeyQueue::Consume(kKeyPageDown);
        if (keyState[kKeyCtrl]) {
            ScrollY = MaxScroll();
        } else {
            if (ScrollY < MaxScroll()) ScrollY += 400;
            if (ScrollY > MaxScroll()) ScrollY = MaxScroll();
        }
    }
    if (keyState[kKeyPageUp]) {
        KeyQueue::Consume(kKeyPageUp);
        if (keyState[kKeyCtrl]) {
            ScrollY = 0;
        } else {
            // Page up from 100 would give -300, which is clamped to 0.
            if (ScrollY > 15) ScrollY -= 400;
            if (ScrollY < 0) ScrollY = 0;
        }
    }

    BaseState* state = theStateMachine.GetCurrent();
    // The state updates after this tick's input and scrolling and before this tick's widget event
    // is popped.
    if (state) state->Update();

    if (mouseInWindow) {
        // In full screen the pointer is a sprite drawn every tick; otherwise the system cursor is
        // set.
        if (fullScreen && Owner->gui) {
            Owner->gui->SetPos(PointerXPrev, PointerYPrev);
            Owner->gui->DrawSprite(268, 416, 15, 17);
            // Both banks: the next tick's flush takes the pointer away.
            AddDirtyRect(PointerXPrev <= 15 ? 0 : PointerXPrev - 16,
                         PointerYPrev <= 15 ? 0 : PointerYPrev - 16, 32, 33, true);
        } else {
            theGraphicsSystem.SetCursor(2, false);
        }
    }
    // The scrollbar code above reads these on the next tick, so it works with the pointer as it
    // was one tick earlier.
    PointerXPrev = pointerX;
    PointerYPrev = pointerY;

    u32 id = 0, value = 0;
    char* data = nullptr;
    // At most one widget event is taken per tick.
    PopWidgetEvent(&id, &value, &data);
    // The Cancel button (id 2) or Esc closes with the state's Abort.
    if (id == 2 || keyState[kKeyEsc]) {
        KeyQueue::Consume(kKeyEsc);
        return Close(false) ? 1 : 0;
    }
    // A path typed into field 4 is navigated to here; the state still gets the same event below.
    if (id == 4) {
        NavigateTo(data ? data : "");
        // A name typed after this is looked for in the folder now on show,
        // as after a click on a folder.
        std::snprintf(Folder, sizeof Folder, "%s",
                      CurrentFolder ? BuildEntryPath(CurrentFolder).c_str() : "c:\\");
        SetPathField(Folder);
        Relayout();
        ScrollToCurrent();
    }
    if (state) state->OnEvent(i32(id), i32(value), data);
    // A selected entry makes its parent the current folder.
    if (SelectedEntry) CurrentFolder = SelectedEntry->parent;
    PenWasDown = penDown;
    // Close(true) runs the state's Exit rather than its Abort.
    if (FileReqDone) return Close(true) ? 1 : 0;
    return 1;
}

bool CFileReq::WorkLeft() const {
    // A closed requester has nothing left to draw or do.
    if (RequesterFirstTick) return false;
    if (theStateMachine.Entries() != entriesAtTickStart) return true;
    const BaseState* state = theStateMachine.GetCurrent();
    if (state && state->FileJobPending()) return true;
    // Otherwise there is work when the tree or the widgets look different from what was drawn, or
    // typing is waiting.
    return !(LookNow() == drawnLook) || WidgetsLook() != drawnWidgets || TypingPending();
}

u64 CFileReq::WidgetsLook() const {
    // Each value is XORed in and the hash multiplied, over the widget count and every widget's
    // type, id, flags, position and text pointer.
    u64 h = 1469598103934665603ull;
    auto mix = [&h](u64 v) { h = (h ^ v) * 1099511628211ull; };
    mix(widgetCount);
    for (u32 i = 0; i < widgetCount; i++) {
        const Widget& w = widgets[i];
        mix(w.type), mix(w.id), mix(w.visible), mix(w.disabled);
        mix(u64(u32(w.x)) << 32 | u32(w.y));
        mix(reinterpret_cast<uintptr_t>(w.text));
    }
    return h;
}

bool CFileReq::TimedWorkPending() const {
    // True while a folder click counts down, which needs further ticks even when no input arrives.
    return !RequesterFirstTick && ClickLock && FolderPressed && FolderPressed == FolderReleased;
}

CFileReq::TreeLook CFileReq::LookNow() const {
    TreeLook l;
    l.scrollY = ScrollY;
    l.knobTop = KnobTop;
    l.knobHeight = KnobHeight;
    l.knobDragging = KnobDragging;
    l.hovered = HoveredRow();
    // With the countdown running from 10, blink is true at 8, 4 and 0; it is -1 when no click is
    // pending.
    l.blink = ClickLock && FolderPressed ? ClickCountdown % 4 == 0 : -1;
    l.pressed = ClickLock ? FolderPressed : nullptr;
    l.current = CurrentFolder;
    l.selected = SelectedEntry;
    l.treeChanges = treeChanges;
    // The kind is part of the look, so a requester reopened as another kind draws its rows again.
    l.kind = Owner->RequesterKind;
    return l;
}

// At 800x600 the backdrop is copied one to one. Otherwise 400-wide halves go to both edges with
// strip fills between: at W 1024 the right half lands at 624 and 224 pixels are filled.
u32 CFileReq::Refresh(u32 x, u32 y, u32 w, u32 h) {
    refreshed = true;
    CRaw* pic = Owner->file;
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    auto piece = [&](i32 sx, i32 sy, i32 pw, i32 ph, i32 dx, i32 dy) {
        if (!pic || pw <= 0 || ph <= 0) return;
        pic->SetPos(dx, dy);
        pic->DrawRectWrapped(sx, sy, pw, ph);
    };
    if (W == 800 && H == 600) {
        piece(i32(x), i32(y), i32(w), i32(h), i32(x), i32(y));
        return 1;
    }
    // The header pieces are drawn only for a region that starts in the top 12 rows.
    if (y < 12) {
        piece(0, 0, 400, 12, 0, 0);
        piece(400, 0, 400, 12, W - 400, 0);
        if (W > 800 && pic) DrawStripFill(*pic, 32, 0, W - 800, 12, 400, 0, 224);
    }
    // The left column takes the top and the bottom 300 rows of the source, one more piece when H
    // exceeds 600, and a column fill beyond 768.
    if (x < 16) {
        piece(0, 12, 16, 300, 0, 12);
        piece(0, 300, 16, 300, 0, H - 300);
        if (H > 600) piece(0, 24, 16, 156, 0, 312);
        if (H > 768 && pic) DrawColumnFill(*pic, 0, 32, 16, H - 768, 0, 468, 200);
    }
    // Source rows 468 to 599 become the bottom 132 rows of the screen.
    if (i32(y + h) >= H - 132) {
        piece(0, 468, 400, 132, 0, H - 132);
        piece(400, 468, 400, 132, W - 400, H - 132);
        if (W > 800 && pic) DrawStripFill(*pic, 32, 468, W - 800, 132, 400, H - 132, 224);
    }
    // The rows area is cleared to colour 63 on every call except the 800x600 one, which returns
    // above.
    FillRows(16, 12, W - 16, H - 144, 63);
    return 1;
}

void CFileReq::DrawWarning() {
    // Without a menu image no warning is drawn.
    if (!Owner->menu) return;
    Owner->menu->SetPos(250, i32(screenHeight) - 80);
    Owner->menu->DrawRect(123, 216, 47, 38);
}

void CFileReq::DrawProgress(u32 done, u32 total) {
    if (!total) return;
    // A last slice may be asked for beyond the end: the bar stops there.
    if (done > total) done = total;
    // The product is taken in 64 bits: with a screen 800 wide, 3 of 12 gives 792 x 3 / 12 = 198.
    const u32 right = u32(u64(screenWidth - 8) * done / total);
    FillRect(4, i32(screenHeight) - 96, i32(right), i32(screenHeight) - 68, 63);
}

// ------------------------------------------------------------------ fills

void CFileReq::FillRect(i32 x0, i32 y0, i32 x1, i32 y1, u8 colour) {
    // The corners may come in either order; equal corners draw nothing, and a negative left edge
    // draws nothing either.
    if (x0 == x1 && y0 == y1) return;
    const i32 x = x0 < x1 ? x0 : x1, y = y0 < y1 ? y0 : y1;
    const i32 w = x1 > x0 ? x1 - x0 : x0 - x1, h = y1 > y0 ? y1 - y0 : y0 - y1;
    if (x < 0) return;
    FillRows(x, y, w, h, colour);
}

void CFileReq::FillRows(i32 x, i32 y, i32 width, i32 rows, u8 colour) {
    u8* pixels = theGraphicsSystem.Lock();
    if (!pixels) return;
    const i32 W = theGraphicsSystem.GetWidth(), H = theGraphicsSystem.GetHeight();
    const i32 pitch = theGraphicsSystem.GetPitch();
    // Columns are clipped to the surface and rows outside it are skipped; each row starts pitch
    // bytes after the last, which can exceed the width.
    i32 x0 = x < 0 ? 0 : x, x1 = x + width > W ? W : x + width;
    for (i32 r = y; r < y + rows; r++) {
        if (r < 0 || r >= H || x1 <= x0) continue;
        std::memset(pixels + size_t(r) * pitch + x0, colour, size_t(x1 - x0));
    }
    theGraphicsSystem.Unlock();
}

void CFileReq::SaveHeaderFooter() {
    u8* pixels = theGraphicsSystem.Lock();
    if (!pixels) return;
    const i32 W = theGraphicsSystem.GetWidth(), H = theGraphicsSystem.GetHeight();
    const i32 pitch = theGraphicsSystem.GetPitch();
    // The top 14 rows and the 48 rows from H - 148 are copied out packed, W bytes a row, for
    // RestoreHeaderFooter to put back.
    savedHeader.resize(size_t(14) * W);
    savedFooter.resize(size_t(48) * W);
    for (i32 r = 0; r < 14 && r < H; r++)
        std::memcpy(&savedHeader[size_t(r) * W], pixels + size_t(r) * pitch, size_t(W));
    for (i32 r = 0; r < 48; r++) {
        const i32 sy = H - 148 + r;
        if (sy >= 0 && sy < H)
            std::memcpy(&savedFooter[size_t(r) * W], pixels + size_t(sy) * pitch, size_t(W));
    }
    theGraphicsSystem.Unlock();
}

void CFileReq::RestoreHeaderFooter() {
    u8* pixels = theGraphicsSystem.Lock();
    if (!pixels) return;
    const i32 W = theGraphicsSystem.GetWidth(), H = theGraphicsSystem.GetHeight();
    const i32 pitch = theGraphicsSystem.GetPitch();
    // The rows are put back only when the saved sizes match the current width, so a width change
    // in between skips the restore.
    if (savedHeader.size() == size_t(14) * W && savedFooter.size() == size_t(48) * W) {
        for (i32 r = 0; r < 14 && r < H; r++)
            std::memcpy(pixels + size_t(r) * pitch, &savedHeader[size_t(r) * W], size_t(W));
        for (i32 r = 0; r < 48; r++) {
            const i32 sy = H - 148 + r;
            if (sy >= 0 && sy < H)
                std::memcpy(pixels + size_t(sy) * pitch, &savedFooter[size_t(r) * W], size_t(W));
        }
    }
    theGraphicsSystem.Unlock();
}
