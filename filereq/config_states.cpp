// The requester states of configurations and projects. A configuration is a
// settings file with the extension ".CFG"; it is read or written in one
// tick. A project is a folder holding "anims", "cutouts", "layouts", "misc"
// and "frames"; setting or making one closes the requester at once.
#include "filereq/config_states.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

TreeNode* SetProjectSeenFolder = nullptr;
TreeNode* NewProjectSeenFolder = nullptr;

bool IsStorableProjectName(const char* name) {
    return name && IsProjectFolderName(name) && std::strlen(name) < kProjectNameSize;
}

namespace {

using namespace reqkit;

const char kDefaultProjectsText[] = "C:\\VEL_Projects\\";
const char kProjectNameRule[] = "A project name is one folder name of at most 63 characters.";

// The main screen is drawn afresh when the requester closes.
void RedrawMainScreen() {
    CVEL& v = *Req().Owner;
    v.ClearDirtyRects();
    QueueMainView();
}

// Why the last configuration load or save failed, shown under the message.
std::string configError;

// The name with ".CFG" ensured, joined to the folder; empty for no name.
std::string ConfigPath(const char* folder, const char* name) {
    std::string file;
    if (!CFileReq::EnsureExtension(&file, name, ".CFG")) return std::string();
    return CFileReq::JoinPath(folder, file.c_str());
}

// Reads or writes (verb) the chosen configuration file with op. false, with
// why kept for the error screen and the move to it made, when there is no
// name or op fails.
template <class Op> bool OnConfigFile(const char* verb, Op op) {
    CFileReq& r = Req();
    const std::string path = ConfigPath(r.Folder, r.FileName);
    configError.clear();
    if (!path.empty() && op(path.c_str())) return true;
    if (path.empty()) configError = "No file name.";
    std::printf("Cannot %s configuration [%s]: %s\n", verb, path.c_str(), configError.c_str());
    theStateMachine.Transition(0, 0);
    return false;
}

// The choose screen both configuration states share.
void ConfigChooseWidgets(const char* action) {
    ChooseWidgets(103, action, "C:\\VEL_Projects\\Scratch\\", "", W() - 208);
    QueueWholeScreen();
}

// A file click: the entry is selected; a configuration fills the path and
// name fields and becomes the file to load or save.
void TakeConfigClick() {
    TreeNode* node = TakeFileClick();
    if (!node || node->data->fileKind != 3) return;
    // The path field shows the folder without its final "/".
    std::string folder = Req().BuildEntryPath(node);
    folder.resize(folder.find_last_of('/'));
    ShowChosenFile(folder, Req().SelectedName);
}

// ------------------------------------------------------------- state 600

class StateLoadConfig : public ChooseState {
  public:
    StateLoadConfig() : ChooseState(TakeConfigClick) {}
    int Enter(uintptr_t) override {
        ConfigChooseWidgets("Load");
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (ActionConfirmed(id, 103)) {
            // A selected configuration is loaded; any other selected row
            // leaves the typed name to say which file is meant.
            const bool chosen = r.SelectedEntry && r.SelectedEntry->data->fileKind == 3;
            if (!chosen) {
                const char* typed = r.GetTextFieldText(5);
                if (!typed) return 1;
                std::snprintf(r.FileName, sizeof r.FileName, "%s", typed);
            }
            Proceed();
        } else if (id == 5 && data) {
            std::snprintf(r.FileName, sizeof r.FileName, "%s", data);
            Proceed();
        }
        return 1;
    }

  private:
    // An empty name names no file: nothing happens.
    static void Proceed() {
        if (Req().FileName[0]) theStateMachine.Transition(0, 0);
    }
};

// ------------------------------------------------------------- state 601

class StateLoadingConfig : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Loading Config... Please wait...");
        return 1;
    }
    int Update() override {
        CVEL& v = *Req().Owner;
        // A file that cannot be read, or is no configuration, keeps the
        // settings in use and says so.
        auto read = [&v](const char* path) { return v.ReadSettingsFile(path, &configError); };
        if (!OnConfigFile("load", read)) return 1;
        v.UpdatePenPresetIcons();
        RedrawMainScreen();
        v.CountSingleFunctions();
        FileReqDone = 1;
        return 0;
    }
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
};

