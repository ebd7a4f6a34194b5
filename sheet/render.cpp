// Sheet rendering: the other layers and the light table composed once per
// frame into compositeBuffer, the layer stack of a region with the sheet and
// the layout sheet, and the three ways of putting it on the screen (turned,
// zoomed, one to one) with the desk around the sheet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/sheet_state.h"
#include "sheet/tint_packed.h"
#include "sheet/worker_pool.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"

u8 lastLightOn = 0;

namespace {

constexpr u8 kDesk = 1;         // interface colour around the sheet
constexpr u8 kOutlineMark = 3;  // the lasso's outline, in the buffer and on screen
constexpr u32 kDrawingMode = 1; // the application mode in which the user draws
constexpr u32 kToolLasso = 2;

typedef u8 Bytes16 __attribute__((vector_size(16)));

inline Bytes16 Load16(const u8* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}

// Truncation toward zero of a geometry value, kept within [lo, hi] (a value
// that is not a number gives 0 clamped), so that conversions never overflow.
inline i64 TruncClamp(f64 v, i64 lo, i64 hi) {
    if (std::isnan(v)) v = 0.0;
    if (v <= f64(lo)) return lo;
    if (v >= f64(hi)) return hi;
    return i64(v);
}

// d = the topmost of the sources that is not paper (s1 over s0), in one
// pass: the same bytes as copying s0 and laying s1 over it, read and
// written once.
void StackRow2(u8* d, const u8* s0, const u8* s1, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const Bytes16 a = Load16(s0 + i), b = Load16(s1 + i);
        const Bytes16 paper = (Bytes16)(b == BlankPaper);
        const Bytes16 r = (a & paper) | (b & ~paper);
        std::memcpy(d + i, &r, 16);
    }
    for (; i < n; i++)
        d[i] = s1[i] != BlankPaper ? s1[i] : s0[i];
}

// s2 over s1 over s0, in one pass.
void StackRow3(u8* d, const u8* s0, const u8* s1, const u8* s2, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const Bytes16 a = Load16(s0 + i), b = Load16(s1 + i), c = Load16(s2 + i);
        const Bytes16 paperB = (Bytes16)(b == BlankPaper), paperC = (Bytes16)(c == BlankPaper);
        const Bytes16 under = (a & paperB) | (b & ~paperB);
        const Bytes16 r = (under & paperC) | (c & ~paperC);
        std::memcpy(d + i, &r, 16);
    }
    for (; i < n; i++)
        d[i] = s2[i] != BlankPaper ? s2[i] : s1[i] != BlankPaper ? s1[i] : s0[i];
}

} // namespace

namespace {

constexpr u64 kLowBits = 0x0101010101010101ull;

// Up to eight bytes of a literal laid at once without a branch: lanes past
// len, and paper lanes, keep what dst holds. Reads 8 bytes at in and at to,
// writes 8 at to (lanes kept are written back unchanged).
inline void TintEight(const u8* in, u8* to, u32 len, const u8* table) {
    u64 p;
    std::memcpy(&p, in, 8);
    const u64 x = p ^ (kLowBits * BlankPaper); // zero in paper lanes
    const u64 low7 = kLowBits * 0x7f;
    const u64 nonZero = (((x & low7) + low7) | x) & (kLowBits * 0x80);
    const u64 ink = (nonZero >> 7) * 0xff;
    const u64 lanes = len >= 8 ? ~0ull : (u64(1) << (8 * len)) - 1;
    const u64 m = ink & lanes;
    const u64 t = u64(table[in[0]]) | u64(table[in[1]]) << 8 | u64(table[in[2]]) << 16 |
                  u64(table[in[3]]) << 24 | u64(table[in[4]]) << 32 | u64(table[in[5]]) << 40 |
                  u64(table[in[6]]) << 48 | u64(table[in[7]]) << 56;
    u64 old;
    std::memcpy(&old, to, 8);
    const u64 r = (old & ~m) | (t & m);
    std::memcpy(to, &r, 8);
}

} // namespace

