// The full-screen file requester: a title line, the folder tree of the local
// machine with its scrollbar, the path and name fields, and the widgets of
// the current state of the requester's state machine.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "filereq/state_machine.h"
#include "shell/screen/refreshable.h"
#include "shell/types.h"

class CVEL;

constexpr size_t kReqPathSize = 4096;

// One folder or file of the tree.
struct FileEntry {
    char name[256] = {};
    u8 open = 0;
    u8 isFolder = 0;
    u8 visible = 1;
    u32 fileKind = 0; // 0 none, 1 WAV, 2 cutout, 3 configuration, 4 image
    i32 x = 0, y = 0;
    i32 animKind = 0; // 2 animation file, -1 image sequence
    u32 time = 0;
    u64 size = 0;
    i32 firstNumber = 0, lastNumber = 0; // a sequence's smallest and largest numbers
    u32 count = 0;
    u64 totalSize = 0;
    u32 isKEL = 0;
};

struct TreeNode {
    explicit TreeNode(FileEntry* d) : data(d) {}
    FileEntry* data; // owned
    TreeNode* next = nullptr;
    TreeNode* prev = nullptr;
    TreeNode* firstChild = nullptr;
    TreeNode* lastChild = nullptr;
    TreeNode* parent = nullptr;

    static TreeNode* AddChild(TreeNode* parent, FileEntry* data);
    static void AppendChildNode(TreeNode* parent, TreeNode* node);
    static TreeNode* AddSibling(TreeNode* node, FileEntry* data);
    static void FreeChildren(TreeNode* node);
    static void FreeSubtree(TreeNode* node);
    static FileEntry* Data(TreeNode* node) { return node ? node->data : nullptr; }
};

struct Concept {
    char name[256] = {};
    u32 kind = 1;
    i32 x = 0, y = 0;
    u8 open = 1;
    TreeNode* folders = nullptr;
    Concept* next = nullptr;
};

// Requester kinds are the numbers of the functions that open it.
class CFileReq : public CRefreshable {
  public:
    explicit CFileReq(CVEL* owner);
    ~CFileReq() override;
    // One tick; 1 while open, 0 on the closing tick.
    u32 Run();
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;
    // Closes the requester from outside (a quit): the current state lets go
    // of whatever it holds, and the next opening starts afresh.
    void Abort();
    // The last tick left work for the next: a state was entered, a file is
    // half read or written, or the tree's picture lags behind what it shows
    // (a selection made after the rows were drawn).
    bool WorkLeft() const;
    // A folder clicked blinks for a while before it opens.
    bool TimedWorkPending() const;
    // Whether this tick's flush redrew part of the screen from the picture,
    // so that what is drawn over it must be drawn again.
    bool RefreshedThisTick() const { return refreshed; }

    // ---- tree
    bool NavigateTo(const char* path);
    void ExpandFolder(TreeNode* node);
    void CloseFolder(TreeNode* node);
    // "/" and the names from the top down to node.
    std::string BuildEntryPath(const TreeNode* node) const;
    void Relayout();
    static TreeNode* FindSibling(TreeNode* node, const char* name);
    static TreeNode* FindChild(TreeNode* node, const char* name);
    void DetectDoubleClick(TreeNode* node);

    // ---- drawing and input
    void HandleTreeInput();
    void ComputeScrollKnob();
    void DrawScrollbar();
    void SaveHeaderFooter();
    void RestoreHeaderFooter();
    static void FillRect(i32 x0, i32 y0, i32 x1, i32 y1, u8 colour);
    static void FillRows(i32 x, i32 y, i32 width, i32 rows, u8 colour);
    // Draws the warning picture the fail states show.
    void DrawWarning();
    // The progress bar of a working state.
    void DrawProgress(u32 done, u32 total);

    // ---- name operations
    static bool IsAnimationName(const char* name, bool* kel);
    static bool IsImageName(const char* name);
    static std::string SequenceBaseName(const char* name);
    static std::string SequenceNumberText(const char* name);
    static std::string MakeSequencePattern(const char* name);
    static bool SameExtension(const char* a, const char* b);
    // name with ext appended unless it ends so (any case); false (dst
    // untouched) for an empty name or extension.
    static bool EnsureExtension(std::string* dst, const char* name, const char* ext);
    static std::string JoinPath(const char* folder, const char* name);

