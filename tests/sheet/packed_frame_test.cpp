#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <random>
#include <vector>

#include "sheet/frame_block.h"
#include "sheet/packed_frame.h"
#include "sheet_fixture.h"
#include "shell/platform/safe_file.h"
#include "tests/harness/plain_runs.h"

namespace {

std::vector<u8> Packed(const std::vector<u8>& raw) {
    CPackedFrame f;
    EXPECT_EQ(f.Pack(raw.data(), u32(raw.size())), 1u);
    EXPECT_EQ(f.rawSize, raw.size());
    return std::vector<u8>(f.data, f.data + f.packedSize);
}

std::vector<u8> RoundTrip(const std::vector<u8>& raw) {
    CPackedFrame f;
    f.Pack(raw.data(), u32(raw.size()));
    std::vector<u8> out(raw.size() + 16, 0xEE);
    EXPECT_EQ(f.Unpack(out.data(), raw.size()), 1u);
    EXPECT_EQ(out[raw.size()], 0xEE) << "wrote past the picture";
    out.resize(raw.size());
    return out;
}

std::vector<u8> Seq(std::initializer_list<int> v) {
    return std::vector<u8>(v.begin(), v.end());
}

} // namespace

TEST(PackedFrame, PacksTheReferenceInputsByteForByte) {
    struct Case {
        const char* what;
        std::vector<u8> raw, packed;
    };
    std::vector<u8> distinct124(124);
    for (int i = 0; i < 124; i++)
        distinct124[i] = u8(i % 2 ? 100 : 101);
    std::vector<u8> lit(distinct124.begin(), distinct124.begin() + 123);
    std::vector<u8> expect124 = {251};
    expect124.insert(expect124.end(), lit.begin(), lit.end());
    expect124.push_back(129);
    expect124.push_back(distinct124[123]);

    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", Seq({77}), Seq({129, 77})},
        {"two equal", Seq({5, 5}), Seq({0, 2, 5})},
        {"a b b", Seq({1, 2, 2}), Seq({129, 1, 0, 2, 2})},
        {"1000 blue", std::vector<u8>(1000, 150), Seq({3, 232, 150})},
        {"124 alternating", distinct124, expect124},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Packed(c.raw), c.packed) << c.what;
}

TEST(PackedFrame, BlankDefaultFramePacksInto39Bytes) {
    std::vector<u8> blank(720 * 576, 127);
    std::vector<u8> p = Packed(blank);
    ASSERT_EQ(p.size(), 39u);
    for (int r = 0; r < 12; r++)
        EXPECT_EQ((p[3 * r] << 8) | p[3 * r + 1], 32760) << r;
    EXPECT_EQ((p[36] << 8) | p[37], 21600);
    EXPECT_EQ(RoundTrip(blank), blank);
}

TEST(PackedFrame, AnyImageUnpacksToItself) {
    std::mt19937 rng(1);
    std::vector<std::vector<u8>> images;
    images.push_back(PencilDrawing(720, 576));
    images.push_back(PencilDrawing(33, 47, 3));
    std::vector<u8> noise(70001);
    for (auto& b : noise)
        b = u8(rng());
    images.push_back(noise);
    // Worst case for the packer: pairs and singles alternating.
    std::vector<u8> worst;
    for (int i = 0; i < 30000; i++) {
        u8 v = u8(i * 2);
        worst.push_back(v);
        worst.push_back(v);
        worst.push_back(u8(v + 1));
    }
    images.push_back(worst);
    // Runs at and just past the longest run length, of every byte value.
    std::vector<u8> runs;
    for (int v = 0; v < 256; v += 51)
        runs.insert(runs.end(), 32760 + v % 3, u8(v));
    images.push_back(runs);
    for (const auto& img : images) {
        EXPECT_EQ(RoundTrip(img), img);
        EXPECT_LE(Packed(img).size(), CPackedFrame::MaxPackedSize(img.size()));
    }
}

