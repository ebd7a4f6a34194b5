// The requester states of pictures: a numbered sequence into the active layer
// (choose 2, import 4), frames out as numbered pictures (choose 200, write
// 201, failure 202), and the layout sheet from a picture (choose 400, read
// 401, failure 402) and to one (choose 500, write 501, question and failure
// 502).
#include "filereq/image_states.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/image_file.h"
#include "filereq/image_sequence.h"
#include "filereq/layout_image.h"
#include "filereq/state_kit.h"
#include "functions/number_input.h"
#include "sheet/key_marks.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

using namespace reqkit;

// Filled by state 200 and read by state 201 from the pointer its transition passes; states 500 and
// 501 use only its type, through LayoutName.
FrameExportSettings frameExportSettings;
// Set by the checkbox of state 400 and read by state 401 to decide whether the animation is
// cleared first.
u8 LayoutClearAllOption = 0;

// The order is shared with the checkbox ids 300 + index in ShowFileTypeChoice and with the indices
// TypeIndex returns.
const char* const FileTypeNames[kFileTypeCount] = {"KEL", "VEL", "TGA", "JPG",  "BMP",   "PNG",
                                                   "GIF", "PSD", "TIF", "DivX", "Cinpak"};

namespace {

// A number typed into a field: its decimal value, negative values as -1.
long long FieldNumber(const char* text) {
    const i32 n = ParseWholeNumber(text ? text : "");
    return n < 0 ? -1 : n;
}

// Also writes a clamped value back: the field is added again under the same id at the same place.
void ShowNumber(u32 id, i32 x, i32 y, long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    Req().AddTextField(id, x, y, 48, text);
}

// --------------------------------------------------------------- state 2

class StateLoadAnimFrames : public BaseState {
  public:
    // Cancel is id 2, Load 303, the path field 4, and the name field 5, which shows the sequence
    // pattern. The options are reset so that importAt 1 and cloning match the fields and the
    // ticked checkbox 314.
    int Enter(uintptr_t) override {
        CFileReq& r = Req();
        r.ClearWidgets();
        r.AddButton(2, W() - 64, H() - 64, "Cancel");
        r.AddButton(303, 0, H() - 64, "Load");
        r.AddTextField(4, 64, H() - 48, W() - 128, r.Folder);
        pattern = CFileReq::MakeSequencePattern(r.FileName);
        r.AddTextField(5, 64, H() - 16, W() - 128, pattern.c_str());
        r.AddLabel(306, 68, H() - 60, "Path");
        r.AddLabel(307, 68, H() - 28, "Filename");
        r.AddLabel(308, 4, H() - 124, "Load Frame Sequence from");
        r.AddLabel(309, 227, H() - 124, "through");
        r.AddTextField(310, 175, H() - 127, 48, "1");
        r.AddTextField(311, 275, H() - 127, 48, "1");
        r.AddLabel(312, 4, H() - 92, "Import at:");
        r.AddTextField(313, 80, H() - 95, 48, "1");
        r.AddCheckbox(314, 256, H() - 124, "Make non-existing frames into clones, or", 1);
        r.AddCheckbox(317, 256, H() - 108, "Collapse non-existing frames", 0);
        r.AddToggleButton(315, 30, H() - 144, 60, "Normal", 1);
        r.AddToggleButton(316, 130, H() - 144, 60, "Advanced", 0);
        animLoadOptions.importAt = 1;
        animLoadOptions.fillMissing = 1;
        Advanced(false);
        // State 1 comes here with the picked sequence selected.
        if (r.SelectedEntry && r.SelectedEntry->data->animKind == -1) Chosen(r.SelectedEntry);
        QueueWholeScreen();
        return 1;
    }

    int Update() override {
        TreeNode* node = ClickedEntry();
        if (!node) return 1;
        // By the table given to AddState below, transition 2 of this state leads to state 1.
        if (node->data->animKind == 2) {
            // An animation file: its own options, which take the click.
            theStateMachine.Transition(2, 0);
            return 1;
        }
        TakeClick(node, false);
        // Only a sequence entry fills the folder, the pattern and the number range.
        if (node->data->animKind == -1) Chosen(node);
        return 1;
    }

