// The requester's folder tree: reading and sorting folders, following a
// path, classifying and grouping files, the layout, drawing and hit-testing
// of rows, the scrollbar and the small name operations of the states.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unordered_set>

#include "filereq/file_req.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/safe_file.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"

namespace {

// The text after the last "." ("" when there is none).
const char* ExtensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    // Returns null, not an empty string, when the name has no dot; every caller in this file tests
    // for that.
    return dot ? dot + 1 : nullptr;
}

bool ExtensionIs(const char* name, const char* ext) {
    const char* e = ExtensionOf(name);
    return e && strcasecmp(e, ext) == 0;
}

// Compared without regard to case through ExtensionIs, so "shot.png" and "SHOT.PNG" both count as
// images.
const char* const kImageExtensions[] = {"TGA", "PNG",  "GIF", "JPEG", "JPG",
                                        "TIF", "TIFF", "PSD", "BMP"};

// Names that differ only in case sort by their bytes, so a folder lists in
// the same order, and keeps the same one of them, whatever order its file
// system reads it in.
int CompareNames(const char* a, const char* b) {
    // Example: "abc" and "ABC" tie under strcasecmp, so strcmp decides, and "ABC" sorts first
    // because upper-case letters have the lower bytes.
    const int c = strcasecmp(a, b);
    return c != 0 ? c : std::strcmp(a, b);
}

// Files sort by extension, then by the whole name, both without regard to
// case; compared in place, so no name is too long for a key buffer.
bool FileLess(const FileEntry* a, const FileEntry* b) {
    const char* ea = ExtensionOf(a->name);
    const char* eb = ExtensionOf(b->name);
    // A name without an extension compares as three spaces, which sorts before any extension made
    // of letters or digits, so such files list first.
    int c = strcasecmp(ea ? ea : "   ", eb ? eb : "   ");
    if (c == 0) c = CompareNames(a->name, b->name);
    return c < 0;
}

bool FolderLess(const FileEntry* a, const FileEntry* b) {
    return CompareNames(a->name, b->name) < 0;
}

std::string Lower(const char* s) {
    // Builds the case-free key ScanInto uses to find duplicates among a folder's children.
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The file's first four bytes, for regular files only: opening a FIFO or a
// device would block the listing.
bool FirstBytesAre(const std::string& path, const char* a, const char* b) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is read and a link to anything else
    // is refused.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    char head[4];
    // A file shorter than four bytes fails the test; the second signature is optional and is
    // skipped when b is null.
    bool ok = read(fd, head, 4) == 4 &&
              (std::memcmp(head, a, 4) == 0 || (b && std::memcmp(head, b, 4) == 0));
    close(fd);
    return ok;
}

} // namespace

// ---------------------------------------------------------------- records

TreeNode* TreeNode::AddChild(TreeNode* parent, FileEntry* data) {
    // The new node takes the entry, and FreeSubtree deletes both together.
    TreeNode* n = new TreeNode(data);
    AppendChildNode(parent, n);
    return n;
}

void TreeNode::AppendChildNode(TreeNode* parent, TreeNode* node) {
    node->parent = parent;
    node->next = nullptr;
    // Appending at the tail through lastChild keeps the children in the order they are added,
    // which is the sorted order ScanInto builds.
    node->prev = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = node;
    else
        parent->firstChild = node;
    parent->lastChild = node;
}

TreeNode* TreeNode::AddSibling(TreeNode* node, FileEntry* data) {
    // A parentless node is on the top-level list, which has no owner to hold its tail, so the end
    // is found by walking next pointers.
    if (node->parent) return AddChild(node->parent, data);
    TreeNode* last = node;
    while (last->next)
        last = last->next;
    TreeNode* n = new TreeNode(data);
    last->next = n;
    n->prev = last;
    return n;
}

void TreeNode::FreeChildren(TreeNode* node) {
    TreeNode* c = node->firstChild;
    while (c) {
        // next is saved before the child is freed, since the freed node can no longer be read.
        TreeNode* next = c->next;
        FreeSubtree(c);
        c = next;
    }
    node->firstChild = node->lastChild = nullptr;
}

void TreeNode::FreeSubtree(TreeNode* node) {
    if (!node) return;
    FreeChildren(node);
    delete node->data;
    delete node;
}

// ---------------------------------------------------------------- reading

