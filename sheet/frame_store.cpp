// The frame store: six layers of packed frames with clones and thumbnails,
// the pixel buffers, and the commit of the sheet into the current frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/memory.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

u8* lassoMask = nullptr;

// ------------------------------------------------------------------ layers

void LayerRecord::ShiftUpFrom(u32 p) {
    if (p > lastFrame || lastFrame + 1 >= MaxFramesPerLayer) return;
    for (u32 i = lastFrame + 1; i > p; i--) {
        frames[i] = frames[i - 1];
        thumbs[i] = thumbs[i - 1];
        isClone[i] = isClone[i - 1];
    }
}

void LayerRecord::ShiftDownTo(u32 p) {
    for (u32 i = p; i < lastFrame && i + 1 < MaxFramesPerLayer; i++) {
        frames[i] = frames[i + 1];
        thumbs[i] = thumbs[i + 1];
        isClone[i] = isClone[i + 1];
    }
}

void LayerRecord::ClearEntry(u32 i) {
    if (i >= MaxFramesPerLayer) return;
    frames[i] = nullptr;
    thumbs[i] = nullptr;
    isClone[i] = 0;
}

void LayerRecord::MakeClone(u32 i) {
    if (i == 0 || i >= MaxFramesPerLayer) return;
    frames[i] = frames[i - 1];
    thumbs[i] = thumbs[i - 1];
    isClone[i] = 1;
}

void LayerRecord::ReleaseAll() {
    for (u32 i = 0; i < MaxFramesPerLayer; i++)
        ClearEntry(i);
}

// --------------------------------------------------------------- thumbnails

namespace {

// Per pixel, in one word: the shade counted into the cell's average
// ((p & 63) + 64) in the low half, and in the high half 2 for blue ink, 1 for
// blank paper (it counts on both sides) and 0 for anything else. A cell is
// blue when the high halves sum to more than its pixel count.
struct CellWeights {
    u64 v[256];
    constexpr CellWeights() : v() {
        for (int p = 0; p < 256; p++) {
            u64 side = (p >= 128 && p <= 191) ? 2 : (p == 127 ? 1 : 0);
            v[p] = u64((p & 63) + 64) | (side << 32);
        }
    }
};
constexpr CellWeights kCellWeights;

inline u32 CellWidth(u32 W) {
    return std::max<u32>(1, W / kThumbWidth);
}
inline u32 CellHeight(u32 H) {
    return std::max<u32>(1, H / kThumbHeight);
}

} // namespace

u8 ThumbnailCell(const u8* image, u32 W, u32 H, u32 tx, u32 ty) {
    const u32 cw = CellWidth(W), ch = CellHeight(H);
    const size_t x0 = size_t(W) * tx / kThumbWidth, y0 = size_t(H) * ty / kThumbHeight;
    u64 acc = 0;
    for (size_t y = y0; y < y0 + ch; y++) {
        const u8* p = image + y * W + x0;
        for (u32 x = 0; x < cw; x++)
            acc += kCellWeights.v[p[x]];
    }
    const u64 count = u64(cw) * ch;
    u32 v = u32((acc & 0xffffffffu) / count);
    if ((acc >> 32) > count) v += 64;
    return u8(v);
}

void BuildThumbnail(const u8* image, u32 W, u32 H, u8 out[kThumbBytes]) {
    // Row by row through each band of cells, so the image is read in order.
    const u32 cw = CellWidth(W), ch = CellHeight(H);
    const u64 count = u64(cw) * ch;
    size_t x0[kThumbWidth];
    for (u32 tx = 0; tx < kThumbWidth; tx++)
        x0[tx] = size_t(W) * tx / kThumbWidth;
    for (u32 ty = 0; ty < kThumbHeight; ty++) {
        u64 acc[kThumbWidth] = {};
        const size_t y0 = size_t(H) * ty / kThumbHeight;
        for (size_t y = y0; y < y0 + ch; y++) {
            const u8* row = image + y * W;
            for (u32 tx = 0; tx < kThumbWidth; tx++) {
                const u8* p = row + x0[tx];
                u64 a = 0;
                for (u32 x = 0; x < cw; x++)
                    a += kCellWeights.v[p[x]];
                acc[tx] += a;
            }
        }
        for (u32 tx = 0; tx < kThumbWidth; tx++) {
            u32 v = u32((acc[tx] & 0xffffffffu) / count);
            if ((acc[tx] >> 32) > count) v += 64;
            out[ty * kThumbWidth + tx] = u8(v);
        }
    }
}

