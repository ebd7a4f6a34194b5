// The about screen: the program's name and version, the screen and sheet
// sizes, the memory the animation, the cutout and the sound take, and the
// credits, with one button to return to drawing.
#pragma once
#include "shell/screen/refreshable.h"
#include "shell/types.h"

class CVEL;
struct SheetTools;
struct LayerRecord;

extern u32 AboutNeedsSetup;

// Packed bytes of every original frame of the six layers (clones share
// their original's bytes; thumbnails are not counted). 64-bit: a large
// animation passes 4 GiB.
u64 AnimationRamUsage(const LayerRecord* layers, u32 layerCount);
// Packed bytes of the held cutout's frames (and their transformed versions
// when they are in use); 0 unless a cutout is held.
u64 CutoutRamUsage(const SheetTools& tools);

class CAbout : public CRefreshable {
  public:
    explicit CAbout(CVEL* owner);
    // One tick: 1 stay, 0 closed.
    u32 Run();
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override;

  private:
    CVEL* owner;
    i32 lastPointerX, lastPointerY;
};