    int OnEvent(i32 id, i32 value, char* data) override {
        CFileReq& r = Req();
        switch (id) {
        case 315:
            Advanced(false);
            break;
        case 316:
            Advanced(true);
            break;
        case 314:
        case 317: {
            // The two checkboxes act as a pair: ticking 314 or clearing 317 gives clones; clearing
            // 314 or ticking 317 gives collapse.
            const bool clones = (id == 314) == (value == 1);
            r.AddCheckbox(314, 256, H() - 124, "Make non-existing frames into clones, or", clones);
            r.AddCheckbox(317, 256, H() - 108, "Collapse non-existing frames", !clones);
            animLoadOptions.fillMissing = clones ? 1 : 0;
            break;
        }
        case 4:
            // snprintf cuts a path longer than the Folder buffer.
            if (data) std::snprintf(r.Folder, sizeof r.Folder, "%s", data);
            break;
        case 310:
            From(data);
            break;
        case 311:
            Through(data);
            break;
        case 313:
            ImportAt(data);
            break;
        case 303:
            // Load does nothing unless a sequence is selected. The fields are read again in this
            // order because Through checks against the new fromNumber and ImportAt uses the span
            // of both; transition 0 hands the options to state 4, which copies them.
            if (!r.SelectedEntry || r.SelectedEntry->data->animKind != -1) break;
            From(r.GetTextFieldText(310));
            Through(r.GetTextFieldText(311));
            ImportAt(r.GetTextFieldText(313));
            theStateMachine.Transition(0, reinterpret_cast<uintptr_t>(&animLoadOptions));
            r.ClickLock = 1;
            break;
        default:
            break;
        }
        return 1;
    }

    int Exit() override { return 1; }

  private:
    // "Normal" shows the numbers to import, "Advanced" where they go.
    void Advanced(bool on) {
        // The toggle buttons 315 and 316 stay visible either way; only the range widgets 308 to
        // 311 and the placement widgets 312, 313, 314 and 317 swap.
        CFileReq& r = Req();
        for (u32 id = 308; id <= 311; id++)
            r.ShowWidget(id, on ? 0 : 1);
        for (u32 id : {312u, 313u, 314u, 317u})
            r.ShowWidget(id, on ? 1 : 0);
    }

    void Chosen(TreeNode* node) {
        CFileReq& r = Req();
        const FileEntry* e = node->data;
        const std::string folder = FolderOfEntry(node);
        std::snprintf(r.Folder, sizeof r.Folder, "%s", folder.c_str());
        std::snprintf(r.FileName, sizeof r.FileName, "%s", e->name);
        pattern = CFileReq::MakeSequencePattern(e->name);
        r.AddTextField(4, 64, H() - 48, W() - 128, folder.c_str());
        r.AddTextField(5, 64, H() - 16, W() - 128, pattern.c_str());
        // A negative first or last number of the entry becomes 0.
        first = e->firstNumber < 0 ? 0 : u32(e->firstNumber);
        last = e->lastNumber < 0 ? 0 : u32(e->lastNumber);
        animLoadOptions.fromNumber = first;
        animLoadOptions.throughNumber = last;
        ShowNumber(310, 175, H() - 127, first);
        ShowNumber(311, 275, H() - 127, last);
    }

    void From(const char* text) {
        const long long n = FieldNumber(text);
        // Anything outside first..throughNumber, a negative or unreadable value included, falls
        // back to first. Example: first 1, through 20, typed 25 gives 1.
        if (n < first || n > animLoadOptions.throughNumber) {
            animLoadOptions.fromNumber = first;
            ShowNumber(310, 175, H() - 127, first);
        } else {
            animLoadOptions.fromNumber = u32(n);
        }
    }