void CFileReq::ScanInto(TreeNode** slot, TreeNode* parent, const char* folder) {
    // Bumping treeChanges makes LookNow differ from the drawn look, so the tree is redrawn after
    // any rescan.
    treeChanges++;
    std::string dir = folder;
    // A trailing slash keeps folder and name apart when the folder is given without one.
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::vector<FileEntry*> folders, files;
    if (DIR* d = opendir(dir.c_str())) {
        // fstatat with the directory's descriptor stats each name relative to that directory, with
        // no path to build per entry.
        const int dfd = dirfd(d);
        while (dirent* e = readdir(d)) {
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
            // Temporaries of the safe writer are half-written files and never appear as rows.
            if (IsSafeWriterTemporary(n)) continue;
            struct stat st;
            // Entries whose stat fails, such as links to nothing, are left out of the list.
            if (fstatat(dfd, n, &st, 0) != 0) continue;
            FileEntry* f = new FileEntry;
            // Names longer than 255 bytes are cut to fit the entry's buffer.
            std::snprintf(f->name, sizeof f->name, "%s", n);
            f->isFolder = S_ISDIR(st.st_mode) ? 1 : 0;
            f->time = u32(st.st_mtime);
            f->size = u64(st.st_size);
            (f->isFolder ? folders : files).push_back(f);
        }
        closedir(d);
    }
    std::stable_sort(folders.begin(), folders.end(), FolderLess);
    std::stable_sort(files.begin(), files.end(), FileLess);

    // Names already in the list stay where they are; a hash set keeps the
    // duplicate search linear for folders of many thousands of files.
    std::unordered_set<std::string> present;
    // Children are matched without regard to case, top-level entries exactly. Example: a folder
    // holding "Photo.PNG" and "photo.png" sorts "Photo.PNG" first, so it is kept and the other is
    // deleted.
    if (parent) {
        for (TreeNode* c = parent->firstChild; c; c = c->next)
            present.insert(Lower(c->data->name));
    } else {
        for (TreeNode* c = *slot; c; c = c->next)
            present.insert(c->data->name);
    }
    // Folders go in before files, so a file named like a folder already listed is dropped.
    for (auto* list : {&folders, &files}) {
        for (FileEntry* f : *list) {
            const std::string key = parent ? Lower(f->name) : std::string(f->name);
            // A name already present keeps its old node, with its open state and children; only
            // the new copy is freed.
            if (!present.insert(key).second) {
                delete f;
                continue;
            }
            if (parent) {
                TreeNode::AddChild(parent, f);
            } else if (!*slot) {
                *slot = new TreeNode(f);
            } else {
                TreeNode::AddSibling(*slot, f);
            }
        }
    }
}

void CFileReq::ExpandFolder(TreeNode* node) {
    if (!node || !node->data->isFolder) return;
    // Closing first frees the old children, so opening a folder again rereads it from disk instead
    // of keeping stale rows.
    if (node->data->open) CloseFolder(node);
    node->data->open = 1;
    // With a parent given, ScanInto appends children and ignores the slot.
    ScanInto(nullptr, node, BuildEntryPath(node).c_str());
}

void CFileReq::CloseFolder(TreeNode* node) {
    if (!node || !node->data->isFolder || !node->data->open) return;
    node->data->open = 0;
    treeChanges++;
    // The tree's pointers into the freed rows go with them.
    for (TreeNode** p : {&SelectedEntry, &FolderPressed, &FolderReleased, &FilePressed,
                         &FileReleased, &LastClickedEntry}) {
        // Walking up the parents clears any pointer whose row lies anywhere below node, at
        // whatever depth.
        for (TreeNode* a = *p; a; a = a->parent)
            if (a->parent == node) {
                *p = nullptr;
                break;
            }
    }
    // Freed only after the pointers are cleared, while the parent links they walk are still valid.
    TreeNode::FreeChildren(node);
}

TreeNode* CFileReq::FindSibling(TreeNode* node, const char* name) {
    if (!node) return nullptr;
    // Rewinds to the head of the list so a match before the given node is found too; names must
    // match exactly, case included.
    while (node->prev)
        node = node->prev;
    for (; node; node = node->next)
        if (std::strcmp(node->data->name, name) == 0) return node;
    return nullptr;
}

TreeNode* CFileReq::FindChild(TreeNode* node, const char* name) {
    if (!node) return nullptr;
    for (TreeNode* c = node->firstChild; c; c = c->next)
        if (strcasecmp(c->data->name, name) == 0) return c;
    return nullptr;
}

