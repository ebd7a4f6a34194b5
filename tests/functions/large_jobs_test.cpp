// Jobs over the largest animation a layer holds, 9999 frames of the largest
// sheet: the interface keeps running while the job goes on because each
// tick does one frame's work, however long the layer. The test watches the
// layer from outside, tick by tick: which entries were given other objects
// and which hold pictures packed anew. How long the ticks take is measured
// in bench/frame_jobs_bench.cpp.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/functions/frame_fixture.h"
#include "tests/functions/long_layer.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// One entry of the layer as seen from outside: the objects it holds, and
// where each one's packed bytes lie and how many there are. A picture packed
// again lies in new bytes (the packer stores them before it lets the old
// ones go), so a pack shows even when it packs the same pixels.
struct EntryLook {
    const CPackedFrame* frame = nullptr;
    const CPackedFrame* thumb = nullptr;
    u32 isClone = 0;
    const u8* frameBytes = nullptr;
    const u8* thumbBytes = nullptr;
    u32 frameSize = 0, thumbSize = 0;
};

void LookAt(const LayerRecord& r, std::vector<EntryLook>& out) {
    out.resize(MaxFramesPerLayer);
    for (u32 i = 0; i < MaxFramesPerLayer; i++) {
        EntryLook& e = out[i];
        e.frame = r.frames[i].get();
        e.thumb = r.thumbs[i].get();
        e.isClone = r.isClone[i];
        e.frameBytes = e.frame ? e.frame->data : nullptr;
        e.frameSize = e.frame ? e.frame->packedSize : 0;
        e.thumbBytes = e.thumb ? e.thumb->data : nullptr;
        e.thumbSize = e.thumb ? e.thumb->packedSize : 0;
    }
}

// What one tick did to the layer. Repointed: the entries given another
// frame or thumbnail object or another clone flag. Packed: the entries whose
// picture or thumbnail is new or holds new bytes, each object counted once,
// at the first of the adjacent entries that share it (an original, not its
// clones).
struct TickWork {
    std::vector<u32> repointed, packed;
    bool operator==(const TickWork& o) const {
        return repointed == o.repointed && packed == o.packed;
    }
};

TickWork Compare(const std::vector<EntryLook>& before, const std::vector<EntryLook>& after) {
    TickWork w;
    for (u32 i = 0; i < MaxFramesPerLayer; i++) {
        const EntryLook &b = before[i], &a = after[i];
        if (a.frame != b.frame || a.thumb != b.thumb || a.isClone != b.isClone)
            w.repointed.push_back(i);
        const bool firstFrame = a.frame && (i == 0 || after[i - 1].frame != a.frame);
        const bool firstThumb = a.thumb && (i == 0 || after[i - 1].thumb != a.thumb);
        const bool newFrame = firstFrame && (a.frame != b.frame || a.frameBytes != b.frameBytes ||
                                             a.frameSize != b.frameSize);
        const bool newThumb = firstThumb && (a.thumb != b.thumb || a.thumbBytes != b.thumbBytes ||
                                             a.thumbSize != b.thumbSize);
        if (newFrame || newThumb) w.packed.push_back(i);
    }
    return w;
}

std::string Describe(const std::vector<u32>& entries) {
    std::ostringstream s;
    s << entries.size() << " {";
    for (size_t k = 0; k < entries.size() && k < 6; k++)
        s << (k ? " " : "") << entries[k];
    if (entries.size() > 6) s << " ... " << entries.back();
    s << "}";
    return s.str();
}