    void Through(const char* text) {
        const long long n = FieldNumber(text);
        // The same for the end: outside fromNumber..last falls back to last.
        if (n > last || n < animLoadOptions.fromNumber) {
            animLoadOptions.throughNumber = last;
            ShowNumber(311, 275, H() - 127, last);
        } else {
            animLoadOptions.throughNumber = u32(n);
        }
    }

    // The last picture must land within the layer's 9999 frames.
    void ImportAt(const char* text) {
        const long long n = FieldNumber(text);
        // The last picture lands on frame importAt + span (1-based). Example: numbers 5 to 14 give
        // a span of 9, so importAt 3 puts the last one on frame 12.
        const long long span =
            (long long)animLoadOptions.throughNumber - animLoadOptions.fromNumber;
        if (n <= 0 || n + span > MaxFramesPerLayer) {
            animLoadOptions.importAt = 1;
            ShowNumber(313, 80, H() - 95, 1);
        } else {
            animLoadOptions.importAt = u32(n);
        }
    }

    // Text fields keep their texts; the pattern lives here meanwhile.
    std::string pattern;
    // The number range of the chosen sequence: the limits From and Through clamp to.
    u32 first = 0, last = 0;
};

// --------------------------------------------------------------- state 4

class StateLoadingAnimFrames : public BaseState {
  public:
    int Enter(uintptr_t arg) override {
        // Without an argument, the options of the last run stay.
        if (arg) options = *reinterpret_cast<const AnimLoadOptions*>(arg);
        WorkingWidgets("Loading frames... Please wait...");
        // The files are taken now, in the order the list shows them; the
        // import orders them by number. The layer itself stays as it is until
        // every picture has been read.
        files.clear();
        CFileReq& r = Req();
        TreeNode* node = r.SelectedEntry;
        const u32 count = node ? node->data->count : 0;
        // Counts entries from the selected one; a count of 0 still takes that one file, and a
        // folder ends the list. A name without digits gives number 0 through strtoul.
        for (u32 i = 0; node && i < (count ? count : 1); i++, node = node->next) {
            if (node->data->isFolder) break;
            SequenceFile f;
            f.number = u32(
                std::strtoul(CFileReq::SequenceNumberText(node->data->name).c_str(), nullptr, 10));
            f.path = r.BuildEntryPath(node);
            files.push_back(std::move(f));
        }
        import.reset();
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        // files is passed by value, so the import works on its own copy.
        if (!import) {
            import.reset(new SequenceImport(files, options.fromNumber, options.throughNumber,
                                            options.importAt, options.fillMissing != 0));
        }
        // One picture per tick; the progress bar follows each one.
        const bool more = import->Step(v);
        r.DrawProgress(import->Done(), import->Total());
        if (more) return 1;
        if (import->Failed() || !import->Finish(v)) {
            // The reason is copied before the import is destroyed, since Error() refers to a
            // string inside it.
            const std::string why = import->Error();
            import.reset();
            return ShowFailure("Cannot import", why.c_str());
        }
        import.reset();
        // Keys named frames of the layer that is gone.
        ClearKeys(v.activeLayer);
        v.modified = 1;
        // Both caches are marked as holding no frame, so that nothing drawn from the old layer is
        // reused.
        v.layerCacheFrame = v.lightCacheFrame = kNoFrame;
        CloseRequester();
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override {
        import.reset();
        return 1;
    }
    // Cancel or Esc: the pictures read so far go, the layer stays.
    void Abort() override { import.reset(); }
    bool FileJobPending() const override { return true; }

  private:
    AnimLoadOptions options;
    std::vector<SequenceFile> files;
    std::unique_ptr<SequenceImport> import;
};

// ------------------------------------------------------------- state 200

u32 TypeIndex(const char* type) {
    // Case-insensitive; any other name, null and TGA included, gives 2, the index of TGA.
    static const struct {
        const char* name;
        u32 index;
    } kChoices[] = {{"PNG", 5}, {"GIF", 6}, {"JPG", 3}, {"TIF", 8}, {"PSD", 7}, {"BMP", 4}};
    for (const auto& c : kChoices)
        if (type && strcasecmp(type, c.name) == 0) return c.index;
    return 2;
}

class StateSaveAnimFrames : public BaseState {
  public:
    // arg is the type name or null. Every entry resets the settings: TGA when no type is given,
    // four digits, no clones, the active layer's first to last frame shown 1-based, and numbering
    // from 1.
    int Enter(uintptr_t arg) override {
        CFileReq& r = Req();
        const char* type = reinterpret_cast<const char*>(arg);
        r.ClearWidgets();
        r.AddButton(2, W() - 64, H() - 64, "Cancel");
        r.AddButton(503, 0, H() - 64, "Save");
        r.AddTextField(4, 64, H() - 48, W() - 128, r.Folder);
        r.AddTextField(5, 64, H() - 16, W() - 128, r.FileName);
        r.AddLabel(206, 68, H() - 60, "Path");
        r.AddLabel(207, 68, H() - 28, "Filename");
        ShowFileTypeChoice(TypeIndex(type));
        ShowNumberingChoice(0);
        FrameExportSettings& s = frameExportSettings;
        std::snprintf(s.type, sizeof s.type, "%s", type ? type : "TGA");
        // Gives the text %04i, which NumberingWidth reads as 4.
        std::snprintf(s.numbering, sizeof s.numbering, "%%04i");
        s.exportClones = 0;
        const LayerRecord& layer = r.Owner->Active();
        s.fromFrame = layer.firstFrame + 1;
        s.toFrame = layer.lastFrame + 1;
        s.startNumber = 1;
        r.AddLabel(1308, 4, H() - 124, "From Frame:");
        r.AddLabel(1309, 4, H() - 108, "To Frame:");
        ShowNumber(1310, 88, H() - 127, s.fromFrame);
        ShowNumber(1311, 88, H() - 111, s.toFrame);
        r.AddLabel(1312, 4, H() - 92, "Export at:");
        ShowNumber(1313, 88, H() - 95, s.startNumber);
        r.AddCheckbox(1314, 144, H() - 124, "Export clones", 0);
        QueueWholeScreen();
        r.FocusTextField(5);
        return 1;
    }