std::string CFileReq::BuildEntryPath(const TreeNode* node) const {
    std::vector<const char*> names;
    // Names are collected from the node up to the top, then reversed. Example: "b" under "a" gives
    // "/a/b"; a null node gives "/".
    for (const TreeNode* n = node; n; n = n->parent)
        names.push_back(n->data->name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += '/';
        path += *it;
    }
    return path.empty() ? std::string("/") : path;
}

bool CFileReq::NavigateTo(const char* path) {
    if (!Concepts) return false;
    // A closed machine line shows no folders, so there is nothing to reach; this still counts as
    // success.
    if (!Concepts->open) return true;
    CurrentFolder = nullptr;
    SelectedEntry = nullptr;
    // An empty path or "/" leaves no folder current and no entry selected.
    if (!path || std::strlen(path) <= 1) return true;
    // Rescanning the root adds only names not yet listed, so open folders from earlier stay as
    // they are.
    ScanInto(&Concepts->folders, nullptr, "/");
    const char* p = path;
    if (*p == '/') p++;
    TreeNode* reached = nullptr;
    bool firstComponent = true;
    while (*p) {
        const char* slash = std::strchr(p, '/');
        std::string part = slash ? std::string(p, size_t(slash - p)) : std::string(p);
        p = slash ? slash + 1 : p + part.size();
        // Doubled slashes give empty parts, which are skipped.
        if (part.empty()) continue;
        TreeNode* next;
        if (firstComponent) {
            // The first part is looked up among top-level entries with exact case, later parts
            // among children without regard to case.
            next = FindSibling(Concepts->folders, part.c_str());
            firstComponent = false;
        } else {
            CurrentFolder = reached;
            next = FindChild(reached, part.c_str());
        }
        // The walk stops at the first missing part or at a file. Example: "/home/x/missing" leaves
        // "x" current if "home" and "x" exist.
        if (!next || !next->data->isFolder) break;
        // Each reached folder is read so that its children exist for the next part.
        ExpandFolder(next);
        reached = next;
    }
    CurrentFolder = reached;
    return true;
}

// ----------------------------------------------------------------- layout

void CFileReq::Relayout() {
    treeChanges++;
    // The machine's line sits at (24, 20) and is 16 pixels tall; its folders start one indent in.
    i32 x = 24, y = 20;
    Concepts->x = x;
    Concepts->y = y;
    y += 16;
    if (Concepts->open) LayoutEntries(Concepts->folders, x, y);
    // ComputeScrollKnob and the scrolling limits measure against this height.
    ContentHeight = y;
}

void CFileReq::LayoutEntries(TreeNode* list, i32& x, i32& y) {
    // Each level indents by 16 pixels, undone at the end so the caller's indent is restored.
    x += 16;
    for (TreeNode* n = list; n; n = n->next) {
        FileEntry* e = n->data;
        // Rows hidden by GroupSequence, earlier in this pass or in a previous one, take no space.
        if (!e->visible) continue;
        e->x = x;
        e->y = y;
        // The classification is reset so ClassifyFile starts from nothing under the current
        // requester kind.
        e->fileKind = 0;
        e->animKind = 0;
        e->totalSize = 0;
        e->visible = 1;
        if (e->isFolder) {
            if (n == CurrentFolder) CurrentFolderRowY = y;
            y += 20;
            // Children of open folders are laid out right after their folder, giving a depth-first
            // listing.
            if (e->open && n->firstChild) LayoutEntries(n->firstChild, x, y);
        } else {
            ClassifyFile(n);
            const u32 kind = Owner->RequesterKind;
            // For kinds 74 and 94 file rows get positions but no height, so only folders take
            // space.
            if (kind == 74 || kind == 94) continue;
            // Rows this requester can use are 39 pixels tall, others 19; DrawRow fills one pixel
            // less, leaving a gap between rows.
            y += (e->animKind != 0 || e->fileKind >= 1) ? 39 : 19;
        }
    }
    x -= 16;
}