// ------------------------------------------------------------- state 700

class StateSaveConfig : public ChooseState {
  public:
    StateSaveConfig() : ChooseState(TakeConfigClick) {}
    int Enter(uintptr_t) override {
        ConfigChooseWidgets("Save");
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (ActionConfirmed(id, 103)) {
            TakeSaveFields(nullptr);
            if (r.SelectedEntry || r.GetTextFieldText(5)) Proceed();
        } else if (id == 5 && data) {
            TakeSaveFields(data);
            Proceed();
        }
        return 1;
    }

  private:
    // Asks before a file is replaced: one at the path that will be written,
    // or one listed in the folder on show under the same name in another
    // case. An empty name names no file: nothing happens.
    static void Proceed() {
        CFileReq& r = Req();
        std::string name;
        if (!CFileReq::EnsureExtension(&name, r.FileName, ".CFG")) return;
        struct stat st;
        const bool exists = stat(CFileReq::JoinPath(r.Folder, name.c_str()).c_str(), &st) == 0;
        TreeNode* listed = nullptr;
        if (r.CurrentFolder && SameFolder(r.BuildEntryPath(r.CurrentFolder), r.Folder))
            listed = CFileReq::FindChild(r.CurrentFolder, name.c_str());
        if (exists || listed) {
            if (listed) r.SelectedEntry = listed;
            theStateMachine.Transition(1, 1);
            r.ClickLock = 1;
            return;
        }
        theStateMachine.Transition(0, 0);
    }
    static bool SameFolder(std::string a, std::string b) {
        while (a.size() > 1 && a.back() == '/')
            a.pop_back();
        while (b.size() > 1 && b.back() == '/')
            b.pop_back();
        return a == b;
    }
};

// ------------------------------------------------------------- state 701

class StateSavingConfig : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Saving Config... Please wait...");
        return 1;
    }
    int Update() override {
        CVEL& v = *Req().Owner;
        // The file is replaced whole or not at all; a failure says why.
        auto save = [&v](const char* path) { return v.SaveSettings(path, &configError) != 0; };
        if (!OnConfigFile("save", save)) return 1;
        CloseRequester();
        return 0;
    }
    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
};

// ------------------------------------------------------ states 1000, 1050

// The full path of a folder of the tree without its last name.
std::string ParentPath(TreeNode* node) {
    std::string p = Req().BuildEntryPath(node);
    p.resize(p.find_last_of('/'));
    return p.empty() ? std::string("/") : p;
}

void ProjectWidgets(const char* path) {
    // The action button says "Cancel" until a folder is on show.
    ChooseWidgets(103, "Cancel", path, "", W() - 128, "Project Name");
    QueueWholeScreen();
}

// The project becomes the folder path named name; every later requester
// starts in it.
int TakeProject(const char* name, const std::string& path) {
    CFileReq& r = Req();
    CVEL& v = *r.Owner;
    // The callers have checked that the name fits.
    const size_t n = strnlen(name, sizeof v.ProjectName - 1);
    std::memcpy(v.ProjectName, name, n);
    v.ProjectName[n] = 0;
    std::snprintf(r.ProjectFolder, sizeof r.ProjectFolder, "%s", path.c_str());
    CloseRequester();
    return 0;
}