bool BuildThumbnailFromPacked(const u8* stream, u32 size, u32 W, u32 H, u8 out[kThumbBytes]) {
    // Cells must not share pixels, which holds from 45 x 36 pixels up.
    if (W < kThumbWidth || H < kThumbHeight) return false;
    const u32 cw = CellWidth(W), ch = CellHeight(H);
    const u64 count = u64(cw) * ch;
    // Every cell starts as blank paper; each pixel that is not paper then
    // adds the difference it makes to the shade sum and to the blue count.
    // Paper runs, most of a drawing, are passed over.
    std::vector<i32> cellOfColumn(W, i32(kThumbWidth)); // kThumbWidth: in no cell
    std::vector<i32> bandOfRow(H, -1);
    u32 x0[kThumbWidth];
    for (u32 tx = 0; tx < kThumbWidth; tx++) {
        x0[tx] = u32(size_t(W) * tx / kThumbWidth);
        for (u32 x = x0[tx]; x < x0[tx] + cw; x++)
            cellOfColumn[x] = i32(tx);
    }
    for (u32 ty = 0; ty < kThumbHeight; ty++) {
        const u32 y0 = u32(size_t(H) * ty / kThumbHeight);
        for (u32 y = y0; y < y0 + ch; y++)
            bandOfRow[y] = i32(ty);
    }
    i32 shadeDelta[256], blueDelta[256];
    for (int p = 0; p < 256; p++) {
        shadeDelta[p] =
            i32(kCellWeights.v[p] & 0xffffffffu) - i32(kCellWeights.v[127] & 0xffffffffu);
        blueDelta[p] = i32(kCellWeights.v[p] >> 32) - i32(kCellWeights.v[127] >> 32);
    }
    // Both differences in one word, the blue count's times 2^32: a cell's
    // shade sum stays far below 2^31, so the two come apart again exactly.
    i64 bothDelta[256];
    for (int p = 0; p < 256; p++)
        bothDelta[p] = i64(shadeDelta[p]) + i64(blueDelta[p]) * (i64(1) << 32);
    // One spare column per band for the pixels between cells.
    i64 shade[kThumbHeight][kThumbWidth + 1] = {}, blue[kThumbHeight][kThumbWidth + 1] = {};
    i64 both[kThumbHeight][kThumbWidth + 1] = {};
    const u64 total = u64(W) * H;
    u64 pos = 0;
    // The position as column and row, kept without a division per record.
    u32 atX = 0, atY = 0;
    auto Advance = [&](u64 n) {
        pos += n;
        const u64 x = atX + n;
        if (x < W) {
            atX = u32(x);
        } else {
            atY += u32(x / W);
            atX = u32(x % W);
        }
    };
    u32 i = 0;
    while (i < size && pos < total) {
        const u32 b0 = stream[i++];
        if (b0 >= 128) {
            u32 len = b0 - 128;
            if (size - i < len) break;
            const u8* p = stream + i;
            i += len;
            len = u32(std::min<u64>(len, total - pos));
            while (len) {
                const u32 y = atY, x = atX;
                const u32 n = std::min(len, W - x);
                const i32 band = bandOfRow[y];
                if (band >= 0) {
                    i64* sRow = shade[band];
                    i64* bRow = blue[band];
                    const i32 cell = cellOfColumn[x];
                    if (cell == cellOfColumn[x + n - 1] && n <= 8 && stream + size - p >= 8) {
                        // All in one cell (or all between cells), as short
                        // literals nearly always are: eight lanes summed
                        // without a branch, the lanes past n masked off.
                        const i64 s0 =
                            (bothDelta[p[0]] & -i64(0 < n)) + (bothDelta[p[1]] & -i64(1 < n)) +
                            (bothDelta[p[2]] & -i64(2 < n)) + (bothDelta[p[3]] & -i64(3 < n));
                        const i64 s1 =
                            (bothDelta[p[4]] & -i64(4 < n)) + (bothDelta[p[5]] & -i64(5 < n)) +
                            (bothDelta[p[6]] & -i64(6 < n)) + (bothDelta[p[7]] & -i64(7 < n));
                        both[band][cell] += s0 + s1;
                    } else if (cell == cellOfColumn[x + n - 1]) {
                        i64 sSum = 0, bSum = 0;
                        for (u32 k = 0; k < n; k++) {
                            sSum += shadeDelta[p[k]];
                            bSum += blueDelta[p[k]];
                        }
                        sRow[cell] += sSum;
                        bRow[cell] += bSum;
                    } else {
                        for (u32 k = 0; k < n; k++) {
                            const i32 c = cellOfColumn[x + k];
                            sRow[c] += shadeDelta[p[k]];
                            bRow[c] += blueDelta[p[k]];
                        }
                    }
                }
                p += n;
                Advance(n);
                len -= n;
            }
        } else {
            if (size - i < 2) break;
            u64 len = b0 * 256 + stream[i];
            const u8 v = stream[i + 1];
            i += 2;
            len = std::min<u64>(len, total - pos);
            if (v == BlankPaper) {
                Advance(len);
                continue;
            }
            while (len) {
                const u32 y = atY, x = atX;
                const u32 n = u32(std::min<u64>(len, W - x));
                const i32 band = bandOfRow[y];
                if (band >= 0)
                    for (u32 tx = 0; tx < kThumbWidth; tx++) {
                        const u32 a = std::max(x, x0[tx]), b = std::min(x + n, x0[tx] + cw);
                        if (a < b) {
                            shade[band][tx] += i64(b - a) * shadeDelta[v];
                            blue[band][tx] += i64(b - a) * blueDelta[v];
                        }
                    }
                Advance(n);
                len -= n;
            }
        }
    }
    const i64 paperShade = i64(kCellWeights.v[127] & 0xffffffffu);
    for (u32 ty = 0; ty < kThumbHeight; ty++)
        for (u32 tx = 0; tx < kThumbWidth; tx++) {
            const i64 b = both[ty][tx];
            const i64 bothShade = i64(i32(u32(u64(b) & 0xffffffffu)));
            const i64 bothBlue = (b - bothShade) / (i64(1) << 32);
            const i64 sum = i64(count) * paperShade + shade[ty][tx] + bothShade;
            const i64 sides = i64(count) + blue[ty][tx] + bothBlue;
            u32 v = u32(sum / i64(count));
            if (sides > i64(count)) v += 64;
            out[ty * kThumbWidth + tx] = u8(v);
        }
    return true;
}