    CVEL* Owner;
    u8 DoubleClicked = 0;
    Concept* Concepts = nullptr;
    TreeNode *FolderPressed = nullptr, *FolderReleased = nullptr;
    TreeNode *FilePressed = nullptr, *FileReleased = nullptr;
    u8 ClickLock = 0;
    i32 ClickCountdown = 0;
    i32 CurrentFolderRowY = 0;
    i32 PointerXPrev = 0, PointerYPrev = 0;
    i32 ScrollY = 0;
    i32 ContentHeight = 0;
    char FileName[kReqPathSize] = {};
    char Folder[kReqPathSize] = {};
    TreeNode* SelectedEntry = nullptr;
    TreeNode* CurrentFolder = nullptr;
    char SelectedName[256] = {};
    u32 PenWasDown = 0;
    char ProjectFolder[kReqPathSize] = {};
    u32 KnobTop = 14;
    u8 KnobDragging = 0;
    u32 KnobHeight = 32;
    u8 RowHovered = 0;

  private:
    // What the tree and its scrollbar look like: while it stays the same,
    // the tick leaves them as they are on the screen.
    struct TreeLook {
        i32 scrollY = -1;
        u32 knobTop = 0, knobHeight = 0;
        u8 knobDragging = 0;
        const void* hovered = nullptr;
        i32 blink = -1; // a clicked folder's blink phase, -1 without one
        const TreeNode *pressed = nullptr, *current = nullptr, *selected = nullptr;
        u32 treeChanges = 0, kind = 0;
        bool operator==(const TreeLook& o) const {
            return scrollY == o.scrollY && knobTop == o.knobTop && knobHeight == o.knobHeight &&
                   knobDragging == o.knobDragging && hovered == o.hovered && blink == o.blink &&
                   pressed == o.pressed && current == o.current && selected == o.selected &&
                   treeChanges == o.treeChanges && kind == o.kind;
        }
    };
    TreeLook LookNow() const;
    // Which widgets there are, where, shown or not, with what caption: a
    // widget hidden or changed leaves its old picture until the bottom
    // panel is drawn anew.
    u64 WidgetsLook() const;
    // The row (or the machine's line, Concepts) under the pointer, as the
    // drawing of the rows finds it; null over none.
    const void* HoveredRow() const;
    void FindHovered(const TreeNode* list, const TreeNode** hovered) const;
    void FirstTick();
    bool Close(bool callExit);
    void ScanInto(TreeNode** slot, TreeNode* parent, const char* folder);
    void LayoutEntries(TreeNode* list, i32& x, i32& y);
    void ClassifyFile(TreeNode* node);
    void GroupSequence(TreeNode* node);
    void DrawTree(TreeNode* list);
    void DrawRow(TreeNode* node);
    void ClampScroll();
    i32 MaxScroll() const;
    void ScrollToCurrent();
    void SetPathField(const char* text);
    void FreeTree();
    std::vector<std::unique_ptr<BaseState>> states;
    std::vector<u8> savedHeader, savedFooter;
    TreeNode* LastClickedEntry = nullptr;
    u32 clickCounterStart = 0;
    u32 treeChanges = 0;
    TreeLook drawnLook;
    u64 drawnWidgets = 0;
    bool refreshed = false;
    u32 entriesAtTickStart = 0;
};

extern CFileReq* theFileReq;
extern u8 FileReqDone;
extern u32 RequesterFirstTick;
extern char RequesterTitle[256];

// Registers the animation states (load, save, their working and fail
// states) with the machine; the requester's constructor calls it.
void RegisterAnimationStates(std::vector<std::unique_ptr<BaseState>>& owned);
// The same for the cutout file states.
void RegisterCutoutStates(std::vector<std::unique_ptr<BaseState>>& owned);
// Registers the sound track's states: choose a WAV file, read it, refuse it.
void RegisterSoundStates(std::vector<std::unique_ptr<BaseState>>& owned);
