// The animation sheet's share of the central object: the six layers with
// their packed frames, the pixel buffers, the undo and redo lists, palettes
// and tint tables, and the operations on them. The central object inherits
// this struct, so its operations are reached as CVEL members.
#pragma once
#include <vector>

#include "sheet/packed_frame.h"
#include "sheet/pixel_buffer.h"
#include "sheet/sheet_pixel.h"
#include "sheet/view.h"
#include "settings/options.h"
#include "shell/types.h"

class CAbstractGraphicsSystem;

// One of the six layers A to F. A clone entry shows the drawing of the frame
// before it and holds the very same two objects; the objects live as long as
// any entry holds them, so entries may be copied, moved and cleared freely.
struct LayerRecord {
    FrameRef frames[MaxFramesPerLayer]; // 0..lastFrame; null beyond
    FrameRef thumbs[MaxFramesPerLayer]; // 45 x 36 thumbnails (1620 bytes raw)
    u32 isClone[MaxFramesPerLayer];     // 1: shares the frame before it
    u32 firstFrame;                     // always 0
    u32 lastFrame;
    u32 rangeStart, rangeEnd; // inclusive
    u32 currentFrame;         // always the document's current frame
    u8 visible;
    u8 tintMode; // 0 or 1
    u8 playMode; // 0..3
    f32 opacity; // fade toward paper beside the active layer, 0..1

    // Entries i from lastFrame down to p move to i + 1 (nothing when p is
    // past lastFrame). lastFrame itself is left to the caller.
    void ShiftUpFrom(u32 p);
    // Entries p + 1..lastFrame move to p..lastFrame - 1; the last entry is
    // left as it was for the caller to clear.
    void ShiftDownTo(u32 p);
    // The entry holds no frame, no thumbnail and is an original.
    void ClearEntry(u32 i);
    // Frame i (> 0) becomes a clone of frame i - 1.
    void MakeClone(u32 i);
    // Drops every entry (their objects go when no entry holds them).
    void ReleaseAll();
};

// Objects of its own for a clone of the active layer, made before any entry
// changes, so that a function that needs several has them all or changes
// nothing (SheetState::CopyCloneDrawing, UncloneWith).
struct CloneCopy {
    u32 at = 0;
    FrameRef frame, thumb; // null: the entry needs no copies
};

// The pixel buffers of one sheet size, set aside by a change of the sheet
// size that may still be taken back: until they are put back or let go the
// old size's pictures stay in them as they were.
struct HeldPixelBuffers {
    static constexpr size_t kCount = 8;
    PixelBuffer buffers[kCount];
    u32 width = 0, height = 0; // the sheet size they were made for
    bool held = false;
    void Release();
};

// A full copy of the sheet or the layout sheet, kept for undo or redo.
struct UndoRecord {
    u32 kind = 1;  // 1 copy of sheet, 3 copy of layoutSheet
    u32 layer = 0; // activeLayer when the copy was made
    u32 frame = 0;
    u32 frame2 = 0;
    u32 size = 0;               // bytes in pixels: sheet width x height then
    u8* pixels = nullptr;       // owned
    UndoRecord* next = nullptr; // next older record of the same list

    UndoRecord() = default;
    ~UndoRecord() { delete[] pixels; }
    UndoRecord(const UndoRecord&) = delete;
    UndoRecord& operator=(const UndoRecord&) = delete;
};

// The eight light-table slots. The tint tables read fade and fadeInverse;
// on and frameOffset belong to rendering.
struct LightTable {
    i32 on[8];
    i32 frameOffset[8]; // negative: frames before the current one
    f32 fade[8];        // how far a slot's ink is lightened toward paper, 0..1
    f32 fadeInverse[8]; // the same for the inverse display
};

// A stored arrangement of the eight light-table slots, entry for entry as in
// LightTable; fadeInverse follows from fade when a preset is used.
struct LightPreset {
    i32 on[8];
    i32 frameOffset[8];
    f32 fade[8];
    u8 reserved[32]; // zero; kept so the stored record stays 128 bytes
};

constexpr LightPreset kStartLightPreset = {{0, 1, 1, 1, 0, 1, 1, 1},
                                           {-4, -3, -2, -1, 4, 3, 2, 1},
                                           {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f},
                                           {}};

