// Animation files for the end-to-end scripts, written through the program's
// own writer (720 x 576 frames) and read back by a decoder of their own.
//
// "clones FILE N" writes a VEL file whose frame 1 is a drawing in black ink
// and whose other N - 1 frames are clones of it; "drawings FILE N" one of N
// different dense drawings in blue ink; "held FILE N K" one of N frames in
// which every K-th frame (the first, the K+1-th, ...) is a drawing of its
// own in black ink and the K - 1 frames after it are clones of it. A FILE
// whose name ends in ".KEL" is a six-layer file, its other layers one blank
// frame each; any other a one-layer VEL file.
//
// "compare FILE ORIGINAL" reads both files with the decoder below, which
// follows the file layout byte by byte and shares no code with the
// program's reader, and prints how each frame of FILE (its layer A when it
// is a KEL file) stands to the same frame of ORIGINAL (likewise), as runs
// of kinds in frame order ("blank 120 same 9879", say): same (the
// original's picture), blank (paper only), black (the original's with its
// blue turned black), blue (its black turned blue), centred (the
// original's picture in the middle of a larger sheet of paper), wrong-size
// (a picture that does not decode to the file's sheet size) or other; then,
// on lines of their own, how many frames are clones ("clones 9878") and the
// file's sheet size ("size 720 576"). Every picture of every layer, the
// layout sheet and every thumbnail must decode to exactly its size, the
// file's length field must be its length and nothing may follow the last
// chunk; else it says what is wrong and fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "sheet/sheet_state.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 W = 720, H = 576;

// Every ink pixel of a drawing turned to one ink: black (64..126) or blue
// (128..191), keeping its shade.
std::vector<u8> InOneInk(std::vector<u8> img, bool blue) {
    for (u8& p : img) {
        if (blue && p >= 64 && p <= 126) p = u8(p + 64);
        if (!blue && p >= 128 && p <= 191) p = u8(p - 64);
    }
    return img;
}

bool Put(const std::vector<u8>& img, FrameRef* pic, FrameRef* thumb) {
    u8 t[kThumbBytes];
    BuildThumbnail(img.data(), W, H, t);
    *pic = FrameRef::Make();
    *thumb = FrameRef::Make();
    return *pic && *thumb && (*pic)->Pack(img.data(), u32(img.size())) &&
           (*thumb)->Pack(t, kThumbBytes);
}

enum class Kind { Clones, Drawings, Held };

