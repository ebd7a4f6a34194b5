// Saving and loading animation files beside plain stdio writing (with
// fsync) and reading the same bytes, and listing a folder of 10,000 files
// beside a bare readdir and stat loop. Animations: 0 is six layers of 1000
// frames at 720 x 576, 1 is 200 frames at 4096 x 1744 (one layer; the
// others one frame). The file is written to and read from the temporary
// folder's disk; reads come from the page cache (warm), the save includes
// its fsync. The load is the reader and the document taking the place of
// the animation in a central object, as the requester does it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
#include "filereq/anim_file.h"
#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "sheet/sheet_state.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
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

void BM_LoadKEL(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string path = f.folder + "/anim.KEL";
    if (!FileSize(path)) Save(f, path);
    sheetWidth = f.w;
    sheetHeight = f.h;
    auto vel = std::make_unique<CVEL>();
    vel->ResizePixelBuffers();
    AnimLoadOptions options;
    options.fitMode = 3;
    AnimFileReader r;
    auto load = [&] {
        AnimReadTarget t;
        t.sheetWidth = f.w;
        t.sheetHeight = f.h;
        t.fitMode = 3;
        if (!r.Begin(path.c_str(), true, t)) return false;
        while (!r.Finished())
            if (!r.Step(r.FramesPerTick())) return false;
        // The animation loaded before goes as the new one takes its place.
        const bool applied = ApplyAnimDocument(*vel, r.doc, options, "anim.KEL", nullptr);
        r.Close();
        benchmark::DoNotOptimize(vel->layers[0].frames[0].get());
        return applied;
    };
    // Warm: the file in the page cache, and memory the process has had
    // before. On a virtual machine the first touch of memory new to it can
    // cost several times the load itself; that is the first load of a
    // fresh program, not what this measures.
    for (int k = 0; k < 2; k++)
        load();
    for (auto _ : state)
        if (!load()) state.SkipWithError("load failed");
    Label(state, f, FileSize(path));
}
BENCHMARK(BM_LoadKEL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadKELPlainStdio(benchmark::State& state) {
    Fixture& f = Animation(int(state.range(0)));
    const std::string path = f.folder + "/anim.KEL";
    if (!FileSize(path)) Save(f, path);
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
BENCHMARK(BM_LoadKELPlainStdio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
