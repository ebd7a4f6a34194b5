// The requester states of animation files: choose and load (1, 66), read a
// one-layer or six-layer file (3, 6), the load error (5); choose a name and
// save (100), write (101), the overwrite question and the save error (102).
#include "filereq/anim_states.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "filereq/file_req.h"
#include "filereq/image_states.h"
#include "filereq/state_kit.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"

namespace {

using namespace reqkit;

// A file click of a choose state: true when one was taken.
bool TakeClick() {
    return TakeFileClick() != nullptr;
}

// --------------------------------------------------------------- state 1

class StateLoadAnimVEL : public BaseState {
  public:
    int Enter(uintptr_t) override {
        ChooseWidgets(203, "Load", Req().Folder, "", W() - 128);
        animLoadOptions.append = 0;
        CFileReq& r = Req();
        r.AddCheckbox(214, 4, H() - 124, "Append", 0);
        r.AddCheckbox(215, 204, H() - 124, "Scale to fit (good quality but slow)", 0);
        r.AddCheckbox(216, 204, H() - 108, "Scale to fit (low quality but fast)", 0);
        r.AddCheckbox(217, 204, H() - 92, "Crop/Center", 0);
        r.AddCheckbox(220, 504, H() - 124, "Resize sheet to file size", 1);
        r.AddCheckbox(218, 4, H() - 108, "Import layout", 1);
        r.AddCheckbox(219, 4, H() - 92, "Import framerate", 1);
        animLoadOptions.fitMode = 0;
        animLoadOptions.importFrameRate = 1;
        animLoadOptions.importLayout = 1;
        for (u32 id = 214; id <= 220; id++)
            r.ShowWidget(id, 0);
        kel = false;
        missAdded = missShown = false;
        QueueWholeScreen();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        if (!r.SelectedEntry) {
            r.ShowWidget(214, 0);
            animLoadOptions.append = 0;
            for (u32 id = 215; id <= 220; id++)
                r.ShowWidget(id, 0);
        }
        // The message about a typed name goes once a row is chosen or
        // another folder is on show.
        if (missShown && (r.SelectedEntry || r.CurrentFolder != missFolder)) HideMiss();
        if (TakeClick()) {
            if (r.SelectedEntry->data->animKind == -1)
                theStateMachine.Transition(2, 0); // a numbered picture sequence
            else
                Pick(r.SelectedEntry);
        }
        if (keyState[kKeyEnter] && r.SelectedEntry) {
            KeyQueue::Consume(kKeyEnter);
            GoOn();
        }
        return 1;
    }

    int OnEvent(i32 id, i32 value, char* data) override {
        CFileReq& r = Req();
        const u8 on = value == 1;
        switch (id) {
        case 214:
            animLoadOptions.append = on;
            return 1;
        case 218:
            animLoadOptions.importLayout = on;
            return 1;
        case 219:
            animLoadOptions.importFrameRate = on;
            return 1;
        case 215:
        case 216:
        case 217:
        case 220:
            animLoadOptions.fitMode = id == 215 ? 1 : id == 216 ? 2 : id == 217 ? 0 : 3;
            FitBoxes();
            return 1;
        default:
            break;
        }
        if (ActionConfirmed(id, 203)) {
            if (r.SelectedEntry) {
                GoOn();
            } else if (const char* text = r.GetTextFieldText(5)) {
                if (*text) {
                    std::snprintf(r.FileName, sizeof r.FileName, "%s", text);
                    FindTyped(text);
                }
            }
        } else if (id == 5 && data) {
            FindTyped(data);
        }
        return 1;
    }

    int Exit() override { return 1; }

  private:
    void FitBoxes() {
        CFileReq& r = Req();
        const u32 m = animLoadOptions.fitMode;
        r.AddCheckbox(215, 204, H() - 124, "Scale to fit (good quality but slow)", m == 1);
        r.AddCheckbox(216, 204, H() - 108, "Scale to fit (low quality but fast)", m == 2);
        r.AddCheckbox(217, 204, H() - 92, "Crop/Center", m == 0);
        if (kel) r.AddCheckbox(220, 504, H() - 124, "Resize sheet to file size", m == 3);
    }

    // A row taken by a click or by its typed name: an animation file shows
    // its options, set as its kind starts them (a six-layer file resizes
    // the sheet to its own size).
    void Pick(TreeNode* node) {
        if (node->data->animKind == 2) Chosen(node);
    }

