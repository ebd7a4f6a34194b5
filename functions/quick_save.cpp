// Function 105 "Save": the animation written again as a six-layer file to
// the path of the last six-layer save, as a long job, without the requester.
#include "filereq/anim_file.h"
#include "functions/frame_jobs.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

namespace {
AnimFileWriter quickSaveWriter;
} // namespace

u32 SaveKELStep() {
    CVEL& v = *theProgram;
    auto failed = [&v](const char* reason = nullptr) {
        std::string why = reason ? reason : quickSaveWriter.Error();
        if (why.empty()) why = "Cannot save the animation.";
        quickSaveWriter.Abandon();
        v.JobStepFn = nullptr;
        v.ShowNotice("Save failed", why.c_str());
        return u32(0);
    };
    if (JobCursor == 0) {
        quickSaveWriter.Abandon();
        // The file would lack the drawing on the sheet: nothing is written.
        if (!v.StoreCurrentFrame()) return failed(DrawingNotStored(kNothingSaved).c_str());
        AnimSaveSource src;
        src.sheet = &v;
        src.frameRate = v.framesPerSecond;
        src.sound = v.loadedSound;
        // The same marker as the requester's save: the sound keeps its start.
        src.soundMarker = SoundMarkerFor(v.SoundOffset);
        src.sheetWidth = sheetWidth;
        src.sheetHeight = sheetHeight;
        if (!quickSaveWriter.Begin(v.QuickSavePath, true, src)) return failed();
    }
    if (!quickSaveWriter.Step(32)) return failed();
    JobCursor = quickSaveWriter.Counter();
    const u32 total = quickSaveWriter.Total();
    v.jobPercent = total ? u32(u64(JobCursor) * 100 / total) : 100;
    if (!quickSaveWriter.AllFramesWritten()) return 1;
    if (!quickSaveWriter.Finish()) return failed();
    // The animation as it stands is on disk now.
    v.modified = 0;
    v.JobStepFn = nullptr;
    v.AppMode = AppModeDrawing;
    v.RedrawView();
    return 0;
}

void AbandonQuickSave() {
    quickSaveWriter.Abandon();
}