// Where the lasso mask lives (inside penBuffer); kept valid when the pixel
// buffers are resized.
extern u8* lassoMask;

// Whether the light table was on at the end of the previous render: switching
// it either way makes the next render rebuild the composite.
extern u8 lastLightOn;

// The 45 x 36 thumbnail of a W x H image: each cell averages (p & 63) + 64
// over its pixels and turns blue when blue ink (with paper, which counts on
// both sides) outnumbers the rest. Cells are at least one pixel, so sheets
// smaller than 45 x 36 get a thumbnail too.
void BuildThumbnail(const u8* image, u32 W, u32 H, u8 out[kThumbBytes]);
u8 ThumbnailCell(const u8* image, u32 W, u32 H, u32 tx, u32 ty);
// The same thumbnail from the packed stream of a W x H picture, without
// unpacking it; false (nothing written) for a sheet smaller than 45 x 36,
// whose cells overlap.
bool BuildThumbnailFromPacked(const u8* stream, u32 size, u32 W, u32 H, u8 out[kThumbBytes]);

struct SheetState {
    SheetState() = default;
    virtual ~SheetState();
    SheetState(const SheetState&) = delete;
    SheetState& operator=(const SheetState&) = delete;

    // --- document counters and undo (the undo list is held within UndoBudget)
    UndoRecord* undoHead = nullptr;
    UndoRecord* redoHead = nullptr;
    u32 UndoBudget = 20971520;
    u32 undoUsed = 0;
    u8 modified = 0;

    // --- layers and the document state around them
    LayerRecord layers[kLayerCount] = {};
    u32 activeLayer = 0;
    u32 currentFrame = 0;
    u32 sheetChanged = 0;
    u32 layoutEditing = 0;
    u32 PenColour = BlankPaper; // ink group as its paper value: 127, 191, 255
    u32 savedPenColour = BlankPaper;

    // --- thumbnails of the sheet being drawn and of the one being built
    u8 liveThumb[kThumbBytes] = {};
    u8 thumbBuild[kThumbBytes] = {};
    // 1 while liveThumb is the stored thumbnail of the frame last unpacked
    // onto the sheet and nothing has been drawn since: a redraw then need
    // not build its cells again from the sheet. Whatever may change the
    // sheet in other ways clears it (a whole-view redraw, a view rectangle
    // queued for the sheet's pictures, a function, a tick outside the
    // drawing mode).
    u8 liveThumbFromStore = 0;

    // --- pixel buffers, each sized by what it holds (see ResizePixelBuffers)
    PixelBuffer sheet, layoutSheet, compositeBuffer, unpackBuffer, workBuffer, penBuffer,
        thumbnailBuffer;

    // --- palettes and tint tables
    u32 inverseDisplay = 0;
    u32 layoutInkColour = 0;
    u8 normalPalette[256 * 3] = {};
    u8 inversePalette[256 * 3] = {};
    u8 exportPalette[256 * 3] = {};
    LightTable lightTable = {};
    // Light presets 1 to 5. Until the settings replace them each holds the
    // light table's start arrangement.
    LightPreset LightPresets[5] = {kStartLightPreset, kStartLightPreset, kStartLightPreset,
                                   kStartLightPreset, kStartLightPreset};
    u8 LightTintTable[2][8][256] = {};
    u8 LayerTintTable[2][6][256] = {};
    u8 LayerTintTableRed[2][6][256] = {};

    // --- light table and layout sheet as the view shows them
    u32 lightOn = 0;     // the light table is shown
    u32 layoutShown = 0; // the layout sheet is shown under the drawing
    // Light options: searches wrap past the layer's ends / within its range;
    // frames outside the range are shown while the current one is inside;
    // offsets count frames rather than drawings; the drawing stays visible
    // under the layout sheet while that is edited.
    u32 wrapAround = 0, wrapInRange = 0, showOutsideRange = 0, countFrames = 0,
        showDrawingUnderLayout = 0;
    // The current frame for which the other layers, and the light table,
    // were last composed into compositeBuffer; kNoFrame for none. Whatever
    // changes what they show sets them to kNoFrame.
    u32 layerCacheFrame = kNoFrame, lightCacheFrame = kNoFrame;

