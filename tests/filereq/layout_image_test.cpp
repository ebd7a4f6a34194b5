// The layout sheet written to a picture and read back, CLEAR ALL's sheet
// size, and the reading of a scan.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "filereq/layout_image.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"
#include "tests/filereq/small_sheet_fixture.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

// Small sheet dimensions, passed to the fixture template and used for every full-layout copy and
// loop below.
constexpr u32 W = 48, H = 36;

// Each test starts with a W x H sheet whose layout is all 127, the value the tests treat as paper.
class LayoutImageTest : public filereq_test::SmallSheetTest<W, H> {
  protected:
    void SetUp() override {
        SmallSheetTest::SetUp();
        // A fatal failure in the base SetUp may leave s unusable, so the fills are skipped.
        if (HasFatalFailure()) return;
        s->FillStartupRamps();
        std::fill(s->layoutSheet.data(), s->layoutSheet.data() + W * H, u8(127));
    }
    Bytes Layout() { return Bytes(s->layoutSheet.data(), s->layoutSheet.data() + W * H); }
    // The layout load's two steps: the picture is read, then laid out.
    bool ReadLayout(const std::string& path) {
        // Load returns null on failure, and the && then skips the layout step, which reads the
        // width and height that Load left in theImageFile.
        const u8* p = theImageFile.Load(path.c_str());
        return p && LayoutFromLoadedPicture(*s, p, theImageFile.width, theImageFile.height);
    }
};

TEST_F(LayoutImageTest, SavedLayoutReadsBack) {
    const Bytes blank = Layout();
    u8* l = s->layoutSheet.data();
    l[0] = 192;         // darkest red, top-left
    l[W * H - 1] = 192; // bottom-right
    l[5] = 193;
    l[6] = 197;
    for (const char* name : {"plan.TGA", "plan.png"}) {
        SCOPED_TRACE(name);
        const std::string path = harness::ProcessTempDir() + name;
        ASSERT_TRUE(SaveLayoutPicture(*s, path.c_str())) << theImageFile.error;
        if (std::string(name) == "plan.TGA") {
            // The darkest red is stored as blue 0, green 39, red 205, in the
            // bottom-up file's last row.
            const u8* p = theImageFile.LoadTGA(path.c_str());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Bytes(p, p + 3), (Bytes{0, 39, 205}));
        }
        // Filling with 150 before the read makes any pixel the read leaves untouched show as 150
        // rather than pass as a stale match.
        std::fill(l, l + W * H, u8(150));
        ASSERT_TRUE(ReadLayout(path));
        const Bytes back = Layout();
        EXPECT_EQ(back[0], 192);
        EXPECT_EQ(back[W * H - 1], 192);
        // 193 and 197 do not come back unchanged; the read gives 192 and 195.
        EXPECT_EQ(back[5], 192);
        EXPECT_EQ(back[6], 195);
        EXPECT_EQ(back[1], 127) << "paper stays paper";
        std::remove(path.c_str());
        // The read replaced the sheet, so the marks and the paper around them are put back for the
        // next format's save.
        l[0] = l[W * H - 1] = 192;
        l[5] = 193;
        l[6] = 197;
        for (size_t i = 0; i < W * H; ++i)
            if (i != 0 && i != 5 && i != 6 && i != W * H - 1) l[i] = 127;
    }
    // A blank layout is a white picture and comes back all paper.
    std::fill(l, l + W * H, u8(127));
    const std::string path = harness::ProcessTempDir() + "blank.png";
    ASSERT_TRUE(SaveLayoutPicture(*s, path.c_str()));
    std::fill(l, l + W * H, u8(200));
    ASSERT_TRUE(ReadLayout(path));
    // blank was taken in SetUp's all-127 state, so every 200 must be overwritten with paper.
    EXPECT_EQ(Layout(), blank);
    std::remove(path.c_str());
}

TEST_F(LayoutImageTest, UnreadableFileLeavesTheLayout) {
    s->layoutSheet.data()[3] = 200;
    const Bytes before = Layout();
    // nothing.png is never written, so the load fails and the layout keeps the marked byte.
    EXPECT_FALSE(ReadLayout(harness::ProcessTempDir() + "nothing.png"));
    EXPECT_STRNE(theImageFile.error, "");
    EXPECT_EQ(Layout(), before);
    EXPECT_FALSE(SaveLayoutPicture(*s, "/nonexistent/folder/plan.tga"));
}

TEST(LayoutClearAll, SheetSizeWithinTheLegalSizes) {
    struct SizeCase {
        u32 iw, ih, W, H;
    };
    // The cases expect each side clamped on its own, width to 32..4096 and height to 32..1744:
    // 5000 x 2000 becomes 4096 x 1744, and 16 x 8 becomes 32 x 32.
    for (const SizeCase& c : {SizeCase{1920, 1080, 1920, 1080}, SizeCase{5000, 2000, 4096, 1744},
                              SizeCase{16, 8, 32, 32}, SizeCase{1, 5000, 32, 1744}}) {
        u32 w = 0, h = 0;
        ClearAllSheetSize(c.iw, c.ih, w, h);
        EXPECT_EQ(w, c.W) << c.iw << " x " << c.ih;
        EXPECT_EQ(h, c.H) << c.iw << " x " << c.ih;
    }
}

} // namespace