void TintPackedUpTo(TintCursor& c, u8* dst, size_t end, size_t capacity, const u8* table) {
    const u8* const s = c.stream;
    const u32 size = c.size;
    u32 i = c.next;
    size_t out = c.out;
    u32 done = c.partial;
    if (end > capacity) end = capacity;
    while (out < end && i < size) {
        const u32 b0 = s[i];
        if (done == 0) {
            // Whole records that end before `end`, the common case, eight
            // bytes at a time: pencil drawings are short literals between
            // paper runs, and a loop over each literal's bytes would
            // mispredict its end every time.
            if (b0 >= 128) {
                const u32 len = b0 - 128, span = (len + 7) & ~7u;
                if (end - out >= len && size - i - 1 >= span && capacity - out >= span) {
                    for (u32 k = 0; k < len; k += 8)
                        TintEight(s + i + 1 + k, dst + out + k, len - k, table);
                    i += 1 + len;
                    out += len;
                    continue;
                }
            } else if (size - i >= 3) {
                const u32 len = b0 * 256 + s[i + 1];
                const u8 v = s[i + 2];
                if (end - out >= len) {
                    if (v != BlankPaper) {
                        // Ink runs are short: a call to memset costs more.
                        const u8 t = table[v];
                        u8* to = dst + out;
                        if (len <= 32)
                            for (u32 k = 0; k < len; k++)
                                to[k] = t;
                        else
                            std::memset(to, t, len);
                    }
                    i += 3;
                    out += len;
                    continue;
                }
            }
        }
        // A record that reaches past `end` (laid in part, the rest at the
        // next call), or one too near the end of the stream or of dst for
        // the quick path: byte by byte.
        if (b0 >= 128) {
            const u32 len = b0 - 128;
            if (size - i - 1 < len) {
                i = size; // cut off: the rest of the stream is not shown
                break;
            }
            const size_t take = std::min<size_t>(len - done, end - out);
            const u8* in = s + i + 1 + done;
            u8* to = dst + out;
            for (size_t k = 0; k < take; k++)
                if (in[k] != BlankPaper) to[k] = table[in[k]];
            out += take;
            done += u32(take);
            if (done == len) {
                i += 1 + len;
                done = 0;
            }
        } else {
            if (size - i < 3) {
                i = size;
                break;
            }
            const u32 len = b0 * 256 + s[i + 1];
            const u8 v = s[i + 2];
            const size_t take = std::min<size_t>(len - done, end - out);
            if (v != BlankPaper) std::memset(dst + out, table[v], take);
            out += take;
            done += u32(take);
            if (done == len) {
                i += 3;
                done = 0;
            }
        }
    }
    c.next = i;
    c.out = out;
    c.partial = done;
}

void SkipPackedTo(TintCursor& c, size_t end) {
    const u8* const s = c.stream;
    const u32 size = c.size;
    u32 i = c.next;
    size_t out = c.out;
    u32 done = c.partial;
    // Record by record, with the same cut-off rules as the pass that lays.
    while (out < end && i < size) {
        const u32 b0 = s[i];
        u32 len, step;
        if (b0 >= 128) {
            len = b0 - 128;
            step = 1 + len;
            if (size - i - 1 < len) {
                i = size;
                break;
            }
        } else {
            if (size - i < 3) {
                i = size;
                break;
            }
            len = b0 * 256 + s[i + 1];
            step = 3;
        }
        const size_t take = std::min<size_t>(len - done, end - out);
        out += take;
        done += u32(take);
        if (done == len) {
            i += step;
            done = 0;
        }
    }
    c.next = i;
    c.out = out;
    c.partial = done;
}

void TintPackedOver(const u8* stream, u32 size, u8* dst, size_t capacity, const u8* table) {
    TintCursor c{stream, size};
    TintPackedUpTo(c, dst, capacity, capacity, table);
}

// ----------------------------------------------------------------- refresh

