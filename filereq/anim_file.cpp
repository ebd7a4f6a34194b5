// Reading and writing the VEL and KEL animation files.
#include "filereq/anim_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "sheet/sheet_state.h"
#include "sheet/worker_pool.h"
#include "shell/app/globals.h"
#include "shell/app/shell_state.h"
#include "shell/platform/files.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/sound.h"
#include "shell/platform/wav.h"

namespace {

// Each KEL layer header holds four u32 frame fields, three one-byte fields and an f32 opacity (16
// + 3 + 4 = 23 bytes). A VEL layer header reads only its first 16 bytes.
constexpr u32 kLayerHeaderBytes = 23;
// Size of the older preview that version 919 files carry and that is skipped unread.
constexpr u32 kOldPreviewBytes = 7500;
// The sound block's header: length u32, position u32 and one further byte. All nine bytes are kept
// at the front of doc.soundBlock.
constexpr u32 kSoundHeaderBytes = 9;
// Frame rates above this, like non-finite or non-positive ones, are replaced by the factory rate.
constexpr f32 kMaxFrameRate = 1000.0f;

// Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
u32 GetU32(const u8* b) {
    return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
}

// Inverse of GetU32: the low byte goes first.
void PutU32(u8* b, u32 v) {
    b[0] = u8(v);
    b[1] = u8(v >> 8);
    b[2] = u8(v >> 16);
    b[3] = u8(v >> 24);
}

// Reinterprets the stored bits through memcpy, so the result may be NaN or infinite and callers
// check it.
f32 GetF32(const u8* b) {
    u32 bits = GetU32(b);
    f32 v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// True only when all n bytes arrived. Reaching the end and a read error both give false, and
// FailShort tells them apart through ferror.
bool ReadBytes(FILE* f, void* dst, size_t n) {
    return std::fread(dst, 1, n, f) == n;
}

// *v is left untouched when the read falls short.
bool ReadU32(FILE* f, u32* v) {
    u8 b[4];
    if (!ReadBytes(f, b, 4)) return false;
    *v = GetU32(b);
    return true;
}

// Used to step over the previews and the four bytes after the magic.
bool Skip(FILE* f, long n) {
    // A seek past the end succeeds; the next read then fails.
    return std::fseek(f, n, SEEK_CUR) == 0;
}

// Bytes left in the file from the current position; -1 when unknown.
long BytesLeft(FILE* f) {
    // Measures by seeking to the end and back. The position is restored before any successful
    // return.
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// Bounds are inclusive on both axes.
bool ValidSheetSize(u32 w, u32 h) {
    return w >= kMinSheetWidth && w <= kMaxSheetWidth && h >= kMinSheetHeight &&
           h <= kMaxSheetHeight;
}

} // namespace

// ------------------------------------------------------------------ preview

void BuildAnimPreview(const u8* image, u32 W, u32 H, u8 out[kPreviewBytes]) {
    // Cells of at least one pixel: on a sheet narrower than 90 or lower than
    // 72 neighbouring cells share pixels instead of holding none.
    const u32 cw = W / kPreviewWidth ? W / kPreviewWidth : 1;
    // Worked case: with 90 cells across a 720-wide sheet, cw is 8.
    const u32 ch = H / kPreviewHeight ? H / kPreviewHeight : 1;
    for (u32 r = 0; r < kPreviewHeight; r++) {
        for (u32 c = 0; c < kPreviewWidth; c++) {
            // Cells start at evenly spread positions computed in 64 bits, so the last cell reaches
            // the sheet's edge even when W is not a multiple of the cell count.
            const u32 x0 = u32(u64(W) * c / kPreviewWidth);
            const u32 y0 = u32(u64(H) * r / kPreviewHeight);
            u32 sum = 0, blue = 0, other = 0, n = 0;
            for (u32 y = y0; y < y0 + ch && y < H; y++) {
                const u8* row = image + size_t(y) * W;
                for (u32 x = x0; x < x0 + cw && x < W; x++) {
                    const u8 p = row[x];
                    // Each pixel adds its low six bits plus 64, so the average lies in 64..127.
                    sum += (p & 63) + 64;
                    // Pixels in 128..191 vote blue and all others vote other. BlankPaper then adds
                    // one further blue vote, whichever band it lies in.
                    if (p >= 128 && p <= 191)
                        blue++;
                    else
                        other++;
                    if (p == BlankPaper) blue++;
                    n++;
                }
            }
            // n is zero only when W or H is zero, because every cell's start lies inside the
            // sheet.
            u32 v = n ? sum / n : BlankPaper;
            // Example: 5 blue votes against 3 lift the cell into 128..191. A tie leaves it in
            // 64..127.
            if (n && blue > other) v += 64;
            out[r * kPreviewWidth + c] = u8(v);
        }
    }
}

// Offsets 0 and 1 get their own markers. Any other offset is stored as its bit pattern, so a
// negative offset returns through the i32 cast in SoundOffsetFromMarker.
u32 SoundMarkerFor(i32 offset) {
    if (offset == 0) return kSoundAtFrame0;
    if (offset == 1) return kSoundAtFrame1;
    return u32(offset);
}

i32 SoundOffsetFromMarker(u32 marker) {
    // A raw marker of 1 also reads as offset 0. A marker of 0 never reaches here as an offset,
    // because ReadSound treats it as no sound.
    if (marker == 1 || marker == kSoundAtFrame0) return 0;
    if (marker == kSoundAtFrame1) return 1;
    // Offsets are kept within the frames the program accepts; a file made
    // elsewhere with a wilder number starts its sound at the nearest one.
    const i32 offset = i32(marker);
    if (offset < kMinSoundOffset) return kMinSoundOffset;
    if (offset > kMaxSoundOffset) return kMaxSoundOffset;
    return offset;
}

// ------------------------------------------------------------------- reader

void AnimDocument::Clear() {
    // Assigning a fresh AnimLayerData releases every frame and thumbnail reference the layer held.
    for (auto& L : layers) {
        L = AnimLayerData();
    }
    // Drops this document's reference to the layout picture.
    layout = nullptr;
    soundBlock.clear();
    // shrink_to_fit returns the sound's memory, not just its length.
    soundBlock.shrink_to_fit();
    soundMarker = 0;
    soundLeftOut = false;
    fitted = false;
}

void AnimFileReader::CloseFile() {
    // The workers may still be reading from the stream into region or checking chunks, so they are
    // stopped and their chunks released before the stream closes.
    DropChecks();
    if (file) std::fclose(file);
    file = nullptr;
    // The stream's buffer goes only once the stream is closed.
    readBuffer.reset();
    // The frames read keep the blocks they lie in.
    region.Drop();
}

// Unlike CloseFile, this also resets the progress counters and empties doc, ready for a new Begin.
void AnimFileReader::Close() {
    CloseFile();
    // Nothing of one load reaches the next: every field a load sets starts
    // again from what a new reader has.
    lengthKnown = false;
    bytesLeft = 0;
    started = soundDone = false;
    target = AnimReadTarget();
    total = counter = layer = frame = 0;
    // These defaults match what ReadHeader would set for an old 720 x 576 file.
    framesPerTick = 32;
    fileWidth = 720;
    fileHeight = 576;
    fault = ReadFault::None;
    faultError = 0;
    doc = AnimDocument();
    work.clear();
    work.shrink_to_fit();
    work2.clear();
    work2.shrink_to_fit();
}

// Always returns false, so callers can return its result directly.
bool AnimFileReader::Fail(const char* why) {
    error = why;
    CloseFile();
    started = false;
    // Whatever was read so far goes now, not at the next load.
    doc.Clear();
    return false;
}

// Turns the recorded fault into a message. Only a fault of None or Damaged uses the caller's text.
bool AnimFileReader::FailRead(const char* damaged) {
    switch (fault) {
    case ReadFault::Ended:
        return Fail("the file ends early");
    case ReadFault::Unreadable: {
        // faultError is 0 when the stream gave too few bytes without an errno.
        const std::string why =
            std::string("the file could not be read: ") +
            (faultError ? std::strerror(faultError) : "it gave fewer bytes than its length");
        return Fail(why.c_str());
    }
    case ReadFault::NoMemory:
        return Fail("not enough memory to load the file");
    default:
        return Fail(damaged);
    }
}

// Called after a header read falls short: a stream error becomes Unreadable, while the end of the
// file gives the plain short-file message.
bool AnimFileReader::FailShort() {
    if (std::ferror(file)) {
        fault = ReadFault::Unreadable;
        // ferror can be set with errno still 0, in which case EIO stands in.
        faultError = errno ? errno : EIO;
        return FailRead("");
    }
    return Fail("the file is too short");
}

bool AnimFileReader::Begin(const char* path, bool kel, const AnimReadTarget& t) {
    Close();
    error.clear();
    std::string why;
    // OpenRegularStream reports its reason in why, which becomes the error.
    FILE* f = OpenRegularStream(path, &why);
    if (!f) return Fail(why.c_str());
    return Begin(f, kel, t);
}

bool AnimFileReader::Begin(FILE* stream, bool kel, const AnimReadTarget& t) {
    // Running out of memory refuses the load; the animation stays.
    try {
        // BeginRead's allocations (header vectors, work, layer arrays) may throw. The catch turns
        // that into an ordinary refusal.
        return BeginRead(stream, kel, t);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to load the file");
    }
}

bool AnimFileReader::BeginRead(FILE* stream, bool kel, const AnimReadTarget& t) {
    Close();
    error.clear();
    file = stream;
    if (!file) return Fail("cannot open the file");
    // The pictures are read a chunk at a time, most of them a few tens of
    // kilobytes: through a large buffer they cost a system call per buffer
    // instead of one or two per chunk.
    readBuffer.reset(new (std::nothrow) char[kReadBufferBytes]);
    // setvbuf must come before the first read. If the buffer cannot be had, the stream keeps its
    // own default buffer.
    if (readBuffer) std::setvbuf(file, readBuffer.get(), _IOFBF, kReadBufferBytes);
    target = t;
    doc.kel = kel;
    doc.layerCount = kel ? kLayerCount : 1;
    // A one-layer file never resizes the sheet.
    if (!kel && target.fitMode == 3) target.fitMode = 0;
    counter = layer = frame = 0;
    soundDone = false;
    if (!ReadHeader()) return false;
    started = true;
    return true;
}

bool AnimFileReader::ReadHeader() {
    u8 magic[4];
    if (!ReadBytes(file, magic, 4)) return FailShort();
    // The magic is followed by four bytes that the writer later patches with the file length; the
    // reader skips them.
    if (std::memcmp(magic, doc.kel ? "V6LA" : "VELA", 4) != 0) return Fail("not an animation file");
    u32 version = 0;
    if (!Skip(file, 4) || !ReadU32(file, &version)) return FailShort();
    doc.version = version;
    if (doc.kel) {
        if (version != kKelVersion) return Fail("unknown version");
    } else if (version != 909 && version != 919 && version != 929 && version != 939 &&
               version != 949) {
        return Fail("unknown version");
    }

    u8 b[4];
    if (!ReadBytes(file, b, 4)) return FailShort();
    doc.frameRate = GetF32(b);
    // A damaged rate costs only the rate.
    if (!std::isfinite(doc.frameRate) || doc.frameRate <= 0.0f || doc.frameRate > kMaxFrameRate) {
        doc.frameRate = kFactoryFrameRate;
        doc.frameRateLeftOut = true;
    }

    doc.width = 720;
    doc.height = 576;
    total = 0;
    for (u32 L = 0; L < doc.layerCount; L++) {
        AnimLayerData& d = doc.layers[L];
        u8 h[kLayerHeaderBytes];
        const u32 n = doc.kel ? kLayerHeaderBytes : 16;
        if (!ReadBytes(file, h, n)) return FailShort();
        const u32 first = GetU32(h);
        d.lastFrame = GetU32(h + 4);
        d.rangeStart = GetU32(h + 8);
        d.rangeEnd = GetU32(h + 12);
        // The reader counts frames from 0, so a non-zero first frame is refused.
        if (first != 0 || d.lastFrame >= MaxFramesPerLayer) return Fail("bad frame count");
        // A range outside the layer is pulled into it.
        if (d.rangeEnd > d.lastFrame) d.rangeEnd = d.lastFrame;
        if (d.rangeStart > d.rangeEnd) d.rangeStart = d.rangeEnd;
        if (doc.kel) {
            d.visible = h[16] ? 1 : 0;
            d.tintMode = h[17] ? 1 : 0;
            // Play modes above 3 fall back to 0. A NaN opacity becomes 1, and others are clamped
            // to 0..1.
            d.playMode = h[18] <= 3 ? h[18] : 0;
            d.opacity = GetF32(h + 19);
            if (!std::isfinite(d.opacity)) d.opacity = 1.0f;
            if (d.opacity < 0.0f) d.opacity = 0.0f;
            if (d.opacity > 1.0f) d.opacity = 1.0f;
        }
        // counter later runs from 0 to 2 * total: every picture first, then every thumbnail.
        total += d.FrameCount();
    }
    // Only KEL and version 949 store the sheet size. Older files keep the 720 x 576 set above.
    if (doc.kel || version == 949) {
        if (!ReadU32(file, &doc.width) || !ReadU32(file, &doc.height)) return FailShort();
        if (!ValidSheetSize(doc.width, doc.height)) return Fail("bad sheet size");
    }
    if (doc.kel && !ReadU32(file, &doc.soundMarker)) return FailShort();
    // Version 909 has no preview, 919 the old one, and 929 and later, like KEL, the current one.
    if (!doc.kel && version == 919 && !Skip(file, kOldPreviewBytes)) return Fail("bad preview");
    if ((doc.kel || version > 928) && !Skip(file, kPreviewBytes)) return Fail("bad preview");

    // Versions before 920 store 768-pixel-wide pictures.
    fileWidth = !doc.kel && version < 920 ? 768 : doc.width;
    fileHeight = doc.height;

    framesPerTick = 32;
    // Small files are spread over about three ticks: 30 frames give 10 per tick, and 2 frames give
    // 1.
    if (total <= 99) framesPerTick = total / 3 ? total / 3 : 1;
    const bool differ = doc.width != target.sheetWidth || doc.height != target.sheetHeight;
    doc.fitted = differ && target.fitMode != 3;
    // When fitting, scaling takes one frame per tick and cropping four.
    if (doc.fitted) framesPerTick = target.fitMode != 0 ? 1 : 4;
    doc.frameWidth = doc.fitted ? target.sheetWidth : doc.width;
    doc.frameHeight = doc.fitted ? target.sheetHeight : doc.height;
    // work serves the 768-wide repack and the fitting, so it holds the larger of a stored picture
    // and a target sheet, and never less than a thumbnail.
    const size_t workBytes = std::max<size_t>(
        std::max(size_t(fileWidth) * fileHeight, size_t(target.sheetWidth) * target.sheetHeight),
        kThumbBytes);
    work.assign(workBytes, BlankPaper);

    // The file's length is taken once: no chunk may claim more than is left.
    bytesLeft = 0;
    // With the length known, ReadChunk and Defer lower bytesLeft as chunks are taken, and a chunk
    // claiming more than remains is refused.
    lengthKnown = BytesLeftInRegularFile(file, &bytesLeft);
    // Pictures taken as they are stored are read and checked many at a
    // time (a Step reads at most kStepBytes).
    if (PicturesAsStored() && total > 99) framesPerTick = 4096;

    doc.layout = FrameRef::Make();
    if (!doc.layout) {
        fault = ReadFault::NoMemory;
        return FailRead("");
    }
    if (!ReadChunk(*doc.layout, fileWidth * fileHeight, KeepsPicturesAsRead()))
        return FailRead("bad layout sheet");
    // A 768-wide picture is repacked through work to the document's width.
    if (fileWidth == 768 && !doc.layout->PackFrom768Wide(work.data(), work.size()))
        return Fail("bad layout sheet");
    if (doc.fitted && !FitPicture(*doc.layout)) return Fail("cannot fit the layout sheet");

    for (u32 L = 0; L < doc.layerCount; L++) {
        AnimLayerData& d = doc.layers[L];
        const u32 n = d.FrameCount();
        // VEL files before 939 store no flags, so their frames stay non-clones.
        d.isClone.assign(n, 0);
        d.frames.assign(n, nullptr);
        d.thumbs.assign(n, nullptr);
        if (!doc.kel && version < 939) continue;
        std::vector<u8> flags(size_t(n) * 4);
        // Checking against bytesLeft first turns a huge frame count into a short-file failure
        // before any bytes are read.
        if (lengthKnown && bytesLeft < flags.size()) return FailShort();
        if (!ReadBytes(file, flags.data(), flags.size())) return FailShort();
        if (lengthKnown) bytesLeft -= flags.size();
        for (u32 f = 0; f < n; f++) {
            const u32 v = GetU32(&flags[size_t(f) * 4]);
            // Frame 0 cannot be a clone, because a clone copies frame f - 1.
            if (v > 1 || (f == 0 && v != 0)) return Fail("bad clone flag");
            d.isClone[f] = v;
        }
    }
    return true;
}

bool AnimFileReader::ReadChunk(CPackedFrame& frame, u32 rawSize, bool keepAsRead) {
    CPackedFrame::PendingChunk chunk;
    chunk.frame = &frame;
    chunk.rawSize = rawSize;
    // With keepAsRead the bytes go into region's blocks and the frame keeps them.
    FrameBlockCursor* from = keepAsRead ? &region : nullptr;
    // Read on from where the last chunk taken from the blocks ended.
    if (!keepAsRead && !region.Unread(file)) {
        fault = ReadFault::Unreadable;
        faultError = errno ? errno : EIO;
        return false;
    }
    if (!CPackedFrame::ReadChunkBytes(file, lengthKnown ? &bytesLeft : nullptr, from, chunk)) {
        fault = chunk.fault;
        faultError = chunk.error;
        return false;
    }
    // AcceptChunks returns how many chunks it accepted, so 1 means this one passed.
    if (CPackedFrame::AcceptChunks(&chunk, 1, from) == 1) return true;
    fault = ReadFault::Damaged;
    return false;
}

bool AnimFileReader::Defer(CPackedFrame& frame, u32 rawSize) {
    CPackedFrame::PendingChunk chunk;
    chunk.frame = &frame;
    chunk.rawSize = rawSize;
    // The chunk is carved from region's blocks and checked later, in StartCheck and FinishCheck.
    if (!CPackedFrame::CarveChunkBytes(file, bytesLeft, region, chunk)) {
        fault = chunk.fault;
        faultError = chunk.error;
        return false;
    }
    try {
        pending.push_back(chunk);
    } catch (const std::bad_alloc&) {
        // Released so that region is not left holding a chunk no list knows about.
        CPackedFrame::ReleaseChunk(chunk, &region);
        return false;
    }
    // Once pendingBytes reaches kCheckBytes, StepPieces hands the batch to the workers.
    pendingBytes += chunk.size;
    return true;
}

void AnimFileReader::StartCheck(bool readOn) {
    // Only one batch is checked at a time.
    if (checkRunning || pending.empty()) return;
    // The swap leaves pending empty, so reading can defer new chunks while the workers use
    // checking.
    std::swap(pending, checking);
    pendingBytes = 0;
    const size_t checkParts = CPackedFrame::MeasureParts(checking.data(), checking.size());
    const size_t readParts = readOn ? region.BeginRead(file, bytesLeft) : 0;
    checkRunning = true;
    // The first readParts parts read ahead into region and the rest measure chunks. checking and
    // region must stay untouched until FinishCheck has waited.
    WorkerPool::Shared().Start(readParts + checkParts, [this, readParts, checkParts](size_t p) {
        if (p < readParts)
            region.ReadPart(p);
        else
            CPackedFrame::MeasurePart(checking.data(), checking.size(), p - readParts, checkParts);
    });
}

// Returns true when no check runs. Otherwise it waits, and fails as Damaged if any chunk of the
// batch is refused.
bool AnimFileReader::FinishCheck() {
    if (!checkRunning) return true;
    WorkerPool::Shared().Wait();
    region.FinishRead();
    checkRunning = false;
    const size_t n = checking.size();
    const bool ok = CPackedFrame::AcceptMeasured(checking.data(), n, &region) == n;
    checking.clear();
    if (!ok) fault = ReadFault::Damaged;
    return ok;
}

// On return nothing is pending or running: the running batch is finished, then whatever was
// deferred since is checked and awaited.
bool AnimFileReader::Settle(bool readOn) {
    if (!FinishCheck()) return false;
    StartCheck(readOn);
    return FinishCheck();
}

void AnimFileReader::DropChecks() {
    // The workers use checking and region, so they are awaited before any chunk is released.
    if (checkRunning) WorkerPool::Shared().Wait();
    region.FinishRead();
    checkRunning = false;
    for (auto* list : {&checking, &pending}) {
        for (auto& c : *list)
            CPackedFrame::ReleaseChunk(c, &region);
        list->clear();
    }
    pendingBytes = 0;
}

bool AnimFileReader::FitPicture(CPackedFrame& frame) {
    const u32 saveW = sheetWidth, saveH = sheetHeight;
    // The fitting operations fit to the sheet size, which is the target's.
    sheetWidth = target.sheetWidth;
    sheetHeight = target.sheetHeight;
    u32 ok;
    // Modes 1 and 2 scale, passing 1 only for mode 1; any other mode crops or centres.
    if (target.fitMode == 1 || target.fitMode == 2)
        ok = frame.PackScaledToSheet(doc.width, doc.height, work.data(), work.size(),
                                     target.fitMode == 1 ? 1 : 0);
    else
        ok = frame.PackCroppedOrCentred(doc.width, doc.height, work.data(), work.size());
    sheetWidth = saveW;
    sheetHeight = saveH;
    return ok != 0;
}

bool AnimFileReader::RebuildThumbnail(u32 L, u32 f) {
    AnimLayerData& d = doc.layers[L];
    const u32 W = doc.frameWidth, H = doc.frameHeight;
    // work2 is sized to the frame as kept, which is the target sheet when fitted.
    work2.resize(size_t(W) * H);
    if (!d.frames[f]->Unpack(work2.data(), work2.size())) return false;
    u8 thumb[kThumbBytes];
    BuildThumbnail(work2.data(), W, H, thumb);
    FrameRef t = FrameRef::Make();
    if (!t || !t->Pack(thumb, kThumbBytes)) return false;
    d.thumbs[f] = t;
    return true;
}

bool AnimFileReader::ReadPicture(u32 L, u32 f) {
    AnimLayerData& d = doc.layers[L];
    if (d.isClone[f]) {
        // A clone shares the previous frame's reference instead of reading bytes; the file stores
        // nothing for it.
        d.frames[f] = d.frames[f - 1];
        return true;
    }
    FrameRef p = FrameRef::Make();
    if (!p) {
        fault = ReadFault::NoMemory;
        return false;
    }
    // A picture taken as it is stored is checked with the others of the
    // step (see Settle).
    if (PicturesAsStored()) {
        d.frames[f] = p;
        return Defer(*p, fileWidth * fileHeight);
    }
    if (!ReadChunk(*p, fileWidth * fileHeight, KeepsPicturesAsRead())) return false;
    if (fileWidth == 768 && !p->PackFrom768Wide(work.data(), work.size())) return false;
    if (doc.fitted && !FitPicture(*p)) return false;
    d.frames[f] = p;
    // Versions without stored thumbnails get them from their pictures.
    if (!doc.kel && doc.version < 929) return RebuildThumbnail(L, f);
    return true;
}

bool AnimFileReader::ReadThumb(u32 L, u32 f) {
    // These versions store no thumbnails: ReadPicture has already built them from the pictures.
    if (!doc.kel && doc.version < 929) return true;
    AnimLayerData& d = doc.layers[L];
    if (d.isClone[f]) {
        d.thumbs[f] = d.thumbs[f - 1];
        return true;
    }
    FrameRef t = FrameRef::Make();
    if (!t) {
        fault = ReadFault::NoMemory;
        return false;
    }
    // A cropped frame shows another part of the drawing than the stored
    // thumbnail, which is rebuilt; a scaled one shows the same.
    const bool rebuilt = doc.fitted && target.fitMode == 0;
    // Deferral needs a known length. A thumbnail that will be rebuilt is read now, because its
    // picture must be unpacked at once.
    if (lengthKnown && !rebuilt) {
        d.thumbs[f] = t;
        return Defer(*t, kThumbBytes);
    }
    if (!ReadChunk(*t, kThumbBytes, !rebuilt)) return false;
    d.thumbs[f] = t;
    if (rebuilt) return RebuildThumbnail(L, f);
    return true;
}

void AnimFileReader::ReadSound() {
    soundDone = true;
    // A marker of 0 means the file holds no sound block.
    if (!doc.kel || doc.soundMarker == 0) return;
    u8 h[kSoundHeaderBytes];
    bool ok = ReadBytes(file, h, sizeof h);
    // Example: length 1000 with position 1200 fails the check below, as does a length longer than
    // the bytes left.
    const u32 length = ok ? GetU32(h) : 0, position = ok ? GetU32(h + 4) : 0;
    const long left = ok ? BytesLeft(file) : -1;
    // A block longer than the longest sound the program plays is damaged.
    ok = ok && position <= length && left >= 0 && u64(length) <= u64(left) &&
         u64(length) <= kMaxPlayedBytes;
    if (ok) {
        try {
            doc.soundBlock.resize(size_t(kSoundHeaderBytes) + length);
            std::memcpy(doc.soundBlock.data(), h, sizeof h);
            ok = length == 0 || ReadBytes(file, doc.soundBlock.data() + kSoundHeaderBytes, length);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok) return;
    // The drawings are whole without it: a damaged sound block costs only
    // the sound.
    doc.soundBlock.clear();
    doc.soundMarker = 0;
    doc.soundLeftOut = true;
}

bool AnimFileReader::Step(u32 pieces) {
    // Running out of memory refuses the load; the animation stays. The load
    // stops before memory is gone altogether, so that the rest of the
    // program still has some.
    if (started && !memory_reserve::RoomToGoOn()) {
        DropChecks();
        fault = ReadFault::NoMemory;
        return FailRead("");
    }
    try {
        return StepPieces(pieces);
    } catch (const std::bad_alloc&) {
        // DropChecks stops the workers before FailRead closes the file and clears the document.
        DropChecks();
        fault = ReadFault::NoMemory;
        return FailRead("");
    }
}

bool AnimFileReader::StepPieces(u32 pieces) {
    if (!started || !file) return false;
    // A request for 0 pieces still reads one.
    if (pieces == 0) pieces = 1;
    const u64 leftAtStart = bytesLeft;
    for (int phase = 0; phase < 2; phase++) {
        const bool thumbs = phase == 1;
        // Pictures take counter values 0..total-1 and thumbnails total..2*total-1.
        const u32 end = thumbs ? 2 * total : total;
        // Thumbnails start only after every picture is read, though a single Step may finish the
        // pictures and go on into thumbnails.
        if (thumbs && counter < total) break;
        bool read = true, checked = true;
        // A step also ends once it has taken kStepBytes of the file.
        for (u32 k = 0; k < pieces && counter < end && leftAtStart - bytesLeft < kStepBytes; k++) {
            read = thumbs ? ReadThumb(layer, frame) : ReadPicture(layer, frame);
            if (!read) break;
            counter++;
            // After the last layer the position wraps to layer 0, frame 0, which is exactly where
            // thumbnails begin.
            if (++frame > doc.layers[layer].lastFrame) {
                frame = 0;
                if (++layer >= doc.layerCount) layer = 0;
            }
            // A batch is checked on the workers while the next is found.
            if (pendingBytes >= kCheckBytes) {
                checked = FinishCheck();
                if (!checked) break;
                StartCheck(true);
            }
        }
        // Everything read is checked before the step ends; the workers
        // read on while they check, unless the chunks are all read.
        checked = checked && Settle(counter < 2 * total);
        if (!read || !checked) return FailRead(thumbs ? "bad thumbnail" : "bad picture");
    }
    if (counter >= 2 * total && !soundDone) {
        // The sound follows the last chunk, not what was read ahead of it.
        if (!region.Unread(file)) {
            fault = ReadFault::Unreadable;
            faultError = errno ? errno : EIO;
            return FailRead("");
        }
        ReadSound();
        // The file is closed and work freed, but doc keeps what was read.
        CloseFile();
        work.clear();
        work.shrink_to_fit();
    }
    return true;
}

// ------------------------------------------------------------------- writer

bool AnimFileWriter::Begin(const char* path, bool kelFile, const AnimSaveSource& source) {
    src = source;
    kel = kelFile;
    const SheetState& s = *src.sheet;
    // A VEL file saves only the active layer; a KEL file saves all of them.
    first = kel ? 0 : s.activeLayer;
    last = kel ? kLayerCount - 1 : s.activeLayer;
    total = 0;
    for (u32 L = first; L <= last; L++)
        total += s.layers[L].lastFrame - s.layers[L].firstFrame + 1;
    counter = layer = frame = 0;
    layer = first;
    refusal.clear();
    // A refusal happens before Open, so nothing is written. refusal holds the message.
    if (!PicturesFitHeader()) {
        out.Abandon();
        return false;
    }
    if (!out.Open(path)) return false;

    // Four spaces follow the magic; Finish later patches them with the file length.
    out.Write(kel ? "V6LA    " : "VELA    ", 8);
    out.WriteU32(kel ? kKelVersion : kVelVersion);
    out.WriteF32(src.frameRate);
    for (u32 L = first; L <= last; L++) {
        const LayerRecord& r = s.layers[L];
        out.WriteU32(r.firstFrame);
        out.WriteU32(r.lastFrame);
        out.WriteU32(r.rangeStart);
        out.WriteU32(r.rangeEnd);
        if (kel) {
            out.WriteU8(r.visible);
            out.WriteU8(r.tintMode);
            out.WriteU8(r.playMode);
            out.WriteF32(r.opacity);
        }
    }
    out.WriteU32(src.sheetWidth);
    out.WriteU32(src.sheetHeight);
    // Without a sound the marker is 0, which the reader takes as no sound block.
    if (kel) out.WriteU32(src.sound ? src.soundMarker : 0);

    u8 preview[kPreviewBytes];
    BuildAnimPreview(s.sheet.data(), src.sheetWidth, src.sheetHeight, preview);
    out.Write(preview, sizeof preview);

    CPackedFrame layout;
    // Failures here are recorded on out and writing goes on; out.Failed() is checked once, after
    // the flags.
    if (!layout.Pack(s.layoutSheet.data(), src.sheetWidth * src.sheetHeight)) {
        errno = ENOMEM;
        out.Fail("Cannot pack the layout sheet for");
    }
    if (!layout.WriteFRME(out)) out.Fail("Cannot write");
    for (u32 L = first; L <= last; L++) {
        const LayerRecord& r = s.layers[L];
        const u32 n = r.lastFrame - r.firstFrame + 1;
        // Four bytes per frame, 0 or 1, read back by ReadHeader.
        std::vector<u8> flags(size_t(n) * 4);
        for (u32 f = 0; f < n; f++)
            PutU32(&flags[size_t(f) * 4], r.isClone[f] ? 1 : 0);
        out.Write(flags.data(), flags.size());
    }
    if (out.Failed()) {
        out.Abandon();
        return false;
    }
    return true;
}

bool AnimFileWriter::PicturesFitHeader() {
    const SheetState& s = *src.sheet;
    const u64 bytes = u64(src.sheetWidth) * src.sheetHeight;
    char why[200];
    // Both buffers must hold at least a full sheet, because the preview and the layout are taken
    // from them.
    if (s.sheet.size() < bytes || s.layoutSheet.size() < bytes) {
        std::snprintf(why, sizeof why,
                      "Not saved: the sheet does not hold %u x %u pixels; the file was not "
                      "written.",
                      unsigned(src.sheetWidth), unsigned(src.sheetHeight));
        refusal = why;
        return false;
    }
    for (u32 L = first; L <= last; L++) {
        const LayerRecord& r = s.layers[L];
        for (u32 f = r.firstFrame; f <= r.lastFrame && f < MaxFramesPerLayer; f++) {
            // Clones store nothing, so only their originals must fit.
            if (r.isClone[f]) continue;
            const FrameRef& picture = r.frames[f];
            const FrameRef& thumb = r.thumbs[f];
            const char* wrong = !picture || picture->rawSize != bytes     ? "picture"
                                : !thumb || thumb->rawSize != kThumbBytes ? "thumbnail"
                                                                          : nullptr;
            if (!wrong) continue;
            // Frames and layers are named from one: index 4 of layer 2 reads as frame 5 of layer
            // C.
            std::snprintf(why, sizeof why,
                          "Not saved: the %s of frame %u of layer %c is not of the sheet's "
                          "size; the file was not written.",
                          wrong, unsigned(f + 1), char('A' + L));
            refusal = why;
            return false;
        }
    }
    return true;
}

// Writes in the reader's order, all pictures layer by layer and then all thumbnails, skipping
// clones.
bool AnimFileWriter::WriteSlice(bool thumbs, u32 frames) {
    const SheetState& s = *src.sheet;
    const u32 end = thumbs ? 2 * total : total;
    // A slice never crosses into the next layer.
    const u32 sliceLayer = layer;
    for (u32 k = 0; k < frames && counter < end && layer == sliceLayer; k++) {
        const LayerRecord& r = s.layers[layer];
        if (!r.isClone[frame]) {
            const FrameRef& p = thumbs ? r.thumbs[frame] : r.frames[frame];
            if (!p || !p->WriteFRME(out)) return out.Fail("Cannot write");
        }
        counter++;
        if (++frame > r.lastFrame) {
            frame = 0;
            // After the last layer the position wraps to the first and counter jumps to the
            // phase's end, so the thumbnail phase starts at the first layer's frame 0.
            if (++layer > last) {
                layer = first;
                counter = end;
            }
        }
    }
    return true;
}

bool AnimFileWriter::Step(u32 frames) {
    if (!out.IsOpen()) return false;
    bool ok = true;
    // Pictures first. Once they are done, the same call goes on to thumbnails.
    if (counter < total) ok = WriteSlice(false, frames);
    if (ok && counter >= total && counter < 2 * total) ok = WriteSlice(true, frames);
    if (!ok || out.Failed()) {
        out.Abandon();
        return false;
    }
    return true;
}

bool AnimFileWriter::Finish() {
    if (!out.IsOpen()) return false;
    // The sound block follows the last thumbnail, where the reader looks for it after all chunks.
    if (kel && src.sound) {
        FILE* stream = out.Stream();
        if (!src.sound->Save(stream) || std::ferror(stream)) out.Fail("Cannot write");
    }
    const long length = out.Tell();
    u8 b[4];
    // The finished length goes into the four bytes after the magic, at offset 4. A negative Tell
    // refuses the file.
    PutU32(b, u32(length));
    if (length < 0 || !out.Patch(4, b, 4) || !out.Commit()) {
        out.Abandon();
        return false;
    }
    return true;
}
