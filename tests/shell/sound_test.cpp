// The play slot, the sound block, WAV streaming (files made by sox at run
// time) and the audio device through SDL's dummy and disk drivers.
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/files.h"
#include "shell/platform/sound.h"
#include "tests/harness/harness.h"

namespace {

constexpr u32 kSlice = 262144;

// ------------------------------------------------------------- helpers

struct SlotView {
    // Snapshot of the shared playSlot, read under one lock so the fields agree. hasData only
    // records whether a buffer is installed; the bytes themselves come from SlotBytes.
    bool hasData;
    u32 position, length;
    u8 loop;
    const CLinuxSound* owner;
};

// Locks only while the device is open, since the audio callback can then read and advance playSlot
// on its own thread. SDL_LockAudio keeps the callback out while the five fields are copied, so
// position and length come from the same moment.
SlotView Slot() {
    bool lock = theSoundSystem.DeviceOpen();
    if (lock) SDL_LockAudio();
    SlotView v{playSlot.data != nullptr, playSlot.position, playSlot.length, playSlot.loop,
               playSlot.owner};
    if (lock) SDL_UnlockAudio();
    return v;
}

// Copies exactly playSlot.length bytes from the installed buffer, under the same lock as Slot, so
// the comparison sees what the callback would play.
std::vector<u8> SlotBytes() {
    bool lock = theSoundSystem.DeviceOpen();
    if (lock) SDL_LockAudio();
    std::vector<u8> bytes(playSlot.data, playSlot.data + playSlot.length);
    if (lock) SDL_UnlockAudio();
    return bytes;
}

// Played-format samples that are never silent, different in every frame.
std::vector<u8> Pattern(u32 frames, u32 seed = 1) {
    // Four bytes per played frame: 16-bit stereo, as the mono and wide-sample checks below read
    // it. Each byte is 1 + (...) % 251, so it lies in 1..251 and is never 0; AllZero can then tell
    // played data from silence. For example, seed 1 gives 14 at byte 0 and 21 at byte 1.
    std::vector<u8> b(frames * 4);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = u8(1 + (i * 7 + seed * 13) % 251);
    return b;
}

// The bytes are copied into a malloc'd block because InstallSound is handed a raw pointer and
// length. No pointer to the copy is kept here. The callback test expects a freshly installed sound
// to sit with position equal to length, so it is silent until played.
CLinuxSound* NewSoundWith(const std::vector<u8>& bytes) {
    auto* s = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
    u8* copy = static_cast<u8*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    theSoundSystem.InstallSound(s, copy, u32(bytes.size()));
    return s;
}

// The buffer is prefilled with 0xAB, so any byte the callback leaves unwritten is non-zero; an
// AllZero result therefore proves the callback wrote silence rather than skipping the buffer. The
// userdata argument is nullptr.
std::vector<u8> Callback(int len) {
    std::vector<u8> out(size_t(len), 0xAB);
    AudioCallback(nullptr, out.data(), len);
    return out;
}

// Checks the half-open range [from, to). to is clamped to the size and from to to, so an empty or
// out-of-range span counts as all zero. The default to means "to the end".
bool AllZero(const std::vector<u8>& v, size_t from = 0, size_t to = ~size_t(0)) {
    to = std::min(to, v.size());
    return std::all_of(v.begin() + long(std::min(from, to)), v.begin() + long(to),
                       [](u8 b) { return b == 0; });
}

// Little-endian, four bytes: 148 becomes the bytes 0x94, 0, 0, 0.
std::string U32(u32 v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// The 9-byte sound block header is length (bytes), position (bytes) and a one-byte loop flag,
// followed by the data. For example, Block(148, 12, 1, "") is the header for 37 frames played
// looping from frame 3.
std::string Block(u32 length, u32 position, u8 loop, const std::string& data) {
    return U32(length) + U32(position) + char(loop) + data;
}

// A stream over the bytes that cannot seek, as a pipe.
FILE* PipeOf(const std::string& bytes) {
    // All bytes are written before the stream is returned and the write end is closed, so the
    // reader gets the bytes and then end of file. An empty string gives a stream that is at end of
    // file at once. Returns nullptr if the pipe cannot be made or filled.
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    if (write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return nullptr;
    close(fds[1]);
    return fdopen(fds[0], "rb");
}

// Returns nullptr for an empty string rather than opening a zero-size stream. The "nothing" case
// therefore hands Load a null stream when seekable. The buffer is taken by non-const reference
// because fmemopen takes a writable pointer.
FILE* MemoryOf(std::string& bytes) {
    return bytes.empty() ? nullptr : fmemopen(&bytes[0], bytes.size(), "rb");
}

// Sox-based tests skip, rather than fail, on machines without sox; `command -v` exits 0 only when
// sox is found on PATH.
bool HaveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// sox without dither and with fixed random numbers, so files repeat.
bool Sox(const std::string& args) {
    // True only on exit status 0. stderr is discarded, so a failure shows through MakeWAV's
    // expectation, which prints the arguments.
    return std::system(("sox -R -D -q " + args + " 2>/dev/null").c_str()) == 0;
}

// Uses ParseWAV's out-parameter as the data chunk's byte count, or 0 when the header does not
// parse. The sox cases check it against frames × channels × bits / 8; for example, 11025 × 1 × 8 /
// 8 = 11025.
u32 DataChunkLength(const std::string& file) {
    u32 available = 0;
    WavInfo info = ParseWAV(reinterpret_cast<const u8*>(file.data()), file.size(), &available);
    return info.ok() ? available : 0;
}

class SoundTest : public ::testing::Test {
  protected:
    // The standard file system is registered once for the whole suite. The function-local statics
    // make Add run only on the first call, and fs outlives every test that reads files through the
    // list.
    static void SetUpTestSuite() {
        static CStdFileSystem fs;
        static bool added = theFileSystemList.Add(&fs) != 0;
        (void)added;
    }
    void SetUp() override {
        // theSoundSystem and playSlot are process-wide. Each test must Free what it installs, or
        // the next one fails here rather than seeing foreign data.
        ASSERT_FALSE(Slot().hasData) << "a previous test left a sound in the slot";
        ASSERT_FALSE(theSoundSystem.StreamOpen());
    }
    void TearDown() override {
        // A failed assertion can leave a stream half read. Cancelling it here lets the next SetUp
        // find no open stream.
        if (theSoundSystem.StreamOpen()) theSoundSystem.CancelWAVStream();
    }

    // Reads a WAV file the way the file requester does.
    CLinuxSound* LoadWAV(const std::string& path, u32 slice = kSlice) {
        // When the open fails, nullptr is passed on with the error left in StreamError.
        CLinuxSound* s = theSoundSystem.OpenWAVStream(path.c_str());
        if (!s) return nullptr;
        u32 total = theSoundSystem.WAVStreamLength();
        // Reads ceil(total / slice) slices: 1000 bytes with kSlice is one read, and kSlice + 1
        // bytes is two. done is 64-bit so adding a slice cannot wrap before reaching total. A
        // zero-length stream makes no read.
        for (u64 done = 0; done < total; done += slice)
            theSoundSystem.ReadWAVStream(slice);
        EXPECT_FALSE(theSoundSystem.StreamOpen());
        return s;
    }

    std::string MakeWAV(const std::string& name, const std::string& soxArgs) {
        // The sox arguments are split at '|': input and output options go before the path and
        // effects after it. "-n -r 8000 -c 1|synth 0.1 sine 440" becomes "sox -R -D -q -n -r 8000
        // -c 1 <path> synth 0.1 sine 440".
        std::string path = dir.File(name);
        EXPECT_TRUE(Sox(soxArgs.substr(0, soxArgs.find('|')) + " " + path + " " +
                        soxArgs.substr(soxArgs.find('|') + 1)))
            << soxArgs;
        return path;
    }

    // A fresh scratch directory for each test, holding the WAV files, FIFOs and device output.
    harness::TempDir dir;
};

// --------------------------------------------------------- play slot

TEST_F(SoundTest, CallbackMixesOnlyWhatTheSlotHolds) {
    // An empty slot and a freshly installed sound are both silent.
    EXPECT_TRUE(AllZero(Callback(256)));
    std::vector<u8> data = Pattern(100);
    CLinuxSound* s = NewSoundWith(data);
    // 100 frames are 400 bytes; a position at the end means nothing is heard yet.
    EXPECT_EQ(Slot().position, 400u);
    EXPECT_TRUE(AllZero(Callback(256)));

    // Play takes its start in frames, so a start of 0 is byte 0. One 256-byte buffer then copies
    // bytes 0..255 and leaves the position at 256.
    s->Play(false, 0);
    std::vector<u8> out = Callback(256);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(Slot().position, 256u);

    // The tail: what is left, then silence, and the slot stays at the end.
    out = Callback(256);
    // 400 - 256 = 144 bytes remain: they come first, the rest of the buffer is zero, and the
    // position stops at 400 rather than running on.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 144, data.begin() + 256));
    EXPECT_TRUE(AllZero(out, 144));
    EXPECT_EQ(Slot().position, 400u);
    EXPECT_TRUE(AllZero(Callback(256)));

    // Looping: the buffer that reaches the end stays silent after it, the
    // next starts over.
    s->Play(true, 90);
    // Start frame 90 is byte 360, so 40 bytes remain. Looping wraps the position to 0 but does not
    // fill the rest of this buffer.
    out = Callback(256);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 40, data.begin() + 360));
    EXPECT_TRUE(AllZero(out, 40));
    EXPECT_EQ(Slot().position, 0u);
    out = Callback(64);
    // The next buffer plays from byte 0 after the wrap.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));

    s->Stop();
    EXPECT_TRUE(AllZero(Callback(256)));
    // Stop also clears the loop flag, so a stopped looping sound cannot restart on its own.
    EXPECT_EQ(Slot().loop, 0);
    s->Free();
    EXPECT_FALSE(Slot().hasData);
    EXPECT_EQ(Slot().length, 0u);
    EXPECT_TRUE(AllZero(Callback(256)));
}

TEST_F(SoundTest, PlayStartsOnlyInsideTheInstalledData) {
    const u32 frames = 100;
    CLinuxSound* s = NewSoundWith(Pattern(frames));
    struct Case {
        u32 start;
        bool loop;
        bool plays;
    } cases[] = {
        {0, false, true},
        {frames - 1, true, true},
        {frames, false, false},
        {frames + 5, true, false},
        // start x 4 passes 32 bits: it must not wrap to a small offset.
        {0x40000001u, false, false},
        {0xffffffffu, true, false},
    };
    // Each start is checked from a stopped slot. Accepted starts land at start × 4 bytes; refused
    // ones leave the position at the length with looping off. 0x40000001 × 4 is 0x100000004, which
    // would wrap to byte 4 in 32 bits, inside the data, and 0xffffffff × 4 would wrap to
    // 0xfffffffc.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        s->Stop();
        s->Play(c.loop, c.start);
        SlotView v = Slot();
        if (c.plays) {
            EXPECT_EQ(v.position, c.start * 4);
            EXPECT_EQ(v.loop, c.loop ? 1 : 0);
        } else {
            EXPECT_EQ(v.position, v.length);
            EXPECT_EQ(v.loop, 0);
        }
    }
    s->Free();
}

