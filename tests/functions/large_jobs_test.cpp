// Jobs over the largest animation a layer holds, 9999 frames of the largest
// sheet: every tick must stay short, so the interface keeps running while
// the job goes on. Prints the longest and the typical tick of each job.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "tests/functions/frame_fixture.h"
#include "tests/harness/pencil_drawing.h"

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
        penInWindow = 0; // no flip: the ticks below measure the job alone
    }
    void TearDown() override {
        if (vel) vel->Shutdown();
    }

    // 9999 frames: every `every`-th an original pencil drawing (black and
    // blue ink), the frames between them its clones.
    void LayLongLayer(u32 every) {
        LayerRecord& r = vel->Active();
        const u32 n = sheetWidth * sheetHeight;
        std::vector<u8> thumb(kThumbBytes);
        for (u32 i = 0; i < MaxFramesPerLayer; i++) {
            if (i % every) {
                r.MakeClone(i);
                continue;
            }
            auto img = PencilDrawingOfDensity(sheetWidth, sheetHeight, 20000, 7 + i);
            r.frames[i] = FrameRef::Make();
            r.thumbs[i] = FrameRef::Make();
            r.frames[i]->Pack(img.data(), n);
            BuildThumbnail(img.data(), sheetWidth, sheetHeight, thumb.data());
            r.thumbs[i]->Pack(thumb.data(), kThumbBytes);
            r.isClone[i] = 0;
        }
        r.lastFrame = MaxFramesPerLayer - 1;
        r.rangeStart = 0;
        r.rangeEnd = r.lastFrame;
        vel->SetCurrentFrame(5000);
        LoadCurrentFrame(*vel, true);
    }

    struct Timing {
        int ticks = 0;
        double maxMs = 0, medianMs = 0;
    };
    Timing RunTimed(const char* what) {
        // A tick's time is the shorter of its wall time and the processor
        // time of this thread: a tick that the system set aside for another
        // process on a busy machine is not a long tick.
        auto threadMs = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        };
        std::vector<double> ms;
        while (vel->AppMode == AppModeLongJob && ms.size() < 20000) {
            auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadMs();
            vel->Run();
            const double wall =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            ms.push_back(std::min(wall, threadMs() - c0));
        }
        Timing t;
        t.ticks = int(ms.size());
        if (!ms.empty()) {
            t.maxMs = *std::max_element(ms.begin(), ms.end());
            std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
            t.medianMs = ms[ms.size() / 2];
        }
        std::printf("  %-34s %5d ticks, longest %7.2f ms, median %6.3f ms\n", what, t.ticks,
                    t.maxMs, t.medianMs);
        return t;
    }
};

TEST_F(LargeJobs, EveryTickOfAJobOverTheLongestLayerStaysShort) {
    // Under the sanitizer only few originals: each costs a sanitized pass
    // over 7 MB.
    LayLongLayer(kSanitized ? 2000 : 100);
    // One frame per tick: the longest tick is one frame's unpack, convert,
    // pack and thumbnail, however long the layer.
    const double bound = kSanitized ? 2000.0 : 250.0;
    vel->ExecuteFunction(FnBlueToBlack, 2);
    Timing ink = RunTimed("blue to black, all 9999 frames");
    EXPECT_EQ(ink.ticks, 9999);
    EXPECT_LT(ink.maxMs, bound);

    vel->ExecuteFunction(FnClear, 2);
    Timing clear = RunTimed("clear, all 9999 frames");
    EXPECT_EQ(clear.ticks, 9999);
    EXPECT_LT(clear.maxMs, bound);

    vel->ExecuteFunction(FnDeleteFrame, 2);
    Timing del = RunTimed("delete, all 9999 frames");
    EXPECT_EQ(del.ticks, 9998);
    EXPECT_LT(del.maxMs, bound);
    EXPECT_EQ(vel->Active().lastFrame, 0u);

    vel->StartLongJob(AddFramesStep, "Adding frames");
    JobCursor = MaxFramesPerLayer;
    JobEnd = 1;
    Timing add = RunTimed("add frames up to 9999");
    EXPECT_EQ(add.ticks, 9998);
    EXPECT_LT(add.maxMs, bound);
    EXPECT_EQ(vel->Active().lastFrame, MaxFramesPerLayer - 1);
}

} // namespace
