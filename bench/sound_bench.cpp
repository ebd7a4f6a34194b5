// Loading a WAV sound track as the requester does (the stream read in
// slices of 256 KB, then converted to the played format once) beside plain
// stdio reading the same file and memcpy of the played bytes. The files
// are one minute long: 0 is 44100 Hz stereo 16-bit (10.6 MB), 1 is 8000 Hz
// mono 8-bit (480 KB, which grows into 5.3 MB of played data). Reads come
// from the page cache (warm).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
#include "shell/platform/files.h"
#include "shell/platform/sound.h"

namespace {

struct SoundFile {
    std::string path;
    size_t fileBytes = 0;
    u32 playedBytes = 0;
};

void Put(std::string& s, u32 v, int bytes) {
    for (int i = 0; i < bytes; i++)
        s += char(v >> (8 * i));
}

// The files go when the run ends.
struct SoundFiles {
    SoundFile files[2];
    ~SoundFiles() {
        for (const SoundFile& f : files)
            if (!f.path.empty()) unlink(f.path.c_str());
    }
};

const SoundFile& File(int which) {
    static SoundFiles all;
    SoundFile& f = all.files[which];
    if (!f.path.empty()) return f;
    static CStdFileSystem fs;
    static bool added = theFileSystemList.Add(&fs) != 0;
    (void)added;
    const u32 rate = which == 0 ? 44100 : 8000, channels = which == 0 ? 2 : 1;
    const u32 bits = which == 0 ? 16 : 8, seconds = 60;
    const u32 align = channels * bits / 8, dataBytes = rate * align * seconds;
    std::string body = "WAVEfmt ";
    Put(body, 16, 4);
    Put(body, 1, 2);
    Put(body, channels, 2);
    Put(body, rate, 4);
    Put(body, rate * align, 4);
    Put(body, align, 2);
    Put(body, bits, 2);
    body += "data";
    Put(body, dataBytes, 4);
    std::string data(dataBytes, '\0');
    for (u32 i = 0; i < dataBytes; i++)
        data[i] = char((i * 37) >> 3);
    std::string file = "RIFF";
    Put(file, u32(body.size() + data.size()), 4);
    file += body + data;
    std::string pattern = BenchFolder() + "/sound_XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd >= 0) {
        if (write(fd, file.data(), file.size()) != ssize_t(file.size())) file.clear();
        close(fd);
    }
    f.path = pattern;
    f.fileBytes = file.size();
    f.playedBytes = u32(u64(seconds) * kPlayedRate * kPlayedFrameBytes);
    return f;
}

void BM_SoundLoad(benchmark::State& state) {
    const SoundFile& f = File(int(state.range(0)));
    for (auto _ : state) {
        CLinuxSound* s = theSoundSystem.OpenWAVStream(f.path.c_str());
        if (!s) {
            state.SkipWithError("not loaded");
            break;
        }
        for (u64 asked = 0; asked < theSoundSystem.WAVStreamLength(); asked += 262144)
            theSoundSystem.ReadWAVStream(262144);
        benchmark::DoNotOptimize(s->GetLength());
        s->Free();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(f.playedBytes));
}
BENCHMARK(BM_SoundLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same file read whole with fread, and its played bytes copied.
void BM_SoundLoadBaseline(benchmark::State& state) {
    const SoundFile& f = File(int(state.range(0)));
    std::vector<u8> in(f.fileBytes), played(f.playedBytes, 1), copy(f.playedBytes);
    for (auto _ : state) {
        FILE* file = std::fopen(f.path.c_str(), "rb");
        if (!file || std::fread(in.data(), 1, in.size(), file) != in.size()) {
            if (file) std::fclose(file);
            state.SkipWithError("not read");
            break;
        }
        std::fclose(file);
        std::memcpy(copy.data(), played.data(), played.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(f.playedBytes));
}
BENCHMARK(BM_SoundLoadBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