struct LargeJobs : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};

    void SetUp() override {
        sheetWidth = kMaxSheetWidth;
        sheetHeight = kMaxSheetHeight;
        testing::internal::CaptureStdout();
        bool ok = vel->Init() == 1;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        penInWindow = 0; // no flip: the ticks do the job alone
    }
    void TearDown() override {
        if (vel) vel->Shutdown();
    }

    // Runs the job to its end, comparing each tick's work with what
    // `expected` says tick t does; the number of ticks it took. A failure
    // names the first tick that did otherwise and how many did. Each look
    // is a pass over all 9999 entries, which the sanitizer makes some ten
    // times dearer: there the ticks watched are the first and last 64 of
    // the `planned` ones and every 16th between them; the plain build
    // watches every tick.
    int RunWatched(const char* what, int planned, const std::function<TickWork(int)>& expected) {
        std::vector<EntryLook> before, after;
        bool looked = false; // `before` shows the layer as it is now
        int ticks = 0, wrong = 0;
        std::string first;
        while (vel->AppMode == AppModeLongJob && ticks < 20000) {
            const bool watch =
                !kSanitized || ticks < 64 || ticks >= planned - 64 || ticks % 16 == 0;
            if (watch && !looked) LookAt(vel->Active(), before);
            vel->Run();
            looked = watch;
            if (watch) {
                LookAt(vel->Active(), after);
                const TickWork did = Compare(before, after), want = expected(ticks);
                if (!(did == want) && wrong++ == 0)
                    first = "tick " + std::to_string(ticks) + " repointed " +
                            Describe(did.repointed) + ", packed " + Describe(did.packed) +
                            "; expected repointed " + Describe(want.repointed) + ", packed " +
                            Describe(want.packed);
                before.swap(after);
            }
            ticks++;
        }
        EXPECT_EQ(wrong, 0) << what << ": " << wrong << " ticks did other work than one "
                            << "frame's; the first: " << first;
        return ticks;
    }
};

TEST_F(LargeJobs, EachTickOfAJobOverTheLongestLayerDoesOneFramesWork) {
    // Under the sanitizer only few originals: each costs a sanitized pass
    // over 7 MB.
    const u32 every = kSanitized ? 2000 : 100;
    LayLongLayer(*vel, every);
    const u32 last = MaxFramesPerLayer - 1;
    auto only = [](u32 i) { return std::vector<u32>{i}; };
    const std::vector<u32> none;
    std::vector<u32> allButTheFirst;
    for (u32 i = 1; i <= last; i++)
        allButTheFirst.push_back(i);

    const struct {
        const char* what;
        std::function<void()> start;
        int ticks;
        // What tick t does.
        std::function<TickWork(int)> tick;
        u32 lastFrameAfter;
    } jobs[] = {
        // The tick of an original packs its picture and thumbnail again in
        // the same objects (its clones show them through it); the tick of a
        // clone does nothing.
        {"blue to black, all 9999 frames",
         [&] { vel->ExecuteFunction(FnBlueToBlack, 2); },
         9999,
         [&](int t) { return TickWork{none, u32(t) % every ? none : only(u32(t))}; },
         last},
        // Every frame gets new blank objects of its own.
        {"clear, all 9999 frames",
         [&] { vel->ExecuteFunction(FnClear, 2); },
         9999,
         [&](int t) { return TickWork{only(u32(t)), only(u32(t))}; },
         last},
        // The entries stay until the last tick takes them all out at once,
        // packing nothing.
        {"delete, all 9999 frames",
         [&] { vel->ExecuteFunction(FnDeleteFrame, 2); },
         9998,
         [&](int t) { return TickWork{t == 9997 ? allButTheFirst : none, none}; },
         0},
        // Each tick makes the next new blank frame.
        {"add frames up to 9999",
         [&] {
             vel->StartLongJob(AddFramesStep, "Adding frames");
             JobCursor = MaxFramesPerLayer;
             JobEnd = 1;
         },
         9998,
         [&](int t) { return TickWork{only(u32(t) + 1), only(u32(t) + 1)}; },
         last},
    };
    for (const auto& job : jobs) {
        job.start();
        EXPECT_EQ(RunWatched(job.what, job.ticks, job.tick), job.ticks) << job.what;
        EXPECT_EQ(vel->Active().lastFrame, job.lastFrameAfter) << job.what;
    }
}

} // namespace
