// Saving and loading a cutout file beside plain stdio writing and reading
// the same bytes: 200 frames of a 400 x 300 pencil drawing. The save
// includes its fsync; reads come from the page cache (warm).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
#include "filereq/cutout_file.h"
#include "sheet/cutout.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 kW = 400, kH = 300, kFrames = 200;

struct Fixture {
    std::string path;
    std::unique_ptr<CutoutStore> store;
};

// Returns 0 when stat fails, so the label then shows 0 KB and the byte rate is zero.
size_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

// Writes one frame per Step call until every frame is out, then finishes; the first failing call
// ends the save with false.
bool Save(const Fixture& f) {
    CutoutFileWriter w;
    if (!w.Begin(f.path.c_str(), *f.store)) return false;
    while (!w.AllFramesWritten())
        if (!w.Step(1)) return false;
    return w.Finish();
}

// Builds the shared fixture on the first call only; a non-null store marks it as built. Ten packed
// drawings are cycled over the 200 frame slots (slot i takes drawing i % 10), and the file is
// saved once so every benchmark finds it on disk.
Fixture& Cutout() {
    static Fixture f;
    if (f.store) return f;
    f.path = BenchFolder() + "/bench.CUT";
    f.store.reset(new CutoutStore);
    std::vector<FrameRef> drawings;
    for (u32 i = 0; i < 10; i++) {
        std::vector<u8> img = PencilDrawingOfDensity(kW, kH, 4000, 11 + i);
        FrameRef p = FrameRef::Make();
        p->Pack(img.data(), u32(img.size()));
        drawings.push_back(p);
    }
    for (u32 i = 0; i < kFrames; i++)
        f.store->CutoutStillFrames[i] = drawings[i % drawings.size()];
    f.store->CutoutFrameCount = kFrames;
    f.store->CutoutWidth = kW;
    f.store->CutoutHeight = kH;
    Save(f);
    return f;
}

// Sizes are in thousands of bytes, so a 250,000-byte file reads "200 x 400x300, 250 KB".
void Label(benchmark::State& state, size_t bytes) {
    state.SetLabel(std::to_string(kFrames) + " x " + std::to_string(kW) + "x" + std::to_string(kH) +
                   ", " + std::to_string(bytes / 1000) + " KB");
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}

void BM_SaveCutout(benchmark::State& state) {
    const Fixture& f = Cutout();
    for (auto _ : state)
        if (!Save(f)) state.SkipWithError("save failed");
    Label(state, FileSize(f.path));
}
BENCHMARK(BM_SaveCutout)->Unit(benchmark::kMillisecond);

void BM_SaveCutoutPlainStdio(benchmark::State& state) {
    const Fixture& f = Cutout();
    // The saved file's bytes are read once, untimed; on a short read the string is cleared, so
    // each timed write then writes nothing.
    std::string text(FileSize(f.path), 0);
    if (FILE* in = std::fopen(f.path.c_str(), "rb")) {
        if (std::fread(&text[0], 1, text.size(), in) != text.size()) text.clear();
        std::fclose(in);
    }
    const std::string copy = f.path + ".plain";
    // The copy is written without fsync, unlike Save, so page-cache writing is what this loop
    // times.
    for (auto _ : state) {
        FILE* out = std::fopen(copy.c_str(), "wb");
        if (!out) break;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    Label(state, text.size());
}
BENCHMARK(BM_SaveCutoutPlainStdio)->Unit(benchmark::kMillisecond);

void BM_LoadCutout(benchmark::State& state) {
    const Fixture& f = Cutout();
    for (auto _ : state) {
        CutoutFileReader r;
        // The size passed is one frame's pixel count, 400 x 300 = 120,000 bytes.
        if (!r.Begin(f.path.c_str(), size_t(kW) * kH)) state.SkipWithError("load failed");
        // Reads one frame per Step until the reader reports it has finished; a failing step marks
        // the run as skipped and leaves the loop.
        while (!r.Finished())
            if (!r.Step(1)) {
                state.SkipWithError("load failed");
                break;
            }
        benchmark::DoNotOptimize(r.frames.data());
    }
    Label(state, FileSize(f.path));
}
BENCHMARK(BM_LoadCutout)->Unit(benchmark::kMillisecond);

void BM_LoadCutoutPlainStdio(benchmark::State& state) {
    const Fixture& f = Cutout();
    std::vector<u8> buf(1 << 20);
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        if (!in) break;
        // Reads 1 MB chunks and discards them; a short read ends the loop at end of file or on
        // error.
        while (std::fread(buf.data(), 1, buf.size(), in) == buf.size()) {
        }
        std::fclose(in);
        benchmark::DoNotOptimize(buf.data());
    }
    Label(state, FileSize(f.path));
}
BENCHMARK(BM_LoadCutoutPlainStdio)->Unit(benchmark::kMillisecond);

} // namespace