TEST_F(SoundTest, OnlyTheSoundHoldingTheSlotPlaysStopsOrFreesIt) {
    std::vector<u8> data = Pattern(50);
    CLinuxSound* a = NewSoundWith(data);
    auto* b = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
    // b has no data, so its Play must not touch a's installed sound. The slot stays at its end and
    // stays silent.
    b->Play(false, 0);
    EXPECT_EQ(Slot().position, Slot().length);
    a->Play(false, 10);
    // b does not hold the slot, so its Stop leaves a playing at frame 10, which is byte 40.
    b->Stop();
    EXPECT_EQ(Slot().position, 40u);

    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // A sound without data still writes a whole 9-byte header and reports success.
    EXPECT_EQ(b->Save(f), 1u);
    EXPECT_EQ(std::ftell(f), 9L);
    std::fclose(f);

    b->Free();
    // Freeing b must not release a's buffer: the slot still holds a's exact bytes, 50 frames × 4 =
    // 200 bytes, at 22050 Hz.
    EXPECT_EQ(SlotBytes(), data);
    EXPECT_EQ(a->GetLength(), 200u);
    EXPECT_EQ(a->GetRate(), 22050u);
    a->Free();
    EXPECT_FALSE(Slot().hasData);
}

// ------------------------------------------------------- sound block

