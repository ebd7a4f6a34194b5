// The requester states of cutout files: choose and load (800), read the
// file a frame per tick (801), the load error (802); choose a name and save
// (900), write a frame per tick (901), the overwrite question and the save
// error (902). A loaded cutout replaces the store only once the whole file
// has been read and checked; a save goes through the safe writer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filereq/anim_states.h"
#include "filereq/cutout_file.h"
#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

namespace {

using namespace reqkit;

constexpr const char* kCutoutExt = ".CUT";

// The choose screen of cutouts: the folder on show, the name given.
void CutoutChooseWidgets(const char* action, const char* name) {
    reqkit::ChooseWidgets(103, action, Req().Folder, name, W() - 208);
    QueueWholeScreen();
}

// A click on a cutout file's row selects it and fills the path and name
// fields.
void TakeCutoutClick() {
    TreeNode* node = TakeFileClick();
    if (node && node->data->fileKind == 2) ShowChosenFile(FolderOfEntry(node), node->data->name);
}

// Folder and name joined, ".CUT" added unless the name has it.
std::string CutoutPath() {
    CFileReq& r = Req();
    std::string name;
    if (!CFileReq::EnsureExtension(&name, r.FileName, kCutoutExt)) return std::string();
    return CFileReq::JoinPath(r.Folder, name.c_str());
}

// ------------------------------------------------------------- state 800

class StateLoadCutout : public ChooseState {
  public:
    StateLoadCutout() : ChooseState(TakeCutoutClick) {}
    int Enter(uintptr_t) override {
        CutoutChooseWidgets("Load", "");
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        LoadChoice(id, data, 103, GoOn, [](const char* text) {
            if (!*text) return;
            std::snprintf(Req().FileName, sizeof Req().FileName, "%s", text);
            GoOn();
        });
        return 1;
    }

  private:
    static void GoOn() {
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

class StateLoadingCutout : public FileReadingState<CutoutFileReader> {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Loading Cutout... Please wait...");
        reader.Close();
        first = true;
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
        return Loaded();
    }
};

// ------------------------------------------------------------- state 900

class StateSaveCutout : public ChooseState {
  public:
    StateSaveCutout() : ChooseState(TakeCutoutClick) {}
    int Enter(uintptr_t) override {
        CFileReq& r = Req();
        std::snprintf(r.FileName, sizeof r.FileName, "Untitled.CUT");
        CutoutChooseWidgets("Save", r.FileName);
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (id == 4 && data) std::snprintf(r.Folder, sizeof r.Folder, "%s", data);
        SaveChoice(id, data, 103, GoOn);
        return 1;
    }

  private:
    static void GoOn(const char* typed) {
        CFileReq& r = Req();
        TakeSaveFields(typed);
        r.ClickLock = 1;
        // The question is asked about the file that will be written,
        // wherever the typed folder points, not only about the listed ones.
        std::string name;
        CFileReq::EnsureExtension(&name, r.FileName, kCutoutExt);
        GoOnToSave(CutoutPath(), name.c_str(), 1);
    }
};

// ------------------------------------------------------------- state 901

class StateSavingCutout : public FileWritingState<CutoutFileWriter> {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Saving Cutout... Please wait...");
        Restart();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        if (first) {
            first = false;
            const std::string path = CutoutPath();
            if (path.empty()) return Failed("No file name.");
            std::printf("Going to save [%s]\n", path.c_str());
            if (!writer.Begin(path.c_str(), v)) return Failed(writer.Error());
        }
        if (!writer.Step(1)) return Failed(writer.Error());
        r.DrawProgress(writer.Counter(), writer.Total());
        if (!writer.AllFramesWritten()) return 1;
        if (!writer.Finish()) return Failed(writer.Error());
        first = true;
        v.CutoutFrame = 0;
        CloseRequester();
        return 0;
    }
};

} // namespace

void RegisterCutoutStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    // The cutout's load error keeps the label ids of the save error.
    AddLoadStates(owned, 800, new StateLoadCutout, new StateLoadingCutout, 103, &FileErrorReason);
    AddSaveStates(owned, 900, new StateSaveCutout, new StateSavingCutout, &FileErrorReason);
}
