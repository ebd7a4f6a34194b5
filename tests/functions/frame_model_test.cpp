// Random sequences of frame operations on a small layer, each checked after
// every step against a plain model of what the layer must hold: which
// drawing every frame shows, which frames are clones, the range, the current
// frame, the key marks and the sheet. Range and all-frames variants run as
// long jobs through the tick. Run under the sanitizer build it also shows
// that no step reads or frees a picture that something still uses.
#include <random>
#include <sstream>

#include "tests/functions/frame_fixture.h"

namespace {

#if defined(VEL_SANITIZED)
// Set only when the build defines VEL_SANITIZED; the one thing it changes below is how many random
// sequences the model test runs.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using frametest::FrameFixture;
using frametest::Pixels;

// The marks of a cleared frame: all four marked pixels are 127, the value that Pattern() shows as
// '_'.
constexpr Pixels kBlank = {127, 127, 127, 127};

// The ink rules written out plainly, apart from the program's tables.
u8 InkRuleOf(u32 fn, u8 p) {
    // Blue to black moves 128..191 down by 64, so 150 becomes 86 and 191 becomes 127; every other
    // value stays.
    if (fn == FnBlueToBlack) return p >= 128 && p <= 191 ? u8(p - 64) : p;
    // Black to blue moves 64..126 up by 64, so 100 becomes 164 and 64 becomes 128; 127 is outside
    // the span and stays 127.
    if (fn == FnBlackToBlue) return p >= 64 && p <= 126 ? u8(p + 64) : p;
    // Any other function is taken as clear blue: 128..191 become 127, so 150 and 191 both become
    // 127, while 100 and 255 stay.
    return p >= 128 && p <= 191 ? u8(127) : p;
}
// Takes the marks by value and returns the converted copy, so the caller's pixels are left as they
// were.
Pixels Converted(u32 fn, Pixels p) {
    for (u8& v : p)
        v = InkRuleOf(fn, v);
    return p;
}

// Fills a buffer with each byte value once, runs the program's own ApplyInkFunction over it and
// compares each of the 256 results with the plain rule above.
TEST(InkRules, EveryValueOfEveryRule) {
    for (u32 fn : {FnBlueToBlack, FnBlackToBlue, FnClearBlue}) {
        u8 all[256];
        for (int p = 0; p < 256; p++)
            all[p] = u8(p);
        ApplyInkFunction(all, 256, fn);
        for (int p = 0; p < 256; p++)
            EXPECT_EQ(all[p], InkRuleOf(fn, u8(p))) << fn << " on " << p;
    }
}

// One frame of the model. A clone stores no drawing: it shows whatever the nearest original before
// it shows.
struct ModelFrame {
    Pixels px; // the drawing of an original; unused for a clone
    bool clone;
};

// The expected state of the active layer. It starts as one blank original with range 0-0 and
// current frame 0; sheet and changed mirror the program's sheet and sheetChanged.
struct Model {
    std::vector<ModelFrame> f{{kBlank, false}};
    u32 rs = 0, re = 0, cur = 0;
    // One mark per possible frame of the layer, indexed by frame number; Matches compares only the
    // first 64.
    std::vector<u8> keys = std::vector<u8>(MaxFramesPerLayer, 0);
    Pixels sheet = kBlank;
    bool changed = false;

    u32 n() const { return u32(f.size()); }
    u32 last() const { return n() - 1; }
    // Walks back over clones to the original whose drawing they share. This expects frame 0 to be
    // an original; otherwise the index would wrap below zero.
    Pixels Content(u32 i) const {
        while (f[i].clone)
            i--;
        return f[i].px;
    }
    // Leaves an index past the end alone, and also a single-frame layer. Otherwise it gives the
    // clone its resolved drawing, so it stops following the frames before it.
    void Unclone(u32 i) {
        if (i < n() && f[i].clone && n() > 1) f[i] = {Content(i), false};
    }
    // The commit: drawing on a clone has made it an original.
    void Commit() {
        // With no pending change this does nothing. Otherwise the sheet becomes the current
        // frame's drawing, and a current clone is made an original first.
        if (!changed) return;
        Unclone(cur);
        f[cur].px = sheet;
        changed = false;
    }
    // Writes the sheet only when the current frame is an original. A pending change on a clone is
    // dropped, and changed always ends false.
    void CommitUnlessClone() {
        changed = !f[cur].clone;
        Commit();
        changed = false;
    }
    // Shifts the marks one place up from at and clears at; the top entry is lost. For example, a
    // key on frame 4 moves to 5 when a frame is inserted at 4.
    void KeysRight(u32 at) {
        for (u32 i = MaxFramesPerLayer - 1; i > at; i--)
            keys[i] = keys[i - 1];
        keys[at] = 0;
    }
    // Shifts the marks down by count from at. The top count entries keep their old values.
    void KeysLeft(u32 at, u32 count) {
        for (u32 i = at; i + count <= MaxFramesPerLayer - 1; i++)
            keys[i] = keys[i + count];
    }
    // The first frame of the range is always copied as an original with its resolved drawing.
    // Later originals are copied as originals, and later clones stay clones, so each one follows
    // the copy before it once the run is inserted.
    std::vector<ModelFrame> CopyOfRange() const {
        std::vector<ModelFrame> out;
        for (u32 s = rs; s <= re; s++)
            out.push_back(s == rs || !f[s].clone ? ModelFrame{Content(s), false}
                                                 : ModelFrame{kBlank, true});
        return out;
    }
};

struct FrameModel : FrameFixture {
    Model m;
    std::mt19937 rng;
    std::ostringstream log;