bool SheetState::ClipToView(i32& x, i32& y, i32& w, i32& h) {
    i64 x0 = x, y0 = y, w0 = w, h0 = h;
    if (x0 < 0) w0 += x0, x0 = 0;
    if (y0 < 0) h0 += y0, y0 = 0;
    if (x0 >= i64(viewWidth) || y0 >= i64(viewHeight) || w0 <= 0 || h0 <= 0) return false;
    if (y0 + h0 > i64(viewHeight)) h0 = i64(viewHeight) - y0;
    if (x0 + w0 > i64(viewWidth)) w0 = i64(viewWidth) - x0;
    x = i32(x0), y = i32(y0), w = i32(w0), h = i32(h0);
    return true;
}

void SheetState::Refresh(i32 x, i32 y, i32 w, i32 h) {
    if (!ClipToView(x, y, w, h)) return;
    RenderSheet(x, y, w, h);
    if (sheetChanged) liveThumbFromStore = 0;
    if (!liveThumbFromStore) UpdateLiveThumbnail(x, y, w, h);
}

void SheetState::FillScreenRect(u32 x, i32 y, i32 w, u32 h, u8 colour) {
    CAbstractGraphicsSystem& gs = renderTarget ? *renderTarget : theGraphicsSystem;
    u8* screen = gs.Lock();
    if (!screen) return;
    const i64 surfaceW = gs.GetWidth(), surfaceH = gs.GetHeight(), pitch = gs.GetPitch();
    const i64 left = std::min<i64>(x, surfaceW), right = std::min<i64>(i64(x) + w, surfaceW);
    const i64 top = std::max<i64>(y, 0), bottom = std::min<i64>(i64(y) + h, surfaceH);
    if (right > left)
        for (i64 r = top; r < bottom; r++)
            std::memset(screen + r * pitch + left, colour, size_t(right - left));
    gs.Unlock();
}

// --------------------------------------------------------------- composite

i32 SheetState::LayerFrameShown(u32 L) const {
    if (L >= kLayerCount) return -1;
    const LayerRecord& r = layers[L];
    u32 f = currentFrame;
    switch (r.playMode) {
    case 1: // hold the last frame
        if (f > r.lastFrame) f = r.lastFrame;
        break;
    case 2: // loop the layer
        if (r.lastFrame + 1 == 0) return -1;
        f %= r.lastFrame + 1;
        break;
    case 3: // loop the range
        if (f > r.rangeEnd) {
            if (r.rangeEnd < r.rangeStart || r.rangeEnd - r.rangeStart + 1 == 0) return -1;
            f = r.rangeStart + (f - r.rangeStart) % (r.rangeEnd - r.rangeStart + 1);
        }
        break;
    default:
        break;
    }
    if (f > r.lastFrame || f >= MaxFramesPerLayer || !r.frames[f]) return -1;
    return i32(f);
}