    void Chosen(TreeNode* node) {
        CFileReq& r = Req();
        HideMiss();
        const std::string folder = FolderOfEntry(node);
        r.AddTextField(4, 64, H() - 48, W() - 128, folder.c_str());
        r.AddTextField(5, 64, H() - 16, W() - 128, node->data->name);
        std::snprintf(r.Folder, sizeof r.Folder, "%s", folder.c_str());
        std::snprintf(r.FileName, sizeof r.FileName, "%s", node->data->name);
        kel = node->data->isKEL != 0;
        animLoadOptions.importLayout = 1;
        animLoadOptions.importFrameRate = 1;
        animLoadOptions.append = 0;
        animLoadOptions.fitMode = kel ? 3 : 0;
        r.AddCheckbox(218, 4, H() - 108, "Import layout", 1);
        r.AddCheckbox(219, 4, H() - 92, "Import framerate", 1);
        r.AddCheckbox(214, 4, H() - 124, "Append", 0);
        FitBoxes();
        r.ShowWidget(214, kel ? 0 : 1);
        r.ShowWidget(220, kel ? 1 : 0);
        for (u32 id = 215; id <= 219; id++)
            r.ShowWidget(id, 1);
    }

    void FindTyped(const char* text) {
        CFileReq& r = Req();
        std::string name;
        // A typed six-layer name is taken as it is; any other gets ".VEL".
        bool typedKel = false;
        if (text && CFileReq::IsAnimationName(text, &typedKel) && typedKel)
            name = text;
        else if (!CFileReq::EnsureExtension(&name, text, ".VEL"))
            return;
        TreeNode* found = CFileReq::FindChild(r.CurrentFolder, name.c_str());
        if (!found || found->data->isFolder) {
            ShowMiss(name.c_str());
            return;
        }
        // The name goes on as a click on its row and Load would: a row
        // already chosen keeps the options set for it.
        if (found != r.SelectedEntry) {
            reqkit::TakeClick(found, false);
            Pick(found);
        }
        GoOn();
    }

    // A typed name that matches no file in the folder on show says so on
    // the line above the fields; nothing stays chosen.
    void ShowMiss(const char* name) {
        CFileReq& r = Req();
        r.SelectedEntry = nullptr;
        r.SelectedName[0] = 0;
        for (u32 id = 214; id <= 220; id++)
            r.ShowWidget(id, 0);
        std::snprintf(miss, sizeof miss, "No file named \"%s\" in this folder.", name);
        if (!missAdded) r.AddLabel(kMissLabel, 16, H() - 126, miss);
        missAdded = true;
        r.ShowWidget(kMissLabel, 1);
        missShown = true;
        missFolder = r.CurrentFolder;
        QueueWholeScreen();
    }
    void HideMiss() {
        if (!missShown) return;
        Req().ShowWidget(kMissLabel, 0);
        missShown = false;
        QueueWholeScreen();
    }

    void GoOn() {
        CFileReq& r = Req();
        TreeNode* e = r.SelectedEntry;
        if (!e || e->data->isFolder) return;
        bool isKel = false;
        if (!CFileReq::IsAnimationName(e->data->name, &isKel)) return;
        kel = isKel;
        std::snprintf(r.SelectedName, sizeof r.SelectedName, "%s", e->data->name);
        const uintptr_t arg = reinterpret_cast<uintptr_t>(&animLoadOptions);
        if (!kel)
            theStateMachine.Transition(0, arg);
        else if (r.Owner->modified)
            theStateMachine.Transition(4, arg);
        else
            theStateMachine.Transition(3, arg);
        r.ClickLock = 1;
    }

    static constexpr u32 kMissLabel = 1001;
    bool kel = false;
    // Labels keep their text by pointer.
    char miss[320] = {};
    bool missAdded = false, missShown = false;
    // The folder on show when the message came.
    TreeNode* missFolder = nullptr;
};

// ------------------------------------------------------------- state 66

class StateLoadAnimKELWarn : public BaseState {
  public:
    int Enter(uintptr_t) override {
        CFileReq& r = Req();
        r.ClearWidgets();
        r.AddButton(2, W() - 64, H() - 64, "No");
        r.AddButton(3, 0, H() - 64, "Yes");
        r.AddLabel(1103, 360, H() - 74, "Loading this KEL file will close your current animation.");
        r.AddLabel(1104, 360, H() - 44, "Are you sure you want to load it?");
        QueueWholeScreen();
        return 1;
    }
    int Update() override {
        Req().DrawWarning();
        return 1;
    }
    int OnEvent(i32 id, i32, char*) override {
        if (id == 3) theStateMachine.Transition(0, reinterpret_cast<uintptr_t>(&animLoadOptions));
        return 1;
    }
    int Exit() override { return 1; }
};

// ---------------------------------------------------------- states 3, 6

class StateLoadingAnim : public FileReadingState<AnimFileReader> {
  public:
    explicit StateLoadingAnim(bool kelFile) : kel(kelFile) {}

