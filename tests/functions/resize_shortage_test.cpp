// A sheet resize that meets a shortage which comes and goes: one allocation
// refused with everything after it served, or memory (or the headroom) gone
// for one tick and back at the next. Whatever tick it falls in, the resize
// ends with every frame of the new size, as a resize with memory to spare
// leaves them, or with every frame as it was, and the animation saves and
// loads back either way. A large frame that cannot be fitted while smaller
// ones after it can must not leave a sheet of two sizes.
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "shell/platform/memory_reserve.h"
#include "tests/filereq/anim_read.h"
#include "tests/functions/frame_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

using frametest::FrameFixture;

// Six layers, clones on some of them (runs of clones that cross the ticks
// of the job), the longest five frames: the job takes five ticks, the last
// of them its end; at frame 4 (tick 3) every layer holds a clone or
// nothing, so that tick fits no frame.
const char* const kPatterns[kLayerCount] = {"ABbbC", "DdEe", "F", "Gg", "H", "IJ"};
constexpr int kJobTicks = 5;
// The tick that fits no frame, and so allocates nothing; every other tick
// of the job allocates.
constexpr int kTickFittingNoFrame = 3;

// One entry of a layer: its clone flag, whether it holds the very objects
// of the entry before it, the objects and what they hold.
struct EntryLook {
    u32 isClone = 0;
    bool sharesFrame = false, sharesThumb = false;
    const CPackedFrame* frame = nullptr;
    const CPackedFrame* thumb = nullptr;
    u32 frameSize = 0;
    std::vector<u8> picture, thumbnail;
    bool SameContent(const EntryLook& o) const {
        return isClone == o.isClone && sharesFrame == o.sharesFrame &&
               sharesThumb == o.sharesThumb && frameSize == o.frameSize && picture == o.picture &&
               thumbnail == o.thumbnail;
    }
};

// Everything a resize changes.
struct AnimationLook {
    u32 width = 0, height = 0;
    std::vector<std::vector<EntryLook>> layers;
    std::vector<u8> sheet, layout;
    const UndoRecord* undo = nullptr;
    // The same pictures, sharing and size, whatever objects hold them.
    bool SameContent(const AnimationLook& o) const {
        if (width != o.width || height != o.height || sheet != o.sheet || layout != o.layout ||
            layers.size() != o.layers.size())
            return false;
        for (size_t L = 0; L < layers.size(); L++) {
            if (layers[L].size() != o.layers[L].size()) return false;
            for (size_t i = 0; i < layers[L].size(); i++)
                if (!layers[L][i].SameContent(o.layers[L][i])) return false;
        }
        return true;
    }
    // The very objects and undo copies too: nothing was touched.
    bool Identical(const AnimationLook& o) const {
        if (!SameContent(o) || undo != o.undo) return false;
        for (size_t L = 0; L < layers.size(); L++)
            for (size_t i = 0; i < layers[L].size(); i++)
                if (layers[L][i].frame != o.layers[L][i].frame ||
                    layers[L][i].thumb != o.layers[L][i].thumb)
                    return false;
        return true;
    }
    // How many frame objects hold a picture of w x h, out of how many.
    std::string SizesSaid(u32 w, u32 h) const {
        u32 of = 0, all = 0;
        for (const auto& layer : layers)
            for (const EntryLook& e : layer)
                if (e.frame && !e.sharesFrame) {
                    all++;
                    of += e.frameSize == w * h;
                }
        return std::to_string(of) + " of " + std::to_string(all) + " pictures are " +
               std::to_string(w) + " x " + std::to_string(h);
    }
};

std::vector<u8> Unpacked(const FrameRef& f) {
    std::vector<u8> out(f ? f->rawSize : 0);
    if (f) {
        EXPECT_EQ(f->Unpack(out.data(), out.size()), 1u);
    }
    return out;
}

enum class Shortage {
    kOneRefused,  // the nth allocation of the tick refused, every other one served
    kTickRefused, // every allocation of the tick refused
    kNoHeadroom,  // the reserve finds no headroom during the tick
};

const char* NameOf(Shortage s) {
    switch (s) {
    case Shortage::kOneRefused:
        return "one allocation refused";
    case Shortage::kTickRefused:
        return "every allocation of the tick refused";
    case Shortage::kNoHeadroom:
        return "no headroom for the tick";
    }
    return "";
}

struct ResizeShortage : FrameFixture {
    harness::TempDir dir;

