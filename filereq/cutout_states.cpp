// The requester states of cutout files: choose and load (800), read the
// file a frame per tick (801), the load error (802); choose a name and save
// (900), write a frame per tick (901), the overwrite question and the save
// error (902). A loaded cutout replaces the store only once the whole file
// has been read and checked; a save goes through the safe writer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filereq/anim_states.h"
#include "filereq/cutout_file.h"
#include "filereq/file_req.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

namespace {

constexpr const char* kCutoutExt = ".CUT";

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

// The folder part of an entry's path, with its final "/".
std::string FolderOfEntry(TreeNode* node) {
    std::string p = Req().BuildEntryPath(node);
    return p.substr(0, p.find_last_of('/') + 1);
}

void ChooseWidgets(const char* action, const char* name) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "Cancel");
    r.AddButton(103, 0, H() - 64, action);
    r.AddTextField(4, 64, H() - 48, W() - 128, r.Folder);
    r.AddTextField(5, 64, H() - 16, W() - 208, name);
    r.AddLabel(206, 68, H() - 60, "Path");
    r.AddLabel(207, 68, H() - 28, "Filename");
    QueueWholeScreen();
}

void WorkingWidgets(const char* text) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "Cancel");
    r.AddLabel(1001, 16, H() - 126, text);
    QueueWholeScreen();
}

// A click on a cutout file's row selects it and fills the path and name
// fields; true when one was taken.
bool TakeCutoutClick() {
    CFileReq& r = Req();
    if (!r.FileReleased || r.FileReleased != r.FilePressed || r.ClickLock) return false;
    r.SelectedEntry = r.FileReleased;
    r.DetectDoubleClick(r.SelectedEntry);
    std::snprintf(r.SelectedName, sizeof r.SelectedName, "%s", r.SelectedEntry->data->name);
    r.FilePressed = r.FileReleased = nullptr;
    if (r.SelectedEntry->data->fileKind != 2) return false;
    const std::string folder = FolderOfEntry(r.SelectedEntry);
    r.AddTextField(4, 64, H() - 48, W() - 128, folder.c_str());
    r.AddTextField(5, 64, H() - 16, W() - 208, r.SelectedEntry->data->name);
    std::snprintf(r.Folder, sizeof r.Folder, "%s", folder.c_str());
    std::snprintf(r.FileName, sizeof r.FileName, "%s", r.SelectedEntry->data->name);
    return true;
}

// Folder and name joined, ".CUT" added unless the name has it.
std::string CutoutPath() {
    CFileReq& r = Req();
    std::string name;
    if (!CFileReq::EnsureExtension(&name, r.FileName, kCutoutExt)) return std::string();
    return CFileReq::JoinPath(r.Folder, name.c_str());
}

// The fail screen of a load or save: the message, why, and OK.
void ErrorWidgets(const char* message, char* reason, size_t reasonSize) {
    CFileReq& r = Req();
    r.ClearWidgets();
    r.AddButton(2, W() - 64, H() - 64, "OK");
    r.AddLabel(103, 350, H() - 64, message);
    // Labels keep the text by pointer: the reason is copied into the state.
    std::snprintf(reason, reasonSize, "%s", FileErrorReason.c_str());
    if (reason[0]) r.AddLabel(104, 350, H() - 44, reason);
    QueueWholeScreen();
}

// ------------------------------------------------------------- state 800

class StateLoadCutout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        ChooseWidgets("Load", "");
        return 1;
    }
    int Update() override {
        TakeCutoutClick();
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (id == 103 || (r.DoubleClicked && r.SelectedEntry)) {
            r.DoubleClicked = 0;
            if (r.SelectedEntry) {
                GoOn();
            } else if (const char* text = r.GetTextFieldText(5)) {
                if (*text) {
                    std::snprintf(r.FileName, sizeof r.FileName, "%s", text);
                    GoOn();
                }
            }
        } else if (id == 5 && data && *data) {
            std::snprintf(r.FileName, sizeof r.FileName, "%s", data);
            GoOn();
        }
        return 1;
    }
    int Exit() override { return 1; }

  private:
    void GoOn() {
        CFileReq& r = Req();
        // The folder is the one the path field shows: a click on a cutout
        // put its folder there, and a folder typed there was navigated to.
        if (const char* folder = r.GetTextFieldText(4))
            if (*folder) std::snprintf(r.Folder, sizeof r.Folder, "%s", folder);
        r.ClickLock = 1;
        theStateMachine.Transition(0, 0);
    }
};

// ------------------------------------------------------------- state 801

class StateLoadingCutout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Loading Cutout... Please wait...");
        reader.Close();
        first = true;
        // The path is taken now: the fields may change while the file is read.
        path = CutoutPath();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        if (first) {
            first = false;
            // A frame must fit the buffers the preview, the trim and the
            // transform unpack it into.
            const size_t room = std::min(v.unpackBuffer.size(), v.workBuffer.size());
            if (!reader.Begin(path.c_str(), room)) return Failed();
        }
        if (!reader.Step(1)) return Failed();
        r.DrawProgress(reader.Counter(), reader.Total());
        if (!reader.Finished()) return 1;
        // Only now, with the whole file read, does the old cutout go.
        const CutoutFileHeader h = reader.header;
        v.TakeCutout(reader.frames, h.width, h.height, h.handleX, h.handleY,
                     h.version >= 2 ? &h.playMode : nullptr);
        reader.Close();
        first = true;
        v.ClearDirtyRects();
        QueueMainView();
        FileReqDone = 1;
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
    void Abort() override {
        reader.Close();
        first = true;
    }

  private:
    int Failed() {
        FileErrorReason = reader.Error();
        std::printf("Cannot load [%s]: %s\n", path.c_str(), FileErrorReason.c_str());
        reader.Close();
        first = true;
        theStateMachine.Transition(0, 0);
        return 1;
    }
    CutoutFileReader reader;
    bool first = true;
    std::string path;
};