void CFileReq::ClassifyFile(TreeNode* node) {
    FileEntry* e = node->data;
    const u32 kind = Owner->RequesterKind;
    switch (kind) {
    case 1:
    case 3: {
        bool kel = false;
        // Kinds 1 and 3 mark animation files and start a sequence at each image file that is not
        // already hidden.
        if (IsAnimationName(e->name, &kel)) {
            e->animKind = 2;
            e->isKEL = kel ? 1 : 0;
        } else if (IsImageName(e->name)) {
            GroupSequence(node);
        }
        break;
    }
    case 4:
    case 5:
        // Both the extension and the file's first four bytes must match, so a renamed file of
        // another type is not marked.
        if (ExtensionIs(e->name, "CUT") && FirstBytesAre(BuildEntryPath(node), "VELC", "VECU"))
            e->fileKind = 2;
        break;
    case 42:
        if (ExtensionIs(e->name, "WAV")) e->fileKind = 1;
        break;
    case 75:
    case 96:
        if (IsImageName(e->name)) e->fileKind = 4;
        break;
    case 76:
    case 95:
        if (ExtensionIs(e->name, "CFG") && FirstBytesAre(BuildEntryPath(node), "VELC", nullptr))
            e->fileKind = 3;
        break;
    default:
        break;
    }
}

void CFileReq::GroupSequence(TreeNode* node) {
    FileEntry* e = node->data;
    // The first file of a run stands for the whole run and carries its count, span and total size.
    e->animKind = -1;
    const std::string base = SequenceBaseName(e->name);
    const i32 number = std::atoi(SequenceNumberText(e->name).c_str());
    e->firstNumber = e->lastNumber = number;
    e->count = 1;
    e->totalSize = e->size;
    // Sorting by extension and name puts a sequence's files next to each other, so the run ends at
    // the first sibling that differs. Example: shot1.png, shot10.png, shot2.png give count 3,
    // numbers 1 to 10.
    for (TreeNode* s = node->next; s; s = s->next) {
        FileEntry* f = s->data;
        if (f->isFolder || strcasecmp(SequenceBaseName(f->name).c_str(), base.c_str()) != 0 ||
            !SameExtension(f->name, e->name))
            break;
        // Hidden members are then skipped by LayoutEntries and DrawTree.
        f->visible = 0;
        // Listed by name, shot10 comes before shot2: the span is taken from
        // the smallest and largest numbers, not from the first and last.
        const std::string digits = SequenceNumberText(f->name);
        const i32 n =
            std::isdigit(static_cast<unsigned char>(digits[0])) ? std::atoi(digits.c_str()) : 0;
        e->firstNumber = std::min(e->firstNumber, n);
        e->lastNumber = std::max(e->lastNumber, n);
        e->count++;
        e->totalSize += f->size;
    }
}

// ------------------------------------------------------------------ names

bool CFileReq::IsAnimationName(const char* name, bool* kel) {
    const bool k = ExtensionIs(name, "KEL");
    // kel may be null when the caller needs only the yes or no.
    if (kel) *kel = k;
    return k || ExtensionIs(name, "VEL");
}

bool CFileReq::IsImageName(const char* name) {
    for (const char* ext : kImageExtensions)
        if (ExtensionIs(name, ext)) return true;
    return false;
}

namespace {

// The scan over at most four digits backwards from the character before
// the last "."; returns the stop position (-1: it ran off the front).
long ScanDigits(const char* name, long* d, int* passed) {
    const long len = long(std::strlen(name));
    const char* dot = std::strrchr(name, '.');
    *d = dot ? long(dot - name) - 1 : len - 1;
    long pos = *d;
    *passed = 0;
    // At most four digits are passed. Example: "shot12345.png" stops on the "1", so its base is
    // "shot1".
    while (pos >= 0 && std::isdigit(static_cast<unsigned char>(name[pos])) && *passed < 4) {
        pos--;
        (*passed)++;
    }
    return pos;
}

} // namespace

std::string CFileReq::SequenceBaseName(const char* name) {
    long d;
    int passed;
    long pos = ScanDigits(name, &d, &passed);
    // A stop at or before the first character gives an empty base.
    if (pos <= 0) return std::string();
    return std::string(name, size_t(pos + 1));
}

std::string CFileReq::SequenceNumberText(const char* name) {
    long d;
    int passed;
    long pos = ScanDigits(name, &d, &passed);
    // A name that is empty or starts with its dot has no character before the dot to read.
    if (d < 0) return std::string();
    // The scan stops on the first character when it runs off the front or
    // has passed its four digits there; a letter there ends the number.
    const bool stoppedOnFirst = pos < 0 || (pos == 0 && passed == 4);
    const long from = stoppedOnFirst ? 0 : pos + 1;
    // Example: "shot0012.png" gives "0012", from just after the stop up to the character before
    // the dot.
    return std::string(name + from, size_t(d - from + 1));
}

