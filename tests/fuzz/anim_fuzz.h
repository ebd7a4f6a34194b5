// The animation file reader fed damaged files, one after the other through
// one reader, as the requester reads them (see Run).
#pragma once
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "filereq/anim_file.h"
#include "tests/fuzz/unpack_check.h"
#include "tests/harness/plain_runs.h"

namespace anim_fuzz {

using Bytes = std::vector<uint8_t>;

inline void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void StreamChunk(Bytes& b, const Bytes& stream) {
    b.insert(b.end(), {'F', 'R', 'M', 'E'});
    U32(b, uint32_t(stream.size()));
    b.insert(b.end(), stream.begin(), stream.end());
}

inline void Chunk(Bytes& b, const Bytes& raw) {
    CPackedFrame p;
    p.Pack(raw.data(), uint32_t(raw.size()));
    StreamChunk(b, Bytes(p.data, p.data + p.packedSize));
}

// The stream of the k-th stored picture of raw bytes.
using Pictures = std::function<Bytes(size_t k, uint32_t raw)>;

// Pictures whose streams have the given lengths in turn (see
// plain_runs::Stream).
inline Pictures Lengths(std::vector<uint32_t> lengths) {
    return [lengths](size_t k, uint32_t raw) {
        return plain_runs::Stream(lengths[k % lengths.size()], raw, uint32_t(k));
    };
}

// The given streams in turn.
inline Pictures Streams(std::vector<Bytes> streams) {
    return [streams](size_t k, uint32_t) { return streams[k % streams.size()]; };
}

// A file with `frames` frames per layer (frame 1 a clone when there are
// more), pictures w x h, stored thumbnails, optional sound block. With
// `pictures`, the frames' pictures are its streams.
inline Bytes File(bool kel, uint32_t version, uint32_t w, uint32_t h, uint32_t frames, bool sound,
                  const Pictures& pictures = nullptr) {
    const uint32_t layers = kel ? 6 : 1;
    const bool flags = kel || version >= 939, thumbs = kel || version >= 929;
    const uint32_t stored = version < 920 && !kel ? 768 : w;
    Bytes b = {'V', kel ? uint8_t('6') : uint8_t('E'), kel ? uint8_t('L') : uint8_t('L'), 'A'};
    if (!kel) b[1] = 'E', b[2] = 'L';
    U32(b, 0);
    U32(b, version);
    U32(b, 0x41400000); // 12.0
    for (uint32_t L = 0; L < layers; L++) {
        U32(b, 0);
        U32(b, frames - 1);
        U32(b, 0);
        U32(b, frames - 1);
        if (kel) {
            b.insert(b.end(), {1, 0, 0});
            U32(b, 0x3f800000);
        }
    }
    if (kel || version == 949) {
        U32(b, w);
        U32(b, h);
    }
    if (kel) U32(b, sound ? 0x80000000u : 0);
    if (!kel && version == 919) b.insert(b.end(), 7500, 0);
    if (kel || version > 928) b.insert(b.end(), kPreviewBytes, 127);
    Chunk(b, Bytes(size_t(stored) * h, 200));
    auto clone = [&](uint32_t f) { return flags && f == 1; };
    if (flags)
        for (uint32_t L = 0; L < layers; L++)
            for (uint32_t f = 0; f < frames; f++)
                U32(b, clone(f) ? 1 : 0);
    size_t picture = 0;
    for (uint32_t L = 0; L < layers; L++)
        for (uint32_t f = 0; f < frames; f++)
            if (!clone(f) && pictures) {
                StreamChunk(b, pictures(picture++, stored * h));
            } else if (!clone(f)) {
                Bytes img(size_t(stored) * h, 127);
                img[f % img.size()] = uint8_t(64 + L);
                Chunk(b, img);
            }
    if (thumbs)
        for (uint32_t L = 0; L < layers; L++)
            for (uint32_t f = 0; f < frames; f++)
                if (!clone(f)) Chunk(b, Bytes(kThumbBytes, uint8_t(100 + f)));
    if (kel && sound) {
        U32(b, 12);
        U32(b, 4);
        b.push_back(1);
        for (int i = 0; i < 12; i++)
            b.push_back(uint8_t(i));
    }
    return b;
}

inline FILE* Open(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f && size) std::fwrite(data, 1, size, f);
    if (f) std::rewind(f);
    return f;
}

