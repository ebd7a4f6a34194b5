// The memory reserve: set aside, let go at the first failure, taken back
// once there is room, and the headroom a long job asks for. The last tests
// limit the address space for real, each in a child process of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "shell/platform/memory_reserve.h"

namespace {

struct MemoryReserve : ::testing::Test {
    void TearDown() override { memory_reserve::Remove(); }
};

TEST_F(MemoryReserve, IsLetGoOnceAndTakenBackWhenThereIsRoom) {
    ASSERT_TRUE(memory_reserve::Install());
    EXPECT_FALSE(memory_reserve::Short());
    EXPECT_TRUE(memory_reserve::RoomToGoOn());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(memory_reserve::LetGo());
    EXPECT_FALSE(memory_reserve::LetGo()) << "nothing left to let go";
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(memory_reserve::Short());
    EXPECT_FALSE(memory_reserve::RoomToGoOn()) << "a job does not go on while memory is short";
    EXPECT_FALSE(memory_reserve::RoomFor(0)) << "nor does a new mode";
    EXPECT_TRUE(memory_reserve::TakeBack());
    EXPECT_FALSE(memory_reserve::Short());
    EXPECT_TRUE(memory_reserve::RoomToGoOn());
    // Again, the same way: the reserve outlives any number of shortages.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(memory_reserve::LetGo());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(memory_reserve::TakeBack());
    EXPECT_FALSE(memory_reserve::Short());
}

TEST_F(MemoryReserve, NoHeadroomStopsAJobAndLetsTheReserveGo) {
    // A headroom no mapping can give.
    ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
    EXPECT_FALSE(memory_reserve::RoomFor(0));
    EXPECT_FALSE(memory_reserve::Short()) << "asking for room alone lets nothing go";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(memory_reserve::RoomToGoOn());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(memory_reserve::Short()) << "the job's notice has the reserve's room";
    // A reserve that cannot be had at all: short from the start.
    EXPECT_FALSE(memory_reserve::Install(size_t(1) << 56));
    EXPECT_TRUE(memory_reserve::Short());
    EXPECT_FALSE(memory_reserve::TakeBack());
    // Removed, nothing is short and a job needs only the usual headroom.
    memory_reserve::Remove();
    EXPECT_FALSE(memory_reserve::Short());
    EXPECT_TRUE(memory_reserve::TakeBack());
    EXPECT_TRUE(memory_reserve::RoomToGoOn());
    EXPECT_TRUE(memory_reserve::RoomFor(size_t(64) << 20));
    EXPECT_FALSE(memory_reserve::RoomFor(size_t(1) << 56));
    EXPECT_FALSE(memory_reserve::RoomFor(~size_t(0))) << "a size past the address space";
}

#if !defined(VEL_SANITIZED)
size_t AddressSpaceInUse() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmSize:", 7) == 0)
            kb = size_t(std::strtoull(line + 7, nullptr, 10));
    std::fclose(f);
    return kb * 1024;
}

// With the address space limited to what the process holds and 6 MB more,
// allocations go on past those 6 MB once the first failure has let the
// reserve go; the failure after that is an ordinary one, and once the
// memory is freed the reserve is taken back. Exit 0 when all of it held.
int RunOutOfAddressSpace() {
    constexpr size_t kBlock = 256 << 10, kMargin = size_t(6) << 20;
    if (!memory_reserve::Install()) return 10;
    std::vector<char*> blocks;
    blocks.reserve(1024);
    const size_t limit = AddressSpaceInUse() + kMargin;
    struct rlimit rl = {limit, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &rl) != 0) return 11;
    bool refused = false;
    while (blocks.size() < 1024) {
        try {
            char* p = new char[kBlock];
            p[0] = 1;
            blocks.push_back(p);
        } catch (const std::bad_alloc&) {
            refused = true;
            break;
        }
    }
    const size_t had = blocks.size() * kBlock;
    if (!refused) return 12;
    if (!memory_reserve::Short()) return 13;
    // More than the margin: the reserve's room served the allocations.
    if (had <= kMargin + (size_t(1) << 20)) return 14;
    if (memory_reserve::TakeBack()) return 15; // no room for it yet
    for (char* p : blocks)
        delete[] p;
    if (!memory_reserve::TakeBack() || memory_reserve::Short()) return 16;
    return 0;
}

TEST_F(MemoryReserve, TheFirstFailedAllocationLetsTheReserveGoAndIsServed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RunOutOfAddressSpace()), ::testing::ExitedWithCode(0), "");
}

// The reserve is taken back only with room for it twice over: with the
// address space limited to what the process holds and one and a half times
// the reserve, it stays let go; with twice the reserve it is taken back.
// Exit 0 when both held.
int TakeBackUnderLimits() {
    constexpr size_t kReserve = memory_reserve::kReserveBytes, kSlack = size_t(256) << 10;
    if (!memory_reserve::Install()) return 10;
    if (!memory_reserve::LetGo()) return 11;
    std::fflush(nullptr);
    const size_t inUse = AddressSpaceInUse();
    if (!inUse) return 12;
    struct rlimit rl = {inUse + kReserve + kReserve / 2, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &rl) != 0) return 13;
    if (memory_reserve::TakeBack()) return 14; // room for the reserve once only
    if (!memory_reserve::Short()) return 15;
    rl.rlim_cur = inUse + 2 * kReserve + kSlack;
    if (setrlimit(RLIMIT_AS, &rl) != 0) return 16;
    if (!memory_reserve::TakeBack()) return 17;
    if (memory_reserve::Short()) return 18;
    return 0;
}

TEST_F(MemoryReserve, IsTakenBackOnlyWithRoomForItTwice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(TakeBackUnderLimits()), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