// ------------------------------------------------------------------ buffers

SheetState::~SheetState() {
    FreeUndoLists();
}

u32 SheetState::SheetBytes() const {
    return sheetWidth * sheetHeight;
}

void HeldPixelBuffers::Release() {
    for (PixelBuffer& b : buffers) {
        PixelBuffer none;
        b.Swap(none);
    }
    width = height = 0;
    held = false;
}

void SheetState::PixelBufferTargets(PixelBuffer* (&targets)[HeldPixelBuffers::kCount]) {
    PixelBuffer* const all[] = {&sheet,        &blankSheet, &layoutSheet, &compositeBuffer,
                                &unpackBuffer, &workBuffer, &penBuffer,   &thumbnailBuffer};
    static_assert(sizeof all / sizeof all[0] == HeldPixelBuffers::kCount, "one slot a buffer");
    for (size_t i = 0; i < HeldPixelBuffers::kCount; i++)
        targets[i] = all[i];
}

bool SheetState::ResizePixelBuffers(HeldPixelBuffers* keepOld) {
    const size_t image = std::max<size_t>(size_t(sheetWidth) * sheetHeight, kThumbBytes);
    const size_t screen = size_t(screenWidth) * screenHeight;
    const size_t wide = std::max(image, screen);
    const size_t mask = size_t(sheetWidth + 2) * (sheetHeight + 2);
    // Nothing is filled here, so a large sheet costs memory only where it is
    // written: the sheet and the layout sheet are the caller's to fill or
    // unpack into, the scratch buffers are written before they are read, the
    // composite is built again before it is shown, and the blank sheet is
    // filled when it is first asked for.
    constexpr size_t kCount = HeldPixelBuffers::kCount;
    PixelBuffer* targets[kCount];
    PixelBufferTargets(targets);
    const size_t sizes[kCount] = {image, image, image, image, image, wide, mask, image};
    PixelBuffer fresh[kCount];
    for (size_t i = 0; i < kCount; i++) {
        if (!PixelBuffer::AllocateUnset(sizes[i], fresh[i])) {
            ReportOutOfMemory("set up the sheet");
            return false; // fresh buffers go, the old ones stay
        }
    }
    if (keepOld) {
        keepOld->Release();
        keepOld->held = true;
    }
    for (size_t i = 0; i < kCount; i++) {
        targets[i]->Swap(fresh[i]);
        if (keepOld) keepOld->buffers[i].Swap(fresh[i]);
    }
    BuffersReplaced();
    return true;
}