    // Base setup first, so the sheet and layers exist before the focus flag is cleared.
    void SetUp() override {
        FrameFixture::SetUp();
        // Without the input focus the tick does not flip the screen: the
        // thousands of job ticks below then cost only what the jobs cost.
        penInWindow = 0;
    }

    // Returns 0 when below is 0, which avoids a modulo by zero.
    u32 Pick(u32 below) { return below ? u32(rng() % below) : 0; }

    // Applies one random operation to the program and to the model.
    void Step() {
        LayerRecord& r = Layer();
        // 23 choices: cases 0 to 20 are written out, and 21 and 22 both fall to the default.
        const u32 op = Pick(23);
        // Logs the layer size, range and current frame before each operation, so a failure message
        // can be replayed by hand.
        log << "[n" << r.lastFrame + 1 << " r" << r.rangeStart << '-' << r.rangeEnd << " c"
            << vel->currentFrame << "] ";
        switch (op) {
        case 0:
        case 1: { // draw on the current frame, as the drawing tick does
            // The program's frame is uncloned before drawing, the same way the drawing tick does
            // it.
            if (r.isClone[vel->currentFrame]) vel->UncloneFrame(vel->currentFrame);
            m.Unclone(m.cur);
            Pixels p;
            for (u8& v : p)
                v = u8(64 + Pick(192));
            std::memcpy(vel->sheet.data(), p.data(), p.size());
            vel->sheetChanged = 1;
            m.sheet = p;
            m.changed = true;
            log << "draw ";
            break;
        }
        case 2: { // flip to another frame
            u32 t = Pick(m.n());
            GoTo(t);
            m.Commit();
            m.cur = t;
            m.sheet = m.Content(t);
            log << "goto" << t << ' ';
            break;
        }
        case 3: { // move the range
            u32 a = Pick(m.n()), b = Pick(m.n());
            if (a > b) std::swap(a, b);
            r.rangeStart = m.rs = a;
            r.rangeEnd = m.re = b;
            log << "range" << a << '-' << b << ' ';
            break;
        }
        case 4: { // toggle a key
            // May toggle keys up to two past the last frame; the model's key array covers every
            // frame number.
            u32 k = Pick(m.n() + 2);
            ToggleKey(vel->activeLayer, i32(k));
            m.keys[k] ^= 1;
            log << "key" << k << ' ';
            break;
        }
        case 5:
            // Keeps layers at 25 frames or fewer, which stays well inside the 40-entry window that
            // Matches checks past the end.
            if (m.n() > 24) break;
            Run(FnAddCloneFrame, 0);
            m.Commit();
            // The new clone follows the current frame. The range start moves only if the current
            // frame is before it, the range end if the current frame is at or before it.
            m.f.insert(m.f.begin() + m.cur + 1, ModelFrame{kBlank, true});
            if (m.cur < m.rs) m.rs++;
            if (m.cur <= m.re) m.re++;
            m.cur++;
            m.KeysRight(m.cur);
            break;
        case 6: {
            if (m.n() > 24) break;
            u32 a = Pick(2);
            Run(FnAddBlankFrame, a);
            m.Commit();
            // With argument 1 the blank frame goes after the last clone of the current frame: on
            // ABCccD at frame 2, j moves to 4 and the blank frame becomes frame 5.
            if (a == 1) {
                u32 j = m.cur;
                if (j < m.last() && m.f[j + 1].clone) {
                    j++;
                    while (j <= m.last() && m.f[j].clone)
                        j++;
                    j--;
                }
                m.cur = j;
            }
            const u32 c = m.cur;
            m.f.insert(m.f.begin() + c + 1, ModelFrame{kBlank, false});
            if (c < m.rs) m.rs++;
            if (c <= m.re) m.re++;
            m.cur = c + 1;
            m.KeysRight(c + 1);
            m.sheet = kBlank;
            break;
        }
        case 7: { // delete the current frame
            Run(FnDeleteFrame, 0);
            if (m.n() <= 1) break;
            m.Commit();
            const u32 c = m.cur, oldLast = m.last();
            // When an original is deleted and a clone follows it, that clone keeps the drawing as
            // an original of its own.
            if (!m.f[c].clone && c + 1 < m.n() && m.f[c + 1].clone)
                m.f[c + 1] = {m.Content(c), false};
            m.f.erase(m.f.begin() + c);
            m.KeysLeft(c, 1);
            if (c < m.rs) m.rs--;
            if (c <= m.re && m.re > 0) m.re--;
            if (m.re < m.rs) m.rs = m.re;
            // Only deleting the last frame moves the current frame back, by one.
            if (c >= oldLast) m.cur = c - 1;
            m.sheet = m.Content(m.cur);
            m.changed = false;
            break;
        }
        case 8: { // delete the range
            Run(FnDeleteFrame, 1);
            if (m.n() == 1) break;
            // When the range covers the whole layer, frame 0 survives. Five frames with range 0-4
            // delete frames 1 to 4.
            u32 from = m.rs + (m.rs == 0 && m.re == m.last() ? 1 : 0);
            const u32 end = m.re, count = end - from + 1;
            // The frame after the range is made an original before the erase, so it cannot become
            // a clone of a frame before the range.
            m.Unclone(end + 1);
            m.CommitUnlessClone();
            m.KeysLeft(from, count);
            m.f.erase(m.f.begin() + from, m.f.begin() + end + 1);
            if (m.rs >= end + 1) m.rs -= count;
            if (m.re >= end + 1) m.re -= count;
            if (m.cur > m.last()) m.cur = m.last();
            m.rs = std::min(m.rs, m.last());
            m.re = std::min(m.re, m.last());
            m.sheet = m.Content(m.cur);
            break;
        }
        case 9: { // delete all frames
            Run(FnDeleteFrame, 2);
            if (m.n() == 1) break;
            m.CommitUnlessClone();
            // One original remains, holding the sheet, with all keys cleared.
            m.f.assign(1, ModelFrame{m.sheet, false});
            std::fill(m.keys.begin(), m.keys.end(), 0);
            m.cur = m.rs = m.re = 0;
            break;
        }
        case 10:
        case 11:
        case 12: { // ink on one frame, the range or all frames
            // One of the three function numbers starting at FnBlueToBlack. Argument 0 means the
            // current frame, 1 the range and 2 all frames.
            const u32 fn = FnBlueToBlack + Pick(3), a = Pick(3);
            Run(fn, a);
            m.changed = true;
            if (a == 0) {
                m.sheet = Converted(fn, m.sheet);
                m.Commit();
                break;
            }
            u32 from = 0, to = m.last();
            if (a == 1) {
                from = m.rs;
                to = m.re;
                // Both ends are made originals, so the conversion reaches neither the frames
                // before the range nor the frames after it through sharing.
                m.Unclone(m.rs);
                m.Unclone(m.re + 1);
            }
            m.CommitUnlessClone();
            // Only originals are converted; clones pick up the result through Content.
            for (u32 i = from; i <= to; i++)
                if (!m.f[i].clone) m.f[i].px = Converted(fn, m.f[i].px);
            // The sheet is reloaded only when the current frame was among the converted frames.
            if (a == 2 || (m.cur >= from && m.cur <= to)) m.sheet = m.Content(m.cur);
            break;
        }
        case 13: { // clear
            const u32 a = Pick(3);
            Run(FnClear, a);
            m.changed = true;
            if (a == 0) {
                m.sheet = kBlank;
                m.Commit();
                break;
            }
            u32 from = 0, to = m.last();
            if (a == 1) {
                // Only the range variant commits the pending sheet first; clearing all frames
                // discards it.
                m.Commit();
                from = m.rs;
                to = m.re;
                m.Unclone(m.rs);
                m.Unclone(m.re + 1);
            }
            m.changed = false;
            for (u32 i = from; i <= to; i++)
                m.f[i] = {kBlank, false};
            if (a == 2 || (m.cur >= from && m.cur <= to)) m.sheet = kBlank;
            break;
        }
        case 14: { // cycle the range
            // L is the range length, and e is the range end before the cycle.
            const u32 L = m.re - m.rs + 1, e = m.re;
            if (m.n() + L > 24) break;
            Run(FnCycleRange, 0);
            m.Commit();
            m.Unclone(m.rs);
            // The frame after the range becomes an original, so it cannot turn into a clone of the
            // last inserted copy.
            if (m.last() > e) m.Unclone(e + 1);
            auto copy = m.CopyOfRange();
            m.f.insert(m.f.begin() + e + 1, copy.begin(), copy.end());
            m.re += L;
            // A current frame after the range moves past the copies: range 0-1 with current frame
            // 3 gives current frame 5.
            if (m.cur > e) m.cur += L;
            break;
        }
        case 15: { // copy the range after the current frame
            const u32 L = m.re - m.rs + 1, c = m.cur;
            if (m.n() + L > 24) break;
            Run(FnCopyRangeToCurrent, 0);
            m.Commit();
            m.Unclone(m.rs);
            // As in the cycle, the frame after the current one becomes an original before the
            // copies go in.
            if (c < m.last()) m.Unclone(c + 1);
            auto copy = m.CopyOfRange();
            m.f.insert(m.f.begin() + c + 1, copy.begin(), copy.end());
            // Each inserted copy pushes the range bounds that lie after it. With current 0 and
            // range 5-6, both copies are before 5, so the range becomes 7-8.
            for (u32 i = 0; i < L; i++) {
                if (c + i < m.rs) m.rs++;
                if (c + i <= m.re) m.re++;
            }
            break;
        }
        case 16: { // stretch the range
            // Each range frame gains a+1 clones after it, so d frames are added. ABCD with
            // argument 1 and range 0-1 becomes AaaBbbCD, and the range end goes from 1 to 5.
            const u32 a = Pick(3), L = m.re - m.rs + 1, d = (a + 1) * L;
            if (m.n() + d > 24) break;
            Run(FnStretchRange, a);
            m.Commit();
            std::vector<ModelFrame> held;
            for (u32 s = m.rs; s <= m.re; s++) {
                held.push_back(m.f[s]);
                for (u32 k = 1; k < a + 2; k++)
                    held.push_back({kBlank, true});
            }
            m.f.erase(m.f.begin() + m.rs, m.f.begin() + m.re + 1);
            m.f.insert(m.f.begin() + m.rs, held.begin(), held.end());
            m.re += d;
            // A current frame after the range start moves by d: with argument 2, range 1-2 and
            // current 3, d is 6 and the current frame becomes 9.
            if (m.cur > m.rs) m.cur += d;
            m.sheet = m.Content(m.cur);
            break;
        }
        case 17:
            Run(FnForceClone, 0);
            m.Commit();
            // Force clone does nothing on frame 0 or on a frame that is already a clone.
            if (m.cur == 0 || m.f[m.cur].clone) break;
            m.f[m.cur].clone = true;
            m.sheet = m.Content(m.cur);
            break;
        case 18:
            Run(FnForceOriginal, 0);
            m.Commit();
            m.Unclone(m.cur);
            break;
        case 19: { // the frame count typed larger: blank frames at the end
            if (m.n() >= 24) break;
            // The target is at least one more frame than now and at most 24; toMake is how many
            // frames are missing.
            const u32 target = m.n() + 1 + Pick(24 - m.n()), toMake = target - m.n();
            const u32 esc = Pick(toMake + 1); // before which tick Esc goes down; 0 never
            log << "add" << target << "esc" << esc << ' ';
            vel->StartLongJob(AddFramesStep, "Adding frames");
            // The job's bounds are set after StartLongJob and before the first tick runs the step.
            JobCursor = target;
            JobEnd = r.lastFrame + 1;
            for (u32 tick = 1; vel->AppMode == AppModeLongJob && tick < 100; tick++) {
                if (tick == esc) keyState[kKeyEsc] = 1;
                vel->Run();
            }
            // Esc held before tick esc is expected to leave exactly esc new frames; for example,
            // esc 2 makes two.
            const u32 made = esc ? esc : toMake;
            // A range ending on the old last frame stretches to the new last frame.
            if (m.re == m.last()) m.re = m.last() + made;
            m.f.insert(m.f.end(), made, ModelFrame{kBlank, false});
            break;
        }
        case 20: { // the frame count typed smaller: the frames after it go
            if (m.n() == 1) break;
            // Keeps between 1 and n-1 frames, so at least one frame always goes.
            const u32 keep = 1 + Pick(m.n() - 1);
            log << "keep" << keep << ' ';
            // The sheet is committed on both sides before the job, because the job does not do it.
            vel->StoreCurrentFrame();
            m.Commit();
            vel->StartLongJob(DeleteFramesStep, "Deleting frames");
            JobBegin = JobCursor = keep;
            JobEnd = r.lastFrame;
            RunJob();
            m.f.resize(keep);
            m.cur = std::min(m.cur, m.last());
            m.rs = std::min(m.rs, m.last());
            m.re = std::min(m.re, m.last());
            m.sheet = m.Content(m.cur);
            m.changed = false;
            break;
        }
        // Flips to another frame, the same as case 2; the commit on leaving carries an original's
        // drawing to its clones.
        default: { // an original's drawing reaches its clones: commit by flipping
            u32 t = Pick(m.n());
            GoTo(t);
            m.Commit();
            m.cur = t;
            m.sheet = m.Content(t);
            log << "goto" << t << ' ';
            break;
        }
        }
    }