TEST(PackedFrame, PacksExactlyAsTheByteByByteRuleDoes) {
    // The packer compares many bytes at a time; it must give the very bytes
    // that the rule taken one byte at a time gives, which files store.
    auto Reference = [](const std::vector<u8>& src) {
        std::vector<u8> out;
        const size_t n = src.size();
        size_t i = 0;
        while (i < n) {
            size_t count = 1;
            while (i + count < n && count < 32760 && src[i + count] == src[i])
                count++;
            if (count >= 2) {
                out.insert(out.end(), {u8(count >> 8), u8(count & 255), src[i]});
                i += count;
                continue;
            }
            const size_t start = i;
            while (i < n && i - start < 123 && !(i + 1 < n && src[i] == src[i + 1]))
                i++;
            out.push_back(u8(128 + (i - start)));
            out.insert(out.end(), src.begin() + start, src.begin() + i);
        }
        return out;
    };
    std::mt19937 rng(11);
    std::vector<std::vector<u8>> images;
    images.push_back(PencilDrawing(721, 577, 4));
    for (size_t n : {1, 2, 7, 8, 9, 10, 15, 16, 17, 63, 64, 65, 124, 200, 4099}) {
        std::vector<u8> img(n);
        for (auto& b : img) // few values: runs of every length, literals cut anywhere
            b = u8(rng() % 3 == 0 ? 127 : 64 + rng() % 4);
        images.push_back(img);
        for (auto& b : img)
            b = u8(rng());
        images.push_back(img);
    }
    // Literals of 122..125 bytes ending at, before and after the limit, a
    // run starting right after them, and runs of 32759..32762 bytes.
    for (int len : {122, 123, 124, 125, 250}) {
        std::vector<u8> img;
        for (int k = 0; k < len; k++)
            img.push_back(u8(k));
        img.insert(img.end(), 70, 127);
        images.push_back(img);
    }
    for (int len : {32759, 32760, 32761, 32762, 65521}) {
        std::vector<u8> img(size_t(len), 90);
        img.push_back(91);
        images.push_back(img);
    }
    for (const auto& img : images)
        EXPECT_EQ(Packed(img), Reference(img)) << img.size() << " bytes";
}

TEST(PackedFrame, UnpackStopsAtItsDestination) {
    CPackedFrame f;
    std::vector<u8> blank(1000, 127);
    f.Pack(blank.data(), 1000);
    std::vector<u8> out(1200, 0);
    EXPECT_EQ(f.Unpack(out.data(), 999), 0u);
    EXPECT_EQ(out[999], 0) << "a run must not cross the destination's end";

    // A roomier destination: the bytes past the picture are left alone.
    std::vector<u8> img = PencilDrawing(61, 37);
    CPackedFrame d;
    d.Pack(img.data(), u32(img.size()));
    std::vector<u8> roomy(img.size() + 100, 0xEE);
    ASSERT_EQ(d.Unpack(roomy.data(), roomy.size()), 1u);
    EXPECT_TRUE(std::equal(img.begin(), img.end(), roomy.begin()));
    EXPECT_EQ(std::count(roomy.begin() + img.size(), roomy.end(), 0xEE), 100);

    // Damaged streams: a literal longer than the stream, a cut-off run.
    const std::vector<u8> damaged[] = {Seq({200, 1, 2}), Seq({0, 5}), Seq({127, 255, 9})};
    for (const auto& d : damaged) {
        CPackedFrame g;
        g.data = new u8[d.size()];
        std::memcpy(g.data, d.data(), d.size());
        g.packedSize = u32(d.size());
        std::vector<u8> small(16, 0);
        EXPECT_EQ(g.Unpack(small.data(), small.size()), 0u);
    }
}

TEST(PackedFrame, MeasureStreamFollowsTheRecordsAtEveryLength) {
    // Records of every kind, literals up to the longest, cut at every length
    // around where the measuring stops checking each record's bounds.
    std::mt19937 rng(5);
    std::vector<u8> stream;
    while (stream.size() < 700) {
        if (rng() % 2) {
            const u32 len = rng() % 5 == 0 ? 127 : rng() % 8;
            stream.push_back(u8(128 + len));
            for (u32 k = 0; k < len; k++)
                stream.push_back(u8(rng()));
        } else {
            stream.insert(stream.end(), {u8(rng() % 128), u8(rng()), u8(rng())});
        }
    }
    for (u32 size = 0; size <= stream.size(); size++) {
        // The rule, one record at a time.
        const plain_runs::Decoded want = plain_runs::Decode(stream.data(), size);
        u64 produced = 0;
        EXPECT_EQ(CPackedFrame::MeasureStream(stream.data(), size, &produced), want.whole) << size;
        EXPECT_EQ(produced, want.produced) << size;
    }
    // Measured side by side, every cut at once in an order that puts short
    // and long streams in the same group of four, each gives its own answer.
    std::vector<u32> sizes;
    for (u32 size = 0; size <= stream.size(); size++)
        sizes.push_back(size % 3 == 0 ? u32(stream.size()) - size : size);
    std::vector<const u8*> streams(sizes.size(), stream.data());
    std::vector<u64> produced(sizes.size(), 99);
    std::unique_ptr<bool[]> whole(new bool[sizes.size()]);
    CPackedFrame::MeasureStreams(streams.data(), sizes.data(), sizes.size(), produced.data(),
                                 whole.get());
    for (size_t k = 0; k < sizes.size(); k++) {
        u64 one = 0;
        EXPECT_EQ(whole[k], CPackedFrame::MeasureStream(stream.data(), sizes[k], &one)) << k;
        EXPECT_EQ(produced[k], one) << k;
    }
}