i32 SheetState::LightSlotFrame(u32 slot) const {
    if (slot >= 8) return -1;
    const LayerRecord& r = layers[activeLayer];
    const i64 c = currentFrame, o = lightTable.frameOffset[slot];
    const i64 first = r.firstFrame, last = r.lastFrame;
    const i64 rangeStart = r.rangeStart, rangeEnd = r.rangeEnd;
    const i64 L = last - first + 1, R = rangeEnd - rangeStart + 1;
    if (L < 1 || last >= i64(MaxFramesPerLayer)) return -1;

    if (KeyMode) {
        i64 steps = o < 0 ? -o : o;
        if (steps && wrapAround) {
            // Past the first step the search cycles through the layer's
            // keys, so whole cycles can be left out.
            i64 keys = 0;
            for (u32 i = 0; i < MaxFramesPerLayer; i++)
                keys += KeyMarks[activeLayer][i] == 1;
            if (keys > 0 && steps > keys) steps = (steps - 1) % keys + 1;
            if (keys == 0) steps = 0; // every step stays where it is
        }
        i32 f = i32(c);
        for (i64 k = 0; k < steps && f != -1; k++) {
            if (o > 0)
                f = wrapAround ? NextKeyWrap(activeLayer, f) : NextKey(activeLayer, f);
            else
                f = wrapAround ? PrevKeyWrap(activeLayer, f) : PrevKey(activeLayer, f);
        }
        return f;
    }

    i64 f;
    if (countFrames) {
        f = c + o;
        // Each pass moves f by a range length and/or a layer length toward
        // the layer; far offsets jump over whole passes first.
        if (wrapAround && R >= 1 && first <= rangeStart && rangeEnd <= last) {
            const i64 pass = wrapInRange ? R + L : L;
            if (f > last) {
                const i64 m = (f - last) / pass - 1;
                if (m > 0) f -= m * pass;
            } else if (f < first) {
                const i64 m = (first - f) / pass - 1;
                if (m > 0) f += m * pass;
            }
        }
        bool found = false;
        for (i64 guard = 0; guard < 4 * i64(MaxFramesPerLayer) + 16; guard++) {
            if (f >= first && f <= last) {
                found = true;
                break;
            }
            if (f > rangeEnd && wrapInRange) f -= R;
            if (f < rangeStart && wrapInRange) f += R;
            if (f > last) {
                if (!wrapAround) return -1;
                f -= L;
            }
            if (f < first) {
                if (!wrapAround) return -1;
                f += L;
            }
        }
        if (!found) return -1;
    } else {
        if (o == 0) return i32(c);
        const i64 want = o > 0 ? o : -o;
        const i64 dir = o > 0 ? 1 : -1;
        i64 count = 0;
        f = c;
        bool reached = false;
        for (int examined = 0; examined < 502; examined++) {
            f += dir;
            if (dir > 0) {
                if (f > rangeEnd && wrapInRange) f -= R;
                if (f > last && wrapAround) f -= L;
            } else {
                if (f < rangeStart && wrapInRange) f += R;
                if (f < first && wrapAround) f += L;
            }
            if (f < first || f > last) return -1; // would leave the layer
            const bool original = r.isClone[f] == 0;
            if (original && (dir > 0 || !IsSameDrawing(u32(c), u32(f)))) count++;
            if (count == want) {
                reached = true;
                break;
            }
        }
        if (!reached) f -= dir; // one step back toward the current frame
    }
    if (IsFrameInRange(u32(c)) && !(f >= rangeStart && f <= rangeEnd) && !showOutsideRange)
        return -1;
    return f < 0 || f > i64(INT32_MAX) ? -1 : i32(f);
}

namespace {

constexpr size_t kBand = 64 * 1024;
// A run takes at least this many bands: a small sheet stays on one thread.
constexpr size_t kMinBandsPerPart = 4;

} // namespace

size_t ComposeParts(size_t bytes) {
    const size_t bands = (bytes + kBand - 1) / kBand;
    return std::max<size_t>(1, std::min(WorkerPool::Shared().Threads(), bands / kMinBandsPerPart));
}

void ComposePackedBands(const TintCursor* pass, const u8* const* table, int n, u8* dst,
                        size_t bytes, size_t parts) {
    if (n < 0) n = 0;
    const size_t bands = (bytes + kBand - 1) / kBand;
    parts = std::max<size_t>(1, std::min(parts, bands));
    auto partStart = [&](size_t p) { return std::min(bytes, bands * p / parts * kBand); };
    // Where every stream stands at the start of every run: found by passing
    // over the records, each stream on a thread of its own.
    std::vector<TintCursor> at(parts * size_t(n));
    for (int k = 0; k < n; k++)
        at[size_t(k)] = pass[k];
    WorkerPool& pool = WorkerPool::Shared();
    if (parts > 1)
        pool.Run(size_t(n), [&](size_t k) {
            TintCursor c = pass[k];
            for (size_t p = 1; p < parts; p++) {
                SkipPackedTo(c, partStart(p));
                at[p * size_t(n) + k] = c;
            }
        });
    pool.Run(parts, [&](size_t p) {
        // Each run is laid as if dst ended where the run does, so no pass
        // reads or writes back a byte of the next run.
        const size_t from = partStart(p), to = partStart(p + 1);
        TintCursor* cursor = at.data() + p * size_t(n);
        for (size_t band = from; band < to; band += kBand) {
            const size_t end = std::min(to, band + kBand);
            std::memset(dst + band, BlankPaper, end - band);
            for (int k = 0; k < n; k++)
                TintPackedUpTo(cursor[k], dst, end, to, table[k]);
        }
    });
}

