// Scaling with quality works the sample positions out once per row and
// column: every pixel must still be the bilinear sample at its position.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sheet/packed_frame.h"

namespace {

TEST(ResizeSheetImage, QualityScalingGivesTheBilinearSampleOfEveryPixel) {
    struct Case {
        i32 sw, sh, dw, dh;
    };
    const Case cases[] = {{64, 40, 1920, 1080}, {720, 576, 360, 288}, {45, 36, 32, 1744},
                          {1, 1, 7, 5},         {100, 3, 33, 9},      {37, 53, 37, 53}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        std::vector<u8> src(size_t(c.sw) * c.sh);
        for (u8& p : src)
            p = u8(rng() % 4 == 0 ? 127 : 64 + rng() % 192);
        std::vector<u8> dst(size_t(c.dw) * c.dh);
        ResizeSheetImage(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh, 1);
        const f64 sx = f64(c.sw) / c.dw, sy = f64(c.sh) / c.dh;
        for (i32 y = 0; y < c.dh; y++)
            for (i32 x = 0; x < c.dw; x++)
                ASSERT_EQ(dst[size_t(y) * c.dw + x],
                          ResampleBilinear(src.data(), c.sw, c.sh, x * sx, y * sy))
                    << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << ","
                    << y;
    }
}

} // namespace