void SheetState::BuffersReplaced() {
    blankSheetFilled = false;
    layerCacheFrame = lightCacheFrame = kNoFrame;
    lassoMask = penBuffer.data();
}

void SheetState::RestorePixelBuffers(HeldPixelBuffers& old) {
    if (!old.held) return;
    PixelBuffer* targets[HeldPixelBuffers::kCount];
    PixelBufferTargets(targets);
    for (size_t i = 0; i < HeldPixelBuffers::kCount; i++)
        targets[i]->Swap(old.buffers[i]);
    sheetWidth = old.width;
    sheetHeight = old.height;
    old.Release();
    BuffersReplaced();
}

bool SheetState::ChangeSheetSize(u32 width, u32 height, HeldPixelBuffers& old) {
    const u32 oldW = sheetWidth, oldH = sheetHeight;
    sheetWidth = width;
    sheetHeight = height;
    if (!ResizePixelBuffers(&old)) {
        sheetWidth = oldW;
        sheetHeight = oldH;
        return false;
    }
    old.width = oldW;
    old.height = oldH;
    return true;
}

bool SheetState::ClearToSheetSize(u32 width, u32 height) {
    HeldPixelBuffers old;
    const bool resize =
        width != sheetWidth || height != sheetHeight || sheet.size() != SheetBytes();
    if (resize && !ChangeSheetSize(width, height, old)) return false;
    if (!ResetLayers()) {
        RestorePixelBuffers(old);
        return false;
    }
    return true; // the old buffers go with `old`
}

const PixelBuffer& SheetState::BlankSheet() {
    if (!blankSheetFilled) {
        blankSheet.Fill(BlankPaper);
        blankSheetFilled = true;
    }
    return blankSheet;
}

// -------------------------------------------------------------- frame store

FrameRef SheetState::BlankFrame() {
    if (sharedBlank && sharedBlankWidth == sheetWidth && sharedBlankHeight == sheetHeight)
        return sharedBlank;
    // Packed from paper once per sheet size: a few hundred bytes, where
    // packing the whole sheet for each new frame would read megabytes.
    const u32 bytes = SheetBytes();
    FrameRef frame = FrameRef::Make();
    if (!frame) return nullptr;
    const PixelBuffer& paper = BlankSheet();
    if (paper.size() >= bytes) {
        if (!frame->Pack(paper, bytes)) return nullptr;
    } else {
        std::vector<u8> paper;
        try {
            paper.assign(bytes, BlankPaper);
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory("add a frame");
            return nullptr;
        }
        if (!frame->Pack(paper.data(), bytes)) return nullptr;
    }
    sharedBlank = frame;
    sharedBlankWidth = sheetWidth;
    sharedBlankHeight = sheetHeight;
    return sharedBlank;
}