    // --- zoom and pan dial
    u32 savedToolState = 0; // the tool state when the dial opened
    u32 dialMode = 0;       // 0 opened at the pointer, 1 zoom, 2 pan

    // --- the lasso's outline on the screen: screenOutlineWidth x
    // screenOutlineHeight bytes in screen positions, 3 on the outline. It
    // follows the screen size (see FitScreenOutline).
    PixelBuffer screenOutline;
    u32 screenOutlineWidth = 0, screenOutlineHeight = 0;

    // Where the sheet view is drawn; null draws on theGraphicsSystem.
    CAbstractGraphicsSystem* renderTarget = nullptr;

    // ---------------------------------------------------------------- buffers
    // Sizes every pixel buffer for the current sheet and screen: the images
    // hold sheetWidth x sheetHeight (at least a thumbnail's 1620 bytes, which
    // the scratch buffers also carry), workBuffer also a whole screen,
    // penBuffer the lasso mask's (W + 2) x (H + 2). Contents are not kept
    // and no buffer is filled: the caller fills or unpacks into the sheet and
    // the layout sheet (commit the sheet and pack the layout sheet first);
    // the composite is marked stale. When memory runs out, the old buffers
    // stay and the result is false. With keepOld the old buffers are not
    // let go but handed to it.
    bool ResizePixelBuffers(HeldPixelBuffers* keepOld = nullptr);
    // The sheet takes the size width x height and the buffers are sized for
    // it, the old ones held in old with the size they were made for; false
    // (size and buffers as they were) when memory runs out.
    bool ChangeSheetSize(u32 width, u32 height, HeldPixelBuffers& old);
    // Puts back buffers that ResizePixelBuffers kept, and the sheet size they
    // were made for; the buffers made since go. Never fails.
    void RestorePixelBuffers(HeldPixelBuffers& old);
    // A new sheet size (width x height) with every layer holding one blank
    // frame, as a new animation of that size: the buffers and all six
    // layers change, or (false, when memory runs out) nothing does.
    bool ClearToSheetSize(u32 width, u32 height);
    // Bytes in one sheet-sized image.
    u32 SheetBytes() const;
    // A sheet-sized image of blank paper (at least a thumbnail's bytes),
    // filled when it is first asked for after the buffers were sized.
    const PixelBuffer& BlankSheet();

    // ------------------------------------------------------------ frame store
    LayerRecord& Active() { return layers[activeLayer]; }
    // Layer L holds one blank original frame (a copy of BlankFrame, its
    // own); its other fields as for a new animation. false (layer
    // unchanged) when memory ran out.
    bool ResetLayer(u32 L);
    // ResetLayer for all six layers, whose frames are all made before any
    // layer changes: false (every layer unchanged) when memory ran out.
    bool ResetLayers();
    // The packed blank frame of the current sheet size and the packed blank
    // thumbnail, packed once for the copies ResetLayer makes; no entry holds
    // them (null when memory ran out).
    FrameRef BlankFrame();
    FrameRef BlankThumb();
    void SetCurrentFrame(u32 frame);
    u32 FrameCount() const;
    bool IsFrameInRange(u32 frame) const;
    bool IsSameDrawing(u32 later, u32 earlier) const;
    // Gives a clone its own copies and re-points the clones after it. false
    // only when memory ran out (the frame then stays a clone).
    bool UncloneFrame(u32 frame);
    // UncloneFrame in two steps: the copies of the clone's drawing, made
    // without changing anything (none when UncloneFrame would do nothing;
    // false only when memory ran out), then putting them in, which never
    // fails and does nothing once the entry is no longer a clone.
    bool CopyCloneDrawing(u32 frame, CloneCopy& out);
    void UncloneWith(const CloneCopy& copy);
    // Rebuilds thumbs[frame] of the active layer from frames[frame].
    bool MakeThumbnail(u32 frame);
    // Builds into thumbBuild the thumbnail of a picture of the sheet's size:
    // from its packed form where that can be done, else from image, the
    // same picture unpacked.
    void BuildFrameThumbnail(const CPackedFrame& packed, const u8* image);
    // The one commit of the sheet into the current frame. false when memory
    // ran out: the drawing then stays on the sheet, sheetChanged stays 1, and
    // the caller must not load another frame over it.
    bool StoreCurrentFrame();
    // Puts the current frame of the active layer on the sheet and its stored
    // thumbnail into liveThumb; a frame the layer does not hold shows as
    // blank paper, never as what the sheet held before.
    void UnpackCurrentFrame();
    // Brings the liveThumb cells under a redrawn view rectangle up to date.
    void UpdateLiveThumbnail(i32 x, i32 y, i32 w, i32 h);
    // The same from the rectangle's four corners already in sheet positions.
    void UpdateLiveThumbnailCorners(const f64 sx[4], const f64 sy[4]);