std::string CFileReq::MakeSequencePattern(const char* name) {
    long d;
    int passed;
    long pos = ScanDigits(name, &d, &passed);
    const char* dot = std::strrchr(name, '.');
    // Returns the name unchanged when it has no dot or no trailing digits, or when the digits
    // leave no base before them.
    if (!dot || passed == 0 || pos <= 0) return name;
    // Always four "#" whatever the count of digits: "shot12.png" and "shot0012.png" both give
    // "shot####.png".
    return std::string(name, size_t(pos + 1)) + "####." + (dot + 1);
}

bool CFileReq::SameExtension(const char* a, const char* b) {
    const char* ea = ExtensionOf(a);
    const char* eb = ExtensionOf(b);
    // A missing extension compares as a space, so two names without one match each other but never
    // a name that has one.
    return strcasecmp(ea ? ea : " ", eb ? eb : " ") == 0;
}

bool CFileReq::EnsureExtension(std::string* dst, const char* name, const char* ext) {
    if (!name || !ext || !*name || !*ext) return false;
    const size_t n = std::strlen(name), e = std::strlen(ext);
    // Example: "clip.VEL" with ".vel" is kept as it is; a name no longer than ext, such as ".vel"
    // itself, gets ext appended.
    if (n > e && strcasecmp(name + n - e, ext) == 0)
        *dst = name;
    else
        *dst = std::string(name) + ext;
    return true;
}

std::string CFileReq::JoinPath(const char* folder, const char* name) {
    std::string f = folder ? folder : "";
    // A null or empty folder gives a path at the root, such as "/name".
    if (f.empty() || f.back() != '/') f += '/';
    return f + (name ? name : "");
}

// ------------------------------------------------------- drawing and input

void CFileReq::HandleTreeInput() {
    // DrawRow sets this again for any row under the pointer during this tick's drawing.
    RowHovered = 0;
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const i32 sy = Concepts->y - ScrollY;
    // Only a line whose top lies between 16 pixels above the screen and the bottom panel, the last
    // 148 rows, is drawn.
    if (sy >= -16 && sy < H - 148) {
        const bool hover = !KnobDragging && PointerYPrev < H - 148 && PointerXPrev >= Concepts->x &&
                           PointerXPrev <= W - 16 && PointerYPrev >= sy && PointerYPrev < sy + 15;
        FillRows(Concepts->x, sy, W - 16 - Concepts->x, 15, hover ? 33 : 32);
        Owner->DrawText3(Concepts->name, Concepts->x + 4, sy + 4);
    }
    if (Concepts->open) DrawTree(Concepts->folders);
    // A release is the tick on which the pen is up after being down.
    const bool released = !penDown && PenWasDown;
    // A release over empty tree space, above the panel and right of the scrollbar column, drops
    // the selection and every press.
    if (!KnobDragging && !RowHovered && released && pointerY < H - 148 && pointerX > 16) {
        FolderPressed = FolderReleased = FilePressed = FileReleased = nullptr;
        SelectedEntry = nullptr;
    }
}

const void* CFileReq::HoveredRow() const {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const i32 px = PointerXPrev, py = PointerYPrev;
    // The tests are those of HandleTreeInput and DrawRow, computed without drawing so LookNow can
    // compare them.
    if (KnobDragging || py >= H - 148 || px > W - 16) return nullptr;
    const i32 sy = Concepts->y - ScrollY;
    if (sy >= -16 && sy < H - 148 && px >= Concepts->x && py >= sy && py < sy + 15) return Concepts;
    const TreeNode* hovered = nullptr;
    if (Concepts->open) FindHovered(Concepts->folders, &hovered);
    return hovered;
}

void CFileReq::FindHovered(const TreeNode* list, const TreeNode** hovered) const {
    // The same rows and tests as DrawRow, in its order.
    const i32 H = i32(screenHeight);
    const i32 px = PointerXPrev, py = PointerYPrev;
    const u32 kind = Owner->RequesterKind;
    for (const TreeNode* n = list; n; n = n->next) {
        const FileEntry* e = n->data;
        if (!e->visible) continue;
        const bool wanted = e->animKind != 0 || e->fileKind >= 1;
        const i32 height = e->isFolder ? 19 : wanted ? 38 : 18;
        const i32 y = e->y - ScrollY;
        const bool shown = e->isFolder || (kind != 74 && kind != 94);
        if (shown && y >= -16 && y < H - 148 && px >= e->x && py >= y && py < y + height)
            *hovered = n;
        if (e->isFolder && e->open && n->firstChild) FindHovered(n->firstChild, hovered);
    }
}