int Write(const char* path, u32 n, Kind kind, u32 every) {
    if (n < 1 || n > MaxFramesPerLayer) {
        std::fprintf(stderr, "frames: 1 to %u\n", unsigned(MaxFramesPerLayer));
        return 2;
    }
    if (every < 1) {
        std::fprintf(stderr, "a drawing every 1 frame or more\n");
        return 2;
    }
    auto s = std::make_unique<SheetState>();
    if (!s->ResizePixelBuffers()) return 1;
    s->layoutSheet.Fill(BlankPaper);
    LayerRecord& r = s->layers[0];
    r.lastFrame = r.rangeEnd = n - 1;
    for (u32 f = 0; f < n; f++) {
        if (f % every != 0) {
            r.MakeClone(f);
            continue;
        }
        // The drawing the clones share has a dozen strokes, each of the
        // held drawings forty; each of the different drawings 250, some
        // 180 KB packed, so that every picture is an allocation of its own.
        const int strokes = kind == Kind::Clones ? 12 : kind == Kind::Held ? 40 : 250;
        const std::vector<u8> img =
            InOneInk(PencilDrawing(W, H, 1000 + f, strokes), kind == Kind::Drawings);
        if (f == 0) std::memcpy(s->sheet.data(), img.data(), img.size());
        if (!Put(img, &r.frames[f], &r.thumbs[f])) return 1;
        r.isClone[f] = 0;
    }
    // A six-layer file (its name ends in ".KEL") holds a blank frame in
    // each other layer.
    const size_t length = std::strlen(path);
    const bool kel = length > 4 && !std::strcmp(path + length - 4, ".KEL");
    if (kel) {
        const std::vector<u8> paper(size_t(W) * H, BlankPaper);
        for (u32 L = 1; L < kLayerCount; L++) {
            s->layers[L].lastFrame = s->layers[L].rangeEnd = 0;
            if (!Put(paper, &s->layers[L].frames[0], &s->layers[L].thumbs[0])) return 1;
            s->layers[L].isClone[0] = 0;
        }
    }
    AnimFileWriter w;
    AnimSaveSource src;
    src.sheet = s.get();
    if (!w.Begin(path, kel, src)) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    while (!w.AllFramesWritten())
        if (!w.Step(64)) {
            std::fprintf(stderr, "%s\n", w.Error().c_str());
            return 1;
        }
    if (!w.Finish()) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------- the decoder

// A file as its bytes lay it out: "VELA" or "V6LA", four bytes of length,
// the version, the frame rate, for each layer its first and last frame and
// its range (and in a KEL file its visibility, tint, play mode and
// opacity), the sheet size, in a KEL file the sound marker, a 90 x 72
// preview, the layout sheet's chunk, each layer's clone flags, then the
// pictures of the frames that are not clones, layer after layer, and their
// thumbnails likewise; in a KEL file with a sound marker the sound last.
// A chunk is "FRME", the packed size and the packed records: a byte below
// 128 and the next make a count, and the byte after them is repeated that
// many times; a byte b from 128 on is followed by b - 128 bytes as they are.
struct Decoded {
    bool kel = false;
    u32 width = 0, height = 0;
    u32 layers = 0;
    std::vector<u32> lastFrame;
    std::vector<std::vector<u32>> cloneFlags;
};

// Is handed each picture of layer A that is not a clone, with its frame
// index; empty when the chunk does not decode to the sheet's size.
using PictureSink = void (*)(void* context, u32 frame, const std::vector<u8>& picture);

class Bytes {
  public:
    explicit Bytes(std::vector<u8> b) : data(std::move(b)) {}
    bool Has(size_t n) const { return data.size() - at >= n; }
    u32 U32() {
        const u8* p = &data[at];
        at += 4;
        return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    }
    const u8* Take(size_t n) {
        const u8* p = &data[at];
        at += n;
        return p;
    }
    size_t Left() const { return data.size() - at; }
    size_t Size() const { return data.size(); }

  private:
    std::vector<u8> data;
    size_t at = 0;
};

bool Refuse(std::string* why, const char* what) {
    *why = what;
    return false;
}

// Decodes one chunk; false (with why) when it is cut short or its records
// run past its end. The picture is whatever the records give.
bool DecodeChunk(Bytes& in, std::vector<u8>* out, std::string* why) {
    if (!in.Has(8)) return Refuse(why, "the file ends inside a chunk's head");
    if (std::memcmp(in.Take(4), "FRME", 4) != 0) return Refuse(why, "a chunk without its tag");
    const u32 size = in.U32();
    if (!in.Has(size)) return Refuse(why, "a chunk runs past the end of the file");
    const u8* p = in.Take(size);
    const u8* end = p + size;
    out->clear();
    while (p < end) {
        const u32 b = *p++;
        if (b >= 128) {
            if (u32(end - p) < b - 128) return Refuse(why, "a literal runs past its chunk");
            out->insert(out->end(), p, p + (b - 128));
            p += b - 128;
        } else {
            if (end - p < 2) return Refuse(why, "a run is cut off by the end of its chunk");
            out->insert(out->end(), b * 256 + p[0], p[1]);
            p += 2;
        }
        if (out->size() > (size_t(64) << 20)) return Refuse(why, "a chunk decodes to over 64 MB");
    }
    return true;
}

std::vector<u8> ReadAll(const char* path, std::string* why) {
    std::vector<u8> b;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = "cannot be opened";
        return b;
    }
    u8 buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    if (std::ferror(f)) *why = "cannot be read";
    std::fclose(f);
    return b;
}

