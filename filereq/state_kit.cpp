/*
 * Helpers shared by the file requester's states. They cover screen size, widget layouts, taking
 * file-list clicks, registering chains of states, sending failures to the error state, timing work
 * slices and drawing their progress, plus the error and overwrite-question screens. Everything
 * acts on the single CFileReq behind theFileReq and on FileErrorReason. Load chains run choose
 * (id), read (id + 1), error (id + 2). Save chains let the choose state go straight to writing or
 * to the question, and the question leads back to writing.
 */
#include "filereq/state_kit.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/screen/text.h"

namespace reqkit {

i32 W() {
    return i32(screenWidth);
}
i32 H() {
    return i32(screenHeight);
}

CFileReq& Req() {
    return *theFileReq;
}

void QueueWholeScreen() {
    Req().AddDirtyRect(0, 0, W(), H(), true);
}

void QueueMainView() {
    Req().Owner->AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}

std::string FolderOfEntry(TreeNode* node) {
    std::string p = Req().BuildEntryPath(node);
    // A path without '/' gives npos, and npos + 1 wraps to 0, so the folder is empty. Otherwise
    // the trailing slash is kept: "/a/b.wav" gives "/a/".
    return p.substr(0, p.find_last_of('/') + 1);
}

// Field 4 holds the path and field 5 the name; TakeSaveFields and NameFieldText read them back by
// these ids.
void ChooseWidgets(u32 actionId, const char* action, const char* folder, const char* name,
                   i32 nameWidth, const char* nameLabel) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "Cancel");
    r.AddButton(actionId, 0, H() - 64, action);
    r.AddTextField(4, 64, H() - 48, W() - 128, folder);
    r.AddTextField(5, 64, H() - 16, nameWidth, name);
    r.AddLabel(206, 68, H() - 60, "Path");
    r.AddLabel(207, 68, H() - 28, nameLabel);
}

void WorkingWidgets(const char* text) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "Cancel");
    r.AddLabel(1001, 16, H() - 126, text);
    QueueWholeScreen();
}

TreeNode* ClickedEntry() {
    CFileReq& r = Req();
    // A click counts only when press and release fell on the same entry and ClickLock is off.
    // Dragging from one entry to another yields nothing.
    if (!r.FileReleased || r.FileReleased != r.FilePressed || r.ClickLock) return nullptr;
    return r.FileReleased;
}

void TakeClick(TreeNode* node, bool doubleClicks) {
    CFileReq& r = Req();
    r.SelectedEntry = node;
    if (doubleClicks) r.DetectDoubleClick(node);
    std::snprintf(r.SelectedName, sizeof r.SelectedName, "%s", node->data->name);
    // Clearing the press and release stops the same click from being taken again on the next tick.
    r.FilePressed = r.FileReleased = nullptr;
}

TreeNode* TakeFileClick() {
    TreeNode* node = ClickedEntry();
    if (node) TakeClick(node, true);
    return node;
}

bool ActionConfirmed(i32 id, u32 actionId) {
    CFileReq& r = Req();
    // Besides the action button, a double click on a selected entry confirms. The double-click
    // flag is used up here.
    if (id != i32(actionId) && !(r.DoubleClicked && r.SelectedEntry)) return false;
    r.DoubleClicked = 0;
    return true;
}

bool EntrySelected() {
    return Req().SelectedEntry != nullptr;
}

const char* NameFieldText() {
    return Req().GetTextFieldText(5);
}

void TakeSaveFields(const char* typed) {
    CFileReq& r = Req();
    if (const char* folder = r.GetTextFieldText(4))
        std::snprintf(r.Folder, sizeof r.Folder, "%s", folder);
    if (typed)
        std::snprintf(r.FileName, sizeof r.FileName, "%s", typed);
    else if (const char* name = r.GetTextFieldText(5))
        std::snprintf(r.FileName, sizeof r.FileName, "%s", name);
}

void ShowChosenFile(const std::string& folder, const char* name) {
    CFileReq& r = Req();
    r.AddTextField(4, 64, H() - 48, W() - 128, folder.c_str());
    r.AddTextField(5, 64, H() - 16, W() - 208, name);
    std::snprintf(r.Folder, sizeof r.Folder, "%s", folder.c_str());
    std::snprintf(r.FileName, sizeof r.FileName, "%s", name);
}

bool FileWillBeReplaced(const std::string& path, const char* listedName) {
    struct stat st;
    // Existence is judged by stat alone, so a path that cannot be stat'ed counts as new.
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    CFileReq& r = Req();
    // The listed entry, if found, becomes the selection; true is returned even when it is not in
    // the list.
    if (TreeNode* listed = CFileReq::FindChild(r.CurrentFolder, listedName))
        r.SelectedEntry = listed;
    return true;
}

void AddState(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* s,
              std::initializer_list<u32> targets) {
    // owned keeps the state alive, and the state machine holds only the raw pointer.
    owned.emplace_back(s);
    theStateMachine.AddState(id, s);
    for (u32 t : targets)
        theStateMachine.AddTransition(id, t);
}

void AddLoadStates(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* choose,
                   BaseState* reading, u32 labelId, const std::string* reason) {
    AddState(owned, id, choose, {id + 1});
    AddState(owned, id + 1, reading, {id + 2});
    // The error state gets no transitions of its own.
    AddState(owned, id + 2, new FileErrorState("Error loading file!", labelId, reason), {});
}

