// The requester states that bring pictures in and send them out: a numbered
// sequence into the active layer (2, 4), frames out as numbered pictures
// (200, 201, 202) and the layout sheet from and to a picture (400 to 402,
// 500 to 502). The pixel work is in image_sequence and layout_image.
#pragma once
#include <memory>
#include <vector>

#include "filereq/state_machine.h"
#include "shell/types.h"

class CVEL;

// The frame export's options, filled by state 200 and handed on to 201 and
// back to 100; the layout save uses its type.
struct FrameExportSettings {
    u8 exportClones = 0;
    char type[16] = "TGA";
    char numbering[11] = "%04i";
    u32 fromFrame = 1, toFrame = 1;
    u32 startNumber = 1;
};
extern FrameExportSettings frameExportSettings;

// The file types of the save requester; the check box of entry i is widget
// 300 + i. The last two have no check box.
constexpr u32 kFileTypeCount = 11;
extern const char* const FileTypeNames[kFileTypeCount];
// The check boxes of the types "KEL" to "TIF", the selected one ticked;
// SaveFileType takes its name, which is returned.
const char* ShowFileTypeChoice(u32 index);
// The numbering check boxes "####", "###" and "##".
void ShowNumberingChoice(u32 index);
// The digits a numbering format such as "%04i" fills the number to.
int NumberingWidth(const char* numbering);

// The load option "CLEAR ALL and resize sheet to file size".
extern u8 LayoutClearAllOption;

// CLEAR ALL of the layout load: every layer becomes one blank frame, the
// sheet takes the picture's size within the legal sizes, the view returns to
// its start and the undo lists are emptied. false (nothing changed) when the
// buffers of the new size or the blank layers cannot be had.
bool ClearAllForLayout(CVEL& v, u32 pictureWidth, u32 pictureHeight);

void RegisterSequenceStates(std::vector<std::unique_ptr<BaseState>>& owned);
void RegisterLayoutStates(std::vector<std::unique_ptr<BaseState>>& owned);
