// What the requester's load and save states have in common: the screen size,
// the widget sets of the choose and working screens, taking a click on a
// file, the error screen, the question before a file is replaced, and the
// registration of a state with its transitions.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "filereq/state_machine.h"
#include "shell/types.h"

class CFileReq;
struct TreeNode;

namespace reqkit {

i32 W();
i32 H();
CFileReq& Req();

// The requester is drawn afresh.
void QueueWholeScreen();
// The main view is drawn afresh when the requester closes.
void QueueMainView();

// The folder part of an entry's path, with its final "/".
std::string FolderOfEntry(TreeNode* node);

// The choose screen: Cancel (2), the action button, the path field (4)
// showing folder and the name field (5) of nameWidth, with their labels.
void ChooseWidgets(u32 actionId, const char* action, const char* folder, const char* name,
                   i32 nameWidth, const char* nameLabel = "Filename");
// The screen of a state that reads or writes over several ticks: Cancel and
// the text.
void WorkingWidgets(const char* text);

// The entry of a finished file click (press and release on one row), or
// null; the click is not consumed.
TreeNode* ClickedEntry();
// Takes the click: the entry becomes the selected one.
void TakeClick(TreeNode* node, bool doubleClicks);
// ClickedEntry and TakeClick with double clicks seen: the entry taken, or
// null when there was no click to take.
TreeNode* TakeFileClick();
// The action button actionId, or a double click on the selected row (which
// is used up): the choice of a choose screen is confirmed.
bool ActionConfirmed(i32 id, u32 actionId);
// A row of the tree is the selected one.
bool EntrySelected();
// The text of the name field (5), or null when there is none.
const char* NameFieldText();
// The choice on a load's choose screen: the action button actionId (or a
// double click) goes on with the selected entry (selected()) or else with
// the text of the name field (typed(text)); Enter in the name field goes on
// with what was typed there.
template <class Selected, class Typed>
void LoadChoice(i32 id, const char* data, u32 actionId, Selected selected, Typed typed) {
    if (ActionConfirmed(id, actionId)) {
        if (EntrySelected())
            selected();
        else if (const char* text = NameFieldText())
            typed(text);
    } else if (id == 5 && data) {
        typed(data);
    }
}
// The choice on a save's choose screen: the action button actionId (or a
// double click) goes on with goOn(nullptr), the name in the name field
// being the one to write; Enter in the name field with goOn(what was typed).
template <class GoOn> void SaveChoice(i32 id, const char* data, u32 actionId, GoOn goOn) {
    if (ActionConfirmed(id, actionId))
        goOn(nullptr);
    else if (id == 5 && data)
        goOn(data);
}
// Before a save: the folder is the one the path field shows, the name the
// one typed, or else the one the name field shows.
void TakeSaveFields(const char* typed);
// The path and name fields, and the folder and file name, show a chosen
// file; the name field leaves room at its right.
void ShowChosenFile(const std::string& folder, const char* name);

// Before a save: true when a file is at path, the one that will be written.
// The entry listedName in the folder on show, when listed, becomes the
// selected one. An empty path names no file.
bool FileWillBeReplaced(const std::string& path, const char* listedName);

// Adds state s (owned from now on) as id with its transitions 0, 1, ... to
// targets.
void AddState(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* s,
              std::initializer_list<u32> targets);

// A load or save that failed: why is kept for the error screen and logged
// after what (null says nothing), and the state goes on to the error screen
// (its transition 0). Returns 1, what the state's Update returns then.
int ShowFailure(const char* what, const char* why);
// Goes on from a save's choose screen: to the question (transition
// question, entered with 1) when path names a file that will be replaced
// (listedName, when listed in the folder on show, becomes the selected
// entry), else to the writing state (transition 0) entered with writeArg.
void GoOnToSave(const std::string& path, const char* listedName, u32 question,
                uintptr_t writeArg = 0);
// The states of a load: the choose screen (id) goes on to the reading
// state (id + 1), which goes on to the error screen (id + 2) that says
// "Error loading file!" (label labelId) and why (reason).
void AddLoadStates(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* choose,
                   BaseState* reading, u32 labelId, const std::string* reason);
// The states of a save: the choose screen (id) goes on to the writing state
// (id + 1) or to the question (id + 2); the writing state goes on to the
// question's error screen; Yes to the question to the writing state with
// yesArg.
void AddSaveStates(std::vector<std::unique_ptr<BaseState>>& owned, u32 id, BaseState* choose,
                   BaseState* writing, const std::string* reason, uintptr_t yesArg = 0);

// The work is done: the requester closes and the main view is drawn afresh.
void CloseRequester();

// A choose screen: on every tick a finished click on a file is taken by
// takeClick.
class ChooseState : public BaseState {
  public:
    explicit ChooseState(void (*takeClick)()) : takeClick(takeClick) {}
    int Update() override {
        takeClick();
        return 1;
    }
    int Exit() override { return 1; }