    // The animation at the fixture's size, with an undo copy and a clone
    // current.
    void LayAnimation() {
        sheetWidth = kWidth;
        sheetHeight = kHeight;
        ASSERT_TRUE(vel->ResizePixelBuffers());
        vel->FreeUndoLists();
        for (u32 L = kLayerCount; L-- > 0;)
            LayOn(L, kPatterns[L]);
        vel->layoutSheet.Fill(BlankPaper);
        vel->layoutSheet[3] = 70;  // black ink: red on a resized layout
        vel->layoutSheet[4] = 200; // red ink
        GoTo(2);
        ASSERT_TRUE(vel->PushUndo());
    }

    AnimationLook Look() {
        AnimationLook a;
        a.width = sheetWidth;
        a.height = sheetHeight;
        for (const LayerRecord& r : vel->layers) {
            a.layers.emplace_back();
            for (u32 i = 0; i <= r.lastFrame + 1 && i < MaxFramesPerLayer; i++) {
                EntryLook e;
                e.isClone = r.isClone[i];
                e.sharesFrame = i > 0 && r.frames[i] && r.frames[i] == r.frames[i - 1];
                e.sharesThumb = i > 0 && r.thumbs[i] && r.thumbs[i] == r.thumbs[i - 1];
                e.frame = r.frames[i].get();
                e.thumb = r.thumbs[i].get();
                e.frameSize = r.frames[i] ? r.frames[i]->rawSize : 0;
                e.picture = Unpacked(r.frames[i]);
                e.thumbnail = Unpacked(r.thumbs[i]);
                a.layers.back().push_back(std::move(e));
            }
        }
        // Past the sheet's pixels the buffers hold nothing that is shown.
        const u32 n = vel->SheetBytes();
        EXPECT_GE(vel->sheet.size(), n);
        EXPECT_GE(vel->layoutSheet.size(), n);
        a.sheet.assign(vel->sheet.data(), vel->sheet.data() + n);
        a.layout.assign(vel->layoutSheet.data(), vel->layoutSheet.data() + n);
        a.undo = vel->undoHead;
        return a;
    }

    std::string Heading() {
        const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
        return heading && vel->AppMode == AppModeSaveFailed ? heading->text : "";
    }

    // Saves every layer and reads the file back at the sheet's size; ""
    // when the pictures, thumbnails and clone flags read are those of the
    // layers, else what went wrong.
    std::string SaveAndLoad() {
        const std::string path = dir.File("resized.KEL");
        AnimFileWriter w;
        AnimSaveSource src;
        src.sheet = vel.get();
        src.sheetWidth = sheetWidth;
        src.sheetHeight = sheetHeight;
        if (!w.Begin(path.c_str(), true, src)) return "save: " + w.Error();
        while (!w.AllFramesWritten())
            if (!w.Step(64)) return "save: " + w.Error();
        if (!w.Finish()) return "save: " + w.Error();
        AnimDocument doc;
        const std::string error =
            filereq_test::ReadWhole(path, true, &doc, sheetWidth, sheetHeight, 3);
        if (!error.empty()) return "load: " + error;
        if (doc.width != sheetWidth || doc.height != sheetHeight) return "load: another size";
        for (u32 L = 0; L < kLayerCount; L++) {
            const LayerRecord& r = vel->layers[L];
            const AnimLayerData& d = doc.layers[L];
            if (d.lastFrame != r.lastFrame) return "load: another length";
            for (u32 i = 0; i <= r.lastFrame; i++)
                if (d.isClone[i] != r.isClone[i] ||
                    Unpacked(d.frames[i]) != Unpacked(r.frames[i]) ||
                    Unpacked(d.thumbs[i]) != Unpacked(r.thumbs[i]))
                    return "load: frame " + std::to_string(i + 1) + " of layer " + char('A' + L) +
                           " differs";
        }
        return "";
    }

    // What a run of the job met in the tick of the shortage.
    enum class Met {
        kJobOver, // the job had ended before that tick
        kShortage,
        kNothing, // nothing was refused
    };

    // Starts the resize and runs its ticks, the shortage in tick `tick`, to
    // the end. The shortage took place when an allocation was refused or,
    // for the headroom, when the job asked for it and let the reserve go.
    Met ResizeShortInTick(i32 method, u32 W, u32 H, int tick, Shortage s, size_t nth) {
        ResizeMethod = method;
        EXPECT_TRUE(StartSheetResize(*vel, W, H));
        for (int t = 0; t < tick && vel->AppMode == AppModeLongJob; t++)
            vel->Run();
        if (vel->AppMode != AppModeLongJob) return Met::kJobOver;
        const size_t before = harness::MemoryShortage::Refused();
        bool shortageCame = false;
        switch (s) {
        case Shortage::kOneRefused: {
            harness::MemoryShortage shortage(1, nth - 1, 1);
            vel->Run();
            break;
        }
        case Shortage::kTickRefused: {
            harness::MemoryShortage shortage(1);
            vel->Run();
            break;
        }
        case Shortage::kNoHeadroom:
            EXPECT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
            vel->Run();
            shortageCame = memory_reserve::Short();
            memory_reserve::Remove();
            break;
        }
        if (s != Shortage::kNoHeadroom) shortageCame = harness::MemoryShortage::Refused() > before;
        RunJob(100);
        return shortageCame ? Met::kShortage : Met::kNothing;
    }
};