    int Update() override { return 1; }

    int OnEvent(i32 id, i32, char* data) override {
        CFileReq& r = Req();
        FrameExportSettings& s = frameExportSettings;
        switch (id) {
        case 4:
            if (data) std::snprintf(r.Folder, sizeof r.Folder, "%s", data);
            break;
        case 1310:
            From(data);
            break;
        case 1311:
            To(data);
            break;
        case 1313:
            StartNumber(data);
            break;
        case 1314:
            // Flips the stored value rather than reading the event's value, so it relies on each
            // click giving one event.
            s.exportClones = s.exportClones ? 0 : 1;
            break;
        case 300:
        // KEL and VEL go to transition 1 (state 100 in the table below) with the settings, after
        // moving from a folder named frames to its sibling anims when that exists.
        case 301: {
            ShowFileTypeChoice(u32(id - 300));
            std::snprintf(s.type, sizeof s.type, "%s", FileTypeNames[id - 300]);
            // Animations belong beside the frames, in the project's "anims".
            TreeNode* here = r.CurrentFolder;
            if (here && strcasecmp(here->data->name, "frames") == 0) {
                if (TreeNode* anims = CFileReq::FindSibling(here, "anims")) {
                    const std::string path = r.BuildEntryPath(anims);
                    r.NavigateTo(path.c_str());
                    r.Relayout();
                    std::snprintf(r.Folder, sizeof r.Folder, "%s", path.c_str());
                }
            }
            theStateMachine.Transition(1, reinterpret_cast<uintptr_t>(&s));
            break;
        }
        case 400:
        case 401:
        case 402:
            ShowNumberingChoice(u32(id - 400));
            // id 400 gives %04i, 401 %03i, 402 %02i, matching the marks ####, ### and ##.
            std::snprintf(s.numbering, sizeof s.numbering, "%%0%ii", 404 - id);
            std::printf("Numbering: [%s]\n", s.numbering);
            break;
        case 503:
        // The Save button, or Enter in the name field with its text in data. From runs before To
        // because each clamps against the other's current value.
        case 5: {
            if (const char* folder = r.GetTextFieldText(4))
                std::snprintf(r.Folder, sizeof r.Folder, "%s", folder);
            From(r.GetTextFieldText(1310));
            To(r.GetTextFieldText(1311));
            StartNumber(r.GetTextFieldText(1313));
            // The name written is the one on show.
            const char* name = id == 5 ? data : r.GetTextFieldText(5);
            if (name) std::snprintf(r.FileName, sizeof r.FileName, "%s", name);
            theStateMachine.Transition(0, reinterpret_cast<uintptr_t>(&s));
            break;
        }
        default:
            // The picture types 302 to 308 only change the type and the ticked box.
            if (id >= 302 && id <= 308) {
                ShowFileTypeChoice(u32(id - 300));
                std::snprintf(s.type, sizeof s.type, "%s", FileTypeNames[id - 300]);
            }
            break;
        }
        return 1;
    }

