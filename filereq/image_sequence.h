// Numbered image sequences in and out of the active layer, one picture per
// step so that a requester state can run one step per tick.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sheet/sheet_state.h"

struct SequenceFile {
    u32 number = 0; // the digits before the extension, 0 without any
    std::string path;
};

// Import: pictures numbered fromNumber..throughNumber go into a new layer
// built aside; the active layer is replaced only when the import ends with
// at least one picture read, so a failure leaves it as it was.
class SequenceImport {
  public:
    // Files in any order; they are taken by number. importAt is the 1-based
    // frame of the first picture. fillMissing: a number missing inside the
    // sequence gives a clone of the frame before it.
    SequenceImport(std::vector<SequenceFile> files, u32 fromNumber, u32 throughNumber, u32 importAt,
                   bool fillMissing);
    ~SequenceImport();

    // Reads one picture into the layer built aside. false when the import
    // is over: Failed() tells whether it went wrong.
    bool Step(SheetState& s);
    // Replaces the active layer with the pictures read, frame 0 becomes
    // current, the undo lists are emptied. false (layer kept) when nothing
    // was read or a picture could not be read. The caller marks the
    // animation modified.
    bool Finish(SheetState& s);

    bool Failed() const { return !error.empty(); }
    const std::string& Error() const { return error; }
    // Pictures read so far and the number to read in all.
    u32 Done() const { return done; }
    u32 Total() const { return u32(files.size()); }

  private:
    bool Fail(const std::string& why);
    bool FillTo(SheetState& s, u32 target);

    std::vector<SequenceFile> files;
    u32 fromNumber, importAt;
    bool fillMissing;
    std::unique_ptr<LayerRecord> layer;
    u32 next = 0;     // the next frame index to fill
    u32 done = 0;     // files read
    bool any = false; // a frame was stored
    std::vector<u8> canvas;
    std::string error;
};

// Export: frames fromFrame..toFrame (1-based) of the active layer become
// files base + number + "." + type in folder; clones are written only with
// exportClones, but their numbers are passed over either way.
class SequenceExport {
  public:
    SequenceExport(std::string folder, std::string base, int digits, std::string type,
                   u32 fromFrame, u32 toFrame, u32 startNumber, bool exportClones);
    // Writes one frame. false when the export is over; Failed() then says
    // whether a file could not be written (the export stops at the first).
    bool Step(SheetState& s);
    bool Failed() const { return failed; }
    std::vector<std::string> written;

  private:
    std::string folder, base, type;
    int digits;
    u32 frame, toFrame, number;
    bool exportClones, failed = false, started = false;
    std::vector<u8> sheet, picture;
};