    int Enter(uintptr_t arg) override {
        if (arg) options = *reinterpret_cast<const AnimLoadOptions*>(arg);
        if (!kel) options.fitMode = options.fitMode == 3 ? 0 : options.fitMode;
        WorkingWidgets(kel ? "Loading KEL file. Please wait..."
                           : "Loading VEL file. Please wait...");
        reader.Close();
        first = true;
        slice.Reset();
        CFileReq& r = Req();
        path = r.SelectedEntry ? r.BuildEntryPath(r.SelectedEntry) : std::string();
        title = r.SelectedEntry ? r.SelectedEntry->data->name : "";
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        if (first) {
            first = false;
            AnimReadTarget t;
            t.sheetWidth = sheetWidth;
            t.sheetHeight = sheetHeight;
            t.fitMode = options.fitMode;
            if (!reader.Begin(path.c_str(), kel, t)) return Failed();
        }
        // Pictures (and, later, thumbnails) a few megabytes at a time while
        // the tick's time lasts.
        slice.Begin();
        do {
            if (!reader.Step(reader.FramesPerTick())) return Failed();
        } while (!reader.Finished() && slice.TimeLeft());
        slice.DrawProgress(reader.Counter(), reader.Total());
        if (!reader.Finished()) return 1;
        std::string why;
        // A failure ends on the screen that says why; a load that left the
        // sound out or replaced a damaged frame rate on the same screen
        // saying that the file loaded, and what was left out.
        const bool applied = ApplyAnimDocument(*r.Owner, reader.doc, options, title.c_str(), &why);
        if (!applied || !why.empty()) {
            reader.Close();
            FileErrorReason = why;
            first = true;
            theStateMachine.Transition(0, applied ? kLoadedWithNote : 0);
            return 1;
        }
        return Loaded();
    }

  private:
    bool kel;
    FileJobSlice slice;
    AnimLoadOptions options;
    std::string title;
};

// ------------------------------------------------------------- state 100

bool SavingKel() {
    return SaveFileType[0] == 'K';
}

// The path the writer will write: folder and name joined, the type's
// extension added unless the name has it.
std::string SavePath() {
    CFileReq& r = Req();
    std::string path = CFileReq::JoinPath(r.Folder, r.FileName);
    const char* ext = SavingKel() ? ".KEL" : ".VEL";
    if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ext) != 0) path += ext;
    return path;
}

class StateSaveAnimVEL : public BaseState {
  public:
    int Enter(uintptr_t arg) override {
        CFileReq& r = Req();
        ChooseWidgets(503, "Save", r.Folder, r.FileName, W() - 128);
        std::printf("filename: [%s]\n", r.FileName);
        std::printf("lastState = %u\n", theStateMachine.GetPreviousId());
        // Back from the frame export, its settings say which animation type.
        const auto* back = theStateMachine.GetPreviousId() == 200
                               ? reinterpret_cast<const FrameExportSettings*>(arg)
                               : nullptr;
        ShowFileTypeChoice(back && std::strcmp(back->type, "VEL") == 0 ? 1 : 0);
        QueueWholeScreen();
        r.FocusTextField(5);
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        if (TakeClick() && r.SelectedEntry->data->animKind == 2) {
            std::string name = r.SelectedEntry->data->name;
            if (name.size() >= 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
            ShowChosenFile(FolderOfEntry(r.SelectedEntry), name.c_str());
        }
        if (keyState[kKeyEnter] && r.SelectedEntry) {
            KeyQueue::Consume(kKeyEnter);
            GoOn(nullptr);
        }
        return 1;
    }

    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        if (id == 4 && data) std::snprintf(r.Folder, sizeof r.Folder, "%s", data);
        if (id == 300 || id == 301) ShowFileTypeChoice(u32(id - 300));
        if (id >= 302 && id <= 308) {
            // An image type: the frames go out as numbered pictures, into the
            // project's "frames" beside "anims" when there is one.
            const char* type = ShowFileTypeChoice(u32(id - 300));
            TreeNode* here = r.CurrentFolder;
            if (here && strcasecmp(here->data->name, "anims") == 0) {
                if (TreeNode* frames = CFileReq::FindSibling(here, "frames")) {
                    const std::string path = r.BuildEntryPath(frames);
                    r.NavigateTo(path.c_str());
                    r.Relayout();
                    std::snprintf(r.Folder, sizeof r.Folder, "%s", path.c_str());
                    r.AddTextField(4, 64, H() - 48, W() - 128, r.Folder);
                }
            }
            theStateMachine.Transition(1, reinterpret_cast<uintptr_t>(type));
            return 1;
        }
        SaveChoice(id, data, 503, [this](const char* typed) { GoOn(typed); });
        return 1;
    }