    int Exit() override { return 1; }

  private:
    void From(const char* text) {
        FrameExportSettings& s = frameExportSettings;
        const long long n = FieldNumber(text);
        // Zero, negative, unreadable or beyond toFrame gives 1. Example: toFrame 20 and typed 25
        // give 1.
        s.fromFrame = n <= 0 || n > s.toFrame ? 1 : u32(n);
        ShowNumber(1310, 88, H() - 127, s.fromFrame);
    }

    void To(const char* text) {
        FrameExportSettings& s = frameExportSettings;
        const long long n = FieldNumber(text);
        const u32 last = Req().Owner->Active().lastFrame + 1;
        // Clamped between fromFrame and the layer's last frame (1-based). Example: from 5 and last
        // 30: typed 3 gives 5, typed 40 gives 30.
        s.toFrame = n < s.fromFrame ? s.fromFrame : n > last ? last : u32(n);
        ShowNumber(1311, 88, H() - 111, s.toFrame);
    }

    // File numbers are not negative.
    void StartNumber(const char* text) {
        FrameExportSettings& s = frameExportSettings;
        const long long n = FieldNumber(text);
        // FieldNumber gives -1 for any negative text, so that becomes 0.
        s.startNumber = n < 0 ? 0 : u32(n);
        ShowNumber(1313, 88, H() - 95, s.startNumber);
    }
};

// ------------------------------------------------------------- state 201

class StateSavingAnimFrames : public BaseState {
  public:
    int Enter(uintptr_t arg) override {
        // The export works on a copy, so a later change to the global settings does not reach a
        // running export.
        if (arg) settings = *reinterpret_cast<const FrameExportSettings*>(arg);
        WorkingWidgets("Saving frames... Please wait...");
        job.reset();
        handled = 0;
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        if (!job) {
            // An empty folder fails before any file is written.
            if (!r.Folder[0]) return Failed("No folder to save into.");
            job.reset(new SequenceExport(r.Folder, r.FileName, NumberingWidth(settings.numbering),
                                         settings.type, settings.fromFrame, settings.toFrame,
                                         settings.startNumber, settings.exportClones != 0));
        }
        // Cleared before each step, so a failure that did not come from the image file (a frame
        // that cannot be unpacked, or memory) shows an empty reason rather than an old one.
        theImageFile.error = "";
        const bool more = job->Step(v);
        if (job->Failed()) return Failed(theImageFile.error[0] ? theImageFile.error : "");
        handled++;
        // Each step counts, skipped clones included. Example: frames 3 to 10 give a total of 8; an
        // export ended early by the layer's last frame closes before the bar is full.
        r.DrawProgress(handled, settings.toFrame - settings.fromFrame + 1);
        if (more) return 1;
        job.reset();
        CloseRequester();
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override {
        job.reset();
        return 1;
    }
    void Abort() override { job.reset(); }
    bool FileJobPending() const override { return true; }

  private:
    int Failed(const char* why) {
        // The text is copied before the job goes, so ShowFailure gets its own copy.
        const std::string reason = why;
        job.reset();
        return ShowFailure("Export failed", reason.c_str());
    }
    FrameExportSettings settings;
    std::unique_ptr<SequenceExport> job;
    u32 handled = 0;
};

// ------------------------------------------------------ states 400 and 500

// What the two layout choose states share: the widgets, and a click on a
// picture fills the path and name.
void LayoutChooseWidgets(const char* action) {
    // The action button is id 103, the id ActionConfirmed and SaveChoice are checked against
    // below.
    ChooseWidgets(103, action, Req().Folder, "", W() - 208);
}

void TakeLayoutClick() {
    TreeNode* node = TakeFileClick();
    // Only entries of fileKind 4 fill the path and name fields.
    if (node && node->data->fileKind == 4) ShowChosenFile(FolderOfEntry(node), node->data->name);
}

class StateLoadLayout : public ChooseState {
  public:
    StateLoadLayout() : ChooseState(TakeLayoutClick) {}
    int Enter(uintptr_t) override {
        LayoutChooseWidgets("Load");
        Req().AddCheckbox(220, 4, H() - 124,
                          "CLEAR ALL and resize sheet to file size (CAUTION: this will erase "
                          "your animation!)",
                          0);
        // Unticked on every entry, matching the checkbox.
        LayoutClearAllOption = 0;
        QueueWholeScreen();
        return 1;
    }