void AddSaveStates(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* choose,
                   BaseState* writing, const std::string* reason, uintptr_t yesArg) {
    AddState(owned, id, choose, {id + 1, id + 2});
    AddState(owned, id + 1, writing, {id + 2});
    AddState(owned, id + 2, new SaveQuestionState(reason, yesArg), {id + 1});
}

int ShowFailure(const char* what, const char* why) {
    // Copied first: why may be the reason kept before.
    const std::string reason = why ? why : "";
    // Error states registered with &FileErrorReason show this text when they are entered.
    FileErrorReason = reason;
    std::printf("%s: %s\n", what, FileErrorReason.c_str());
    theStateMachine.Transition(0, 0);
    return 1;
}

// An existing file leads to the question state with argument 1, which SaveQuestionState takes as
// the overwrite question. Otherwise writing starts with writeArg.
void GoOnToSave(const std::string& path, const char* listedName, u32 question, uintptr_t writeArg) {
    if (FileWillBeReplaced(path, listedName))
        theStateMachine.Transition(question, 1);
    else
        theStateMachine.Transition(0, writeArg);
}

namespace {
u64 NowMicroseconds() {
    using namespace std::chrono;
    return u64(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

void FileJobSlice::Begin() {
    started = NowMicroseconds();
}

bool FileJobSlice::TimeLeft() const {
    // Begin must run at the start of each slice. With workMs 20 the slice lasts until 20000
    // microseconds have passed.
    return NowMicroseconds() - started < u64(workMs) * 1000;
}

void FileJobSlice::DrawProgress(u32 done, u32 total) {
    const u64 now = NowMicroseconds();
    // A new value is drawn the first time, at completion, or once kProgressMs has passed. In
    // between, a screen refresh redraws the last shown value, so the bar survives the refresh
    // without changing faster than that pace.
    const bool due = !drawnOnce || done >= total || now - drawnAt >= u64(kProgressMs) * 1000;
    if (due) {
        shown = done;
        shownTotal = total;
        drawnAt = now;
        drawnOnce = true;
    }
    if (due || Req().RefreshedThisTick()) Req().DrawProgress(shown, shownTotal);
}

void CloseRequester() {
    // Pending requester rectangles are dropped and the whole main view is queued, so the drawing
    // replaces the requester.
    Req().Owner->ClearDirtyRects();
    QueueMainView();
    FileReqDone = 1;
}

// ------------------------------------------------------------ error screen

FileErrorState::FileErrorState(const char* message, u32 labelId, const std::string* reason)
    : message(message), labelId(labelId), reasonSource(reason) {}

const char* const kLoadedHeading = "File loaded!";

int FileErrorState::Enter(uintptr_t arg) {
    // kLoadedWithNote keeps the same reason lines but heads them "File loaded!" instead of the
    // error message.
    ShowError(arg == kLoadedWithNote ? kLoadedHeading : nullptr);
    return 1;
}

int FileErrorState::Update() {
    Req().DrawWarning();
    return 1;
}

void FileErrorState::ShowError(const char* heading) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "OK");
    r.AddLabel(labelId, 350, H() - 64, heading ? heading : message);
    // A short reason stands under the message; a longer one gets the width
    // of the screen left of OK, in lines under the warning sign.
    auto width = [&r](const char* text) { return r.TextWidth(text); };
    const i32 okLeft = W() - 72;
    // A reason that takes the wide place keeps it also when it then fits
    // in one line: under the message it would run under OK.
    const bool wide = i32(width(reasonSource->c_str())) > okLeft - 350;
    const std::vector<std::string> lines =
        wide ? WrapReason(*reasonSource, u32(okLeft - 16), kReasonLines, width)
             : std::vector<std::string>{*reasonSource};
    // Every buffer is rewritten, so lines left over from an earlier error are cleared. Empty lines
    // get no label, and the labels follow labelId at 12-pixel steps.
    for (size_t i = 0; i < kReasonLines; i++) {
        std::snprintf(reason[i], sizeof reason[i], "%s", i < lines.size() ? lines[i].c_str() : "");
        if (reason[i][0])
            r.AddLabel(labelId + 1 + u32(i), wide ? 16 : 350, H() - (wide ? 40 : 44) + 12 * i32(i),
                       reason[i]);
    }
    QueueWholeScreen();
}

// --------------------------------------------------------- save question

SaveQuestionState::SaveQuestionState(const std::string* reason, uintptr_t yesArg)
    : FileErrorState("Error saving file!", 103, reason), yesArg(yesArg) {}

int SaveQuestionState::Enter(uintptr_t arg) {
    // Any argument other than 1 shows the failed save's reason instead of the question.
    if (arg != 1) {
        ShowError();
        return 1;
    }
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(101, W() - 192, H() - 96, "No");
    r.AddButton(102, 128, H() - 96, "Yes");
    r.AddLabel(103, 350, H() - 64, "File exists, overwrite?");
    QueueWholeScreen();
    return 1;
}

int SaveQuestionState::OnEvent(i32 id, i32, char*) {
    if (id == 102) {
        // Returning 0 after No ends the requester without writing; ids other than Yes and No are
        // ignored.
        theStateMachine.Transition(0, yesArg);
    } else if (id == 101) {
        QueueMainView();
        FileReqDone = 1;
        return 0;
    }
    return 1;
}

} // namespace reqkit
