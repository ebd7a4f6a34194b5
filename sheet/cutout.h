// Cutouts: the picked-up frames with their transformed versions, the
// transform history that every rotation, scaling, shear, mirror and ink
// change of a held cutout is appended to, and the resampling that turns the
// untouched still frames into the transformed ones.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "sheet/packed_frame.h"
#include "sheet/sheet_pixel.h"
#include "shell/types.h"

// The most frames a cutout holds.
constexpr u32 kMaxCutoutFrames = 9999;

// A 2 x 2 matrix, row-major (m0 m1 / m2 m3): (x, y) maps to
// (m0 x + m1 y, m2 x + m3 y), in cutout pixels with y pointing down.
using Mat2 = std::array<f64, 4>;
constexpr Mat2 kIdentity2 = {1.0, 0.0, 0.0, 1.0};
Mat2 Multiply(const Mat2& a, const Mat2& b);

// The extremes of the four mapped corners (0, 0), (w, 0), (0, h), (w, h).
struct MatrixBox {
    f64 minX, minY, maxX, maxY;
};
MatrixBox MapCorners(i32 w, i32 h, const Mat2& m);

// The history of transforms of the held cutout: a list from a head node
// (identity) to a tail, with `current` the node up to which it is in force.
// Nodes after current stay until the next push drops them.
class TransformHistory {
  public:
    TransformHistory() { Reset(); }

    void Reset();
    // Appends a node after current (dropping the nodes ahead of it).
    void Push(const Mat2& matrix, const Mat2& inverse);
    // The angle is reduced into one turn and folded as the rotate dial
    // measures it, so that the turn follows the pen.
    void Rotate(f64 angle);
    void Scale(f64 sx, f64 sy);
    void Shear(f64 k);
    void Mirror(u32 x, u32 y);
    // Colour marks: all four entries equal (1 blue to black, 2 black to
    // blue, 3 clear blue); replayed on the pixels before resampling.
    void MarkBlueToBlack() { PushMark(1.0); }
    void MarkBlackToBlue() { PushMark(2.0); }
    void MarkClearBlue() { PushMark(3.0); }
    bool Back();
    bool Forward();
    u32 Rewind();
    // Undoes the last operation: drops a pushed node, or steps the other way.
    void RevertLast();
    // Product of the forward matrices from current back to the head, and
    // its inverse (marks skipped): the oldest transform acts first.
    Mat2 Matrix() const;
    Mat2 InverseMatrix() const;
    // The colour marks from the head up to current, in list order; 0 ends.
    u32 FirstMark();
    u32 NextMark();
    void SetAntialias(bool on) {
        antialias = on ? 1 : 0;
        lastOp = 1;
    }

    u8 Antialias() const { return antialias; }
    u32 LastOp() const { return lastOp; }
    size_t NodeCount() const { return nodes.size(); }
    size_t CurrentIndex() const { return current; }
    const Mat2& NodeMatrix(size_t i) const { return nodes[i].matrix; }

  private:
    struct Node {
        Mat2 matrix, inverse;
    };
    static bool IsMark(const Node& n) {
        return n.matrix[0] == n.matrix[1] && n.matrix[1] == n.matrix[2] &&
               n.matrix[2] == n.matrix[3];
    }
    void PushMark(f64 code);
    std::vector<Node> nodes; // nodes[0] is the head
    size_t current = 0;
    size_t markIterator = 0;
    u32 lastOp = 0;
    u8 antialias = 1;
};

// The one history of the program.
extern TransformHistory transformHistory;

// A still-cutout point to transformed-frame pixels, and back.
void TransformedPointInBox(i32 x, i32 y, i32 w, i32 h, const Mat2& m, i32& outX, i32& outY);
void StillPointFromTransformed(i32 x, i32 y, i32 w, i32 h, const Mat2& m, const Mat2& inv,
                               i32& outX, i32& outY);