TEST(PackedFrame, MeasuringAgreesWithAPlainDecodingOfAnyStream) {
    // Streams of every length: whole records of every kind (runs of 1, 2,
    // 32767 and any count, literals of every length), the same cut short
    // within a record, and bytes at random. Each measured alone and all of
    // them side by side must give what a plain decoding gives.
    std::mt19937 rng(44);
    auto records = [&](std::vector<u8>& s, size_t n) {
        while (s.size() < n) {
            const size_t room = n - s.size();
            if (room >= 3 && rng() % 2) {
                static const u32 counts[] = {1, 2, 32767, 0};
                const u32 c = rng() % 5 < 4 ? counts[rng() % 4] : rng() % 32768;
                s.insert(s.end(), {u8(c >> 8), u8(c), u8(rng())});
            } else {
                const size_t most = std::min<size_t>(room - 1, 127);
                const size_t len = rng() % 4 == 0 ? most : rng() % (std::min<size_t>(most, 9) + 1);
                s.push_back(u8(128 + len));
                for (size_t k = 0; k < len; k++)
                    s.push_back(u8(rng()));
            }
        }
    };
    std::vector<std::vector<u8>> streams;
    for (size_t length = 0; length <= 640; length++) {
        std::vector<u8> whole, cut, noise(length);
        records(whole, length);
        ASSERT_TRUE(plain_runs::Decode(whole.data(), whole.size()).whole) << length;
        records(cut, length + 1 + rng() % 130);
        cut.resize(length);
        for (u8& b : noise)
            b = u8(rng());
        streams.insert(streams.end(), {whole, cut, noise});
    }
    std::shuffle(streams.begin(), streams.end(), rng);
    std::vector<const u8*> data;
    std::vector<u32> sizes;
    size_t damaged = 0;
    for (const auto& s : streams) {
        const plain_runs::Decoded want = plain_runs::Decode(s.data(), s.size());
        damaged += !want.whole;
        u64 produced = 0;
        EXPECT_EQ(CPackedFrame::MeasureStream(s.data(), u32(s.size()), &produced), want.whole)
            << s.size() << " bytes";
        EXPECT_EQ(produced, want.produced) << s.size() << " bytes";
        data.push_back(s.data());
        sizes.push_back(u32(s.size()));
    }
    EXPECT_GT(damaged, streams.size() / 4);
    // Side by side in groups of every size up to twice the lanes and one
    // more, so that lanes are taken up and given back at every point.
    for (size_t group = 1; group <= 9; group++) {
        std::vector<u64> produced(streams.size(), 99);
        std::unique_ptr<bool[]> whole(new bool[streams.size()]);
        for (size_t at = 0; at < streams.size(); at += group) {
            const size_t n = std::min(group, streams.size() - at);
            CPackedFrame::MeasureStreams(&data[at], &sizes[at], n, &produced[at], &whole[at]);
        }
        for (size_t k = 0; k < streams.size(); k++) {
            const plain_runs::Decoded want = plain_runs::Decode(data[k], sizes[k]);
            ASSERT_EQ(whole[k], want.whole) << sizes[k] << " bytes, groups of " << group;
            ASSERT_EQ(produced[k], want.produced) << sizes[k] << " bytes, groups of " << group;
        }
    }
}

// ------------------------------------------------------------ FRME chunks