// Creates folder with mode 0775; one that is there already will do.
bool MakeFolder(const std::string& folder, int* error) {
    if (mkdir(folder.c_str(), 0775) == 0) return true;
    const int e = errno;
    struct stat st;
    if (e == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    *error = e == EEXIST ? ENOTDIR : e;
    return false;
}

// What both project states share: a refusal shown on one line above the
// fields.
class ProjectState : public BaseState {
  protected:
    int Refuse(const char* why) {
        CFileReq& r = Req();
        std::snprintf(message, sizeof message, "%s", why);
        if (!messageShown) r.AddLabel(1001, 16, H() - 126, message);
        messageShown = true;
        QueueWholeScreen();
        return 1;
    }
    // Labels keep their text by pointer.
    char message[300] = {};
    bool messageShown = false;
};

class StateSetProject : public ProjectState {
  public:
    int Enter(uintptr_t) override {
        ProjectWidgets(kDefaultProjectsText);
        messageShown = false;
        // The fields show the folder on show at this opening, even when it
        // is the one of the last opening; the action button is never a
        // "Cancel" that sets a project.
        SetProjectSeenFolder = nullptr;
        return 1;
    }
    int Update() override {
        CFileReq& r = Req();
        TreeNode* folder = r.CurrentFolder;
        if (folder != SetProjectSeenFolder) {
            if (folder) {
                r.AddTextField(4, 64, H() - 48, W() - 128, ParentPath(folder).c_str());
                r.AddTextField(5, 64, H() - 16, W() - 128, folder->data->name);
                r.AddButton(103, 0, H() - 64, "Set");
            } else {
                r.AddTextField(4, 64, H() - 48, W() - 128, kDefaultProjectsText);
                r.AddTextField(5, 64, H() - 16, W() - 128, "");
                r.AddButton(103, 0, H() - 64, "Cancel");
            }
        }
        SetProjectSeenFolder = folder;
        return 1;
    }
    int OnEvent(i32 id, i32, char*) override {
        CFileReq& r = Req();
        if (id != 103 || !r.CurrentFolder) return 1;
        const char* name = r.CurrentFolder->data->name;
        const std::string path = r.BuildEntryPath(r.CurrentFolder);
        if (!IsStorableProjectName(name) || path.size() >= sizeof r.ProjectFolder)
            return Refuse(kProjectNameRule);
        return TakeProject(name, path);
    }
    int Exit() override { return 1; }
};

class StateNewProject : public ProjectState {
  public:
    int Enter(uintptr_t) override {
        CFileReq& r = Req();
        messageShown = false;
        const std::string path =
            r.CurrentFolder ? r.BuildEntryPath(r.CurrentFolder) : kDefaultProjectsText;
        ProjectWidgets(path.c_str());
        r.FocusTextField(5);
        NewProjectSeenFolder = nullptr;
        return 1;
    }
    int Update() override {
        CFileReq& r = Req();
        TreeNode* folder = r.CurrentFolder;
        if (folder != NewProjectSeenFolder) {
            if (folder) {
                r.AddTextField(4, 64, H() - 48, W() - 128, r.BuildEntryPath(folder).c_str());
                r.AddButton(103, 0, H() - 64, "New");
            } else {
                r.AddTextField(4, 64, H() - 48, W() - 128, kDefaultProjectsText);
                r.AddButton(103, 0, H() - 64, "Cancel");
            }
        }
        NewProjectSeenFolder = folder;
        return 1;
    }
    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        const char* typed = nullptr;
        if (id == 5)
            typed = r.GetTextFieldText(5) ? r.GetTextFieldText(5) : data;
        else if (id == 103)
            typed = r.GetTextFieldText(5);
        if (!typed || !*typed || !r.CurrentFolder) return 1;
        // The project is one folder inside the folder on show: a name that
        // would lead elsewhere ("../x", "a/b") or not fit is refused.
        const std::string parent = r.BuildEntryPath(r.CurrentFolder);
        const std::string folder = parent + "/" + typed;
        if (!IsStorableProjectName(typed) || folder.size() + 10 >= sizeof r.ProjectFolder)
            return Refuse(kProjectNameRule);
        int error = 0;
        bool made = MakeFolder(folder, &error);
        for (const char* sub : {"anims", "cutouts", "layouts", "misc", "frames"})
            made = made && MakeFolder(folder + "/" + sub, &error);
        if (!made) {
            const std::string why = std::string("Cannot make the project: ") + std::strerror(error);
            return Refuse(why.c_str());
        }
        std::snprintf(name, sizeof name, "%s", typed);
        return TakeProject(name, folder);
    }
    int Exit() override { return 1; }

  private:
    // The project name last made; kept from one opening to the next.
    char name[256] = {};
};

} // namespace

void RegisterConfigProjectStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    AddLoadStates(owned, 600, new StateLoadConfig, new StateLoadingConfig, 1102, &configError);
    AddSaveStates(owned, 700, new StateSaveConfig, new StateSavingConfig, &configError);
    AddState(owned, 1000, new StateSetProject, {});
    AddState(owned, 1050, new StateNewProject, {});
}