void SheetState::UpdateComposite() {
    u32 others = 0;
    for (u32 L = 0; L < kLayerCount; L++)
        others += L != activeLayer && layers[L].visible;
    const bool light = lightOn != 0;
    const bool stale = lastLightOn != u8(light) || (light && lightCacheFrame != currentFrame) ||
                       (others > 0 && layerCacheFrame != currentFrame);
    if (stale) {
        const size_t bytes = SheetBytes();
        // The pictures to lay over paper, bottom first, each with its tint.
        // A frame of another size is not shown rather than shown in part.
        // Every stream was checked when it was made (Pack) or read
        // (ReadFRME accepts only a stream that gives exactly rawSize bytes),
        // so none is decoded a second time here; the tint pass stays within
        // the composite whatever a stream holds.
        TintCursor pass[kLayerCount + 8];
        const u8* table[kLayerCount + 8];
        int n = 0;
        auto Add = [&](const FrameRef& frame, const u8* t) {
            if (!frame || frame->rawSize != bytes) return;
            pass[n] = TintCursor{frame->data, frame->packedSize};
            table[n++] = t;
        };
        const u32 d = inverseDisplay ? 1 : 0;
        // Lower layer numbers cover higher ones.
        for (u32 L = kLayerCount; L-- > 0;) {
            if (L == activeLayer || !layers[L].visible) continue;
            const i32 f = LayerFrameShown(L);
            if (f < 0) continue;
            Add(layers[L].frames[f],
                layers[L].tintMode ? LayerTintTableRed[d][L] : LayerTintTable[d][L]);
        }
        if (light) {
            const LayerRecord& r = layers[activeLayer];
            // Later slots cover earlier ones and all cover the other layers.
            for (u32 i = 0; i < 8; i++) {
                if (!lightTable.on[i]) continue;
                const i32 f = LightSlotFrame(i);
                if (f < 0 || u32(f) < r.firstFrame || u32(f) > r.lastFrame) continue;
                Add(r.frames[f], LightTintTable[d][i]);
            }
        }
        ComposePackedBands(pass, table, n, compositeBuffer, bytes, ComposeParts(bytes));
        layerCacheFrame = currentFrame;
        if (light) lightCacheFrame = currentFrame;
    }
    lastLightOn = u8(light);
}

// ------------------------------------------------------------- layer stack

SheetState::LayerStack SheetState::StackForView() {
    bool others = false;
    for (u32 L = 0; L < kLayerCount; L++)
        others = others || (L != activeLayer && layers[L].visible);
    const bool lightOrLayers = lightOn || others;
    const u8* S = sheet;
    const u8* C = compositeBuffer;
    const u8* Y = layoutSheet;
    if (GetMode() == kDrawingMode && layoutEditing) {
        if (!showDrawingUnderLayout) return {{Y}, 1};
        if (lightOrLayers) return {{C, S, Y}, 3};
        return {{S, Y}, 2};
    }
    if (!layoutShown) {
        if (!lightOrLayers) return {{layoutEditing ? Y : S}, 1};
        return {{C, S}, 2};
    }
    if (lightOrLayers) return {{Y, C, S}, 3};
    return {{Y, S}, 2};
}