namespace {

struct MemFile {
    explicit MemFile(const std::vector<u8>& bytes) {
        f = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~MemFile() { std::fclose(f); }
    FILE* f;
};

std::vector<u8> Chunk(const CPackedFrame& frame) {
    FILE* f = std::tmpfile();
    EXPECT_EQ(frame.WriteFRME(f), 1u);
    std::vector<u8> bytes(size_t(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// A file of chunks: the pictures given, each packed.
std::vector<u8> Chunks(const std::vector<std::vector<u8>>& pictures) {
    std::vector<u8> bytes;
    for (const auto& img : pictures) {
        CPackedFrame f;
        f.Pack(img.data(), u32(img.size()));
        const std::vector<u8> c = Chunk(f);
        bytes.insert(bytes.end(), c.begin(), c.end());
    }
    return bytes;
}

std::vector<u8> Unpacked(const CPackedFrame& f) {
    std::vector<u8> out(f.rawSize);
    EXPECT_EQ(f.Unpack(out.data(), out.size()), 1u);
    return out;
}

} // namespace

TEST(FrameChunk, WritesAndReadsBack) {
    std::vector<u8> img = PencilDrawing(64, 40);
    CPackedFrame frame;
    frame.Pack(img.data(), u32(img.size()));
    std::vector<u8> bytes = Chunk(frame);
    ASSERT_EQ(bytes.size(), 8 + frame.packedSize);
    EXPECT_EQ(std::memcmp(bytes.data(), "FRME", 4), 0);
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | u32(bytes[7]) << 24, frame.packedSize);

    // Two chunks one after the other, as the files hold them.
    std::vector<u8> two = bytes;
    two.insert(two.end(), bytes.begin(), bytes.end());
    MemFile file(two);
    for (int i = 0; i < 2; i++) {
        CPackedFrame back;
        ASSERT_EQ(back.ReadFRME(file.f, u32(img.size())), 1u);
        EXPECT_EQ(back.rawSize, img.size());
        std::vector<u8> out(img.size());
        ASSERT_EQ(back.Unpack(out.data(), out.size()), 1u);
        EXPECT_EQ(out, img);
    }
    EXPECT_EQ(frame.WriteFRME(static_cast<FILE*>(nullptr)), 0u);
    CPackedFrame none;
    EXPECT_EQ(none.ReadFRME(nullptr, 10), 0u);
}

TEST(FrameChunk, SafeWriterGetsTheSameBytes) {
    std::vector<u8> img = PencilDrawing(50, 50);
    CPackedFrame frame;
    frame.Pack(img.data(), u32(img.size()));
    char path[] = "/tmp/frme_safe_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    SafeFileWriter w;
    ASSERT_TRUE(w.Open(path));
    EXPECT_EQ(frame.WriteFRME(w), 1u);
    ASSERT_TRUE(w.Commit());
    FILE* f = std::fopen(path, "rb");
    std::vector<u8> got(8 + frame.packedSize + 1);
    EXPECT_EQ(std::fread(got.data(), 1, got.size(), f), got.size() - 1);
    std::fclose(f);
    std::remove(path);
    got.pop_back();
    EXPECT_EQ(got, Chunk(frame));
}

TEST(FrameChunk, RefusesDamagedChunksAndKeepsTheOldFrame) {
    const std::vector<u8> img = PencilDrawing(40, 30);
    const std::vector<u8> good = Chunks({img});
    const u32 n = u32(img.size());

    std::vector<std::pair<const char*, std::vector<u8>>> bad;
    for (int i = 0; i < 4; i++) {
        auto b = good;
        b[i] ^= 0x20;
        bad.push_back({"tag byte changed", b});
    }
    bad.push_back({"empty file", {}});
    bad.push_back({"tag only", std::vector<u8>(good.begin(), good.begin() + 4)});
    bad.push_back({"size cut", std::vector<u8>(good.begin(), good.begin() + 6)});
    bad.push_back({"stream cut", std::vector<u8>(good.begin(), good.end() - 1)});
    auto huge = good;
    huge[4] = huge[5] = huge[6] = huge[7] = 0xff;
    bad.push_back({"size 4 GB", huge});
    auto longer = good; // one more run than the picture holds
    longer[4] += 3;
    longer.insert(longer.end(), {0, 9, 64});
    bad.push_back({"decodes too long", longer});
    auto cut = good; // a record cut by the declared size
    cut[4] -= 1;
    bad.push_back({"record cut by the size", cut});

    // Each read on its own, and carved from a block as a file's reader does.
    for (const bool carved : {false, true})
        for (const auto& [what, bytes] : bad) {
            SCOPED_TRACE(carved ? "carved from a block" : "on its own");
            CPackedFrame frame;
            frame.Pack(img.data(), n);
            const u8* oldData = frame.data;
            const u32 oldSize = frame.packedSize;
            MemFile file(bytes);
            FrameBlockCursor region;
            u64 left = bytes.size();
            EXPECT_EQ(
                carved ? frame.ReadFRME(file.f, n, &left, &region) : frame.ReadFRME(file.f, n), 0u)
                << what;
            region.Drop();
            EXPECT_EQ(FrameBlock::Live(), 0u) << what << ": a refused chunk keeps no block";
            EXPECT_EQ(frame.data, oldData) << what;
            EXPECT_EQ(frame.packedSize, oldSize) << what;
            std::vector<u8> out(n);
            EXPECT_EQ(frame.Unpack(out.data(), n), 1u) << what;
            EXPECT_EQ(out, img) << what;
        }

    // The same good chunk read as a thumbnail does not fit and is refused.
    MemFile file(good);
    CPackedFrame thumb;
    EXPECT_EQ(thumb.ReadFRME(file.f, 1620), 0u);
    EXPECT_EQ(thumb.data, nullptr);
}

TEST(FrameChunk, AKnownLengthBoundsTheChunkAndCountsDown) {
    const std::vector<u8> img = PencilDrawing(40, 30);
    const std::vector<u8> good = Chunks({img});
    const u32 n = u32(img.size());
    // Bytes left as the reader counts them, whatever the file holds after.
    struct Case {
        u64 left;
        bool read;
    } cases[] = {{good.size(), true},
                 {good.size() + 100, true},
                 {good.size() - 1, false},
                 {7, false},
                 {0, false}};
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        bytes.resize(good.size() + 200, 0);
        MemFile file(bytes);
        CPackedFrame frame;
        u64 left = c.left;
        EXPECT_EQ(frame.ReadFRME(file.f, n, &left), c.read ? 1u : 0u) << c.left;
        if (c.read) {
            EXPECT_EQ(left, c.left - good.size()) << c.left;
        }
    }
    // Not known (a pipe): the chunk is read in bounded pieces all the same.
    MemFile file(good);
    CPackedFrame frame;
    EXPECT_EQ(frame.ReadFRME(file.f, n, nullptr), 1u);
}

TEST(FrameBlocks, CarvedFramesKeepTheirBlockForAsLongAsAnyOfThemLives) {
    const std::vector<std::vector<u8>> pictures = {
        PencilDrawing(40, 30, 1), PencilDrawing(40, 30, 2), PencilDrawing(40, 30, 3)};
    const u32 n = 40 * 30;
    const std::vector<u8> bytes = Chunks(pictures);
    MemFile file(bytes);
    u64 left = bytes.size();
    FrameBlockCursor region;
    FrameRef frames[3];
    for (int k = 0; k < 3; k++) {
        frames[k] = FrameRef::Make();
        ASSERT_EQ(frames[k]->ReadFRME(file.f, n, &left, &region), 1u) << k;
    }
    EXPECT_EQ(left, 0u);
    region.Drop();
    ASSERT_NE(frames[0]->Block(), nullptr);
    EXPECT_EQ(frames[1]->Block(), frames[0]->Block()) << "one block for a short file";
    EXPECT_EQ(frames[2]->Block(), frames[0]->Block());
    EXPECT_EQ(FrameBlock::Live(), 1u);

    // A clone shares the frame; a copy and a repacked frame own their bytes.
    FrameRef clone = frames[1];
    CPackedFrame copy;
    ASSERT_EQ(copy.CopyFrom(*frames[2]), 1u);
    EXPECT_EQ(copy.Block(), nullptr);
    ASSERT_EQ(frames[0]->Pack(pictures[2].data(), n), 1u);
    EXPECT_EQ(frames[0]->Block(), nullptr);
    frames[1] = nullptr;
    frames[2] = nullptr;
    EXPECT_EQ(FrameBlock::Live(), 1u) << "the clone still holds its bytes";
    EXPECT_EQ(Unpacked(*clone), pictures[1]);
    EXPECT_EQ(Unpacked(copy), pictures[2]);
    EXPECT_EQ(Unpacked(*frames[0]), pictures[2]);
    clone = nullptr;
    EXPECT_EQ(FrameBlock::Live(), 0u) << "the last frame gave the block back";
}

TEST(FrameBlocks, ChunksCheckedTogetherStopAtTheFirstRefusedOne) {
    const u32 n = 40 * 30;
    std::vector<std::vector<u8>> pictures;
    for (u32 k = 0; k < 9; k++)
        pictures.push_back(PencilDrawing(40, 30, 10 + k));
    std::vector<u8> bytes = Chunks(pictures);
    // The sixth chunk gets one more run than its picture holds.
    size_t at = 0;
    for (int k = 0; k < 5; k++)
        at += 8 + (bytes[at + 4] | bytes[at + 5] << 8);
    const size_t size = bytes[at + 4] | bytes[at + 5] << 8;
    bytes.insert(bytes.begin() + long(at + 8 + size), {0, 5, 127});
    bytes[at + 4] = u8(size + 3);
    bytes[at + 5] = u8((size + 3) >> 8);
    MemFile file(bytes);
    u64 left = bytes.size();
    FrameBlockCursor region;
    std::vector<FrameRef> frames;
    std::vector<CPackedFrame::PendingChunk> chunks(9);
    const std::vector<u8> old = PencilDrawing(40, 30, 99);
    for (u32 k = 0; k < 9; k++) {
        frames.push_back(FrameRef::Make());
        frames[k]->Pack(old.data(), n);
        chunks[k].frame = frames[k].get();
        chunks[k].rawSize = n;
        ASSERT_TRUE(CPackedFrame::ReadChunkBytes(file.f, &left, &region, chunks[k])) << k;
    }
    EXPECT_EQ(CPackedFrame::AcceptChunks(chunks.data(), chunks.size(), &region), 5u);
    for (u32 k = 0; k < 9; k++) {
        EXPECT_EQ(Unpacked(*frames[k]), k < 5 ? pictures[k] : old) << k;
        EXPECT_EQ(frames[k]->Block() != nullptr, k < 5) << k;
    }
    region.Drop();
    frames.clear();
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

TEST(FrameBlocks, ARunOfChunksIsCarvedAcrossSpansAndBlocksAndTheStreamStandsAfterIt) {
    // 70 chunks of literals, about a megabyte each and each a different
    // length, so spans and blocks end in the middle of chunks; after them
    // bytes of something else.
    std::mt19937 rng(5);
    std::vector<std::vector<u8>> streams;
    std::vector<u32> raw;
    std::vector<u8> bytes;
    for (u32 k = 0; k < 70; k++) {
        const u32 records = 8192 - (k * 373) % 1000;
        std::vector<u8> stream(size_t(records) * 128);
        for (size_t r = 0; r < stream.size(); r += 128) {
            stream[r] = 128 + 127;
            for (size_t b = 1; b < 128; b++)
                stream[r + b] = u8(rng());
        }
        const u8 head[8] = {'F',
                            'R',
                            'M',
                            'E',
                            u8(stream.size()),
                            u8(stream.size() >> 8),
                            u8(stream.size() >> 16),
                            u8(stream.size() >> 24)};
        bytes.insert(bytes.end(), head, head + 8);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        streams.push_back(std::move(stream));
        raw.push_back(records * 127);
    }
    const char tail[] = "SOUND";
    bytes.insert(bytes.end(), tail, tail + 5);

    MemFile file(bytes);
    u64 left = bytes.size();
    FrameBlockCursor region;
    std::vector<FrameRef> frames;
    std::vector<CPackedFrame::PendingChunk> batch;
    for (u32 k = 0; k < streams.size(); k++) {
        frames.push_back(FrameRef::Make());
        CPackedFrame::PendingChunk c;
        c.frame = frames[k].get();
        c.rawSize = raw[k];
        ASSERT_TRUE(CPackedFrame::CarveChunkBytes(file.f, left, region, c)) << k;
        batch.push_back(c);
        if (batch.size() == 9 || k + 1 == streams.size()) {
            ASSERT_EQ(CPackedFrame::AcceptChunks(batch.data(), batch.size(), &region),
                      batch.size());
            batch.clear();
        }
    }
    EXPECT_EQ(left, 5u);
    ASSERT_TRUE(region.Unread(file.f));
    char after[6] = {};
    EXPECT_EQ(std::fread(after, 1, 6, file.f), 5u) << "the stream stands after the last chunk";
    EXPECT_STREQ(after, tail);
    region.Drop();

    for (u32 k = 0; k < streams.size(); k++) {
        ASSERT_EQ(frames[k]->packedSize, streams[k].size()) << k;
        ASSERT_EQ(std::memcmp(frames[k]->data, streams[k].data(), streams[k].size()), 0) << k;
    }
    EXPECT_NE(frames.front()->Block(), frames.back()->Block()) << "the file took two blocks";
    EXPECT_EQ(FrameBlock::Live(), 2u);
    frames.clear();
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

TEST(FrameBlocks, AChunkLongerThanManySpansIsReadWhole) {
    // 50 MB of literals in one chunk: after the first span, 34 MB are
    // missing at once.
    std::vector<u8> bytes = {'F', 'R', 'M', 'E', 0, 0, 0, 0};
    const u32 records = 400000, size = records * 128;
    for (int b = 0; b < 4; b++)
        bytes[4 + b] = u8(size >> (8 * b));
    bytes.resize(8 + size_t(size));
    for (size_t r = 8; r < bytes.size(); r += 128) {
        bytes[r] = 128 + 127;
        bytes[r + 1] = u8(r >> 7);
    }
    MemFile file(bytes);
    u64 left = bytes.size();
    FrameBlockCursor region;
    FrameRef frame = FrameRef::Make();
    CPackedFrame::PendingChunk c;
    c.frame = frame.get();
    c.rawSize = records * 127;
    ASSERT_TRUE(CPackedFrame::CarveChunkBytes(file.f, left, region, c));
    ASSERT_EQ(CPackedFrame::AcceptChunks(&c, 1, &region), 1u);
    region.Drop();
    ASSERT_EQ(frame->packedSize, size);
    EXPECT_EQ(std::memcmp(frame->data, bytes.data() + 8, size), 0);
    frame = nullptr;
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

// The LazyFree line of the process's memory summary, in bytes; -1 where the
// system does not give it.
long long LazyFreeBytes() {
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "LazyFree: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

TEST(FrameBlocks, TheMemoryOfABlockThatWentServesTheNextOfItsSize) {
    FrameBlock::ReturnSpares(); // whatever tests before this one left
    // A small share of the machine's memory is kept, never more than 32 MB.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    EXPECT_LE(FrameBlock::SpareLimit(), size_t(pages) * size_t(pageSize) / 100);
    EXPECT_LE(FrameBlock::SpareLimit(), size_t(32) << 20);
    if (FrameBlock::SpareLimit() < (size_t(16) << 20)) GTEST_SKIP() << "a machine of little memory";

    FrameBlock* first = FrameBlock::Create(size_t(6) << 20);
    ASSERT_NE(first, nullptr);
    u8* memory = first->Next();
    std::memset(first->Take(first->Room()), 64, size_t(6) << 20);
    const long long lazyBefore = LazyFreeBytes();
    first->Release();
    EXPECT_EQ(FrameBlock::SpareBytes(), size_t(6) << 20);
    // The system may take back what is kept while it waits.
    if (lazyBefore >= 0) {
        EXPECT_GE(LazyFreeBytes() - lazyBefore, (6ll << 20) - (1 << 20));
    }

    // A block of a fraction of its size maps memory of its own; one of
    // about its size takes it, whole and from its start.
    FrameBlock* small = FrameBlock::Create(size_t(64) << 10);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small->Next(), memory);
    FrameBlock* again = FrameBlock::Create(size_t(5) << 20);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Next(), memory);
    EXPECT_EQ(again->Room(), size_t(6) << 20);
    EXPECT_EQ(FrameBlock::SpareBytes(), 0u);
    small->Release();
    again->Release();

    // What is kept stays bounded, however much goes at once: a file
    // loaded over itself leaves no second copy behind.
    std::vector<FrameBlock*> many;
    for (int k = 0; k < 40; k++)
        many.push_back(FrameBlock::Create(size_t(4) << 20));
    for (FrameBlock* b : many) {
        ASSERT_NE(b, nullptr);
        b->Release();
    }
    EXPECT_LE(FrameBlock::SpareBytes(), FrameBlock::SpareLimit());
    EXPECT_GE(FrameBlock::SpareBytes(), FrameBlock::SpareLimit() - (size_t(4) << 20));
    EXPECT_EQ(FrameBlock::Live(), 0u);
}

// ------------------------------------------------------------ fitting

namespace {

// A w x h frame whose pixel (x, y) tells where it came from (black shades).
std::vector<u8> Marked(u32 w, u32 h) {
    std::vector<u8> img(size_t(w) * h);
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++)
            img[y * w + x] = u8(64 + (x * 7 + y * 3) % 63);
    return img;
}

std::vector<u8> Fit(const std::vector<u8>& img, u32 w, u32 h, int how) {
    CPackedFrame f;
    f.Pack(img.data(), u32(img.size()));
    size_t n = size_t(sheetWidth) * sheetHeight;
    std::vector<u8> work(n + 64, 0xEE);
    u32 ok = how == 2 ? f.PackCroppedOrCentred(w, h, work.data(), n)
                      : f.PackScaledToSheet(w, h, work.data(), n, u32(how));
    EXPECT_EQ(ok, 1u);
    for (size_t i = n; i < work.size(); i++)
        EXPECT_EQ(work[i], 0xEE) << "past work at " << i;
    std::vector<u8> out(n);
    EXPECT_EQ(f.Unpack(out.data(), n), 1u);
    EXPECT_EQ(f.rawSize, n);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), work.begin()));
    return out;
}

} // namespace