TEST_F(SoundTest, SoundBlockRoundTrips) {
    std::vector<u8> data = Pattern(37);
    CLinuxSound* s = NewSoundWith(data);
    // Start frame 3 and looping are saved: the header is expected to be length 148 (37 × 4),
    // position 12 and loop 1.
    s->Play(true, 3);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(s->Save(f), 1u);
    s->Free();

    std::rewind(f);
    std::string block(9 + data.size(), '\0');
    ASSERT_EQ(std::fread(&block[0], 1, block.size(), f), block.size());
    EXPECT_EQ(block.substr(0, 9), Block(148, 12, 1, ""));
    EXPECT_EQ(block.substr(9), std::string(data.begin(), data.end()));

    std::rewind(f);
    auto* back = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
    // Loading installs the saved position and loop flag as they were, not at the end. A loaded
    // block can thus resume playing, which the parked-device test relies on.
    ASSERT_EQ(back->Load(f), 1u);
    std::fclose(f);
    SlotView v = Slot();
    EXPECT_EQ(v.length, 148u);
    EXPECT_EQ(v.position, 12u);
    EXPECT_EQ(v.loop, 1);
    EXPECT_EQ(back->GetLength(), 148u);
    EXPECT_EQ(SlotBytes(), data);
    back->Free();

    // A sound without data is a 9-byte block of length 0, and reads back.
    auto* empty = theSoundSystem.CreateSound();
    f = std::tmpfile();
    ASSERT_EQ(empty->Save(f), 1u);
    EXPECT_EQ(std::ftell(f), 9L);
    std::rewind(f);
    EXPECT_EQ(empty->Load(f), 1u);
    EXPECT_EQ(empty->GetLength(), 0u);
    EXPECT_FALSE(Slot().hasData);
    std::fclose(f);
    empty->Free();
}

TEST_F(SoundTest, DamagedSoundBlocksAreRefusedAndLeaveTheSlotEmpty) {
    const std::string eight(8, '\x05');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"position past the length", Block(8, 12, 0, eight)},
        {"length past the file", Block(64, 0, 0, eight)},
        {"huge length", Block(0xfffffff0u, 0, 1, eight)},
        {"data one byte short", Block(9, 9, 0, eight)},
        {"header cut", Block(8, 8, 0, "").substr(0, 5)},
        {"nothing", ""},
    };
    for (Case& c : cases) {
        for (bool seekable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (seekable ? " (file)" : " (pipe)"));
            auto* s = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
            // Whatever the slot held before is gone after the failed load.
            std::string good = Block(8, 8, 0, eight);
            FILE* f = MemoryOf(good);
            ASSERT_EQ(s->Load(f), 1u);
            std::fclose(f);
            ASSERT_TRUE(Slot().hasData);

            // Each damaged block is read from a seekable stream and from a pipe, where length
            // checks cannot rely on the file's size. The empty case gives Load a null stream when
            // seekable and an empty pipe otherwise.
            f = seekable ? MemoryOf(c.bytes) : PipeOf(c.bytes);
            EXPECT_EQ(s->Load(f), 0u);
            if (f) std::fclose(f);
            SlotView v = Slot();
            EXPECT_FALSE(v.hasData);
            EXPECT_EQ(v.length, 0u);
            EXPECT_EQ(v.position, 0u);
            EXPECT_EQ(s->GetLength(), 0u);
            // Playing after a refused load must stay silent and must not reach freed or unfilled
            // memory.
            s->Play(false, 0);
            EXPECT_TRUE(AllZero(Callback(64)));
            s->Free();
        }
    }
}

TEST_F(SoundTest, SaveReportsAFailedWrite) {
    std::string path = dir.File("ro.bin");
    harness::WriteFile(path, "x");
    CLinuxSound* s = NewSoundWith(Pattern(10));
    FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    // Writing to a stream opened read-only fails, and Save reports 0; a null stream also gives 0.
    EXPECT_EQ(s->Save(readOnly), 0u);
    std::fclose(readOnly);
    EXPECT_EQ(s->Save(nullptr), 0u);
    s->Free();
}

