// The cursor that reads a stream ahead into frame blocks: every byte it
// hands out is the stream's byte at that place, whatever the stream read
// before it, whatever a read under way is doing, and whatever the system
// answered to a read (short, failed, slow).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sheet/frame_block.h"
#include "sheet/worker_pool.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Noise(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (size_t i = 0; i < n; i += 4) {
        const u32 v = rng();
        std::memcpy(&b[i], &v, std::min<size_t>(4, n - i));
    }
    return b;
}

// What the reads by position answer, set by a test and restored after it.
struct Faults {
    std::atomic<i64> at{-1};    // a read covering this offset...
    std::atomic<int> times{0};  // ...fails this many times (-1: always)
    std::atomic<int> error{0};  // with this error, or comes back with no byte (0)
    std::atomic<int> slowMs{0}; // every read first waits this long
    std::atomic<int> reads{0};  // reads answered
};
Faults faults;

long FaultyRead(int fd, void* dst, size_t n, i64 offset) {
    faults.reads++;
    if (const int ms = faults.slowMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const i64 at = faults.at.load();
    if (at >= offset && at < offset + i64(n) && faults.times.load() != 0) {
        // What lies before the offset comes; the read after it meets the
        // fault.
        if (at > offset) return long(pread(fd, dst, size_t(at - offset), off_t(offset)));
        int left = faults.times.load();
        while (left != 0 && !faults.times.compare_exchange_weak(left, left > 0 ? left - 1 : left)) {
        }
        if (left != 0) {
            if (faults.error.load() == 0) return 0;
            errno = faults.error.load();
            return -1;
        }
    }
    return long(pread(fd, dst, n, off_t(offset)));
}

class Cursor : public ::testing::Test {
  protected:
    harness::TempDir dir;

    void SetUp() override {
        faults.at = -1;
        faults.times = 0;
        faults.error = 0;
        faults.slowMs = 0;
        faults.reads = 0;
        FrameBlockCursor::SetPositionedRead(FaultyRead);
    }
    void TearDown() override {
        FrameBlockCursor::SetPositionedRead(nullptr);
        EXPECT_EQ(FrameBlock::Live(), 0u) << "every block went with the cursor";
    }

    FILE* Open(const std::string& name, const Bytes& bytes) {
        harness::WriteFile(dir.File(name), std::string(bytes.begin(), bytes.end()));
        FILE* f = std::fopen(dir.File(name).c_str(), "rb");
        EXPECT_NE(f, nullptr);
        return f;
    }

    // Takes the stream's bytes from `from` to the end in pieces of many
    // sizes, as a run of chunks is taken; each piece must be the file's.
    // With background, the next span is read on the workers between
    // pieces. false (and a failure) at the first piece that did not come
    // or came wrong.
    bool TakeAll(FrameBlockCursor& c, FILE* f, const Bytes& file, size_t from, bool background) {
        std::mt19937 rng(7);
        size_t at = from;
        while (at < file.size()) {
            const size_t n = std::min<size_t>(file.size() - at, 1 + rng() % 300000);
            const u64 left = file.size() - at;
            const u8* p = c.Ahead(n, f, left);
            if (!p) return false;
            EXPECT_EQ(std::memcmp(p, &file[at], n), 0) << "the bytes at " << at;
            if (std::memcmp(p, &file[at], n) != 0) return false;
            FrameBlock* owner = nullptr;
            EXPECT_EQ(c.TakeAhead(n, &owner), p);
            at += n;
            if (background && rng() % 4 == 0) {
                const size_t parts = c.BeginRead(f, file.size() - at);
                if (parts) WorkerPool::Shared().Start(parts, [&c](size_t k) { c.ReadPart(k); });
            }
        }
        return true;
    }
};

// A stream let go of leaves nothing for the next: not the place it was read
// to, not what was read ahead, not a read under way. The next stream's
// first bytes are its own.
TEST_F(Cursor, TheNextStreamStartsAsOnANewCursor) {
    const Bytes longFile = Noise(20 << 20, 1), shortFile = Noise(70000, 2);
    struct Case {
        const char* what;
        size_t taken;      // bytes of the first stream taken before it is let go
        bool readUnderWay; // a span of it is being read as it goes
    } cases[] = {
        {"nothing taken", 0, false},
        {"a few bytes taken", 3000, false},
        {"most of a span taken", 12 << 20, false},
        {"a read under way", 5000, true},
        {"all of it taken", 20 << 20, false},
    };
    FrameBlockCursor c; // one cursor for every case, as a reader keeps it
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FILE* a = Open("long", longFile);
        ASSERT_TRUE(c.Ahead(k.taken ? k.taken : 8, a, longFile.size()));
        if (k.taken) {
            FrameBlock* owner = nullptr;
            c.TakeAhead(k.taken, &owner);
        }
        if (k.readUnderWay) {
            const size_t parts = c.BeginRead(a, longFile.size() - k.taken);
            ASSERT_GT(parts, 0u);
            faults.slowMs = 2;
            WorkerPool::Shared().Start(parts, [&c](size_t p) { c.ReadPart(p); });
        }
        c.Drop();
        faults.slowMs = 0;
        std::fclose(a);
        // The short stream, then the long one again, each after a header
        // read through the stream itself.
        for (const Bytes* file : {&shortFile, &longFile}) {
            FILE* b = Open("next", *file);
            u8 header[1000];
            ASSERT_EQ(std::fread(header, 1, sizeof header, b), sizeof header);
            ASSERT_TRUE(TakeAll(c, b, *file, sizeof header, true));
            ASSERT_TRUE(c.Unread(b));
            EXPECT_EQ(std::ftell(b), long(file->size())) << "the stream stands after the last byte";
            c.Drop();
            std::fclose(b);
        }
    }
}