FrameRef SheetState::BlankThumb() {
    if (sharedBlankThumb) return sharedBlankThumb;
    u8 paper[kThumbBytes];
    std::memset(paper, BlankPaper, sizeof paper);
    FrameRef thumb = FrameRef::Make();
    if (!thumb || !thumb->Pack(paper, kThumbBytes)) return nullptr;
    sharedBlankThumb = thumb;
    return sharedBlankThumb;
}

bool SheetState::MakeBlankEntry(FrameRef& frame, FrameRef& thumb) {
    // A copy of the blank frame, the layer's own.
    const FrameRef blank = BlankFrame(), blankThumb = BlankThumb();
    frame = FrameRef::Make();
    thumb = FrameRef::Make();
    return blank && blankThumb && frame && thumb && frame->CopyFrom(*blank) &&
           thumb->CopyFrom(*blankThumb);
}

void SheetState::PutBlankLayer(u32 L, const FrameRef& frame, const FrameRef& thumb) {
    LayerRecord& r = layers[L];
    r.ReleaseAll();
    r.frames[0] = frame;
    r.thumbs[0] = thumb;
    r.firstFrame = r.lastFrame = r.rangeStart = r.rangeEnd = r.currentFrame = 0;
    r.visible = r.tintMode = r.playMode = 0;
    r.opacity = f32(0.4 + 0.08 * L);
}

bool SheetState::ResetLayer(u32 L) {
    if (L >= kLayerCount) return false;
    FrameRef frame, thumb;
    if (!MakeBlankEntry(frame, thumb)) return false;
    PutBlankLayer(L, frame, thumb);
    BuildLightTables();
    return true;
}

bool SheetState::ResetLayers() {
    FrameRef frames[kLayerCount], thumbs[kLayerCount];
    for (u32 L = 0; L < kLayerCount; L++)
        if (!MakeBlankEntry(frames[L], thumbs[L])) return false;
    for (u32 L = 0; L < kLayerCount; L++)
        PutBlankLayer(L, frames[L], thumbs[L]);
    BuildLightTables();
    return true;
}

void SheetState::SetCurrentFrame(u32 frame) {
    currentFrame = frame;
    for (LayerRecord& r : layers)
        r.currentFrame = frame;
}

u32 SheetState::FrameCount() const {
    const LayerRecord& r = layers[activeLayer];
    return r.lastFrame - r.firstFrame + 1;
}

bool SheetState::IsFrameInRange(u32 frame) const {
    const LayerRecord& r = layers[activeLayer];
    return r.rangeStart <= frame && frame <= r.rangeEnd;
}

bool SheetState::IsSameDrawing(u32 later, u32 earlier) const {
    if (later == earlier) return true;
    if (later < earlier || later >= MaxFramesPerLayer) return false;
    const LayerRecord& r = layers[activeLayer];
    for (u32 f = earlier + 1; f <= later; f++)
        if (!r.isClone[f]) return false;
    return true;
}

bool SheetState::UncloneFrame(u32 frame) {
    CloneCopy copy;
    if (!CopyCloneDrawing(frame, copy)) return false;
    UncloneWith(copy);
    return true;
}

bool SheetState::CopyCloneDrawing(u32 frame, CloneCopy& out) {
    out = CloneCopy();
    out.at = frame;
    LayerRecord& r = Active();
    if (layoutEditing || frame > r.lastFrame || FrameCount() == 1 || r.isClone[frame] == 0)
        return true;
    // The copies are made from the packed bytes: the same picture as
    // unpacking and packing again, without touching a scratch buffer.
    FrameRef f = FrameRef::Make(), t = FrameRef::Make();
    if (!f || !t) return false;
    if (r.frames[frame] && !f->CopyFrom(*r.frames[frame])) return false;
    if (r.thumbs[frame] && !t->CopyFrom(*r.thumbs[frame])) return false;
    out.frame = f;
    out.thumb = t;
    return true;
}

void SheetState::UncloneWith(const CloneCopy& copy) {
    LayerRecord& r = Active();
    const u32 frame = copy.at;
    if (!copy.frame || !copy.thumb || frame > r.lastFrame || r.isClone[frame] == 0) return;
    // The live thumbnail then shows this frame's drawing.
    copy.thumb->Unpack(liveThumb, kThumbBytes);
    r.isClone[frame] = 0;
    r.frames[frame] = copy.frame;
    r.thumbs[frame] = copy.thumb;
    for (u32 g = frame + 1; g <= r.lastFrame && r.isClone[g] == 1; g++) {
        r.frames[g] = copy.frame;
        r.thumbs[g] = copy.thumb;
    }
}