    int Exit() override { return 1; }

  private:
    void GoOn(const char* typed) {
        CFileReq& r = Req();
        TakeSaveFields(typed);
        // The question is asked about the file that will be written, wherever
        // the typed folder points, not about the folder on show.
        std::string name;
        CFileReq::EnsureExtension(&name, r.FileName, SavingKel() ? ".KEL" : ".VEL");
        GoOnToSave(r.FileName[0] ? SavePath() : std::string(), name.c_str(), 2);
        r.ClickLock = 1;
    }
};

// ------------------------------------------------------------- state 101

class StateSavingAnimVEL : public FileWritingState<AnimFileWriter> {
  public:
    int Enter(uintptr_t) override {
        // Labels keep the text by pointer: it lives in the state.
        std::snprintf(message, sizeof message, "Saving %s file. Please wait...", SaveFileType);
        WorkingWidgets(message);
        Restart();
        slice.Reset();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        if (first) {
            first = false;
            v.StoreCurrentFrame();
            path = SavePath();
            if (std::strlen(r.FileName) == 0 || path.size() < 3) {
                FileErrorReason = "No file name.";
                return WriteFailed();
            }
            std::printf("Going to save [%s]\n", path.c_str());
            AnimSaveSource src;
            src.sheet = &v;
            src.frameRate = v.framesPerSecond;
            src.sound = v.loadedSound;
            src.soundMarker = SoundMarkerFor(v.SoundOffset);
            src.sheetWidth = sheetWidth;
            src.sheetHeight = sheetHeight;
            if (!writer.Begin(path.c_str(), SavingKel(), src)) return WriteFailed();
        }
        slice.Begin();
        do {
            if (!writer.Step(1)) return WriteFailed();
        } while (!writer.AllFramesWritten() && slice.TimeLeft());
        slice.DrawProgress(writer.Counter(), writer.Total());
        if (!writer.AllFramesWritten()) return 1;
        if (!writer.Finish()) return WriteFailed();
        CloseRequester();
        std::snprintf(v.QuickSavePath, sizeof v.QuickSavePath, "%s", path.c_str());
        if (SavingKel()) {
            v.QuickSaveReady = 1;
            v.modified = 0;
        } else {
            v.QuickSaveReady = 0;
        }
        first = true;
        const std::string title(r.FileName);
        std::snprintf(v.animationTitle, sizeof v.animationTitle, "%s", title.c_str());
        theGraphicsSystem.SetCaption(v.animationTitle);
        return 0;
    }

  private:
    // The writer's error, when it has one, says why.
    int WriteFailed() { return Failed(writer.Error().empty() ? FileErrorReason : writer.Error()); }
    std::string path;
    FileJobSlice slice;
    char message[128] = {};
};

} // namespace

void RegisterAnimationStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    // Transition 1 of state 1 has no target; states 2 (a picked image
    // sequence) and 200 (the frame export) are registered with the picture
    // states.
    AddState(owned, 1, new StateLoadAnimVEL, {3, 0, 2, 6, 66});
    AddState(owned, 3, new StateLoadingAnim(false), {5});
    AddState(owned, 5, new FileErrorState("Error loading file!", 1102, &FileErrorReason), {});
    AddState(owned, 6, new StateLoadingAnim(true), {5});
    AddState(owned, 66, new StateLoadAnimKELWarn, {6});
    AddState(owned, 100, new StateSaveAnimVEL, {101, 200, 102});
    AddState(owned, 101, new StateSavingAnimVEL, {102});
    AddState(owned, 102, new SaveQuestionState(&FileErrorReason), {101});
}