void SheetState::ComposeRegion(const LayerStack& stack, u32 x0, u32 y0, u32 sw, u32 sh, u8* dst,
                               size_t dstPitch) const {
    const size_t W = sheetWidth;
    for (u32 r = 0; r < sh; r++) {
        const size_t at = size_t(y0 + r) * W + x0;
        u8* out = dst + r * dstPitch;
        if (stack.count == 1)
            std::memcpy(out, stack.src[0] + at, sw);
        else if (stack.count == 2)
            StackRow2(out, stack.src[0] + at, stack.src[1] + at, sw);
        else
            StackRow3(out, stack.src[0] + at, stack.src[1] + at, stack.src[2] + at, sw);
    }
}

const u8* SheetState::StackedRegion(const LayerStack& stack, u32 x0, u32 y0, u32 sw, u32 sh) {
    if (stack.count == 1) return stack.src[0];
    const size_t W = sheetWidth;
    ComposeRegion(stack, x0, y0, sw, sh, unpackBuffer.data() + size_t(y0) * W + x0, W);
    return unpackBuffer;
}

// ------------------------------------------------------------------ render

void SheetState::RenderSheet(i32 x, i32 y, i32 w, i32 h) {
    const size_t bytes = SheetBytes();
    if (bytes == 0 || sheet.size() < bytes || layoutSheet.size() < bytes ||
        compositeBuffer.size() < bytes || unpackBuffer.size() < bytes)
        return;
    UpdateComposite();

    viewRotation = ReduceAngle(viewRotation);
    if (viewRotation < 0.01) viewRotation = 0.0;
    SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);

    CAbstractGraphicsSystem& gs = renderTarget ? *renderTarget : theGraphicsSystem;
    u8* screen = gs.Lock();
    if (!screen) return;
    const i32 pitch = gs.GetPitch(), surfaceW = gs.GetWidth(), surfaceH = gs.GetHeight();
    // The view lies on the screen, but a screen mode that could not follow a
    // window resize leaves a smaller surface: draw only what lies on it.
    const i64 maxW = i64(surfaceW) - viewX - x, maxH = i64(surfaceH) - viewY - y;
    if (x >= 0 && y >= 0 && maxW > 0 && maxH > 0) {
        w = i32(std::min<i64>(w, maxW));
        h = i32(std::min<i64>(h, maxH));
        u8* view = screen + i64(viewY) * pitch + viewX;
        if (w > 0 && h > 0) {
            // A zoom that is not positive turns the sheet over: only the
            // general path handles that.
            if (viewRotation > 0.0 || !(viewZoom > 0.0) || !std::isfinite(viewZoom))
                DrawRotated(view, pitch, x, y, w, h);
            else if (viewZoom != 1.0)
                DrawZoomed(view, pitch, x, y, w, h);
            else
                DrawOneToOne(view, pitch, x, y, w, h);
        }
    }
    if (ToolStateRef() == kToolLasso) DrawLassoOutline(screen, pitch, surfaceW, surfaceH);
    gs.Unlock();
}

// Every path shows at a view pixel the sheet pixel that the pen lands on
// there (PenPixelAt): the pen conversion takes a view position v to
// ViewToSheet(v - zoom / 2), the pixel whose centre lies nearest to that.
// Strokes therefore appear exactly under the pointer at every zoom, pan and
// sheet size, odd sizes and fractional pans included.

