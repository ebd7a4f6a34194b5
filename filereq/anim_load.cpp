// A complete animation document, read and checked, takes the place of the
// animation or of the active layer.
#include <cstdio>
#include <cstring>

#include "filereq/anim_states.h"
#include "sheet/key_marks.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/sound.h"

AnimLoadOptions animLoadOptions;
char SaveFileType[16] = "KEL";
std::string FileErrorReason;
const char* const kSoundLeftOut =
    "The sound could not be read and was left out; the drawings were loaded.";
// Short enough for the error screen's line on the smallest window.
const char* const kFrameRateLeftOut = "The file's frame rate was damaged: 12.5 is used.";
const char* const kSoundAndFrameRateLeftOut = "Sound and frame rate damaged: no sound, 12.5 fps.";

namespace {

// Layout ink of a scaled layout sheet turns to red ink of the same shade.
void RedLayoutRule(PixelBuffer& layout, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const u8 p = layout[i];
        if (p < 192 && p != BlankPaper) layout[i] = u8((p & 63) | 192);
    }
}

void TakeLayer(LayerRecord& r, AnimLayerData& d, u32 at) {
    for (u32 f = 0; f < d.FrameCount(); f++) {
        r.frames[at + f] = std::move(d.frames[f]);
        r.thumbs[at + f] = std::move(d.thumbs[f]);
        r.isClone[at + f] = d.isClone[f];
    }
}

bool InstallSound(CVEL& v, AnimDocument& doc) {
    v.ReleaseSound();
    if (doc.soundMarker == 0) return true;
    CAbstractSound* sound = theSoundSystem.CreateSound();
    if (!sound) return false;
    FILE* block = fmemopen(doc.soundBlock.data(), doc.soundBlock.size(), "rb");
    const bool ok = block && sound->Load(block);
    if (block) std::fclose(block);
    if (!ok) {
        sound->Free();
        return false;
    }
    v.loadedSound = sound;
    v.SoundOffset = SoundOffsetFromMarker(doc.soundMarker);
    return true;
}

} // namespace

bool ApplyAnimDocument(CVEL& v, AnimDocument& doc, const AnimLoadOptions& o, const char* title,
                       std::string* why) {
    const u32 L = v.activeLayer;
    if (!doc.kel && o.append) {
        const u64 after = u64(v.layers[L].lastFrame) + 1 + doc.layers[0].FrameCount();
        if (after > MaxFramesPerLayer) {
            if (why) *why = "The layer would pass 9999 frames: nothing was appended.";
            return false;
        }
    }
    const bool sizeChanges =
        doc.kel && !doc.fitted && (doc.frameWidth != sheetWidth || doc.frameHeight != sheetHeight);
    // The file's layout drawing, when it is taken, covers the whole layout
    // sheet.
    const bool layoutFromFile = (doc.kel || !o.append) && o.importLayout && doc.layout;
    if (sizeChanges) {
        // The sheet takes the file's size; a layout sheet not taken from the
        // file is cropped or centred onto the new size. The sheet itself is
        // left for the current frame, unpacked as the requester closes.
        CPackedFrame oldLayout;
        const u32 oldW = sheetWidth, oldH = sheetHeight;
        if (!oldLayout.Pack(v.layoutSheet.data(), v.SheetBytes())) {
            if (why) *why = "Not enough memory.";
            return false;
        }
        sheetWidth = doc.frameWidth;
        sheetHeight = doc.frameHeight;
        if (!v.ResizePixelBuffers()) {
            // The old buffers are as they were.
            sheetWidth = oldW;
            sheetHeight = oldH;
            if (why) *why = "Not enough memory for the file's sheet size.";
            return false;
        }
        const bool laid =
            layoutFromFile ||
            (!o.importLayout &&
             oldLayout.PackCroppedOrCentred(oldW, oldH, v.workBuffer.data(), v.workBuffer.size()) &&
             oldLayout.Unpack(v.layoutSheet.data(), v.SheetBytes()));
        if (!laid) v.layoutSheet.Fill(BlankPaper);
    }

    v.FreeUndoLists();
    bool soundLeftOut = false;
    if (doc.kel) {
        if (doc.soundLeftOut || !InstallSound(v, doc)) {
            v.ReleaseSound();
            soundLeftOut = true;
        }
        v.activeLayer = 0;
        for (u32 k = 0; k < kLayerCount; k++) {
            LayerRecord& r = v.layers[k];
            AnimLayerData& d = doc.layers[k];
            r.ReleaseAll();
            r.firstFrame = 0;
            r.lastFrame = d.lastFrame;
            r.rangeStart = d.rangeStart;
            r.rangeEnd = d.rangeEnd;
            r.visible = d.visible;
            r.tintMode = d.tintMode;
            r.playMode = d.playMode;
            r.opacity = d.opacity;
            TakeLayer(r, d, 0);
        }
        // The other layers fade with the opacities just read.
        v.BuildLightTables();
        viewZoom = 1.0;
        viewRotation = 0.0;
        viewPanX = viewPanY = 0.0;
    } else if (o.append) {
        LayerRecord& r = v.layers[L];
        TakeLayer(r, doc.layers[0], r.lastFrame + 1);
        r.lastFrame += doc.layers[0].FrameCount();
    } else {
        LayerRecord& r = v.layers[L];
        AnimLayerData& d = doc.layers[0];
        r.ReleaseAll();
        r.firstFrame = 0;
        r.lastFrame = d.lastFrame;
        r.rangeStart = d.rangeStart;
        r.rangeEnd = d.rangeEnd;
        TakeLayer(r, d, 0);
    }
    // A damaged rate costs the rate only where the file's would be taken.
    const bool rateLeftOut = doc.frameRateLeftOut && (doc.kel || !o.append) && o.importFrameRate;
    if (soundLeftOut || rateLeftOut) {
        const char* said = !rateLeftOut   ? kSoundLeftOut
                           : soundLeftOut ? kSoundAndFrameRateLeftOut
                                          : kFrameRateLeftOut;
        if (why) *why = said;
        std::printf("%s\n", said);
    }
    if (doc.kel || !o.append) {
        if (o.importFrameRate) v.framesPerSecond = doc.frameRate;
        if (layoutFromFile) {
            // A drawing of another size would cover the sheet only in part.
            if (doc.layout->rawSize != v.SheetBytes() ||
                !doc.layout->Unpack(v.layoutSheet.data(), v.SheetBytes()))
                v.layoutSheet.Fill(BlankPaper);
            if (doc.fitted && o.fitMode != 0) RedLayoutRule(v.layoutSheet, v.SheetBytes());
        }
    }
    for (u32 k = 0; k < kLayerCount; k++) {
        ClearKeys(k);
        if (v.layers[k].currentFrame > v.layers[k].lastFrame) v.layers[k].currentFrame = 0;
    }
    if (v.currentFrame > v.layers[v.activeLayer].lastFrame) v.SetCurrentFrame(0);
    // A six-layer file is the whole animation as saved; a one-layer load
    // leaves the other layers' unsaved work unsaved.
    v.modified = doc.kel ? 0 : 1;
    v.layerCacheFrame = v.lightCacheFrame = kNoFrame;
    std::snprintf(v.animationTitle, sizeof v.animationTitle, "%s", title ? title : "");
    theGraphicsSystem.SetCaption(v.animationTitle);
    doc.Clear();
    return true;
}