  private:
    void (*takeClick)();
};

// The share of one tick that a file being read or written takes: it works
// for a bounded time, so the interface answers (Esc, the pointer) within a
// tick however large the file, and its progress bar moves at most ten times
// a second. Between those moves the bar is drawn again, as it was, only
// where the requester painted over it.
class FileJobSlice {
  public:
    // The tick's time for the work; 0 makes it one piece a tick (a test
    // that stops a job midway).
    static inline u32 workMs = 25;
    static constexpr u32 kProgressMs = 100;
    // Call at the start of the tick's work.
    void Begin();
    // Whether the tick's time for the work is not yet used up.
    bool TimeLeft() const;
    // Draws the bar: done of total when its time has come or the job is
    // done, else as it was last drawn.
    void DrawProgress(u32 done, u32 total);
    // A new job: the bar starts empty and moves at once.
    void Reset() { shown = 0, shownTotal = 0, drawnAt = 0, drawnOnce = false; }

  private:
    u64 started = 0, drawnAt = 0; // steady clock, microseconds
    u32 shown = 0, shownTotal = 0;
    bool drawnOnce = false;
};

// What a state shares that reads a file over several ticks with a Reader
// (Close, Error): a failed read says why and goes on to the error screen, a
// finished one closes the requester, Cancel drops what was read.
template <class Reader> class FileReadingState : public BaseState {
  public:
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
    void Abort() override {
        reader.Close();
        first = true;
    }
    bool FileJobPending() const override { return true; }

  protected:
    int Failed() {
        const std::string why = reader.Error();
        reader.Close();
        first = true;
        return ShowFailure(("Cannot load [" + path + "]").c_str(), why.c_str());
    }
    int Loaded() {
        reader.Close();
        first = true;
        CloseRequester();
        return 0;
    }

    Reader reader;
    bool first = true;
    // Taken on entry: the tree and the fields may change while it is read.
    std::string path;
};

// What a state shares that writes a file over several ticks with a Writer
// (Abandon): leaving the state abandons what was written, and a failed
// write, abandoned too, says why and goes on to the error screen.
template <class Writer> class FileWritingState : public BaseState {
  public:
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override {
        Restart();
        return 1;
    }
    void Abort() override { Restart(); }
    bool FileJobPending() const override { return true; }

  protected:
    // What an earlier write left is abandoned; the next tick begins anew.
    void Restart() {
        writer.Abandon();
        first = true;
    }
    int Failed(const std::string& why) {
        // Copied first: why may be the writer's own.
        const std::string reason = why;
        Restart();
        return ShowFailure("Save failed", reason.c_str());
    }

    Writer writer;
    bool first = true;
};

// A load's error screen entered with this says that the file loaded, and
// the reason what of it was left out or replaced.
constexpr uintptr_t kLoadedWithNote = 2;
// The heading of a load that ended so.
extern const char* const kLoadedHeading;

// The screen that says a load or save failed: the message (label labelId),
// the reason under it (labelId + 1, and up to two more lines when it is
// long) when there is one, and OK. Entered with kLoadedWithNote, the
// heading is kLoadedHeading instead of the message.
class FileErrorState : public BaseState {
  public:
    // reason is read on every entry; it must outlive the state.
    FileErrorState(const char* message, u32 labelId, const std::string* reason);
    int Enter(uintptr_t arg) override;
    int Update() override;
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }

  protected:
    void ShowError(const char* heading = nullptr);

  private:
    const char* message;
    u32 labelId;
    const std::string* reasonSource;
    // Labels keep the text by pointer: the reason is copied into the state.
    static constexpr size_t kReasonLines = 3;
    char reason[kReasonLines][512] = {};
};

// The last state of a save: entered with 1 it asks "File exists,
// overwrite?" (Yes 102 goes on to the writing state with yesArg, No 101
// closes the requester); entered otherwise it is the "Error saving file!"
// screen.
class SaveQuestionState : public FileErrorState {
  public:
    explicit SaveQuestionState(const std::string* reason, uintptr_t yesArg = 0);
    int Enter(uintptr_t arg) override;
    int OnEvent(i32 id, i32, char*) override;

  private:
    uintptr_t yesArg;
};

} // namespace reqkit