void SheetState::DrawRotated(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h) {
    const i32 W = i32(sheetWidth), H = i32(sheetHeight);
    const f64 half = viewZoom / 2;
    const f64 vx[4] = {x - half, x + w - half, x + w - half, x - half};
    const f64 vy[4] = {y - half, y + h - half, y - half, y + h - half};
    f64 minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; i++) {
        f64 sx, sy;
        ViewToSheet(vx[i], vy[i], W, H, sx, sy);
        minX = i ? std::fmin(minX, sx) : sx;
        maxX = i ? std::fmax(maxX, sx) : sx;
        minY = i ? std::fmin(minY, sy) : sy;
        maxY = i ? std::fmax(maxY, sy) : sy;
    }
    // The sheet pixels under the rectangle, with one pixel to spare on each
    // side so that a sample rounded across a pixel edge still finds its
    // pixel composed.
    const i64 x0 = std::max<i64>(TruncClamp(minX + 0.5, 0, W - 1) - 1, 0);
    const i64 y0 = std::max<i64>(TruncClamp(minY + 0.5, 0, H - 1) - 1, 0);
    const i64 x1 = std::min<i64>(TruncClamp(maxX + 0.5, 0, W - 1) + 1, W - 1);
    const i64 y1 = std::min<i64>(TruncClamp(maxY + 0.5, 0, H - 1) + 1, H - 1);
    const u32 sw = u32(x1 - x0 + 1), sh = u32(y1 - y0 + 1);
    const LayerStack stack = StackForView();
    // An odd number of cache lines per row.
    const u32 pitch64 = (u32(W) + 63) / 64;
    const u32 padded = (pitch64 | 1) * 64;
    const size_t need = size_t(padded) * u32(H);
    if (turnBuffer.size() < need || turnPitch != padded) {
        PixelBuffer fresh;
        if (PixelBuffer::Allocate(need, BlankPaper, fresh)) {
            turnBuffer.Swap(fresh);
            turnPitch = padded;
        }
    }
    if (turnBuffer.size() >= need && turnPitch == padded) {
        ComposeRegion(stack, u32(x0), u32(y0), sw, sh, turnBuffer.data() + size_t(y0) * padded + x0,
                      padded);
        ResampleViewRectAsPen(turnBuffer, W, H, i32(padded), view, x, y, w, h, pitch);
        return;
    }
    // Without memory for the padded copy the sheet's own rows serve.
    const u8* src = StackedRegion(stack, u32(x0), u32(y0), sw, sh);
    ResampleViewRectAsPen(src, W, H, W, view, x, y, w, h, pitch);
}

bool SheetState::PlaceUnturned(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h, Placement& at) {
    const i64 W = sheetWidth, H = sheetHeight;
    placeColumns.resize(size_t(w));
    placeRows.resize(size_t(h));
    i64* const cols = placeColumns.data();
    i64* const rows = placeRows.data();
    UnturnedPenColumns(x, w, i32(W), i32(H), cols);
    UnturnedPenRows(y, h, i32(W), i32(H), rows);
    // The view columns and rows that show the sheet: a run, since a view
    // without rotation keeps the sheet's order.
    auto Run = [](const i64* map, i64 n, i64 size, i64& first, i64& end) {
        first = 0;
        while (first < n && (map[first] < 0 || map[first] >= size))
            first++;
        end = first;
        while (end < n && map[end] >= 0 && map[end] < size)
            end++;
    };
    i64 c0, c1, r0, r1;
    Run(cols, w, W, c0, c1);
    Run(rows, h, H, r0, r1);
    // The desk around the sheet, within the rectangle only.
    for (i64 r = 0; r < h; r++) {
        u8* row = view + (y + r) * pitch + x;
        if (r < r0 || r >= r1 || c0 >= c1) {
            std::memset(row, kDesk, size_t(w));
            continue;
        }
        if (c0 > 0) std::memset(row, kDesk, size_t(c0));
        if (c1 < w) std::memset(row + c1, kDesk, size_t(w - c1));
    }
    at = {c0, c1, r0, r1};
    return c0 < c1 && r0 < r1;
}

