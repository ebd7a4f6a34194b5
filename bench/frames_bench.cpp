// Packing and unpacking frames, thumbnails and the tint tables, each beside
// memcpy/memset of the same bytes. Frame arguments: 0 blank, 1 a typical
// pencil drawing, 2 the worst case for the packer (pairs and singles
// alternating), 3 a densely shaded drawing; sizes 720 x 576 and 4096 x 1744.
// Unpacking and its memcpy are measured with warm caches and cold (a buffer
// larger than the last-level cache written, untimed, before each iteration).
#include <benchmark/benchmark.h>

#include "bench/cold_cache.h"
#include "bench/memcpy_baseline.h"
#include "tests/harness/pencil_drawing.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sheet/sheet_state.h"
#include "sheet/tint_packed.h"
#include "shell/app/globals.h"

namespace {

std::vector<u8> Image(int kind, u32 w, u32 h) {
    if (kind == 0) return std::vector<u8>(size_t(w) * h, 127);
    if (kind == 1) return PencilDrawingOfDensity(w, h, 10000);
    if (kind == 3) return PencilDrawingOfDensity(w, h, 2000);
    std::vector<u8> img(size_t(w) * h);
    for (size_t i = 0; i < img.size(); i++)
        img[i] = u8((i / 3) * 2 + (i % 3 == 2));
    return img;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 4; kind++) {
        b->Args({kind, 720, 576});
        b->Args({kind, 4096, 1744});
    }
}

void Label(benchmark::State& state, const CPackedFrame* f) {
    static const char* kinds[] = {"blank", "drawing", "worst", "dense"};
    std::string label = kinds[state.range(0)];
    if (f) label += " packed " + std::to_string(f->packedSize);
    state.SetLabel(label);
    state.SetBytesProcessed(i64(state.iterations()) * state.range(1) * state.range(2));
}

void BM_Pack(benchmark::State& state) {
    auto img = Image(int(state.range(0)), u32(state.range(1)), u32(state.range(2)));
    CPackedFrame f;
    for (auto _ : state) {
        f.Pack(img.data(), u32(img.size()));
        benchmark::DoNotOptimize(f.data);
    }
    Label(state, &f);
}
BENCHMARK(BM_Pack)->Apply(Sizes);

void SizesWarmCold(benchmark::internal::Benchmark* b) {
    for (int cold = 0; cold < 2; cold++)
        for (int kind = 0; kind < 4; kind++) {
            b->Args({kind, 720, 576, cold});
            b->Args({kind, 4096, 1744, cold});
        }
    b->ArgNames({"kind", "w", "h", "cold"});
}

void BM_Unpack(benchmark::State& state) {
    auto img = Image(int(state.range(0)), u32(state.range(1)), u32(state.range(2)));
    const bool cold = state.range(3) != 0;
    CPackedFrame f;
    f.Pack(img.data(), u32(img.size()));
    std::vector<u8> out(img.size());
    for (auto _ : state) {
        MaybeEvict(state, cold);
        f.Unpack(out.data(), out.size());
        benchmark::ClobberMemory();
    }
    Label(state, &f);
}
BENCHMARK(BM_Unpack)->Apply(SizesWarmCold);

// What unpacking is measured against: copying the unpacked bytes, and for a
// blank frame filling them.
void BM_Memcpy(benchmark::State& state) {
    auto img = Image(int(state.range(0)), u32(state.range(1)), u32(state.range(2)));
    const bool cold = state.range(3) != 0;
    std::vector<u8> out(img.size());
    for (auto _ : state) {
        MaybeEvict(state, cold);
        std::memcpy(out.data(), img.data(), img.size());
        benchmark::ClobberMemory();
    }
    Label(state, nullptr);
}
BENCHMARK(BM_Memcpy)->Apply(SizesWarmCold);

void BM_Memset(benchmark::State& state) {
    std::vector<u8> out(size_t(state.range(1)) * state.range(2));
    for (auto _ : state) {
        std::memset(out.data(), 127, out.size());
        benchmark::ClobberMemory();
    }
    Label(state, nullptr);
}
BENCHMARK(BM_Memset)->Args({0, 720, 576})->Args({0, 4096, 1744});

void BM_Thumbnail(benchmark::State& state) {
    auto img = Image(1, u32(state.range(1)), u32(state.range(2)));
    u8 thumb[kThumbBytes];
    for (auto _ : state) {
        BuildThumbnail(img.data(), u32(state.range(1)), u32(state.range(2)), thumb);
        benchmark::DoNotOptimize(thumb);
    }
    Label(state, nullptr);
}
BENCHMARK(BM_Thumbnail)->Args({1, 720, 576})->Args({1, 4096, 1744});