// -------------------------------------------------------- WAV stream

TEST_F(SoundTest, SoxFilesLoadAsTheRightNumberOfPlayedFrames) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char* name;
        const char* sox; // output options | effects
        u32 fileFrames, rate, channels, bits;
    } cases[] = {
        {"u8 mono 11025", "-n -r 11025 -c 1 -b 8 -e unsigned-integer|synth 1 sine 440 vol 0.5",
         11025, 11025, 1, 8},
        {"s16 stereo 44100", "-n -r 44100 -c 2 -b 16|synth 0.5 sine 440 vol 0.5", 22050, 44100, 2,
         16},
        {"s16 mono 48000", "-n -r 48000 -c 1 -b 16|synth 0.5 sine 440 vol 0.5", 24000, 48000, 1,
         16},
        {"s24 stereo 22050", "-n -r 22050 -c 2 -b 24|synth 0.2 sine 440 vol 0.5", 4410, 22050, 2,
         24},
        {"s32 mono 32000", "-n -r 32000 -c 1 -b 32 -e signed-integer|synth 0.25 sine 440 vol 0.5",
         8000, 32000, 1, 32},
        {"f32 stereo 44100", "-n -r 44100 -c 2 -b 32 -e floating-point|synth 0.2 sine 440 vol 0.5",
         8820, 44100, 2, 32},
        {"f64 mono 16000", "-n -r 16000 -c 1 -b 64 -e floating-point|synth 0.2 sine 440 vol 0.5",
         3200, 16000, 1, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = MakeWAV("in.wav", c.sox);
        u32 dataBytes = DataChunkLength(harness::ReadFile(path));
        ASSERT_EQ(dataBytes, c.fileFrames * c.channels * c.bits / 8);

        CLinuxSound* s = theSoundSystem.OpenWAVStream(path.c_str());
        ASSERT_NE(s, nullptr) << theSoundSystem.StreamError();
        EXPECT_EQ(theSoundSystem.WAVStreamLength(), dataBytes);
        EXPECT_EQ(s->sampleRate, c.rate);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->bitsPerSample, c.bits);
        EXPECT_EQ(s->GetLength(), 0u); // nothing installed before the end
        for (u32 done = 0; done < dataBytes; done += kSlice)
            theSoundSystem.ReadWAVStream(kSlice);
        EXPECT_FALSE(theSoundSystem.StreamOpen());

        SlotView v = Slot();
        // Played length is fileFrames × 22050 / rate frames. For example, 24000 frames at 48000 Hz
        // become 11025 frames, or 44100 bytes, within one frame for rounding.
        double expected = double(c.fileFrames) * 22050.0 / c.rate;
        EXPECT_NEAR(v.length / 4.0, expected, 1.0);
        EXPECT_EQ(v.length % 4, 0u);
        EXPECT_EQ(s->GetLength(), v.length);
        EXPECT_EQ(v.position, v.length) << "a loaded sound is silent until played";
        EXPECT_EQ(v.loop, 0);
        // A mono file is played on both channels, so the two 16-bit halves of every 4-byte frame
        // are equal.
        if (c.channels == 1) {
            std::vector<u8> b = SlotBytes();
            for (size_t i = 0; i + 4 <= b.size(); i += 4)
                ASSERT_TRUE(b[i] == b[i + 2] && b[i + 1] == b[i + 3]) << "frame " << i / 4;
        }
        s->Free();
    }
}

// The same tone stored four ways sounds the same once loaded, rather than
// wide samples being read as 16-bit noise.
TEST_F(SoundTest, WideAndFloatFilesSoundLikeTheSame16BitFile) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    const char* effects = "|synth 0.1 sine 440 vol 0.5";
    // Loads a 0.1 s tone in the given format and reads the slot back as little-endian 16-bit
    // values. That is 2205 frames × 2 channels = 4410 values at 22050 Hz. A load that failed gives
    // an empty vector, which the size check then catches.
    auto samples = [&](const std::string& opts) {
        CLinuxSound* s = LoadWAV(MakeWAV("t.wav", "-n -r 22050 -c 2 " + opts + effects));
        std::vector<u8> b;
        if (s) b = SlotBytes();
        if (s) s->Free();
        std::vector<int> v(b.size() / 2);
        for (size_t i = 0; i < v.size(); i++)
            v[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
        return v;
    };
    std::vector<int> ref = samples("-b 16");
    ASSERT_EQ(ref.size(), 2205u * 2);
    for (const char* opts : {"-b 24", "-b 32 -e signed-integer", "-b 32 -e floating-point",
                             "-b 64 -e floating-point"}) {
        SCOPED_TRACE(opts);
        std::vector<int> v = samples(opts);
        ASSERT_EQ(v.size(), ref.size());
        int worst = 0;
        for (size_t i = 0; i < v.size(); i++)
            worst = std::max(worst, std::abs(v[i] - ref[i]));
        // The wide and float formats may differ from the 16-bit reference by at most one step,
        // which allows for rounding in the conversion.
        EXPECT_LE(worst, 1);
    }
}