    int OnEvent(i32 id, i32 value, char* data) override {
        CFileReq& r = Req();
        if (id == 220) {
            LayoutClearAllOption = value ? 1 : 0;
        } else if (ActionConfirmed(id, 103)) {
            // With nothing picked in the list, the name typed in field 5 is taken; transition 0
            // goes to the reading state.
            if (!r.SelectedEntry) {
                const char* name = r.GetTextFieldText(5);
                std::snprintf(r.FileName, sizeof r.FileName, "%s", name ? name : "");
            }
            theStateMachine.Transition(0, 0);
            r.ClickLock = 1;
        } else if (id == 5 && data) {
            std::snprintf(r.FileName, sizeof r.FileName, "%s", data);
            theStateMachine.Transition(0, 0);
            r.ClickLock = 1;
        }
        return 1;
    }
};

// ------------------------------------------------------------- state 401

// Removes the copies of the layout sheet from the undo and redo lists.
void DropLayoutUndo(SheetState& s) {
    // Walks with a pointer to each link, so a record is unlinked without tracking the one before
    // it; link moves on only past a record that stays. undoUsed shrinks only for the undo list and
    // stops at 0 instead of wrapping.
    for (UndoRecord** link : {&s.undoHead, &s.redoHead}) {
        const bool undoList = link == &s.undoHead;
        while (*link) {
            UndoRecord* r = *link;
            if (r->kind != 3) {
                link = &r->next;
                continue;
            }
            *link = r->next;
            if (undoList) s.undoUsed = r->size > s.undoUsed ? 0 : s.undoUsed - r->size;
            delete r;
        }
    }
}

// What the log says before why a layout load or save failed.
const char kLayoutLoadFailed[] = "Cannot load the layout";
const char kLayoutSaveFailed[] = "Layout save failed";

class StateLoadingLayout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Loading Layout... Please wait...");
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        CVEL& v = *r.Owner;
        // All the work is done in this one Update: every path ends by closing the requester or
        // showing the failure.
        const std::string path = CFileReq::JoinPath(r.Folder, r.FileName);
        const u8* picture = theImageFile.Load(path.c_str());
        if (!picture) return ShowFailure(kLayoutLoadFailed, theImageFile.error);
        const u32 iw = theImageFile.width, ih = theImageFile.height;
        // Everything that can fail is over before the animation is cleared.
        if (LayoutClearAllOption && !ClearAllForLayout(v, iw, ih))
            return ShowFailure(kLayoutLoadFailed,
                               "Not enough memory for the picture's sheet size.");
        if (!LayoutFromLoadedPicture(v, picture, iw, ih))
            return ShowFailure(kLayoutLoadFailed, "Not enough memory.");
        // Undoing an older layout stroke would bring the replaced layout
        // back: the layout's copies go, the frames' stay.
        DropLayoutUndo(v);
        v.modified = 1;
        v.layerCacheFrame = v.lightCacheFrame = kNoFrame;
        CloseRequester();
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
};

// ------------------------------------------------------------- state 500

// The layout's file name: the name with the type's extension unless it has
// it already; false for an empty name.
bool LayoutName(std::string* name) {
    // The type is the one state 500 stored, TGA unless the drop-down chose another.
    const std::string ext = std::string(".") + frameExportSettings.type;
    return CFileReq::EnsureExtension(name, Req().FileName, ext.c_str());
}

class StateSaveLayout : public ChooseState {
  public:
    StateSaveLayout() : ChooseState(TakeLayoutClick) {}
    int Enter(uintptr_t) override {
        LayoutChooseWidgets("Save");
        CFileReq& r = Req();
        r.AddLabel(208, W() - 140, H() - 28, "Filetype");
        // The drop-down does not change the type until a non-empty choice arrives.
        r.AddDropDown(210, W() - 144, H() - 16, 80, "JPG\n");
        std::snprintf(frameExportSettings.type, sizeof frameExportSettings.type, "TGA");
        QueueWholeScreen();
        return 1;
    }