TEST(FrameFitting, CropsCentresOrKeepsTopRows) {
    SheetSize size(40, 30);
    struct Case {
        u32 w, h;
        i32 srcX, srcY; // source pixel at sheet (0, 0) when the frame covers it
        i32 dstX, dstY; // where source (0, 0) lands when the frame is inside
    };
    const Case cases[] = {
        {60, 50, 10, 10, 0, 0}, // larger both ways: the middle
        {40, 50, 0, 10, 0, 0},  // as wide, taller: the middle rows
        {20, 10, 0, 0, 10, 10}, // smaller: centred on paper
        {20, 50, 0, 0, 10, 0},  // narrower, taller: top rows, centred across
        {60, 10, 10, 0, 0, 10}, // wider, lower: middle columns, centred down
    };
    for (const Case& c : cases) {
        std::vector<u8> img = Marked(c.w, c.h);
        std::vector<u8> out = Fit(img, c.w, c.h, 2);
        for (u32 y = 0; y < 30; y++)
            for (u32 x = 0; x < 40; x++) {
                i32 sx = i32(x) - c.dstX + c.srcX, sy = i32(y) - c.dstY + c.srcY;
                bool inside = sx >= 0 && sy >= 0 && sx < i32(c.w) && sy < i32(c.h);
                u8 expect = inside ? img[size_t(sy) * c.w + size_t(sx)] : u8(127);
                ASSERT_EQ(out[y * 40 + x], expect) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST(FrameFitting, ScalesNearestAndBilinear) {
    SheetSize size(4, 2);
    // 8 x 4 of columns alternating black 64 and blue 130, nearest takes the
    // even columns and rows.
    std::vector<u8> img(32);
    for (u32 i = 0; i < 32; i++)
        img[i] = (i % 8) % 2 ? 130 : 64;
    std::vector<u8> nearest = Fit(img, 8, 4, 0);
    EXPECT_EQ(nearest, std::vector<u8>(8, 64));

    // Bilinear of a blank frame stays blank; of ink it keeps ink.
    std::vector<u8> blank(32, 127);
    EXPECT_EQ(Fit(blank, 8, 4, 1), std::vector<u8>(8, 127));
    std::vector<u8> blue(32, 128 + 10);
    std::vector<u8> fitted = Fit(blue, 8, 4, 1);
    for (u8 v : fitted)
        EXPECT_TRUE(v >= 128 && v <= 191) << int(v);
}

TEST(FrameFitting, BilinearSampleFollowsTheWeights) {
    // 2 x 1: black shade 0 and paper; halfway between them the darkness is
    // 31.5 + 0.5 = 32, so the result is 64 + 31 = 95; paper counts for both
    // sides, black only for the other side, so it stays black.
    const u8 src[2] = {64, 127};
    EXPECT_EQ(ResampleBilinear(src, 2, 1, 1.0, 0.5), 95);
    // Outside neighbours add nothing: the corner keeps a quarter weight.
    const u8 one[1] = {64};
    EXPECT_EQ(ResampleBilinear(one, 1, 1, 0.0, 0.0), u8(64 + (63 - (63 * 0.25 + 0.5))));
    // Blue wins over paper alone only when it has more votes.
    const u8 bluePaper[2] = {130, 127};
    EXPECT_GE(ResampleBilinear(bluePaper, 2, 1, 1.0, 0.5), 128);
}

TEST(FrameFitting, Cuts768WideFramesWithoutOverrunningWork) {
    std::vector<u8> img = Marked(768, 576);
    CPackedFrame f;
    f.Pack(img.data(), u32(img.size()));
    // work holds exactly the 720 x 576 result, as a sheet-sized buffer does.
    std::vector<u8> work(720 * 576 + 64, 0xEE);
    ASSERT_EQ(f.PackFrom768Wide(work.data(), 720 * 576), 1u);
    for (size_t i = 720 * 576; i < work.size(); i++)
        ASSERT_EQ(work[i], 0xEE);
    std::vector<u8> out(720 * 576);
    ASSERT_EQ(f.Unpack(out.data(), out.size()), 1u);
    for (u32 y = 0; y < 576; y += 97)
        for (u32 x = 0; x < 720; x += 61)
            ASSERT_EQ(out[y * 720 + x], img[y * 768 + x + 24]);
    EXPECT_EQ(f.PackFrom768Wide(work.data(), 720 * 576 - 1), 0u);
}

TEST(FrameRefs, ShareAndFreeOnce) {
    FrameRef a = FrameRef::Make();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.UseCount(), 1u);
    {
        FrameRef b = a, c;
        c = b;
        EXPECT_EQ(a.UseCount(), 3u);
        c = c; // self-assignment keeps it
        EXPECT_EQ(c.UseCount(), 3u);
    }
    EXPECT_EQ(a.UseCount(), 1u);
    FrameRef moved = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(moved.UseCount(), 1u);
}