// Decodes the whole file at path into d, handing layer A's pictures to
// sink; "" or what is wrong with it.
std::string Decode(const char* path, Decoded* d, PictureSink sink, void* context) {
    std::string why;
    Bytes in(ReadAll(path, &why));
    if (!why.empty()) return why;
    if (!in.Has(16)) return "shorter than a header";
    const u8* magic = in.Take(4);
    d->kel = !std::memcmp(magic, "V6LA", 4);
    if (!d->kel && std::memcmp(magic, "VELA", 4) != 0) return "not an animation file";
    const u32 length = in.U32();
    if (length != in.Size()) return "its length field says " + std::to_string(length) +
                                    " bytes, the file has " + std::to_string(in.Size());
    const u32 version = in.U32();
    if (version != (d->kel ? 969u : 949u)) return "version " + std::to_string(version);
    in.Take(4); // the frame rate
    d->layers = d->kel ? 6 : 1;
    const size_t layerHead = d->kel ? 23 : 16;
    if (!in.Has(d->layers * layerHead + 8 + (d->kel ? 4 : 0) + 90 * 72)) return "a short header";
    for (u32 L = 0; L < d->layers; L++) {
        const u32 first = in.U32(), last = in.U32();
        in.Take(layerHead - 8);
        if (first != 0 || last >= 9999) return "layer " + std::to_string(L) + " has frames " +
                                                std::to_string(first) + " to " + std::to_string(last);
        d->lastFrame.push_back(last);
    }
    d->width = in.U32();
    d->height = in.U32();
    if (d->width < 1 || d->height < 1 || d->width > 8192 || d->height > 8192)
        return "a sheet of " + std::to_string(d->width) + " x " + std::to_string(d->height);
    const u32 sound = d->kel ? in.U32() : 0;
    in.Take(90 * 72); // the preview
    const size_t sheetBytes = size_t(d->width) * d->height;
    std::vector<u8> picture;
    if (!DecodeChunk(in, &picture, &why)) return "the layout sheet: " + why;
    if (picture.size() != sheetBytes) return "the layout sheet is not the sheet's size";
    for (u32 L = 0; L < d->layers; L++) {
        const u32 n = d->lastFrame[L] + 1;
        if (!in.Has(size_t(n) * 4)) return "the file ends in the clone flags";
        std::vector<u32> flags(n);
        for (u32 f = 0; f < n; f++) {
            flags[f] = in.U32();
            if (flags[f] > 1 || (f == 0 && flags[f] != 0))
                return "clone flag " + std::to_string(flags[f]) + " of frame " +
                       std::to_string(f + 1) + " of layer " + std::to_string(L);
        }
        d->cloneFlags.push_back(std::move(flags));
    }
    for (u32 L = 0; L < d->layers; L++)
        for (u32 f = 0; f <= d->lastFrame[L]; f++) {
            if (d->cloneFlags[L][f]) continue;
            const std::string where = "frame " + std::to_string(f + 1) + " of layer " +
                                      std::to_string(L);
            if (!DecodeChunk(in, &picture, &why)) return where + ": " + why;
            if (L == 0) {
                if (picture.size() != sheetBytes) picture.clear();
                sink(context, f, picture);
            } else if (picture.size() != sheetBytes) {
                return where + " decodes to " + std::to_string(picture.size()) + " bytes";
            }
        }
    // Thumbnails are 54 x 30 whatever the sheet.
    for (u32 L = 0; L < d->layers; L++)
        for (u32 f = 0; f <= d->lastFrame[L]; f++) {
            if (d->cloneFlags[L][f]) continue;
            if (!DecodeChunk(in, &picture, &why) || picture.size() != 54 * 30)
                return "the thumbnail of frame " + std::to_string(f + 1) + " of layer " +
                       std::to_string(L) + (why.empty() ? " is not 54 x 30" : ": " + why);
        }
    if (!sound && in.Left()) return std::to_string(in.Left()) + " bytes after the last chunk";
    return "";
}

// The original's picture (w x h) in the middle of paper of the file's size.
std::vector<u8> Centred(const std::vector<u8>& y, u32 w, u32 h, u32 Wn, u32 Hn) {
    std::vector<u8> out(size_t(Wn) * Hn, BlankPaper);
    const u32 x0 = (Wn - w) / 2, y0 = (Hn - h) / 2;
    for (u32 row = 0; row < h; row++)
        std::memcpy(&out[size_t(y0 + row) * Wn + x0], &y[size_t(row) * w], w);
    return out;
}