    // Renumbering that keeps whatever points at frame numbers right. Both
    // move the key marks and the undo and redo copies of layer L with the
    // frames (undo copies of removed frames are dropped) and change
    // lastFrame; ranges and the current frame are left to the caller.
    // Opens n empty original entries at `at` (0 < at <= lastFrame + 1).
    // false, with nothing changed, when the layer would pass 9999 frames.
    bool InsertFrameSlots(u32 L, u32 at, u32 n);
    // Removes entries at..at + n - 1; a clone left after them without its
    // drawing becomes an original holding it. false, with nothing changed,
    // when no frame would remain or the entries do not exist.
    bool RemoveFrameSlots(u32 L, u32 at, u32 n);

    // ------------------------------------------------------------ undo, redo
    // Pushes a copy of layoutSheet (layout) or sheet. false when nothing was
    // pushed (the copy does not fit the budget, or memory ran out).
    bool PushUndoRecord(u32 frame, u32 frame2, bool clearRedo, bool layout);
    bool PushUndo();
    bool PushRedoRecord(u32 frame, u32 frame2, bool layout);
    void FreeUndoLists();
    // Drops the frame copies of layer L from both lists (its frames were
    // replaced); the copies of other layers and of the layout sheet stay.
    void DropUndoOfLayer(u32 L);
    // Unlinks the newest record; the caller owns it. Popping undo gives its
    // bytes back to the budget.
    UndoRecord* PopUndoRecord();
    UndoRecord* PopRedoRecord();
    // Copies a record back into the surface it was taken from; false when
    // its size no longer matches that surface (the sheet was resized).
    bool RestoreUndoRecord(const UndoRecord& record);

    // ------------------------------------------------ palettes, tint tables
    // Entries 0..63 of both palettes from the interface colours.
    void SetGuiColours();
    // The start-up ramps of entries 64..255 (and entry 0 black) of the three
    // palettes; exportPalette keeps them for the rest of the run.
    void FillStartupRamps();
    // Palettes for drawing / for editing the layout sheet, then shown.
    void BuildPalette();
    void BuildLayoutPalette();
    void FillDrawingPalettes();
    void FillLayoutPalettes();
    // Gives the screen the palette inverseDisplay selects.
    void ShowPalette();
    void BuildLightTables();

    // ----------------------------------------------- the central object's
    // Read from the central object's other shares: its application mode (the
    // central object's GetMode covers this one) and its tool state. A sheet
    // on its own is in the drawing mode and keeps its own tool state.
    virtual u32 GetMode() { return 1; }
    virtual u32& ToolStateRef() { return ownToolState; }
    // Queues the whole sheet view for redrawing in both banks; a sheet on its
    // own has no screen to queue on.
    virtual void RedrawView() {}

    // ------------------------------------------------------------------ view
    // Moves the pan by a screen movement (turned and scaled into the sheet).
    static void PanViewBy(f64 dx, f64 dy);
    // A sheet vector on the screen: unchanged at zoom 1 without rotation.
    static void SheetToViewVector(i32 x, i32 y, i32& outX, i32& outY);
    // Opens the zoom and pan dial (mode 0 at the pointer, 1 zoom, 2 pan)
    // unless a lasso is being drawn or the dial is open; closes it again.
    void EnterZoomPanDial(u32 mode);
    void LeaveZoomPanDial();