bool SheetState::MakeThumbnail(u32 frame) {
    LayerRecord& r = Active();
    if (frame > r.lastFrame || !r.frames[frame] || thumbnailBuffer.size() < SheetBytes())
        return false;
    const CPackedFrame& f = *r.frames[frame];
    if (f.rawSize == SheetBytes() &&
        BuildThumbnailFromPacked(f.data, f.packedSize, sheetWidth, sheetHeight, thumbBuild))
        return StoreBuiltThumbnail(frame);
    // A frame of another size (a sheet resize that ran out of memory part
    // way) or a damaged one would leave bytes of the buffer unwritten: its
    // thumbnail is blank paper rather than what the buffer held before.
    if (f.rawSize != SheetBytes() || !f.Unpack(thumbnailBuffer, SheetBytes())) {
        std::memset(thumbBuild, BlankPaper, kThumbBytes);
        return StoreBuiltThumbnail(frame);
    }
    return StoreThumbnail(frame, thumbnailBuffer);
}

void SheetState::BuildFrameThumbnail(const CPackedFrame& packed, const u8* image) {
    // The packed picture's paper runs need no look; the image itself serves
    // where that cannot be done.
    if (!BuildThumbnailFromPacked(packed.data, packed.packedSize, sheetWidth, sheetHeight,
                                  thumbBuild))
        BuildThumbnail(image, sheetWidth, sheetHeight, thumbBuild);
}

bool SheetState::StoreThumbnail(u32 frame, const u8* image) {
    BuildThumbnail(image, sheetWidth, sheetHeight, thumbBuild);
    return StoreBuiltThumbnail(frame);
}

bool SheetState::StoreBuiltThumbnail(u32 frame) {
    LayerRecord& r = Active();
    if (frame > r.lastFrame) return false;
    if (!r.thumbs[frame]) {
        r.thumbs[frame] = FrameRef::Make();
        if (!r.thumbs[frame]) return false;
    }
    // Into the existing object, so clones sharing it show the new thumbnail.
    return r.thumbs[frame]->Pack(thumbBuild, kThumbBytes) == 1;
}

bool SheetState::StoreCurrentFrame() {
    if (sheetChanged != 1) {
        sheetChanged = 0;
        return true;
    }
    LayerRecord& r = Active();
    const u32 c = currentFrame;
    if (c > r.lastFrame || sheet.size() < SheetBytes()) return false;
    // A clone drawn on becomes an original. Its own objects are made and the
    // drawing packed into them before any entry changes: out of memory it
    // stays the clone it was.
    CloneCopy own;
    if (r.isClone[c] == 1 && optDrawOnCloneKeepsClone != 1 && !CopyCloneDrawing(c, own))
        return false;
    if (own.frame) {
        if (!own.frame->Pack(sheet, SheetBytes())) return false;
        UncloneWith(own);
    } else {
        if (!r.frames[c]) {
            r.frames[c] = FrameRef::Make();
            if (!r.frames[c]) return false;
        }
        // Into the existing object: with the keep-clone option a clone
        // thereby changes its original and every clone sharing it.
        if (!r.frames[c]->Pack(sheet, SheetBytes())) return false;
    }
    BuildFrameThumbnail(*r.frames[c], sheet);
    StoreBuiltThumbnail(c);
    sheetChanged = 0;
    return true;
}

void SheetState::UnpackCurrentFrame() {
    LayerRecord& r = Active();
    const u32 c = currentFrame;
    // A frame of another size (a sheet resize that ran out of memory part
    // way) or a damaged one shows as blank paper, never with bytes of the
    // frame that was on the sheet before.
    const bool unpacked = c <= r.lastFrame && r.frames[c] && r.frames[c]->rawSize == SheetBytes() &&
                          r.frames[c]->Unpack(sheet, sheet.size());
    if (!unpacked) sheet.Fill(BlankPaper);
    if (c <= r.lastFrame && r.thumbs[c])
        r.thumbs[c]->Unpack(liveThumb, kThumbBytes);
    else
        std::memset(liveThumb, BlankPaper, kThumbBytes);
    liveThumbFromStore = 1;
}