// The original's pictures by frame (a clone's is the one it repeats), and
// what is found of the file's frames.
struct Comparison {
    Decoded original, file;
    std::vector<std::vector<u8>> pictures; // the original's, not clones
    std::vector<u32> pictureOf;            // frame -> index into pictures
    std::vector<std::string> kinds;        // the file's frames not clones
};

void KeepPicture(void* context, u32 frame, const std::vector<u8>& picture) {
    auto& c = *static_cast<Comparison*>(context);
    // The clones before this frame repeat the picture before it.
    c.pictureOf.resize(frame, u32(c.pictures.size()) - 1);
    c.pictureOf.push_back(u32(c.pictures.size()));
    c.pictures.push_back(picture);
}

void Classify(void* context, u32 frame, const std::vector<u8>& x) {
    auto& c = *static_cast<Comparison*>(context);
    c.kinds.resize(frame + 1);
    const u32 w = c.original.width, h = c.original.height;
    const u32 fw = c.file.width, fh = c.file.height;
    const bool sameSize = fw == w && fh == h;
    const std::vector<u8>* y =
        frame < c.pictureOf.size() ? &c.pictures[c.pictureOf[frame]] : nullptr;
    bool paper = true;
    for (u8 p : x)
        paper = paper && p == BlankPaper;
    std::string& kind = c.kinds[frame];
    kind = "other";
    if (x.empty())
        kind = "wrong-size";
    else if (!y || y->empty())
        kind = "other";
    else if (sameSize && x == *y)
        kind = "same";
    else if (paper)
        kind = "blank";
    else if (sameSize && x == InOneInk(*y, false))
        kind = "black";
    else if (sameSize && x == InOneInk(*y, true))
        kind = "blue";
    else if (!sameSize && fw >= w && fh >= h && x == Centred(*y, w, h, fw, fh))
        kind = "centred";
}

int Compare(const char* path, const char* originalPath) {
    Comparison c;
    std::string error = Decode(originalPath, &c.original, KeepPicture, &c);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", originalPath, error.c_str());
        return 1;
    }
    c.pictureOf.resize(c.original.lastFrame[0] + 1, u32(c.pictures.size()) - 1);
    error = Decode(path, &c.file, Classify, &c);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    if (c.file.lastFrame[0] != c.original.lastFrame[0]) {
        std::printf("frames %u, the original %u\n", unsigned(c.file.lastFrame[0] + 1),
                    unsigned(c.original.lastFrame[0] + 1));
        return 0;
    }
    std::string last, kind;
    u32 run = 0, clones = 0;
    for (u32 f = 0; f <= c.file.lastFrame[0]; f++) {
        // A clone shows the picture of the frame before it.
        if (c.file.cloneFlags[0][f])
            clones++;
        else
            kind = c.kinds[f];
        if (kind != last && run) {
            std::printf("%s %u ", last.c_str(), unsigned(run));
            run = 0;
        }
        last = kind;
        run++;
    }
    std::printf("%s %u\nclones %u\nsize %u %u\n", last.c_str(), unsigned(run), unsigned(clones),
                unsigned(c.file.width), unsigned(c.file.height));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto count = [](const char* s) { return u32(std::strtoul(s, nullptr, 10)); };
    if (argc == 4 && !std::strcmp(argv[1], "clones"))
        return Write(argv[2], count(argv[3]), Kind::Clones, MaxFramesPerLayer);
    if (argc == 4 && !std::strcmp(argv[1], "drawings"))
        return Write(argv[2], count(argv[3]), Kind::Drawings, 1);
    if (argc == 5 && !std::strcmp(argv[1], "held"))
        return Write(argv[2], count(argv[3]), Kind::Held, count(argv[4]));
    if (argc == 4 && !std::strcmp(argv[1], "compare")) return Compare(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: %s clones|drawings FILE N, held FILE N K, or compare FILE ORIGINAL\n",
                 argv[0]);
    return 2;
}