// ------------------------------------------------------------- state 802

class StateLoadingCutoutFail : public BaseState {
  public:
    int Enter(uintptr_t) override {
        ErrorWidgets("Error loading file!", reason, sizeof reason);
        return 1;
    }
    int Update() override {
        Req().DrawWarning();
        return 1;
    }
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }

  private:
    char reason[512] = {};
};

// ------------------------------------------------------------- state 900

class StateSaveCutout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        CFileReq& r = Req();
        std::snprintf(r.FileName, sizeof r.FileName, "Untitled.CUT");
        ChooseWidgets("Save", r.FileName);
        return 1;
    }
    int Update() override {
        TakeCutoutClick();
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (id == 4 && data) std::snprintf(r.Folder, sizeof r.Folder, "%s", data);
        if (id == 103 || (r.DoubleClicked && r.SelectedEntry)) {
            r.DoubleClicked = 0;
            GoOn(nullptr);
        } else if (id == 5 && data) {
            GoOn(data);
        }
        return 1;
    }
    int Exit() override { return 1; }

  private:
    void GoOn(const char* typed) {
        CFileReq& r = Req();
        if (const char* folder = r.GetTextFieldText(4))
            std::snprintf(r.Folder, sizeof r.Folder, "%s", folder);
        if (typed)
            std::snprintf(r.FileName, sizeof r.FileName, "%s", typed);
        else if (const char* name = r.GetTextFieldText(5))
            std::snprintf(r.FileName, sizeof r.FileName, "%s", name);
        r.ClickLock = 1;
        // The question is asked about the file that will be written,
        // wherever the typed folder points, not only about the listed ones.
        const std::string path = CutoutPath();
        struct stat st;
        if (!path.empty() && stat(path.c_str(), &st) == 0) {
            std::string name;
            CFileReq::EnsureExtension(&name, r.FileName, kCutoutExt);
            if (TreeNode* listed = CFileReq::FindChild(r.CurrentFolder, name.c_str()))
                r.SelectedEntry = listed;
            theStateMachine.Transition(1, 1);
        } else {
            theStateMachine.Transition(0, 0);
        }
    }
};

// ------------------------------------------------------------- state 901

class StateSavingCutout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Saving Cutout... Please wait...");
        writer.Abandon();
        first = true;
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        if (first) {
            first = false;
            const std::string path = CutoutPath();
            if (path.empty()) {
                FileErrorReason = "No file name.";
                return Failed(false);
            }
            std::printf("Going to save [%s]\n", path.c_str());
            if (!writer.Begin(path.c_str(), v)) return Failed(true);
        }
        if (!writer.Step(1)) return Failed(true);
        r.DrawProgress(writer.Counter(), writer.Total());
        if (!writer.AllFramesWritten()) return 1;
        if (!writer.Finish()) return Failed(true);
        first = true;
        v.CutoutFrame = 0;
        v.ClearDirtyRects();
        QueueMainView();
        FileReqDone = 1;
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override {
        writer.Abandon();
        first = true;
        return 1;
    }
    void Abort() override { Exit(); }

  private:
    int Failed(bool writerError) {
        if (writerError) FileErrorReason = writer.Error();
        std::printf("Save failed: %s\n", FileErrorReason.c_str());
        writer.Abandon();
        first = true;
        theStateMachine.Transition(0, 0);
        return 1;
    }
    CutoutFileWriter writer;
    bool first = true;
};

// ------------------------------------------------------------- state 902

class StateSavingCutoutFail : public BaseState {
  public:
    int Enter(uintptr_t arg) override {
        CFileReq& r = Req();
        if (arg == 1) {
            r.ClearWidgets();
            r.AddButton(101, W() - 192, H() - 96, "No");
            r.AddButton(102, 128, H() - 96, "Yes");
            r.AddLabel(103, 350, H() - 64, "File exists, overwrite?");
            QueueWholeScreen();
        } else {
            ErrorWidgets("Error saving file!", reason, sizeof reason);
        }
        return 1;
    }
    int Update() override {
        Req().DrawWarning();
        return 1;
    }
    int OnEvent(i32 id, i32, char*) override {
        if (id == 102) {
            theStateMachine.Transition(0, 0);
        } else if (id == 101) {
            QueueMainView();
            FileReqDone = 1;
            return 0;
        }
        return 1;
    }
    int Exit() override { return 1; }

  private:
    char reason[512] = {};
};

} // namespace

void RegisterCutoutStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    auto add = [&](u32 id, BaseState* s, std::initializer_list<u32> targets) {
        owned.emplace_back(s);
        theStateMachine.AddState(id, s);
        for (u32 t : targets)
            theStateMachine.AddTransition(id, t);
    };
    add(800, new StateLoadCutout, {801});
    add(801, new StateLoadingCutout, {802});
    add(802, new StateLoadingCutoutFail, {});
    add(900, new StateSaveCutout, {901, 902});
    add(901, new StateSavingCutout, {902});
    add(902, new StateSavingCutoutFail, {901});
}