void SheetState::UpdateLiveThumbnailCorners(const f64 sx[4], const f64 sy[4]) {
    const u32 W = sheetWidth, H = sheetHeight;
    if (!W || !H || sheet.size() < SheetBytes()) return;
    for (int i = 0; i < 4; i++)
        if (!std::isfinite(sx[i]) || !std::isfinite(sy[i])) return;
    auto clampTo = [](f64 v, u32 size) {
        if (v < 0.0) v = 0.0;
        if (v >= size) v = size - 1;
        return v;
    };
    f64 minX = clampTo(*std::min_element(sx, sx + 4), W),
        maxX = clampTo(*std::max_element(sx, sx + 4), W);
    f64 minY = clampTo(*std::min_element(sy, sy + 4), H),
        maxY = clampTo(*std::max_element(sy, sy + 4), H);
    const u32 x0 = u32(minX), y0 = u32(minY);
    const u32 spanX = u32(maxX - minX + 1.0), spanY = u32(maxY - minY + 1.0);
    const u32 firstCol = x0 / CellWidth(W), firstRow = y0 / CellHeight(H);
    const u32 rowEnd = firstRow + spanY * kThumbHeight / H + 1;
    const u32 colEnd = firstCol + spanX * kThumbWidth / W + 1;
    for (u32 row = firstRow; row < rowEnd && row < kThumbHeight; row++)
        for (u32 col = firstCol; col < colEnd && col < kThumbWidth; col++)
            liveThumb[row * kThumbWidth + col] = ThumbnailCell(sheet, W, H, col, row);
}

// ---------------------------------------------------------------- renumbering

bool SheetState::InsertFrameSlots(u32 L, u32 at, u32 n) {
    if (L >= kLayerCount || n == 0) return false;
    LayerRecord& r = layers[L];
    if (at == 0 || at > r.lastFrame + 1 || r.lastFrame + 1 + n > MaxFramesPerLayer) return false;
    for (u32 i = r.lastFrame + 1; i-- > at;) {
        r.frames[i + n] = r.frames[i];
        r.thumbs[i + n] = r.thumbs[i];
        r.isClone[i + n] = r.isClone[i];
    }
    // New entries show the drawing before them until the caller fills them,
    // so the layer never holds an entry without a picture.
    for (u32 i = at; i < at + n; i++)
        r.MakeClone(i);
    r.lastFrame += n;
    ShiftKeysRight(L, i32(at), i32(n));
    for (u32 i = at + 1; i < at + n; i++)
        KeyMarks[L][i] = 0;
    RenumberUndoRecords(L, at, 0, n);
    return true;
}

bool SheetState::RemoveFrameSlots(u32 L, u32 at, u32 n) {
    if (L >= kLayerCount || n == 0) return false;
    LayerRecord& r = layers[L];
    if (at > r.lastFrame || n > r.lastFrame - at + 1 || n >= r.lastFrame + 1) return false;
    for (u32 i = at; i + n <= r.lastFrame; i++) {
        r.frames[i] = r.frames[i + n];
        r.thumbs[i] = r.thumbs[i + n];
        r.isClone[i] = r.isClone[i + n];
    }
    for (u32 i = r.lastFrame + 1 - n; i <= r.lastFrame; i++)
        r.ClearEntry(i);
    r.lastFrame -= n;
    // A clone whose original went keeps showing that drawing as an original;
    // the clones after it already share its objects.
    if (at <= r.lastFrame && r.isClone[at] &&
        (at == 0 || r.frames[at] != r.frames[at - 1] || r.thumbs[at] != r.thumbs[at - 1]))
        r.isClone[at] = 0;
    ShiftKeysLeft(L, i32(at), i32(n));
    RenumberUndoRecords(L, at, n, 0);
    return true;
}