// The commit of a drawn sheet: pack plus thumbnail.
void BM_StoreCurrentFrame(benchmark::State& state) {
    sheetWidth = u32(state.range(1));
    sheetHeight = u32(state.range(2));
    auto s = std::make_unique<SheetState>();
    s->ResizePixelBuffers();
    s->ResetLayer(0);
    auto img = Image(1, sheetWidth, sheetHeight);
    std::memcpy(s->sheet, img.data(), img.size());
    for (auto _ : state) {
        s->sheetChanged = 1;
        s->StoreCurrentFrame();
    }
    Label(state, s->layers[0].frames[0].get());
    sheetWidth = 720;
    sheetHeight = 576;
}
BENCHMARK(BM_StoreCurrentFrame)->Args({1, 720, 576})->Args({1, 4096, 1744});

void BM_BuildLightTables(benchmark::State& state) {
    auto s = std::make_unique<SheetState>();
    for (int i = 0; i < 8; i++)
        s->lightTable.fade[i] = s->lightTable.fadeInverse[i] = 0.1f * i;
    for (auto _ : state) {
        s->BuildLightTables();
        benchmark::DoNotOptimize(s->LightTintTable);
    }
}
BENCHMARK(BM_BuildLightTables);

// One layer's packed frame laid through its tint table onto a composite
// (TintPackedOver, what the composite rebuild runs for each other layer and
// light slot), the per-pixel work the tables exist for.
void BM_TintPass(benchmark::State& state) {
    auto s = std::make_unique<SheetState>();
    s->layers[0].opacity = 0.4f;
    s->BuildLightTables();
    auto img = Image(1, u32(state.range(1)), u32(state.range(2)));
    CPackedFrame f;
    f.Pack(img.data(), u32(img.size()));
    std::vector<u8> composite(img.size(), 127);
    const u8* table = s->LayerTintTable[0][0];
    for (auto _ : state) {
        TintPackedOver(f.data, f.packedSize, composite.data(), composite.size(), table);
        benchmark::ClobberMemory();
    }
    Label(state, &f);
}
BENCHMARK(BM_TintPass)->Args({1, 720, 576})->Args({1, 4096, 1744});

} // namespace

namespace {

// Checking the streams of a loaded file: sixteen typical pencil drawings
// measured one by one and side by side (one thread), beside memcpy of their
// bytes. Warm caches.
struct Streams {
    std::vector<std::unique_ptr<CPackedFrame>> frames;
    std::vector<const u8*> data;
    std::vector<u32> sizes;
    size_t bytes = 0;
};

const Streams& SixteenDrawings() {
    static Streams s;
    if (!s.frames.empty()) return s;
    for (u32 k = 0; k < 16; k++) {
        std::vector<u8> img = PencilDrawingOfDensity(720, 576, 10000, 7 + k);
        s.frames.emplace_back(new CPackedFrame);
        s.frames.back()->Pack(img.data(), u32(img.size()));
        s.data.push_back(s.frames.back()->data);
        s.sizes.push_back(s.frames.back()->packedSize);
        s.bytes += s.frames.back()->packedSize;
    }
    return s;
}

void BM_MeasureStream(benchmark::State& state) {
    const Streams& s = SixteenDrawings();
    for (auto _ : state)
        for (size_t k = 0; k < s.data.size(); k++) {
            u64 produced = 0;
            benchmark::DoNotOptimize(CPackedFrame::MeasureStream(s.data[k], s.sizes[k], &produced));
            benchmark::DoNotOptimize(produced);
        }
    state.SetBytesProcessed(i64(state.iterations()) * i64(s.bytes));
}
BENCHMARK(BM_MeasureStream);

void BM_MeasureStreams(benchmark::State& state) {
    const Streams& s = SixteenDrawings();
    u64 produced[16];
    bool whole[16];
    for (auto _ : state) {
        CPackedFrame::MeasureStreams(s.data.data(), s.sizes.data(), s.data.size(), produced, whole);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(s.bytes));
}
BENCHMARK(BM_MeasureStreams);

void BM_MeasureStreamsMemcpy(benchmark::State& state) {
    MeasureMemcpy(state, SixteenDrawings().bytes);
}
BENCHMARK(BM_MeasureStreamsMemcpy);

} // namespace