    int OnEvent(i32 id, i32, char* data) override {
        // Any other event goes to SaveChoice with action id 103 and GoOn.
        if (id == 210 && data && data[0]) {
            std::snprintf(frameExportSettings.type, sizeof frameExportSettings.type, "%s", data);
        } else {
            SaveChoice(id, data, 103, GoOn);
        }
        return 1;
    }

  private:
    // The action button takes the name field as it stands, empty when it
    // is gone.
    static void GoOn(const char* typed) {
        CFileReq& r = Req();
        if (!typed) typed = r.GetTextFieldText(5);
        TakeSaveFields(typed ? typed : "");
        std::string name;
        // The question is asked about the file that will be written.
        const std::string path =
            LayoutName(&name) ? CFileReq::JoinPath(r.Folder, name.c_str()) : std::string();
        GoOnToSave(path, name.c_str(), 1, reinterpret_cast<uintptr_t>(&frameExportSettings));
        r.ClickLock = 1;
    }
};

// ------------------------------------------------------------- state 501

class StateSavingLayout : public BaseState {
  public:
    int Enter(uintptr_t) override {
        WorkingWidgets("Saving Layout... Please wait...");
        return 1;
    }

    int Update() override {
        CFileReq& r = Req();
        std::string name;
        // The name is worked out again from the current type and file name; an empty one fails
        // with no file written.
        if (!LayoutName(&name)) return ShowFailure(kLayoutSaveFailed, "No file name.");
        const std::string path = CFileReq::JoinPath(r.Folder, name.c_str());
        std::printf("Going to save [%s]\n", path.c_str());
        if (!SaveLayoutPicture(*r.Owner, path.c_str()))
            return ShowFailure(kLayoutSaveFailed, theImageFile.error);
        CloseRequester();
        return 0;
    }