// Reads a whole file with r, stopping after `steps` steps when steps is
// not 0. Returns what the read gave: the error, or "" for a document, which
// stays in r.doc. A document the reader accepted must hold every frame and
// thumbnail at exactly its size, each clone sharing the picture before it,
// and a sound block within the file; with `pictures`, each of them
// unpacking to exactly that size.
inline std::string ReadWith(AnimFileReader& r, FILE* f, bool kel, const AnimReadTarget& t,
                            int steps = 0, bool pictures = true) {
    if (!f) return "no file";
    if (!r.Begin(f, kel, t)) return "error: " + r.Error();
    for (int guard = 0; !r.Finished(); guard++) {
        if (guard > 200000) __builtin_trap();
        if (steps && guard == steps) return "stopped";
        if (!r.Step(r.FramesPerTick())) return "error: " + r.Error();
    }
    const AnimDocument& d = r.doc;
    // A picture's stream decodes plainly to exactly its size, and the
    // reader's own unpacking into exactly that size gives the same bytes
    // and writes nothing past them (see unpack_check.h). A picture shared by
    // several entries is checked once.
    std::unordered_set<const CPackedFrame*> decoded;
    auto exact = [&](const FrameRef& p, u32 size) {
        if (!p || p->rawSize != size) __builtin_trap();
        if (!pictures || !decoded.insert(p.get()).second) return;
        unpack_check::Exactly(*p, size);
    };
    const u32 bytes = d.frameWidth * d.frameHeight;
    if (u64(d.frameWidth) * d.frameHeight != bytes) __builtin_trap();
    exact(d.layout, bytes);
    for (u32 L = 0; L < d.layerCount; L++) {
        const AnimLayerData& l = d.layers[L];
        if (l.lastFrame >= MaxFramesPerLayer || l.frames.size() <= l.lastFrame ||
            l.thumbs.size() <= l.lastFrame || l.isClone.size() <= l.lastFrame || l.isClone[0])
            __builtin_trap();
        for (u32 i = 0; i <= l.lastFrame; i++) {
            if (l.isClone[i] && l.frames[i] != l.frames[i - 1]) __builtin_trap();
            exact(l.frames[i], bytes);
            exact(l.thumbs[i], kThumbBytes);
        }
    }
    if (d.soundMarker && d.soundBlock.size() < 9) __builtin_trap();
    return "";
}

// Two pictures hold the same packed bytes (a stream decodes one way only,
// so they unpack to the same bytes).
inline bool SamePicture(const FrameRef& a, const FrameRef& b) {
    return a->rawSize == b->rawSize && a->packedSize == b->packedSize &&
           (a->packedSize == 0 || std::memcmp(a->data, b->data, a->packedSize) == 0);
}

// Two documents ReadWith accepted are the same: every field, every layer,
// the same pictures shared in the same places and every picture of one
// holding the same bytes as the other's. Each picture is compared once.
inline bool SameDocument(const AnimDocument& a, const AnimDocument& b) {
    if (a.kel != b.kel || a.version != b.version ||
        std::memcmp(&a.frameRate, &b.frameRate, sizeof a.frameRate) != 0 ||
        a.frameRateLeftOut != b.frameRateLeftOut || a.width != b.width || a.height != b.height ||
        a.soundMarker != b.soundMarker || a.layerCount != b.layerCount ||
        a.soundBlock != b.soundBlock || a.soundLeftOut != b.soundLeftOut ||
        a.frameWidth != b.frameWidth || a.frameHeight != b.frameHeight || a.fitted != b.fitted ||
        !SamePicture(a.layout, b.layout))
        return false;
    for (u32 L = 0; L < a.layerCount; L++) {
        const AnimLayerData &la = a.layers[L], &lb = b.layers[L];
        if (la.lastFrame != lb.lastFrame || la.rangeStart != lb.rangeStart ||
            la.rangeEnd != lb.rangeEnd || la.visible != lb.visible || la.tintMode != lb.tintMode ||
            la.playMode != lb.playMode ||
            std::memcmp(&la.opacity, &lb.opacity, sizeof la.opacity) != 0)
            return false;
        for (u32 i = 0; i <= la.lastFrame; i++) {
            if (la.isClone[i] != lb.isClone[i]) return false;
            for (auto table : {&AnimLayerData::frames, &AnimLayerData::thumbs}) {
                const std::vector<FrameRef>&ta = la.*table, &tb = lb.*table;
                const bool sharedA = i > 0 && ta[i] == ta[i - 1];
                const bool sharedB = i > 0 && tb[i] == tb[i - 1];
                if (sharedA != sharedB || (!sharedA && !SamePicture(ta[i], tb[i]))) return false;
            }
        }
    }
    return true;
}