TEST_F(SoundTest, UnplayableFilesAreRefusedWithAMessage) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    std::string text = dir.File("notes.wav");
    harness::WriteFile(text, "this is not a sound file at all");
    const std::string fifo = dir.File("pipe.wav");
    // A FIFO, a directory and /dev/zero each carry a .wav-like path but are not regular files.
    // Each must be refused by kind, with its own message.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.File("folder.wav").c_str(), 0700), 0);
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {MakeWAV("alaw.wav", "-n -r 8000 -c 1 -e a-law|synth 0.1 sine 440"), "Compressed"},
        {MakeWAV("ulaw.wav", "-n -r 8000 -c 1 -e mu-law|synth 0.1 sine 440"), "Compressed"},
        {MakeWAV("msadpcm.wav", "-n -r 8000 -c 1 -e ms-adpcm|synth 0.1 sine 440"), "Compressed"},
        {MakeWAV("ima.wav", "-n -r 8000 -c 1 -e ima-adpcm|synth 0.1 sine 440"), "Compressed"},
        {text, "not a WAV"},
        {dir.File("missing.wav"), "No such file"},
        {fifo, "It is a pipe, not a file."},
        {"/dev/zero", "It is a device, not a file."},
        {dir.File("folder.wav"), "It is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(theSoundSystem.OpenWAVStream(c.path.c_str()), nullptr);
        EXPECT_NE(theSoundSystem.StreamError().find(c.says), std::string::npos)
            << theSoundSystem.StreamError();
        EXPECT_EQ(theSoundSystem.WAVStreamLength(), 0u);
        // Reading after a refused open must install nothing.
        theSoundSystem.ReadWAVStream(kSlice);
        EXPECT_FALSE(Slot().hasData);
    }
}

// Puts an odd-length chunk (and its pad byte) in front of "data".
std::string WithOddChunkBeforeData(const std::string& wav) {
    // RIFF chunks are padded to an even length. A LIST chunk of size 5 ("INFOx") takes 8 + 5 + 1
    // pad byte before "data". A reader that skipped only 5 bytes would miss the data chunk by one.
    size_t at = wav.find("data");
    std::string odd = std::string("LIST") + U32(5) + "INFOx" + '\0';
    std::string out = wav.substr(0, at) + odd + wav.substr(at);
    // The RIFF size at offset 4 counts everything after the 8-byte RIFF header, so it is rewritten
    // to match the longer file.
    std::string riff = U32(u32(out.size() - 8));
    out.replace(4, 4, riff);
    return out;
}

TEST_F(SoundTest, OddChunkBeforeTheDataIsPassedWithItsPadByte) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    std::string plain =
        harness::ReadFile(MakeWAV("p.wav", "-n -r 22050 -c 2 -b 16|synth 0.1 sine 440"));
    std::string path = dir.File("odd.wav");
    harness::WriteFile(path, WithOddChunkBeforeData(plain));
    CLinuxSound* s = LoadWAV(path);
    ASSERT_NE(s, nullptr) << theSoundSystem.StreamError();
    // The file is already 16-bit stereo at 22050 Hz, so 0.1 s is 2205 frames × 4 bytes, installed
    // byte for byte. The +8 below skips the "data" tag and its size.
    EXPECT_EQ(Slot().length, 2205u * 4);
    std::vector<u8> bytes = SlotBytes();
    size_t at = plain.find("data") + 8;
    EXPECT_EQ(bytes,
              std::vector<u8>(plain.begin() + long(at), plain.begin() + long(at + bytes.size())));
    s->Free();
}

TEST_F(SoundTest, DataIsReadOneSliceATime) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char* sox;
        u32 dataBytes;
        int reads;
        u32 playedBytes;
    } cases[] = {
        {"-r 22050 -n -r 22050 -c 2 -b 16|synth 65536s sine 440", kSlice, 1, kSlice},
        {"-r 22050 -n -r 22050 -c 1 -b 8 -e unsigned-integer|synth 262145s sine 440", kSlice + 1, 2,
         (kSlice + 1) * 4},
    };
    // 65536 stereo 16-bit samples are exactly kSlice bytes and take one read. 262145 mono 8-bit
    // samples are kSlice + 1 bytes and take two reads; each byte becomes one played frame of 4
    // bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        CLinuxSound* s = theSoundSystem.OpenWAVStream(MakeWAV("s.wav", c.sox).c_str());
        ASSERT_NE(s, nullptr) << theSoundSystem.StreamError();
        ASSERT_EQ(theSoundSystem.WAVStreamLength(), c.dataBytes);
        for (int i = 1; i <= c.reads; i++) {
            // Before every read the stream is still open and the slot still empty: nothing is
            // installed until the last slice.
            EXPECT_TRUE(theSoundSystem.StreamOpen());
            EXPECT_FALSE(Slot().hasData);
            theSoundSystem.ReadWAVStream(kSlice);
        }
        EXPECT_FALSE(theSoundSystem.StreamOpen());
        EXPECT_EQ(Slot().length, c.playedBytes);
        s->Free();
    }
}