void SheetState::GatherUnturned(u8* view, i32 pitch, i32 x, i32 y, const Placement& at) {
    const i64 W = sheetWidth;
    const i64* const cols = placeColumns.data();
    const i64* const rows = placeRows.data();
    const i64 x0 = cols[at.c0], y0 = rows[at.r0];
    const i64 sw = cols[at.c1 - 1] - x0 + 1, sh = rows[at.r1 - 1] - y0 + 1;
    if (sw < 1 || sh < 1) return;
    const u8* src = StackedRegion(StackForView(), u32(x0), u32(y0), u32(sw), u32(sh));
    const u8* block = src + y0 * W + x0;
    const i64 n = at.c1 - at.c0;
    zoomColumns.resize(size_t(n));
    for (i64 c = 0; c < n; c++)
        zoomColumns[size_t(c)] = u32(cols[at.c0 + c] - x0);
    const u32* map = zoomColumns.data();
    // Each screen row from its sheet row; a row repeated by zooming in is
    // copied from the one above.
    for (i64 r = at.r0; r < at.r1; r++) {
        u8* out = view + (y + r) * pitch + x + at.c0;
        if (r > at.r0 && rows[r] == rows[r - 1]) {
            std::memcpy(out, out - pitch, size_t(n));
            continue;
        }
        const u8* in = block + (rows[r] - y0) * W;
        for (i64 c = 0; c < n; c++)
            out[c] = in[map[c]];
    }
}

// The sheet's corner is found from the pen conversion rather than from the
// centre of the view and the pan alone: a formula of its own truncates the
// half sheet and the pan separately and so lands a pixel away from the pen on
// sheets of odd size and at fractional pans. The column and row tables are
// the pen's own arithmetic.
void SheetState::DrawZoomed(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h) {
    Placement at;
    if (PlaceUnturned(view, pitch, x, y, w, h, at)) GatherUnturned(view, pitch, x, y, at);
}

void SheetState::DrawOneToOne(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h) {
    Placement at;
    if (!PlaceUnturned(view, pitch, x, y, w, h, at)) return;
    const i64* const cols = placeColumns.data();
    const i64* const rows = placeRows.data();
    // One to one, the visible part is a block of the sheet laid straight
    // onto the screen. A pan whose rounding differs between columns (a
    // fraction a hair from a whole pixel) is placed pixel by pixel instead.
    bool block = true;
    for (i64 c = at.c0 + 1; c < at.c1 && block; c++)
        block = cols[c] == cols[c - 1] + 1;
    for (i64 r = at.r0 + 1; r < at.r1 && block; r++)
        block = rows[r] == rows[r - 1] + 1;
    if (!block) return GatherUnturned(view, pitch, x, y, at);
    ComposeRegion(StackForView(), u32(cols[at.c0]), u32(rows[at.r0]), u32(at.c1 - at.c0),
                  u32(at.r1 - at.r0), view + (y + at.r0) * pitch + x + at.c0, size_t(pitch));
}

// ------------------------------------------------------------ lasso outline

bool SheetState::FitScreenOutline() {
    const u32 w = screenWidth, h = screenHeight;
    if (w == screenOutlineWidth && h == screenOutlineHeight &&
        screenOutline.size() >= size_t(w) * h)
        return screenOutline.size() > 0;
    PixelBuffer fresh;
    if (!PixelBuffer::Allocate(size_t(w) * h, 1, fresh)) return screenOutline.size() > 0;
    const u32 keepW = std::min(w, screenOutlineWidth), keepH = std::min(h, screenOutlineHeight);
    for (u32 r = 0; r < keepH && screenOutline.size(); r++)
        std::memcpy(fresh.data() + size_t(r) * w,
                    screenOutline.data() + size_t(r) * screenOutlineWidth, keepW);
    screenOutline.Swap(fresh);
    screenOutlineWidth = w;
    screenOutlineHeight = h;
    return true;
}

void SheetState::DrawLassoOutline(u8* screen, i32 pitch, i32 surfaceW, i32 surfaceH) {
    if (!FitScreenOutline()) return;
    const i64 right = std::min<i64>({i64(viewX) + viewWidth, surfaceW, screenOutlineWidth});
    const i64 bottom = std::min<i64>({i64(viewY) + viewHeight, surfaceH, screenOutlineHeight});
    for (i64 r = viewY; r < bottom; r++) {
        const u8* mark = screenOutline.data() + r * screenOutlineWidth;
        u8* out = screen + r * pitch;
        for (i64 c = viewX; c < right; c++)
            if (mark[c] == kOutlineMark) out[c] = kOutlineMark;
    }
}
