// The requester states of the sound track: choose a WAV file (300), read it
// a slice per tick (301), and say why it could not be loaded (302). The
// sound in use stays until the new one has all its data; a file that
// cannot be read, is cut short or is too long leaves it as it was.
#include <algorithm>
#include <cstdio>
#include <string>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/sound.h"

namespace {

using namespace reqkit;

// Bytes of the data chunk read per tick.
constexpr u32 kSoundSlice = 262144;

// --------------------------------------------------------------- state 300

class StateLoadSound : public BaseState {
  public:
    int Enter(uintptr_t) override {
        ChooseWidgets(103, "Load", Req().Folder, "", W() - 208);
        QueueWholeScreen();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        TreeNode* node = TakeFileClick();
        if (!node) return 1;
        if (node->data->fileKind == 1) {
            ShowChosenFile(FolderOfEntry(node), r.SelectedName);
        } else {
            // Any other file is not chosen: Load goes on with what the name
            // field shows, as the screen says.
            r.SelectedEntry = nullptr;
            r.SelectedName[0] = 0;
            r.DoubleClicked = 0;
        }
        return 1;
    }

    int OnEvent(i32 id, i32, char* data) override {
        LoadChoice(id, data, 103, GoOn, Typed);
        return 1;
    }

    int Exit() override { return 1; }

  private:
    // A typed name is read from the folder on show (the one a folder click
    // or the path field opened), whatever was clicked.
    static void Typed(const char* text) {
        CFileReq& r = Req();
        if (!*text) return;
        if (r.CurrentFolder)
            std::snprintf(r.Folder, sizeof r.Folder, "%s",
                          r.BuildEntryPath(r.CurrentFolder).c_str());
        std::snprintf(r.FileName, sizeof r.FileName, "%s", text);
        r.SelectedEntry = nullptr;
        GoOn();
    }

    static void GoOn() {
        theStateMachine.Transition(0, 0);
        Req().ClickLock = 1;
    }
};

// --------------------------------------------------------------- state 301

class StateLoadingSound : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Loading sound... Please wait...");
        DropPending();
        first = true;
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        if (first) {
            first = false;
            path = r.SelectedEntry ? r.BuildEntryPath(r.SelectedEntry)
                                   : CFileReq::JoinPath(r.Folder, r.FileName);
            if (!Open()) return 1;
        }
        theSoundSystem.ReadWAVStream(kSoundSlice);
        requested += kSoundSlice;
        r.DrawProgress(u32(std::min<u64>(requested, total)), total);
        if (theSoundSystem.StreamOpen()) return 1;
        return Finish();
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override {
        DropPending();
        return 1;
    }
    // Cancel, Esc or a quit while reading: the half-read sound and its
    // stream go, the sound in use stays.
    void Abort() override {
        DropPending();
        first = true;
    }
    bool FileJobPending() const override { return true; }

  private:
    // Opens the stream; false after moving to the fail state.
    bool Open() {
        CLinuxSound* sound = theSoundSystem.OpenWAVStream(path.c_str());
        if (!sound) {
            const std::string& why = theSoundSystem.StreamError();
            return Fail(why.empty() ? "The file cannot be opened" : why);
        }
        // Without an audio device the sound system hands out its shared
        // silent sound and reads nothing: it is not ours to free.
        if (!theSoundSystem.StreamOpen())
            return Fail("Sound is off: the audio device could not be opened");
        pending = sound;
        total = theSoundSystem.WAVStreamLength();
        requested = 0;
        const u32 stated = theSoundSystem.WAVStatedLength();
        if (stated > total) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "The file is cut short: it holds %u of the %u bytes of sound it states",
                          total, stated);
            DropPending();
            return Fail(why);
        }
        return true;
    }

    // The stream has ended: the new sound takes over when it has data.
    int Finish() {
        CFileReq& r = Req();
        CLinuxSound* sound = pending;
        pending = nullptr;
        first = true;
        if (!sound || !sound->OwnsSlot() || sound->GetLength() == 0) {
            const std::string why = theSoundSystem.StreamError();
            if (sound) sound->Free();
            Fail(why.empty() ? "The WAV file holds no sound data" : why);
            return 1;
        }
        CVEL& v = *r.Owner;
        v.ReleaseSound();
        v.loadedSound = sound;
        if (theSoundSystem.StreamEndedShort()) {
            // The file shrank while it was read: what came in plays, and
            // the user learns that it is not the whole sound.
            Fail("The file ended while it was read: only part of the sound was loaded");
            return 1;
        }
        std::printf("Sound loaded [%s]: %u bytes\n", path.c_str(), sound->GetLength());
        CloseRequester();
        return 0;
    }

    // The screen names the file, on a line of its own, and says why.
    bool Fail(const std::string& why) {
        first = true;
        ShowFailure("Cannot load sound", (path + ": " + why).c_str());
        return false;
    }

    // Freeing a sound whose stream is still open ends the stream too.
    void DropPending() {
        if (pending) pending->Free();
        pending = nullptr;
    }

    bool first = true;
    CLinuxSound* pending = nullptr;
    u64 requested = 0;
    u32 total = 0;
    std::string path;
};

} // namespace

void RegisterSoundStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    AddState(owned, 300, new StateLoadSound, {301});
    AddState(owned, 301, new StateLoadingSound, {302});
    AddState(owned, 302, new FileErrorState("Error loading file!", 1102, &FileErrorReason), {});
}