TEST_F(SoundTest, ShortDataEndsTheStreamWithWhatWasThere) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    std::string full =
        harness::ReadFile(MakeWAV("f.wav", "-n -r 22050 -c 2 -b 16|synth 2 sine 440"));
    size_t dataAt = full.find("data") + 8;

    // The header promises more than the file holds: the stream is as long
    // as the file really is.
    std::string cut = dir.File("cut.wav");
    // The header promises 2 s of data, but only 1000 data bytes follow. The stream length is
    // expected to be the 1000 bytes really there, installed in one read.
    harness::WriteFile(cut, full.substr(0, dataAt + 1000));
    CLinuxSound* s = theSoundSystem.OpenWAVStream(cut.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(theSoundSystem.WAVStreamLength(), 1000u);
    theSoundSystem.ReadWAVStream(kSlice);
    EXPECT_FALSE(theSoundSystem.StreamOpen());
    EXPECT_EQ(SlotBytes(),
              std::vector<u8>(full.begin() + long(dataAt), full.begin() + long(dataAt) + 1000));
    s->Free();

    // The file shrinks while it is read: what came in is installed and
    // the slot describes no byte more.
    std::string shrinking = dir.File("shrink.wav");
    harness::WriteFile(shrinking, full);
    s = theSoundSystem.OpenWAVStream(shrinking.c_str());
    ASSERT_NE(s, nullptr);
    theSoundSystem.ReadWAVStream(100000);
    // After 100000 bytes have been read, the data is cut to 150000 bytes. The next read takes what
    // remains, so the installed length lies between the two and matches the file's bytes exactly.
    ASSERT_EQ(truncate(shrinking.c_str(), long(dataAt + 150000)), 0);
    theSoundSystem.ReadWAVStream(kSlice);
    EXPECT_FALSE(theSoundSystem.StreamOpen());
    SlotView v = Slot();
    EXPECT_GE(v.length, 100000u);
    EXPECT_LE(v.length, 150000u);
    EXPECT_EQ(SlotBytes(),
              std::vector<u8>(full.begin() + long(dataAt), full.begin() + long(dataAt + v.length)));
    // The last installed frame, v.length / 4 - 1, is accepted: it starts at byte v.length - 4.
    s->Play(false, v.length / 4 - 1);
    EXPECT_EQ(Slot().position, v.length - 4);
    // Frame 37500 is byte 150000, at or past the end for any length allowed above, so this Play is
    // refused. The position set by the previous Play is expected to stand.
    s->Play(false, 150000 / 4);
    EXPECT_EQ(Slot().position, v.length - 4) << "played past the installed data";
    s->Free();
}

TEST_F(SoundTest, CancelOrFreeEndsAHalfLoadedStream) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    std::string path = MakeWAV("long.wav", "-n -r 44100 -c 2 -b 16|synth 3 sine 440");

    CLinuxSound* s = theSoundSystem.OpenWAVStream(path.c_str());
    ASSERT_NE(s, nullptr);
    theSoundSystem.ReadWAVStream(kSlice);
    // After a cancel the stream is closed with length 0, and further reads and cancels must
    // install nothing.
    theSoundSystem.CancelWAVStream();
    EXPECT_FALSE(theSoundSystem.StreamOpen());
    EXPECT_EQ(theSoundSystem.WAVStreamLength(), 0u);
    theSoundSystem.ReadWAVStream(kSlice);
    theSoundSystem.CancelWAVStream();
    EXPECT_FALSE(Slot().hasData);

    // The requester closed mid-load and the next load frees the sound it
    // was given: the stream goes with it.
    s = theSoundSystem.OpenWAVStream(path.c_str());
    ASSERT_NE(s, nullptr);
    theSoundSystem.ReadWAVStream(kSlice);
    // Freeing the sound a stream was opened for also closes that stream.
    s->Free();
    EXPECT_FALSE(theSoundSystem.StreamOpen());
    theSoundSystem.ReadWAVStream(kSlice);
    EXPECT_FALSE(Slot().hasData);

    // A new stream over one still open drops the old one; the old sound
    // stays with its holder, without data.
    CLinuxSound* abandoned = theSoundSystem.OpenWAVStream(path.c_str());
    theSoundSystem.ReadWAVStream(kSlice);
    s = LoadWAV(path);
    ASSERT_NE(s, nullptr);
    // 3 s at 44100 Hz, resampled to 22050 Hz, is 66150 frames × 4 bytes.
    EXPECT_EQ(Slot().length, 3u * 22050 * 4);
    // The abandoned sound no longer holds the slot, so its Play and Free leave the new sound's
    // data and position as they are.
    abandoned->Play(false, 0);
    EXPECT_EQ(Slot().position, Slot().length);
    abandoned->Free();
    EXPECT_EQ(Slot().length, 3u * 22050 * 4);
    s->Free();
}

// ------------------------------------------------------- audio device