// A part of a span that comes back short (an error, or no byte where the
// file has some) ends what that read brought: the parts after it are read
// again, never counted as if they followed it.
TEST_F(Cursor, APartThatComesBackShortIsReadAgainAndNothingAfterItCounts) {
    const Bytes file = Noise(40 << 20, 3);
    struct Case {
        const char* what;
        i64 at;
        int error;
        bool background;
    } cases[] = {
        {"EIO in a span's middle", (5 << 20) + 12345, EIO, false},
        {"no bytes in a span's middle", (9 << 20) + 777, 0, false},
        {"EIO in a span read on the workers", (21 << 20) + 4321, EIO, true},
        {"no bytes in a span read on the workers", (30 << 20) + 99, 0, true},
        {"EINTR", (2 << 20) + 5, EINTR, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        faults.at = k.at;
        faults.times = 1;
        faults.error = k.error;
        FILE* f = Open("a", file);
        FrameBlockCursor c;
        EXPECT_TRUE(TakeAll(c, f, file, 0, k.background));
        EXPECT_EQ(faults.times.load(), 0) << "the fault was met";
        c.Drop();
        std::fclose(f);
    }
}

TEST_F(Cursor, AReadThatKeepsFailingEndsWithTheSystemsReason) {
    const Bytes file = Noise(6 << 20, 4);
    for (int error : {EIO, 0}) {
        SCOPED_TRACE(error);
        faults.at = 3 << 20;
        faults.times = -1;
        faults.error = error;
        FILE* f = Open("a", file);
        FrameBlockCursor c;
        EXPECT_TRUE(c.Ahead(1 << 20, f, file.size())) << "the bytes before the fault come";
        EXPECT_EQ(c.Ahead(4 << 20, f, file.size()), nullptr);
        EXPECT_EQ(c.ReadError(), error);
        c.Drop();
        EXPECT_EQ(c.ReadError(), 0) << "forgotten with the stream";
        std::fclose(f);
    }
}

// Whatever comes while a span is being read on the workers (a read asked
// for at once, another span, putting the stream back, letting it go) waits
// for that read first: slow reads make any overlap land in the bytes.
TEST_F(Cursor, EveryStepWaitsForTheReadUnderWay) {
    const Bytes file = Noise(24 << 20, 5);
    enum Next { kAhead, kBeginAgain, kUnread, kDrop };
    for (Next next : {kAhead, kBeginAgain, kUnread, kDrop}) {
        SCOPED_TRACE(next);
        FILE* f = Open("a", file);
        FrameBlockCursor c;
        const size_t first = 100000;
        ASSERT_TRUE(c.Ahead(first, f, file.size()));
        FrameBlock* owner = nullptr;
        c.TakeAhead(first, &owner);
        const size_t had = c.AheadNow();
        const size_t parts = c.BeginRead(f, file.size() - first);
        ASSERT_GT(parts, 0u);
        faults.slowMs = 3;
        WorkerPool::Shared().Start(parts, [&c](size_t p) { c.ReadPart(p); });
        switch (next) {
        case kAhead: {
            // More than was read before the span began.
            const size_t n = had + (1 << 20);
            const u8* p = c.Ahead(n, f, file.size() - first);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(std::memcmp(p, &file[first], n), 0);
            break;
        }
        case kBeginAgain: {
            const size_t more = c.BeginRead(f, file.size() - first);
            if (more) WorkerPool::Shared().Start(more, [&c](size_t p) { c.ReadPart(p); });
            break;
        }
        case kUnread:
            ASSERT_TRUE(c.Unread(f));
            EXPECT_EQ(std::ftell(f), long(first));
            break;
        case kDrop:
            c.Drop();
            std::rewind(f);
            break;
        }
        faults.slowMs = 0;
        const size_t from = next == kDrop ? 0 : first;
        EXPECT_TRUE(TakeAll(c, f, file, from, true));
        c.Drop();
        std::fclose(f);
    }
}

} // namespace
