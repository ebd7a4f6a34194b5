// One animation reader used for load after load, as the requester keeps
// its own: whatever the load before it did (failed while its pictures or
// thumbnails were read, was cancelled after one step or several, finished,
// was long or short, of the other kind), each load gives exactly what a
// reader of its own gives for that file.
#include <gtest/gtest.h>

#include "tests/filereq/anim_set.h"

namespace {

using namespace anim_set;

TEST(ReusedReader, EveryLoadGivesWhatAReaderOfItsOwnGives) {
    const AnimSet& set = AnimSet::Get();
    AnimFileReader r; // one for every load, as the requester keeps it
    for (const Sequence& seq : Sequences()) {
        SCOPED_TRACE(seq.what);
        for (const Load& load : seq.loads) {
            SCOPED_TRACE(load.file);
            const std::string path = set.Path(load.file);
            const bool kel = IsKel(load.file);
            AnimReadTarget t;
            t.fitMode = kel ? 3 : 0;
            bool ok = r.Begin(path.c_str(), kel, t);
            for (int step = 0; ok && !r.Finished() && step != load.steps; step++)
                ok = r.Step(r.FramesPerTick());
            if (load.steps >= 0) {
                ASSERT_TRUE(ok && !r.Finished()) << "still loading when cancelled";
                r.Close();
                continue;
            }
            const Alone alone = ReadAlone(path, kel);
            EXPECT_EQ(ok ? "" : r.Error(), alone.error);
            if (ok && alone.error.empty()) {
                EXPECT_EQ(Differs(r.doc, alone.doc), "");
            }
            r.Close();
        }
    }
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

} // namespace