class AudioDriver {
  public:
    explicit AudioDriver(const char* driver, const char* file = nullptr,
                         const char* delay = nullptr) {
        // Sets the SDL audio variables before theSoundSystem.Open reads them, and remembers any
        // previous driver so the destructor can put it back. A previous empty value counts as
        // unset.
        const char* was = std::getenv("SDL_AUDIODRIVER");
        previous = was ? was : "";
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (file) setenv("SDL_DISKAUDIOFILE", file, 1);
        if (delay) setenv("SDL_DISKAUDIODELAY", delay, 1);
    }
    ~AudioDriver() {
        // The device is closed before the variables are restored, so no later test finds a device
        // opened with this test's driver.
        theSoundSystem.Close();
        if (previous.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

  private:
    std::string previous;
};

// Waits for what the audio thread does; the limits only end a wait for what
// never happens, with room for a busy machine and a sanitized build.
constexpr int kNeverMs = 30000;
bool WaitFor(const std::function<bool()>& done, int ms) {
    // Polls every 5 ms, ms / 5 times, then checks once more. kNeverMs thus allows 6000 polls and
    // returns as soon as done() holds.
    for (int i = 0; i < ms / 5; i++) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST_F(SoundTest, WithoutADeviceLoadingHandsOutTheSharedSilentSound) {
    {
        AudioDriver driver("no-such-driver");
        // Open reports 1 even when no driver works; the failure shows only in audioOn and
        // audioFailed.
        EXPECT_EQ(theSoundSystem.Open(), 1u);
        EXPECT_EQ(audioOn, 0);
        EXPECT_EQ(theSoundSystem.audioFailed, 1u);
        EXPECT_FALSE(theSoundSystem.DeviceOpen());

        std::string path = dir.File("x.wav");
        // x.wav was never written, yet with no device OpenWAVStream returns a non-null sound that
        // opens no stream and installs nothing.
        CLinuxSound* first = theSoundSystem.OpenWAVStream(path.c_str());
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(theSoundSystem.StreamOpen());
        EXPECT_EQ(theSoundSystem.WAVStreamLength(), 0u);
        theSoundSystem.ReadWAVStream(kSlice);
        theSoundSystem.CancelWAVStream();
        first->Play(true, 0);
        EXPECT_FALSE(Slot().hasData);
        first->Free();
        // It belongs to the sound system and outlives Free.
        CLinuxSound* again = theSoundSystem.OpenWAVStream(path.c_str());
        // The same shared sound is handed out again after Free, still without data.
        EXPECT_EQ(again, first);
        EXPECT_EQ(again->GetLength(), 0u);
        again->Free();
    }
    // The dummy driver opens, so the same process can move from failed to working audio with a new
    // Open.
    AudioDriver driver("dummy");
    EXPECT_EQ(theSoundSystem.Open(), 1u);
    EXPECT_EQ(audioOn, 1);
    EXPECT_EQ(theSoundSystem.audioFailed, 0u);
    EXPECT_TRUE(theSoundSystem.DeviceOpen());
}

// A 16-bit stereo WAV file at the played rate: its samples are installed as
// they are. Each run of frames holds one value on both channels.
std::string SteppedWAV(const std::vector<std::pair<u32, int16_t>>& runs) {
    // Each frame writes the run's value to both channels, low byte first.
    std::string data;
    for (auto& run : runs)
        for (u32 i = 0; i < run.first; i++)
            for (int ch = 0; ch < 2; ch++)
                data += {char(run.second & 0xff), char(run.second >> 8)};
    // A 16-byte PCM fmt chunk: format 1, 2 channels, 22050 Hz, 88200 bytes a second (22050 × 4),
    // 4-byte frames, 16 bits. Samples at this rate and layout are installed unchanged.
    std::string fmt = std::string("fmt ") + U32(16) + std::string("\x01\x00\x02\x00", 4) +
                      U32(22050) + U32(88200) + std::string("\x04\x00\x10\x00", 4);
    std::string body = "WAVE" + fmt + "data" + U32(u32(data.size())) + data;
    // The RIFF size counts everything after its own 8-byte header.
    return "RIFF" + U32(u32(body.size())) + body;
}

// Through SDL's disk driver, what the device plays lands in a file. The
// device may run at another rate than the sound (SDL then resamples), so
// the sound is made of steps whose levels survive resampling: frames
// before the start sample hold a level that must never be heard, the
// frames after it two levels whose lengths must keep their proportion.
TEST_F(SoundTest, PlayingWritesTheSamplesFromTheStartSampleOn) {
    std::string out = dir.File("device.raw");
    // 4 frames past the sound's start frame at 12.5 frames a second.
    const u32 start = u32(4 / 12.5f * 22050);
    ASSERT_EQ(start, 7056u);
    const int16_t before = 12000, first = -9000, second = 5000;
    const u32 firstFrames = 3000, secondFrames = 1500;
    std::string wav = dir.File("steps.wav");
    harness::WriteFile(wav,
                       SteppedWAV({{start, before}, {firstFrames, first}, {secondFrames, second}}));

    AudioDriver driver("disk", out.c_str());
    theSoundSystem.Open();
    ASSERT_TRUE(theSoundSystem.DeviceOpen());
    CLinuxSound* s = LoadWAV(wav);
    ASSERT_NE(s, nullptr);
    // (7056 + 3000 + 1500) × 4 = 46224 bytes: nothing lost or added by loading.
    ASSERT_EQ(s->GetLength(), (start + firstFrames + secondFrames) * 4);
    // The sound is installed but at its end, so the device writes only silence during this wait.
    // Any "before" level in the output would mean it played from frame 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // silent meanwhile

    s->Play(false, start);
    // The slot reaching its end only shows the callback consumed the data. The device may still be
    // writing it, hence the second wait on the file.
    ASSERT_TRUE(WaitFor([] { return Slot().position == Slot().length; }, kNeverMs));
    // The device has written the sound out once the file holds a frame after
    // a run of the second step (a run: the resampler's ramp between the
    // steps may pass the second's value for a frame or two).
    auto drained = [&] {
        // Needs a run of at least secondFrames / 2 = 750 frames near the second level, followed by
        // some other frame. That shows the whole second step has been written, not just a ramp
        // passing through it.
        const std::string w = harness::ReadFile(out);
        u32 run = 0;
        for (size_t f = 0; f + 4 <= w.size(); f += 4) {
            const int l = int16_t(u8(w[f]) | u8(w[f + 1]) << 8);
            if (std::abs(l - second) < 200)
                run++;
            else if (run >= secondFrames / 2)
                return true;
            else
                run = 0;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(drained, kNeverMs)) << "the end of the sound was not written";
    // Closing the device before reading the file means the counts see all of its output.
    theSoundSystem.Close();
    s->Free();

    std::string written = harness::ReadFile(out);
    size_t frames = written.size() / 4, heardBefore = 0, heardFirst = 0, heardSecond = 0;
    for (size_t f = 0; f < frames; f++) {
        int l = int16_t(u8(written[4 * f]) | u8(written[4 * f + 1]) << 8);
        int r = int16_t(u8(written[4 * f + 2]) | u8(written[4 * f + 3]) << 8);
        // Both channels carry the same value, allowing 2 steps for resampling.
        EXPECT_NEAR(l, r, 2) << "frame " << f;
        // The "before" window is wider, 1000 rather than 200, so no blurred trace of the unplayed
        // frames slips through.
        heardBefore += std::abs(l - before) < 1000;
        heardFirst += std::abs(l - first) < 200;
        heardSecond += std::abs(l - second) < 200;
    }
    EXPECT_EQ(heardBefore, 0u) << "frames before the start sample were played";
    // At least 2700 frames of the first level. Resampling stretches both steps alike, so the ratio
    // stays 3000 / 1500 = 2 within 0.05.
    ASSERT_GT(heardFirst, firstFrames * 9 / 10);
    EXPECT_NEAR(double(heardFirst) / heardSecond, double(firstFrames) / secondFrames, 0.05);
    // Exactly the installed frames when the device runs at the sound's rate.
    if (heardFirst <= firstFrames) {
        EXPECT_EQ(heardFirst, firstFrames);
        EXPECT_EQ(heardSecond, secondFrames);
    }
}

// Every main-thread operation on the slot while the audio thread mixes as
// fast as it can; the sanitizer build checks that no read strays.
TEST_F(SoundTest, PlayStopFreeAndLoadWhileTheCallbackRuns) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    std::string wav =
        MakeWAV("short.wav", "-n -r 11025 -c 1 -b 8 -e unsigned-integer|synth 0.05 sine 440");
    // The disk driver writes to /dev/null with delay 0, so the callback mixes as fast as it can
    // and overlaps every main-thread call below.
    AudioDriver driver("disk", "/dev/null", "0");
    theSoundSystem.Open();
    ASSERT_TRUE(theSoundSystem.DeviceOpen());

    std::vector<u8> data = Pattern(2000);
    CLinuxSound* s = NewSoundWith(data);
    s->Play(false, 0);
    // A moving position proves the callback is running before the stress loop starts.
    ASSERT_TRUE(WaitFor([] { return Slot().position > 0; }, kNeverMs)) << "the callback does not run";

    // A fixed seed makes the sequence of operations repeat from run to run.
    std::mt19937 rng(7);
    FILE* block = std::tmpfile();
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 20000; i++) {
        switch (rng() % 8) {
        case 0:
        case 1:
            // Starts reach up to 20 frames past the end, so refused starts are mixed in with
            // accepted ones.
            s->Play(rng() % 2, u32(rng() % (s->GetLength() / 4 + 20)));
            break;
        case 2:
            s->Stop();
            break;
        case 3:
            std::rewind(block);
            s->Save(block);
            break;
        case 4: // free, then load the saved block into a new sound
            s->Free();
            s = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
            std::rewind(block);
            // Before the first save the block is empty, so this Load can fail as well, which also
            // exercises the refused-load path under the callback.
            s->Load(block);
            break;
        case 5:
            s->Free();
            s = NewSoundWith(Pattern(1 + rng() % 3000, u32(i)));
            break;
        case 6:
            // Only one draw in 64 of this case reads a WAV file, in 4096-byte slices, to keep the
            // loop short.
            if (rng() % 64 == 0) {
                s->Free();
                s = LoadWAV(wav, 4096);
                ASSERT_NE(s, nullptr);
            }
            break;
        default:
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20));
        }
    }
    std::fclose(block);
    s->Free();
    EXPECT_FALSE(Slot().hasData);
}