    int OnEvent(i32, i32, char*) override { return 1; }
    int Exit() override { return 1; }
};

} // namespace

const char* ShowFileTypeChoice(u32 index) {
    // Only the first 9 names, KEL to TIF, get checkboxes, ids 300 to 308; an index beyond them
    // falls back to 0. The chosen name is also copied into SaveFileType, which is returned.
    if (index > 8) index = 0;
    CFileReq& r = Req();
    static const i32 kPlace[9][2] = {{270, 124}, {270, 108}, {210, 124}, {210, 108}, {210, 92},
                                     {150, 124}, {150, 108}, {150, 92},  {90, 124}};
    for (u32 i = 0; i < 9; i++)
        r.AddCheckbox(300 + i, W() - kPlace[i][0], H() - kPlace[i][1], FileTypeNames[i],
                      i == index);
    r.AddLabel(315, W() - 334, H() - 122, "File Type:");
    std::snprintf(SaveFileType, sizeof SaveFileType, "%s", FileTypeNames[index]);
    return SaveFileType;
}

void ShowNumberingChoice(u32 index) {
    CFileReq& r = Req();
    static const char* const kMarks[3] = {"####", "###", "##"};
    for (u32 i = 0; i < 3; i++)
        r.AddCheckbox(400 + i, W() - 400, H() - 124 + 16 * i32(i), kMarks[i], i == index);
    r.AddLabel(415, W() - 474, H() - 122, "Numbering:");
}

int NumberingWidth(const char* numbering) {
    // "%04i": the digit after the zero.
    if (!numbering || numbering[0] != '%' || numbering[1] != '0') return 0;
    const char d = numbering[2];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

bool ClearAllForLayout(CVEL& v, u32 pictureWidth, u32 pictureHeight) {
    u32 w, h;
    // The new sheet size comes from the picture's size through ClearAllSheetSize.
    ClearAllSheetSize(pictureWidth, pictureHeight, w, h);
    // The buffers and the six blank layers are made before anything else
    // changes: short of memory the animation stays as it was.
    if (!v.ClearToSheetSize(w, h)) return false;
    // Only after the new sheet and layers exist do the undo lists, cutout, tool, view and keys get
    // reset.
    QueueMainView();
    v.FreeUndoLists();
    // A cutout held or put away was cut from the old sheet.
    v.ReleaseCutoutStore();
    v.cutoutPutAway = 0;
    if (v.ToolState == ToolCutoutHeld) v.ToolState = ToolIdle;
    v.activeLayer = 0;
    // The view goes back to no rotation, zoom 1 and no pan, so the new sheet is shown whole.
    viewRotation = 0.0;
    viewZoom = 1.0;
    viewPanX = viewPanY = 0.0;
    // Keys of every layer go, since they named frames that are now cleared.
    for (u32 L = 0; L < kLayerCount; L++)
        ClearKeys(L);
    v.SetCurrentFrame(0);
    // The sheet, the layout and the live thumbnail all start as blank paper, with nothing marked
    // as changed.
    v.sheet.Fill(BlankPaper);
    v.layoutSheet.Fill(BlankPaper);
    std::memset(v.liveThumb, BlankPaper, sizeof v.liveThumb);
    v.sheetChanged = 0;
    v.layerCacheFrame = v.lightCacheFrame = kNoFrame;
    return true;
}

void RegisterSequenceStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    // Transition 1 of state 2 has no target. A frame that could not be
    // written ends the export with its reason (202); the files written
    // before it stay.
    AddState(owned, 2, new StateLoadAnimFrames, {4, 0, 1});
    AddState(owned, 4, new StateLoadingAnimFrames, {5});
    // Transition 0 of state 200 goes to writing (201), transition 1 to state 100 for the animation
    // types.
    AddState(owned, 200, new StateSaveAnimFrames, {201, 100});
    AddState(owned, 201, new StateSavingAnimFrames, {202});
    // The error state shows FileErrorReason with button 103 and has no transitions of its own.
    AddState(owned, 202, new FileErrorState("Error saving file!", 103, &FileErrorReason), {});
}

void RegisterLayoutStates(std::vector<std::unique_ptr<BaseState>>& owned) {
    // A picture that cannot be read: said, and the layout stays.
    AddLoadStates(owned, 400, new StateLoadLayout, new StateLoadingLayout, 1102, &FileErrorReason);
    // Yes to the question goes on with the layout's type.
    const uintptr_t withType = reinterpret_cast<uintptr_t>(&frameExportSettings);
    AddSaveStates(owned, 500, new StateSaveLayout, new StateSavingLayout, &FileErrorReason,
                  withType);
}