TEST_F(ResizeShortage, AShortageThatComesAndGoesLeavesEveryFrameNewOrEveryFrameOld) {
    struct Size {
        u32 w, h;
    };
    const Size sizes[] = {{kWidth * 2, kHeight * 2}, {kWidth * 3 / 4, kMinSheetHeight}};
    for (i32 method = 1; method <= 3; method++) {
        for (const Size& size : sizes) {
            // What the resize leaves with memory to spare.
            LayAnimation();
            ResizeMethod = method;
            ASSERT_TRUE(StartSheetResize(*vel, size.w, size.h));
            ASSERT_EQ(RunJob(100), kJobTicks);
            ASSERT_EQ(sheetWidth, size.w);
            const AnimationLook resized = Look();
            ASSERT_EQ(SaveAndLoad(), "");
            int kept = 0, changed = 0;
            for (int tick = 0; tick < kJobTicks; tick++) {
                for (Shortage s :
                     {Shortage::kOneRefused, Shortage::kTickRefused, Shortage::kNoHeadroom}) {
                    const size_t tries = s == Shortage::kOneRefused ? 200 : 1;
                    for (size_t nth = 1; nth <= tries; nth++) {
                        const std::string name =
                            "method " + std::to_string(method) + ", to " + std::to_string(size.w) +
                            " x " + std::to_string(size.h) + ", tick " + std::to_string(tick) +
                            ", " + NameOf(s) +
                            (s == Shortage::kOneRefused ? " (the " + std::to_string(nth) + ")"
                                                        : "");
                        SCOPED_TRACE(name);
                        LayAnimation();
                        const AnimationLook before = Look();
                        const Met met = ResizeShortInTick(method, size.w, size.h, tick, s, nth);
                        if (met == Met::kJobOver) break;
                        // Every tick but the one that fits no frame allocates,
                        // and every tick asks for headroom: a shortage planned
                        // there that refused nothing proves nothing.
                        const bool planned = s == Shortage::kNoHeadroom ||
                                             (tick != kTickFittingNoFrame &&
                                              (s == Shortage::kTickRefused || nth == 1));
                        if (planned) {
                            ASSERT_EQ(met, Met::kShortage) << "the planned shortage never came";
                        }
                        // Refusing the nth allocation of a tick that made fewer.
                        if (s == Shortage::kOneRefused && met == Met::kNothing) break;
                        ASSERT_NE(vel->AppMode, u32(AppModeLongJob));
                        const AnimationLook after = Look();
                        if (sheetWidth == size.w && sheetHeight == size.h) {
                            changed++;
                            ASSERT_TRUE(after.SameContent(resized))
                                << "the sheet is " << sheetWidth << " x " << sheetHeight
                                << " but not every frame is as a resize with memory to spare "
                                   "leaves it: "
                                << after.SizesSaid(size.w, size.h);
                            EXPECT_EQ(vel->undoHead, nullptr);
                            EXPECT_EQ(Heading(), "");
                        } else {
                            kept++;
                            ASSERT_TRUE(after.Identical(before))
                                << "the sheet kept its size but the animation changed: "
                                << after.SizesSaid(kWidth, kHeight);
                            EXPECT_EQ(Heading(), "Sheet not resized");
                            EXPECT_STREQ(vel->saveFailureText,
                                         "Not enough memory to resize the sheet; the animation "
                                         "was not changed.");
                        }
                        ASSERT_EQ(SaveAndLoad(), "");
                        if (!Heading().empty()) {
                            session.Tap(SDLK_SPACE);
                            session.Pass(*vel);
                        }
                        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
                    }
                }
            }
            // The shortages reached the job: some runs gave it up, and
            // those short in tick 3, which fits no frame, finished it.
            EXPECT_GT(kept, 0) << method;
            EXPECT_GT(changed, 0) << method;
        }
    }
    sheetWidth = kWidth;
    sheetHeight = kHeight;
}

} // namespace
