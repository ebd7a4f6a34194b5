// Saving and loading animation files beside plain stdio writing (with
// fsync) and reading the same bytes, and listing a folder of 10,000 files
// beside a bare readdir and stat loop. Animations: 0 is six layers of 1000
// frames at 720 x 576, 1 is 200 frames at 4096 x 1744 (one layer; the
// others one frame). The file is written to and read from the temporary
// folder's disk; reads come from the page cache (warm), the save includes
// its fsync. The load is the reader and the document taking the place of
// the animation in a central object, as the requester does it; the same
// through the requester's screens and ticks in a started program; and the
// first load of a program just started, in a process of its own, beside one
// fread of the file into fresh memory there.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/fresh_process.h"
#include "bench/started_program.h"
#include "bench/temp_folder.h"
#include "filereq/anim_file.h"
#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "filereq/state_machine.h"
#include "functions/function_table.h"
#include "sheet/sheet_state.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/pencil_drawing.h"

namespace {

struct Fixture {
    std::string folder;
    std::unique_ptr<SheetState> sheet;
    u32 w = 0, h = 0;
    std::vector<u8> bytes; // the saved file
};

Fixture& Animation(int which) {
    static Fixture fixtures[2];
    Fixture& f = fixtures[which];
    if (f.sheet) return f;
    f.w = which == 0 ? 720 : 4096;
    f.h = which == 0 ? 576 : 1744;
    sheetWidth = f.w;
    sheetHeight = f.h;
    f.sheet.reset(new SheetState);
    f.sheet->ResizePixelBuffers();
    f.folder = BenchSubfolder();
    // Twenty different drawings, each frame an original holding one.
    std::vector<FrameRef> drawings, thumbs;
    for (u32 i = 0; i < 20; i++) {
        std::vector<u8> img = PencilDrawingOfDensity(f.w, f.h, 10000, 7 + i);
        FrameRef p = FrameRef::Make(), t = FrameRef::Make();
        p->Pack(img.data(), u32(img.size()));
        u8 thumb[kThumbBytes];
        BuildThumbnail(img.data(), f.w, f.h, thumb);
        t->Pack(thumb, kThumbBytes);
        drawings.push_back(p);
        thumbs.push_back(t);
    }
    for (u32 L = 0; L < kLayerCount; L++) {
        LayerRecord& r = f.sheet->layers[L];
        const u32 n = which == 0 ? 1000 : (L == 0 ? 200 : 1);
        r.firstFrame = 0;
        r.lastFrame = n - 1;
        r.rangeEnd = n - 1;
        r.visible = 1;
        r.opacity = 1.0f;
        for (u32 i = 0; i < n; i++) {
            r.frames[i] = drawings[(i + L) % drawings.size()];
            r.thumbs[i] = thumbs[(i + L) % thumbs.size()];
            r.isClone[i] = 0;
        }
    }
    f.sheet->layoutSheet.Fill(BlankPaper);
    return f;
}

bool Save(Fixture& f, const std::string& path) {
    AnimFileWriter w;
    AnimSaveSource src;
    src.sheet = f.sheet.get();
    src.sheetWidth = f.w;
    src.sheetHeight = f.h;
    if (!w.Begin(path.c_str(), true, src)) return false;
    while (!w.AllFramesWritten())
        if (!w.Step(32)) return false;
    return w.Finish();
}

void Label(benchmark::State& state, const Fixture& f, size_t bytes) {
    state.SetLabel(std::to_string(f.w) + "x" + std::to_string(f.h) + ", " +
                   std::to_string(bytes / 1000000) + " MB");
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}

size_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

void BM_SaveKEL(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string path = f.folder + "/anim.KEL";
    for (auto _ : state)
        if (!Save(f, path)) state.SkipWithError("save failed");
    Label(state, f, FileSize(path));
}
BENCHMARK(BM_SaveKEL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveKELPlainStdio(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string path = f.folder + "/anim.KEL";
    if (!FileSize(path)) Save(f, path);
    const std::string text = [&] {
        FILE* in = std::fopen(path.c_str(), "rb");
        std::string s(FileSize(path), 0);
        if (in && std::fread(&s[0], 1, s.size(), in) != s.size()) s.clear();
        if (in) std::fclose(in);
        return s;
    }();
    const std::string copy = f.folder + "/plain.bin";
    for (auto _ : state) {
        FILE* out = std::fopen(copy.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
    }
    Label(state, f, text.size());
}
BENCHMARK(BM_SaveKELPlainStdio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads the file and lets its document take the place of the animation in
// vel, as the requester does it with "Resize sheet to file size".
bool LoadAnimation(CVEL& vel, AnimFileReader& r, const std::string& path) {
    AnimLoadOptions options;
    options.fitMode = 3;
    AnimReadTarget t;
    t.sheetWidth = sheetWidth;
    t.sheetHeight = sheetHeight;
    t.fitMode = 3;
    if (!r.Begin(path.c_str(), true, t)) return false;
    while (!r.Finished())
        if (!r.Step(r.FramesPerTick())) return false;
    // The animation loaded before goes as the new one takes its place.
    const bool applied = ApplyAnimDocument(vel, r.doc, options, "anim.KEL", nullptr);
    r.Close();
    benchmark::DoNotOptimize(vel.layers[0].frames[0].get());
    return applied;
}

const std::string& SavedAnimation(int which) {
    Fixture& f = Animation(which);
    static std::string paths[2];
    paths[which] = f.folder + "/anim.KEL";
    if (!FileSize(paths[which])) Save(f, paths[which]);
    return paths[which];
}

// The load's work runs on the worker threads too: rates come from the wall
// clock.
void BM_LoadKEL(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string& path = SavedAnimation(int(state.range(0)));
    sheetWidth = f.w;
    sheetHeight = f.h;
    auto vel = std::make_unique<CVEL>();
    vel->ResizePixelBuffers();
    AnimFileReader r;
    // Warm: the file in the page cache, and memory the process has had
    // before. The first load of a program just started is BM_FirstLoadKEL.
    for (int k = 0; k < 2; k++)
        LoadAnimation(*vel, r, path);
    for (auto _ : state)
        if (!LoadAnimation(*vel, r, path)) state.SkipWithError("load failed");
    Label(state, f, FileSize(path));
}
BENCHMARK(BM_LoadKEL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_LoadKELPlainStdio(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string& path = SavedAnimation(int(state.range(0)));
    std::vector<u8> buf(1 << 20);
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        while (std::fread(buf.data(), 1, buf.size(), in) == buf.size()) {
        }
        std::fclose(in);
        benchmark::DoNotOptimize(buf.data());
    }
    Label(state, f, FileSize(path));
}
BENCHMARK(BM_LoadKELPlainStdio)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The first load of a program just started, each in a process of its own:
// the program's buffers at the start-up sheet (720 x 576), then the file read
// and taking the place of the animation (a 4096 x 1744 file changes the
// sheet size). Every page the load writes is new to the process; the file is
// in the page cache.
const bool firstLoadJob = RegisterFreshProcessJob("first-load", [](const auto& args) {
    if (args.size() != 1) return -1.0;
    sheetWidth = 720;
    sheetHeight = 576;
    auto vel = std::make_unique<CVEL>();
    if (!vel->ResizePixelBuffers()) return -1.0;
    vel->sheet.Fill(BlankPaper);
    vel->layoutSheet.Fill(BlankPaper);
    AnimFileReader r;
    const auto start = std::chrono::steady_clock::now();
    if (!LoadAnimation(*vel, r, args[0])) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
});

// What it is measured against: the same file read with one fread into fresh
// memory of its size, in a process of its own, so that it meets as many new
// pages as the file has.
const bool freshReadJob = RegisterFreshProcessJob("fresh-read", [](const auto& args) {
    if (args.size() != 1) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    const size_t size = FileSize(args[0]);
    std::unique_ptr<u8[]> bytes(new u8[size]);
    FILE* in = std::fopen(args[0].c_str(), "rb");
    if (!in) return -1.0;
    const size_t got = std::fread(bytes.get(), 1, size, in);
    std::fclose(in);
    benchmark::DoNotOptimize(bytes.get());
    if (got != size) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
});

void MeasureInFreshProcesses(benchmark::State& state, const char* job) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string& path = SavedAnimation(int(state.range(0)));
    for (auto _ : state) {
        const double seconds = TimeInFreshProcess(job, {path});
        if (seconds < 0) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Label(state, f, FileSize(path));
}

void BM_FirstLoadKEL(benchmark::State& state) {
    MeasureInFreshProcesses(state, "first-load");
}
BENCHMARK(BM_FirstLoadKEL)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

void BM_FirstLoadKELPlainStdio(benchmark::State& state) {
    MeasureInFreshProcesses(state, "fresh-read");
}
BENCHMARK(BM_FirstLoadKELPlainStdio)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// A load as a person makes it, in a started program on the dummy screen:
// the requester opened and the file's row clicked (not timed), then Load
// pressed and the loop's passes, each reading for its slice of time, drawing
// the progress bar and presenting the screen, until the requester has
// closed and the tick after it has presented the loaded frame on the sheet. Beside BM_LoadKEL, the reader
// and the document taking the animation's place alone. Warm as BM_LoadKEL.
void BM_LoadKELThroughRequester(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string& path = SavedAnimation(int(state.range(0)));
    {
        StartedProgram program(800, 600, 720, 576);
        if (!program.started) return state.SkipWithError("the program did not start");
        CVEL& vel = *program.vel;
        std::string anims = vel.ProjectsPath;
        while (anims.size() > 1 && anims.back() == '/')
            anims.pop_back();
        anims += "/Scratch/anims/anim.KEL";
        std::error_code error;
        std::filesystem::create_hard_link(path, anims, error);
        if (error) std::filesystem::copy_file(path, anims, error);
        // The seconds from pressing Load to the requester closed; negative
        // when the load did not get there.
        auto load = [&]() -> double {
            vel.ExecuteFunction(FnLoad, 0);
            program.Pass();
            TreeNode* row = theFileReq && theStateMachine.GetCurrentId() == 1
                                ? CFileReq::FindChild(theFileReq->CurrentFolder, "anim.KEL")
                                : nullptr;
            if (!row) return -1.0;
            program.Click(row->data->x + 120, row->data->y - theFileReq->ScrollY + 10);
            if (theFileReq->SelectedEntry != row) return -1.0;
            const auto start = std::chrono::steady_clock::now();
            program.Click(32, i32(screenHeight) - 32);
            for (int i = 0; i < 100000 && vel.AppMode == AppModeFileRequester; i++)
                program.Pass();
            // The tick that closed the requester leaves the picture to the
            // next: the wait ends when the loaded drawing is on the screen.
            const u32 shown = theGraphicsSystem.ScreenChanges();
            for (int i = 0; i < 10 && theGraphicsSystem.ScreenChanges() == shown; i++)
                program.Pass();
            if (theGraphicsSystem.ScreenChanges() == shown) return -1.0;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return vel.AppMode == AppModeDrawing && sheetWidth == f.w ? seconds : -1.0;
        };
        for (int k = 0; k < 2; k++)
            load();
        for (auto _ : state) {
            const double seconds = load();
            if (seconds < 0) {
                state.SkipWithError("the load did not finish");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
    Label(state, f, FileSize(path));
}
BENCHMARK(BM_LoadKELThroughRequester)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();

const std::string& BigFolder() {
    static std::string folder;
    if (!folder.empty()) return folder;
    folder = BenchSubfolder();
    for (int i = 0; i < 10000; i++) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/shot%05d.tga", folder.c_str(), 9999 - i);
        if (FILE* f = std::fopen(name, "wb")) std::fclose(f);
    }
    return folder;
}

void BM_ListFolderInTree(benchmark::State& state) {
    const std::string& folder = BigFolder();
    CFileReq req(nullptr);
    // A row standing for the folder itself: its path is "/" and its name.
    FileEntry* e = new FileEntry;
    std::snprintf(e->name, sizeof e->name, "%s", folder.c_str() + 1);
    e->isFolder = 1;
    TreeNode* node = new TreeNode(e);
    for (auto _ : state) {
        req.ExpandFolder(node);
        benchmark::DoNotOptimize(node->lastChild);
    }
    req.CloseFolder(node);
    TreeNode::FreeSubtree(node);
    state.SetItemsProcessed(i64(state.iterations()) * 10000);
}
BENCHMARK(BM_ListFolderInTree)->Unit(benchmark::kMillisecond);

void BM_ListFolderReaddirStat(benchmark::State& state) {
    const std::string& folder = BigFolder();
    for (auto _ : state) {
        DIR* d = opendir(folder.c_str());
        size_t total = 0;
        while (dirent* e = readdir(d)) {
            struct stat st;
            if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) total += size_t(st.st_size);
        }
        closedir(d);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(i64(state.iterations()) * 10000);
}
BENCHMARK(BM_ListFolderReaddirStat)->Unit(benchmark::kMillisecond);

} // namespace