void CFileReq::DrawTree(TreeNode* list) {
    for (TreeNode* n = list; n; n = n->next) {
        if (!n->data->visible) continue;
        DrawRow(n);
        if (n->data->isFolder && n->data->open && n->firstChild) DrawTree(n->firstChild);
    }
}

void CFileReq::DrawRow(TreeNode* node) {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    FileEntry* e = node->data;
    const u32 kind = Owner->RequesterKind;
    // Kinds 74 and 94 show folders only, matching the zero height LayoutEntries gives their files.
    if (!e->isFolder && (kind == 74 || kind == 94)) return;
    const bool wanted = e->animKind != 0 || e->fileKind >= 1;
    const i32 height = e->isFolder ? 19 : wanted ? 38 : 18;
    const i32 y = e->y - ScrollY;
    // Rows outside the tree area are culled before any input or drawing.
    if (y < -16 || y >= H - 148) return;
    const bool hover = !KnobDragging && PointerYPrev < H - 148 && PointerXPrev >= e->x &&
                       PointerXPrev <= W - 16 && PointerYPrev >= y && PointerYPrev < y + height;
    if (hover) RowHovered = 1;
    const bool press = penDown && !PenWasDown, release = !penDown && PenWasDown;
    if (e->isFolder) {
        u8 colour;
        if (ClickLock && node == FolderPressed)
            colour = ClickCountdown % 4 == 0 ? (hover ? 37 : 36) : 38;
        else if (node == CurrentFolder)
            colour = hover ? 48 : 47;
        else
            colour = hover ? 37 : 36;
        FillRows(e->x, y, W - 16 - e->x, height, colour);
        Owner->DrawText3(e->name, e->x + 65, y + 6);
        if (Owner->gui) {
            Owner->gui->SetPos(e->x + 16, y + 1);
            Owner->gui->DrawRect(704, e->open ? 420 : 400, 45, 17);
        }
        if (hover && press) FolderPressed = node;
        if (hover && release) FolderReleased = node;
        return;
    }
    if (hover && press) FilePressed = node;
    // A release counts only after some file was pressed, so a press begun outside the rows cannot
    // choose a file.
    if (hover && release && FilePressed) FileReleased = node;
    const bool selected = node == SelectedEntry;
    u8 colour = selected ? (hover ? 42 : 41) : (hover ? 40 : 39);
    if (!wanted) colour = hover ? 44 : 43;
    FillRows(e->x, y, W - 16 - e->x, height, colour);
    // Animation files put their text three pixels lower than other files.
    const i32 line = e->animKind == 2 ? 8 : 5;
    char text[300];
    std::snprintf(text, sizeof text, "%s", e->name);
    i32 iconX = -1, iconY = 0;
    // Name colours: 1 first, 2 second, 3 third.
    int nameColour = 2;
    // A sequence of two or more files shows its "####" pattern in place of the first file's name.
    if (e->animKind == -1 && e->count >= 2) {
        std::snprintf(text, sizeof text, "%s", MakeSequencePattern(e->name).c_str());
        nameColour = selected ? 1 : 3;
        iconX = 704;
        iconY = 361;
    } else if (e->fileKind >= 1) {
        static const i32 icons[5][2] = {{0, 0}, {149, 552}, {195, 552}, {103, 552}, {704, 322}};
        nameColour = selected ? 2 : 1;
        iconX = icons[e->fileKind < 5 ? e->fileKind : 0][0];
        iconY = icons[e->fileKind < 5 ? e->fileKind : 0][1];
    } else if (e->animKind == 2) {
        nameColour = selected ? 1 : 3;
    } else if (e->animKind == -1) {
        nameColour = selected ? 1 : 3;
        iconX = 704;
        iconY = 322;
    }
    if (iconX >= 0 && Owner->gui) {
        Owner->gui->SetPos(e->x + 16, y + 1);
        Owner->gui->DrawRect(iconX, iconY, 45, 36);
    }
    auto draw = [&](int colourIndex, const char* s, i32 tx, i32 ty) {
        if (colourIndex == 1)
            Owner->DrawText(s, tx, ty);
        else if (colourIndex == 2)
            Owner->DrawText2(s, tx, ty);
        else
            Owner->DrawText3(s, tx, ty);
    };
    draw(nameColour, text, e->x + 66, y + line);
    if (e->animKind == -1) {
        if (e->count <= 1)
            std::snprintf(text, sizeof text, "   1 frame");
        else
            std::snprintf(text, sizeof text, "%4u frames (%i - %i)", e->count, e->firstNumber,
                          e->lastNumber);
        Owner->DrawText(text, e->x + 66, y + 21);
    }
    time_t t = time_t(e->time);
    struct tm local;
    // A time localtime_r cannot convert prints as "N/A".
    if (localtime_r(&t, &local))
        std::snprintf(text, sizeof text, "%02i/%02i %04i %02i:%02i", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
    else
        std::snprintf(text, sizeof text, "N/A");
    draw(wanted ? 1 : 2, text, W - 136, y + line);
    const u64 size = e->animKind == -1 ? e->totalSize : e->size;
    // Sizes up to 1024 print in bytes, larger ones in whole Kb rounded down: 1536 prints "1 Kb".
    if (size <= 1024)
        std::snprintf(text, sizeof text, "%12llu b", static_cast<unsigned long long>(size));
    else
        std::snprintf(text, sizeof text, "%12llu Kb", static_cast<unsigned long long>(size / 1024));
    draw(wanted ? 3 : 2, text, W - 260, y + line);
}

void CFileReq::DetectDoubleClick(TreeNode* node) {
    DoubleClicked = 0;
    const bool wanted = node && (node->data->animKind > 0 || node->data->animKind == -1 ||
                                 node->data->fileKind >= 1);
    // A second click on the same usable entry within 49 ticks is a double click; clearing
    // LastClickedEntry makes a third click start a new pair.
    if (wanted && node == LastClickedEntry && theTickTimer.clickTicks <= 49) {
        DoubleClicked = 1;
        LastClickedEntry = nullptr;
    } else {
        LastClickedEntry = node;
        // Any other click starts the count for the next click over.
        theTickTimer.clickTicks = 0;
    }
}

void CFileReq::ComputeScrollKnob() {
    const i32 H = i32(screenHeight);
    if (ContentHeight >= H - 148) {
        // The knob is as much of the track, H-156 pixels, as the view is of the content, at least
        // 32. Example: H=600, content 888 gives 444*444/888 = 222.
        double kh = double(H - 156) * double(H - 156) / double(ContentHeight);
        KnobHeight = kh < 32 ? 32 : u32(kh);
        i32 r = ContentHeight - H + 149;
        // Guards the division below when content is just one line taller than the view.
        if (r == 0) r = 1;
        if (ScrollY < r) {
            // Continuing the example, r is 437 and the top runs from 14 to 236 as ScrollY goes
            // from 0 to 437.
            double top = 14.0 + double((H - 156) - i32(KnobHeight)) * ScrollY / r;
            KnobTop = top < 0 ? 0 : u32(top);
        } else {
            // At or past the end of the scroll range the knob sits at the bottom of the track:
            // 600-222-142 = 236.
            KnobTop = u32(H - i32(KnobHeight) - 142);
        }
    } else {
        KnobHeight = u32(H - 156);
        KnobTop = 14;
    }
}

void CFileReq::DrawScrollbar() {
    CRaw* gui = Owner->gui;
    // The dragged knob is drawn from a second column of the picture.
    const i32 column = KnobDragging ? 461 : 445;
    const i32 kh = i32(KnobHeight < 32 ? 32 : KnobHeight);
    if (gui) {
        gui->SetPos(0, i32(KnobTop));
        gui->DrawRect(column, 332, 16, 15);
        // A 15-pixel cap is followed by 4-pixel tiles; a 222-pixel knob gets (222-28)/4 = 48 of
        // them.
        for (i32 i = 0; i < (kh - 28) / 4; i++) {
            gui->SetPos(0, i32(KnobTop) + 15 + 4 * i);
            gui->DrawRect(column, 347, 16, 4);
        }
        // The bottom cap ends at the last whole multiple of four, overlapping the last tiles: for
        // 222 it spans 205 to 220.
        gui->SetPos(0, i32(KnobTop) + (kh / 4) * 4 - 15);
        gui->DrawRect(column, 349, 16, 15);
    }
}