    // Runs any long job the function started to its end, so the model can be compared with
    // finished work.
    void Run(u32 fn, u32 arg) {
        log << fn << '(' << arg << ") ";
        vel->ExecuteFunction(fn, arg);
        RunJob();
    }

    // Everything the model says, compared; false at the first difference.
    bool Matches(std::string& why) {
        LayerRecord& r = Layer();
        std::ostringstream out;
        // The checks run in order, and only the first difference is reported.
        if (r.lastFrame != m.last())
            out << "lastFrame " << r.lastFrame << " want " << m.last();
        else if (r.rangeStart != m.rs || r.rangeEnd != m.re)
            out << "range " << r.rangeStart << '-' << r.rangeEnd << " want " << m.rs << '-' << m.re;
        else if (vel->currentFrame != m.cur || r.currentFrame != m.cur)
            out << "current " << vel->currentFrame << " want " << m.cur;
        else if (SheetMarks() != m.sheet)
            out << "sheet differs";
        else if ((vel->sheetChanged != 0) != m.changed)
            out << "sheetChanged " << vel->sheetChanged;
        else if (vel->AppMode != AppModeDrawing)
            out << "mode " << vel->AppMode;
        // The per-frame checks run only while nothing else differs: clone flags, drawings, and
        // shared frame and thumbnail objects against the flags.
        for (u32 i = 0; out.str().empty() && i <= m.last(); i++) {
            if (!r.frames[i] || !r.thumbs[i])
                out << "frame " << i << " has no picture";
            else if ((r.isClone[i] != 0) != m.f[i].clone)
                out << "frame " << i << " clone flag";
            else if (MarksOf(r.frames[i]) != m.Content(i))
                out << "frame " << i << " drawing";
            else if (i > 0 && (r.frames[i] == r.frames[i - 1]) != m.f[i].clone)
                out << "frame " << i << " sharing";
            else if (i > 0 && (r.thumbs[i] == r.thumbs[i - 1]) != m.f[i].clone)
                out << "thumbnail " << i << " sharing";
        }
        // The 40 entries past the last frame must hold no frame, no thumbnail and no clone flag.
        for (u32 i = m.n(); out.str().empty() && i < m.n() + 40; i++)
            if (r.frames[i] || r.thumbs[i] || r.isClone[i]) out << "entry " << i << " past the end";
        for (u32 i = 0; out.str().empty() && i < 64; i++)
            if (KeyMarks[vel->activeLayer][i] != m.keys[i]) out << "key " << i;
        why = out.str();
        return why.empty();
    }
};

// The plain build runs 2000 sequences; the sanitizer builds the first 500
// of them, 12000 steps, where each of the 23 operations still comes some
// five hundred times.
TEST_F(FrameModel, RandomSequencesMatchTheModel) {
    // 24 steps per sequence, which is also the frame cap the operations keep.
    const u32 kSequences = kSanitized ? 500 : 2000, kSteps = 24;
    const u32 baseSeed = 20261214;
    for (u32 seq = 0; seq < kSequences; seq++) {
        // Each sequence's seed is the base plus its index, so the seed printed on a failure
        // replays that sequence.
        const u32 seed = baseSeed + seq;
        rng.seed(seed);
        log.str("");
        Lay("A");
        m = Model{};
        // The model starts from whatever Lay("A") put on the sheet.
        m.sheet = SheetMarks();
        m.f[0].px = m.sheet;
        // Lay does not touch key marks, so they are cleared here before each sequence.
        for (u32 i = 0; i < 64; i++)
            KeyMarks[0][i] = 0;
        for (u32 step = 0; step < kSteps; step++) {
            Step();
            std::string why;
            if (!Matches(why)) {
                FAIL() << "seed " << seed << " step " << step << ": " << why
                       << "\n  ops: " << log.str() << "\n  layer: " << Pattern();
            }
        }
    }
}

} // namespace