// With nothing to play the device is parked: its thread waits instead of
// mixing silence. Every way a sound starts again must wake it, and closing
// must not wait on a parked thread.
TEST_F(SoundTest, AParkedDeviceWakesForEverySoundThatStartsAndClosesWhileParked) {
    AudioDriver driver("dummy");
    theSoundSystem.Open();
    ASSERT_TRUE(theSoundSystem.DeviceOpen());
    // 88200 frames at 22050 Hz is four seconds, longer than any wait here, so each start has data
    // left to play.
    const std::vector<u8> data = Pattern(22050 * 4); // four seconds
    CLinuxSound* s = NewSoundWith(data);
    const struct {
        const char* how;
        std::function<void()> start;
    } starts[] = {
        {"play", [&] { s->Play(false, 0); }},
        {"play looping", [&] { s->Play(true, 100); }},
        {"play after stop", [&] { s->Stop(), s->Play(false, 10); }},
        {"load a block that plays on",
         [&] {
             FILE* block = std::tmpfile();
             ASSERT_NE(block, nullptr);
             // Length is the full data and position is 0, so the loaded block plays from its first
             // byte at once.
             const u32 header[2] = {u32(data.size()), 0};
             std::fwrite(header, 4, 2, block);
             std::fputc(0, block);
             std::fwrite(data.data(), 1, data.size(), block);
             std::rewind(block);
             // s is captured by reference, so the freshly loaded sound replaces it for the later
             // starts and the final Free.
             s->Free();
             s = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
             s->Load(block);
             std::fclose(block);
         }},
    };
    for (const auto& c : starts) {
        s->Stop(); // parked
        // The 30 ms pause gives the audio thread time to park after the Stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c.start();
        // The position right after the start is the reference. Only the device's thread can move
        // it afterwards, so a change shows it was woken.
        const u32 from = Slot().position;
        EXPECT_TRUE(WaitFor([&] { return Slot().position != from; }, kNeverMs))
            << c.how << ": the device did not play";
    }
    s->Stop();
    // With the device parked, Close must return; the test would hang if it waited on the thread.
    theSoundSystem.Close(); // parked: must return
    EXPECT_FALSE(theSoundSystem.DeviceOpen());
    s->Free();
}

} // namespace