    // ------------------------------------------------------------- rendering
    // Redraws one view rectangle: clipped to the view, rendered, and the live
    // thumbnail brought up to date under it.
    void Refresh(i32 x, i32 y, i32 w, i32 h);
    // Clips a view rectangle to the view; false when nothing is left.
    static bool ClipToView(i32& x, i32& y, i32& w, i32& h);
    // Composes and draws a view rectangle (inside the view) on the screen.
    void RenderSheet(i32 x, i32 y, i32 w, i32 h);
    // Fills rows y..y + h - 1, columns x..x + w - 1 of the screen, clipped to
    // the screen surface.
    void FillScreenRect(u32 x, i32 y, i32 w, u32 h, u8 colour);
    // The frame another layer shows at the current frame by its play mode,
    // and the frame of the active layer that light slot i shows; -1 for none.
    i32 LayerFrameShown(u32 L) const;
    i32 LightSlotFrame(u32 slot) const;
    // Sizes screenOutline for the current screen, keeping what lies on both
    // the old and the new screen (new area 1). false when it has no buffer.
    bool FitScreenOutline();

  private:
    // The buffers ResizePixelBuffers sizes, in the order HeldPixelBuffers
    // keeps them.
    void PixelBufferTargets(PixelBuffer* (&targets)[HeldPixelBuffers::kCount]);
    // What follows the buffers once others are put in: the blank sheet is
    // filled again when asked for, the composite is stale, and the lasso
    // mask lives in the new pen buffer.
    void BuffersReplaced();
    // The blank frame and thumbnail of a reset layer, its own copies; false
    // when memory ran out.
    bool MakeBlankEntry(FrameRef& frame, FrameRef& thumb);
    // Layer L holds frame and thumb as its one frame, with the fields of a
    // new animation.
    void PutBlankLayer(u32 L, const FrameRef& frame, const FrameRef& thumb);
    // Builds the thumbnail of image (the drawing of frame) into thumbs[frame].
    bool StoreThumbnail(u32 frame, const u8* image);
    // Packs thumbBuild into thumbs[frame].
    bool StoreBuiltThumbnail(u32 frame);
    void RenumberUndoRecords(u32 L, u32 at, u32 removed, u32 inserted);
    void DropRedoList();

    // Rendering stages (render.cpp).
    struct LayerStack {
        const u8* src[3]; // src[0] is copied, the rest laid over it
        int count;
    };
    void UpdateComposite();
    LayerStack StackForView();
    void ComposeRegion(const LayerStack& stack, u32 x0, u32 y0, u32 sw, u32 sh, u8* dst,
                       size_t dstPitch) const;
    // Where the stack's region (x0, y0) lies, rows of sheetWidth: a single
    // source is read in place, several are composed into unpackBuffer.
    const u8* StackedRegion(const LayerStack& stack, u32 x0, u32 y0, u32 sw, u32 sh);
    void DrawRotated(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h);
    void DrawZoomed(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h);
    void DrawOneToOne(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h);
    // Without rotation: the sheet column and row of every view column and
    // row of the rectangle (placeColumns, placeRows), the run of them that
    // shows the sheet ([c0, c1) x [r0, r1), relative to the rectangle), and
    // the desk filled around it. false when no sheet pixel is visible.
    struct Placement {
        i64 c0, c1, r0, r1;
    };
    bool PlaceUnturned(u8* view, i32 pitch, i32 x, i32 y, i32 w, i32 h, Placement& at);
    // Fills the visible run pixel by pixel from the tables.
    void GatherUnturned(u8* view, i32 pitch, i32 x, i32 y, const Placement& at);
    void DrawLassoOutline(u8* screen, i32 pitch, i32 surfaceW, i32 surfaceH);

    u32 ownToolState = 0;
    PixelBuffer blankSheet; // see BlankSheet
    bool blankSheetFilled = false;
    // The shared blank frame and thumbnail, and the sheet size of the frame.
    FrameRef sharedBlank, sharedBlankThumb;
    u32 sharedBlankWidth = 0, sharedBlankHeight = 0;
    // Source column of each screen column on the zoomed path.
    std::vector<u32> zoomColumns;
    std::vector<i64> placeColumns, placeRows;
    // The turned path's source, in rows of turnPitch bytes: a pitch that is
    // not a multiple of a large power of two keeps the sheet rows that a
    // turned walk crosses from evicting each other in the caches.
    PixelBuffer turnBuffer;
    u32 turnPitch = 0;
};