// What an input's first byte asks for: a 32 x 32 sheet, and how frames of
// another size are fitted to it (its low two bits).
inline AnimReadTarget Target(uint8_t first) {
    AnimReadTarget t;
    t.sheetWidth = 32;
    t.sheetHeight = 32;
    t.fitMode = first % 4;
    return t;
}

// Offers a file as a seed, behind the byte that chooses the fitting. The
// reader must accept every seed as it is: a refused seed fuzzes only what
// lies before its first fault.
inline void Seed(std::vector<Bytes>& seeds, bool kel, uint8_t fit, const Bytes& file) {
    AnimFileReader r;
    if (!ReadWith(r, Open(file.data(), file.size()), kel, Target(fit)).empty()) __builtin_trap();
    seeds.push_back({fit});
    seeds.back().insert(seeds.back().end(), file.begin(), file.end());
}

// Files whose pictures hold runs and literals of every length the
// unpacking may write in its own way, in their middles and at their ends
// (see plain_runs::Endings): the pictures that end in a run in one file,
// those that end in a literal in another, every one of them a frame of its
// own.
inline void EdgeSeeds(std::vector<Bytes>& seeds, bool kel) {
    std::vector<plain_runs::Ending> runs, literals;
    for (const plain_runs::Ending& e : plain_runs::Endings())
        (e.literal ? literals : runs).push_back(e);
    uint32_t seed = 100;
    for (const auto* endings : {&runs, &literals}) {
        const size_t n = endings->size();
        // A frame for each, frame 1 of each layer a clone.
        const uint32_t frames = kel ? uint32_t((n + 5) / 6 + 1) : uint32_t(n + 1);
        Seed(seeds, kel, 0,
             File(kel, kel ? 969 : 949, 32, 32, frames, false,
                  Streams(plain_runs::EdgePictures(32 * 32, *endings, seed++))));
    }
}

// The first byte chooses how frames of another size are fitted (its low
// two bits) and after how many steps the reader the requester keeps is
// stopped, as a cancel stops it, once it has read the file (the next two);
// the rest is the file. The kept reader reads each input straight after
// the one before, which it may have left failed or midway, and must give
// what a reader of its own gives. Small spans make small files read in
// many parts.
inline int Run(bool kel, const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static AnimFileReader& kept = []() -> AnimFileReader& {
        FrameBlockCursor::SetSpan(256, 32);
        return *new AnimFileReader;
    }();
    const AnimReadTarget t = Target(data[0]);
    const int stopAfter = (data[0] >> 2) % 4;
    const std::string byKept = ReadWith(kept, Open(data + 1, size - 1), kel, t);
    // The pictures of the reader of its own are not unpacked: they must hold
    // the very packed bytes of the kept reader's, which were.
    AnimFileReader alone;
    const std::string byOwn = ReadWith(alone, Open(data + 1, size - 1), kel, t, 0, false);
    if (byKept != byOwn || (byKept.empty() && !SameDocument(kept.doc, alone.doc))) __builtin_trap();
    if (stopAfter) ReadWith(kept, Open(data + 1, size - 1), kel, t, stopAfter);
    return 0;
}

} // namespace anim_fuzz
