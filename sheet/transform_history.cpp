// The transform history of the held cutout, the composed matrices, and the
// resampling of one image through a matrix.
#include <algorithm>
#include <cmath>
#include <new>

#include "sheet/cutout.h"

// The one history instance. Matrix, InverseMatrix and NextMark index nodes up to current, and
// Reset is what gives nodes its first node.
TransformHistory transformHistory;

namespace {
constexpr f64 kTurn = 6.28318530718;
constexpr f64 kQuarter = 1.570796326795;
constexpr f64 kThreeQuarters = 4.7123889803850005;
} // namespace

// Row-major 2x2 product a·b. For example, a = {1,2,3,4} and b = {0,1,1,0} give {2,1,4,3}: the
// columns of a are swapped.
Mat2 Multiply(const Mat2& a, const Mat2& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

// Box of the w x h rectangle's corners (0,0), (w,0), (0,h) and (w,h) after m, with no translation.
// Corner (0,0) stays at the origin, so minX and minY are never above 0, and maxX and maxY are
// never below 0. For example, m = {0,-1,1,0} with w = 4 and h = 2 gives xs {0,0,-2,-2} and ys
// {0,4,0,4}, so x runs from -2 to 0 and y from 0 to 4.
MatrixBox MapCorners(i32 w, i32 h, const Mat2& m) {
    const f64 xs[4] = {0.0, m[0] * w, m[1] * h, m[0] * w + m[1] * h};
    const f64 ys[4] = {0.0, m[2] * w, m[3] * h, m[2] * w + m[3] * h};
    MatrixBox b{xs[0], ys[0], xs[0], ys[0]};
    for (int i = 1; i < 4; i++) {
        b.minX = std::min(b.minX, xs[i]);
        b.maxX = std::max(b.maxX, xs[i]);
        b.minY = std::min(b.minY, ys[i]);
        b.maxY = std::max(b.maxY, ys[i]);
    }
    return b;
}

// A non-finite angle becomes 0, and the rest are wrapped into [0, kTurn). Angles at or below
// kQuarter, or at or above kThreeQuarters, are then replaced by kTurn minus themselves, so an
// angle of 0 comes out as kTurn.
f64 FoldDialAngle(f64 angle) {
    if (!std::isfinite(angle)) angle = 0.0;
    angle = std::fmod(angle, kTurn);
    if (angle < 0.0) angle += kTurn;
    // Adding kTurn to a tiny negative remainder can round up to kTurn itself.
    if (angle >= kTurn) angle -= kTurn;
    if (angle >= kThreeQuarters || angle <= kQuarter) angle = kTurn - angle;
    return angle;
}

// ------------------------------------------------------------------ history

void TransformHistory::Reset() {
    // Node 0 is an identity that is never removed: Back stops at current 0, and RevertLast
    // truncates only above it. A lastOp of 0 makes RevertLast do nothing.
    nodes.assign(1, Node{kIdentity2, kIdentity2});
    current = 0;
    markIterator = 0;
    lastOp = 0;
}

void TransformHistory::Push(const Mat2& matrix, const Mat2& inverse) {
    // Cutting nodes back to current + 1 discards every node that Forward could still reach, so a
    // new operation ends the redo path.
    nodes.resize(current + 1);
    nodes.push_back(Node{matrix, inverse});
    current = nodes.size() - 1;
}

void TransformHistory::PushMark(f64 code) {
    // All four entries of both matrices hold the code. NextMark reports matrix[0] converted to u32
    // for nodes that IsMark accepts, and Matrix and InverseMatrix skip those nodes.
    const Mat2 mark = {code, code, code, code};
    Push(mark, mark);
    lastOp = 2;
}

void TransformHistory::Rotate(f64 angle) {
    angle = FoldDialAngle(angle);
    const f64 c = std::cos(angle), s = std::sin(angle);
    // A rotation's inverse is its transpose, so one cos and one sin of the folded angle build both
    // matrices.
    Push({c, -s, s, c}, {c, s, -s, c});
    lastOp = 2;
}

void TransformHistory::Scale(f64 sx, f64 sy) {
    // A zero factor has no inverse, so nothing is pushed and lastOp keeps its previous value;
    // RevertLast then reverts the operation before.
    if (sx == 0.0 || sy == 0.0) return;
    Push({sx, 0.0, 0.0, sy}, {1.0 / sx, 0.0, 0.0, 1.0 / sy});
    lastOp = 2;
}

void TransformHistory::Shear(f64 k) {
    if (k == 0.0) return;
    Push({1.0, k, 0.0, 1.0}, {1.0, -k, 0.0, 1.0});
    lastOp = 2;
}

void TransformHistory::Mirror(u32 x, u32 y) {
    // Only the value 1 flips an axis, and with neither axis flipped nothing is pushed. A mirror is
    // its own inverse.
    if (x != 1 && y != 1) return;
    const f64 a = x == 1 ? -1.0 : 1.0, b = y == 1 ? -1.0 : 1.0;
    Push({a, 0.0, 0.0, b}, {a, 0.0, 0.0, b});
    lastOp = 2;
}

bool TransformHistory::Back() {
    if (current == 0) return false;
    current--;
    lastOp = 3;
    return true;
}

bool TransformHistory::Forward() {
    if (current + 1 >= nodes.size()) return false;
    current++;
    lastOp = 4;
    return true;
}

// Steps back to node 0 and always returns 1. If any step happened, lastOp is left at 3.
u32 TransformHistory::Rewind() {
    while (Back()) {
    }
    return 1;
}

// After a push (2) the newest node is dropped, after Back (3) the history steps forward, and after
// Forward (4) it steps back. A lastOp of 2 stays set, so a second call drops another node. The
// inner Forward or Back stores the opposite code, so repeated calls alternate.
void TransformHistory::RevertLast() {
    switch (lastOp) {
    case 2:
        if (current > 0) {
            nodes.resize(current);
            current--;
        }
        break;
    case 3:
        Forward();
        break;
    case 4:
        Back();
        break;
    default:
        break;
    }
}

// Multiplies from current down to node 0, so the newest transform is the leftmost factor and acts
// on a point last. For example, Scale(2,1) then Shear(1) gives {1,1,0,1}·{2,0,0,1} = {2,1,0,1}.
Mat2 TransformHistory::Matrix() const {
    Mat2 r = kIdentity2;
    for (size_t i = current + 1; i-- > 0;)
        if (!IsMark(nodes[i])) r = Multiply(r, nodes[i].matrix);
    return r;
}

// Multiplies the inverses from node 0 upward, which is the inverse of Matrix's product in reverse
// order.
Mat2 TransformHistory::InverseMatrix() const {
    Mat2 r = kIdentity2;
    for (size_t i = 0; i <= current; i++)
        if (!IsMark(nodes[i])) r = Multiply(r, nodes[i].inverse);
    return r;
}

u32 TransformHistory::FirstMark() {
    markIterator = 0;
    return NextMark();
}

// Resumes at markIterator and scans only up to current, so marks on nodes reachable by Forward are
// not reported. A return of 0 ends the scan, which makes a code of 0 look the same as the end.
u32 TransformHistory::NextMark() {
    while (markIterator <= current && markIterator < nodes.size()) {
        const Node& n = nodes[markIterator++];
        if (IsMark(n)) return u32(n.matrix[0]);
    }
    return 0;
}

// ----------------------------------------------------------------- geometry

void TransformedPointInBox(i32 x, i32 y, i32 w, i32 h, const Mat2& m, i32& outX, i32& outY) {
    // Places the mapped point relative to the box's top-left, the same layout
    // ResampleThroughMatrix writes. Each product and the box origin are truncated toward zero
    // separately.
    const MatrixBox b = MapCorners(w, h, m);
    outX = i32(m[0] * x + m[1] * y) - i32(b.minX);
    outY = i32(m[2] * x + m[3] * y) - i32(b.minY);
}

void StillPointFromTransformed(i32 x, i32 y, i32 w, i32 h, const Mat2& m, const Mat2& inv,
                               i32& outX, i32& outY) {
    const MatrixBox b = MapCorners(w, h, m);
    // Adds back the same truncated box origin before the inverse, so this undoes
    // TransformedPointInBox up to truncation.
    const f64 px = x + f64(i32(b.minX)), py = y + f64(i32(b.minY));
    outX = i32(inv[0] * px + inv[1] * py);
    outY = i32(inv[2] * px + inv[3] * py);
}

// --------------------------------------------------------------- resampling

u8 SampleBilinearInk(const u8* src, i32 w, i32 h, f64 x, f64 y) {
    // Bilinear blend of the darkness 63 - (p & 63); neighbours off the image add nothing. For
    // example, x = 0.5 over darkness 0 and 32 gives d = 16, then 16.5, and v = i32(110.5) = 110,
    // within 64..127.
    const f64 fx = std::floor(x), fy = std::floor(y);
    const f64 tx = x - fx, ty = y - fy;
    const i64 x0 = i64(fx), y0 = i64(fy);
    const f64 weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    const i64 xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
    f64 d = 0.0;
    int blue = 0, other = 0;
    for (int k = 0; k < 4; k++) {
        if (xs[k] < 0 || xs[k] >= w || ys[k] < 0 || ys[k] >= h) continue;
        const u8 p = src[size_t(ys[k]) * size_t(w) + size_t(xs[k])];
        d += weights[k] * (63 - (p & 63));
        // BlankPaper votes both ways. A strict majority for the 128..191 range moves v into
        // 128..191.
        if (p == BlankPaper) {
            blue++;
            other++;
        } else if (p >= 128 && p <= 191) {
            blue++;
        } else {
            other++;
        }
    }
    if (d > 0) d += 0.5;
    d = std::min(63.0, std::max(0.0, d));
    u8 v = u8(i32(127.0 - d));
    if (blue > other) v = u8(v + 64);
    return v;
}

bool ResampleThroughMatrix(const u8* src, i32 w, i32 h, const Mat2& m, const Mat2& inv,
                           bool antialias, std::vector<u8>& out, i32& bw, i32& bh,
                           size_t maxBytes) {
    out.clear();
    const MatrixBox b = MapCorners(w, h, m);
    const f64 ew = 1.0 + b.maxX - b.minX, eh = 1.0 + b.maxY - b.minY;
    bw = bh = 0;
    // The negated comparisons also reject a NaN extent. bw and bh stay 0 whenever false is
    // returned here.
    if (!src || w <= 0 || h <= 0 || !(ew >= 1.0) || !(eh >= 1.0) || ew * eh > f64(maxBytes))
        return false;
    bw = i32(ew);
    bh = i32(eh);
    try {
        out.resize(size_t(bw) * size_t(bh));
        // Nearest neighbour: each output position is pulled back through inv and truncated, and
        // positions outside the source become BlankPaper.
        if (!antialias) {
            for (i32 r = 0; r < bh; r++) {
                u8* row = out.data() + size_t(r) * size_t(bw);
                const f64 Y = r + b.minY;
                for (i32 c = 0; c < bw; c++) {
                    const f64 X = c + b.minX;
                    const f64 px = inv[0] * X + inv[1] * Y, py = inv[2] * X + inv[3] * Y;
                    row[c] = px >= 0.0 && px <= w - 1 && py >= 0.0 && py <= h - 1
                                 ? src[size_t(py) * size_t(w) + size_t(px)]
                                 : BlankPaper;
                }
            }
            return true;
        }
        // Several samples per output pixel only where the output shrinks.
        const i32 sx = bw == w ? 1 : i32(1.0 + f64(w) / bw);
        const i32 sy = bh == h ? 1 : i32(1.0 + f64(h) / bh);
        const size_t tw = size_t(bw) * size_t(sx), th = size_t(bh) * size_t(sy);
        std::vector<u8> samples;
        u8* dst = out.data();
        if (sx != 1 || sy != 1) {
            samples.resize(tw * th);
            dst = samples.data();
        }
        // Samples are 1/sx and 1/sy of an output pixel apart. Without supersampling, dst is out
        // itself.
        for (size_t r = 0; r < th; r++) {
            const f64 Y = f64(r) / sy + b.minY;
            for (size_t c = 0; c < tw; c++) {
                const f64 X = f64(c) / sx + b.minX;
                dst[r * tw + c] =
                    SampleBilinearInk(src, w, h, inv[0] * X + inv[1] * Y, inv[2] * X + inv[3] * Y);
            }
        }
        if (sx == 1 && sy == 1) return true;
        for (i32 R = 0; R < bh; R++) {
            for (i32 C = 0; C < bw; C++) {
                u32 sum = 0;
                int blue = 0, other = 0;
                for (i32 j = 0; j < sy; j++) {
                    const u8* p = samples.data() + (size_t(R) * sy + j) * tw + size_t(C) * sx;
                    for (i32 i = 0; i < sx; i++) {
                        // Each sample contributes its low six bits plus 64, so the average lies in
                        // 64..127. The same vote as in SampleBilinearInk then adds 64.
                        sum += (p[i] & 63) + 64;
                        if (p[i] == BlankPaper) {
                            blue++;
                            other++;
                        } else if (p[i] >= 128 && p[i] <= 191) {
                            blue++;
                        } else {
                            other++;
                        }
                    }
                }
                u32 v = sum / u32(sx * sy);
                if (blue > other) v += 64;
                out[size_t(R) * size_t(bw) + size_t(C)] = u8(v);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
}

void RotatePixels(const u8* src, i32 w, i32 h, f64 angle, std::vector<u8>& out, i32& ow, i32& oh) {
    const f64 c = std::cos(angle), s = std::sin(angle);
    // The box comes from the forward rotation, and each output pixel is pulled back through its
    // transpose with truncation. Uncovered pixels keep BlankPaper.
    const MatrixBox b = MapCorners(w, h, {c, -s, s, c});
    ow = i32(1.0 + b.maxX - b.minX);
    oh = i32(1.0 + b.maxY - b.minY);
    out.assign(size_t(ow) * size_t(oh), BlankPaper);
    for (i32 r = 0; r < oh; r++) {
        for (i32 col = 0; col < ow; col++) {
            const f64 X = col + b.minX, Y = r + b.minY;
            const f64 px = c * X + s * Y, py = -s * X + c * Y;
            if (px >= 0.0 && px <= w - 1 && py >= 0.0 && py <= h - 1)
                out[size_t(r) * size_t(ow) + size_t(col)] =
                    src[size_t(py) * size_t(w) + size_t(px)];
        }
    }
}