// One pixel sampled at a real position of a w x h image: darkness averaged
// bilinearly, the ink group by vote (paper votes on both sides).
u8 SampleBilinearInk(const u8* src, i32 w, i32 h, f64 x, f64 y);

// The w x h image mapped through the matrix into out (bw x bh, resized to
// fit). Supersampled bilinear with antialias, else nearest. False (out
// empty) when the result would exceed maxBytes or memory ran out.
bool ResampleThroughMatrix(const u8* src, i32 w, i32 h, const Mat2& m, const Mat2& inv,
                           bool antialias, std::vector<u8>& out, i32& bw, i32& bh, size_t maxBytes);

// The w x h image turned by the angle (radians) into out (ow x oh).
void RotatePixels(const u8* src, i32 w, i32 h, f64 angle, std::vector<u8>& out, i32& ow, i32& oh);

// The fold of an angle that the rotate dial measures: reduced into one turn,
// then replaced by a full turn minus it on the dial's right half.
f64 FoldDialAngle(f64 angle);

// The cutout's share of the central object.
struct CutoutStore {
    // Picked-up frames (CutoutWidth x CutoutHeight, 127 where nothing was
    // picked) and their resampled versions; empty slots null. Counted
    // references: whatever replaces or clears a slot frees its frame.
    FrameRef CutoutStillFrames[kMaxCutoutFrames];
    FrameRef CutoutTransformedFrames[kMaxCutoutFrames];
    u32 CutoutTransformed = 0;
    u32 CutoutPlayMode = 0; // 0 forward, 1 backward, 2 and 3 oscillating
    u32 CutoutFrameCount = 0;
    u32 CutoutWidth = 0, CutoutHeight = 0;
    u32 CutoutTransformedWidth = 0, CutoutTransformedHeight = 0;
    // On-screen box of the cutout at the press of a scale, rotate or shear.
    u32 OpBoxWidth = 0, OpBoxHeight = 0;
    // Size of the last transformed frame; during a scale drag the target.
    u32 CutoutResultWidth = 0, CutoutResultHeight = 0;
    u32 CutoutFrame = 0;
    i32 TransformedHandleX = 0, GrabHandleX = 0, HandleDragStartX = 0;
    i32 TransformedHandleY = 0, GrabHandleY = 0, HandleDragStartY = 0;

    i32 CutoutOriginX = 0, CutoutOriginY = 0;
    u32 CutoutCutMode = 0;
    // What a press does while a cutout is held: 0 paste, 1 scale, 2 move
    // the grab handle, 3 rotate, 4 shear.
    u32 CutoutOperation = 0;
    f64 CutoutRotation = 0.0;
    i32 CutoutShear = 0;
    u32 TransformJobRegenerating = 0;
    // The transform job's next frame.
    u32 TransformJobCursor = 0;
    // 0 free, 1 proportional, 2 squash; a Shift or Ctrl during a scale
    // overrides it for the rest of that scale.
    u32 CutoutScaleMode = 0;
    u8 ScaleKeyOverride = 0;
    u32 ScaleKeyMode = 1;

    // The lasso: first point (screen), bounding box (sheet, inclusive).
    i32 lassoStartX = 0, lassoStartY = 0;
    i32 lassoMinX = 0, lassoMaxX = 0, lassoMinY = 0, lassoMaxY = 0;
    // What the lasso picks up when it closes: the frame count, and the play
    // direction an animated pick-up takes (kNoLassoPlayMode keeps the
    // store's). A put-away cutout keeps its own until then.
    static constexpr u32 kNoLassoPlayMode = ~0u;
    u32 lassoFrameCount = 1;
    u32 lassoPlayMode = kNoLassoPlayMode;

    // Scratch images of the preview and the paste, sized by their need. The
    // preview keeps the frame it unpacked while that frame stays on show;
    // whatever replaces or repacks a frame of the store clears the key.
    std::vector<u8> cutoutFrameScratch, cutoutDrawScratch;
    const u8* previewFrameData = nullptr;
    u32 previewFrameBytes = 0;
};
