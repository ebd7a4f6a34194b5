/*
 * Holds the table of the application's functions, indexed by function number, which the rest of
 * the program reads to show each function's icon and its top-bar text. Each entry pairs an icon
 * cell position with a name and a help line. Entry 0 sits apart, while the cells of 1 to 143 run
 * along rows of fifteen, 32 apart in both directions: for example, function 16 is the first of the
 * second row, so (16 - 1) % 15 = 0 gives 800 and (16 - 1) / 15 = 1 gives 32. The table is
 * writable, so its icon cells can be changed while the program runs.
 */
#include "functions/function_table.h"

// The table's size comes from kFunctionCount. Too many initializers would fail to compile, but too
// few would leave the last entries zero-filled without any error. This check ties the count to the
// last enumerator, FnPan, so adding a function number past it breaks the build until the count is
// raised to match.
static_assert(FnPan == kFunctionCount - 1, "function numbers must run 0 to 143");

// The help texts are written so that "name" + "help" reads as one top-bar
// line; a key in brackets is one the keyboard shortcuts give the function.
// The icon cells of 1 to 143 are stored already in their start-up layout so
// that an icon drawn before the layout runs still shows the right picture.
FunctionInfo FunctionTable[kFunctionCount] = {
    /* 0 */ {192, 480, "No function", "Null"},
    /* 1 */ {800, 0, "Load", " [Ctrl O]: Load an animation or a string of single frames"},
    /* 2 */
    {832, 0, "New", ": Start over, with one blank frame. (My animation and layout will be lost)"},
    /* 3 */
    {864, 0, "Save as", " [Alt S]: Save my animation as a VEL-file or export it as single frames"},
    /* 4 */ {896, 0, "Load CutOut", ": Load a previously stored Cutout"},
    /* 5 */ {928, 0, "Save CutOut", ": Save my Cutout"},
    /* 6 */ {960, 0, "Step Back", " [1]/[Left]/[Up]: Flip one frame back in my animation"},
    /* 7 */ {992, 0, "Step Forward", " [2]/[Right]/[Down]: Flip one frame forward in my animation"},
    /* 8 */
    {1024, 0, "Play This View Loop",
     " [3]: Play my animation range again and again, in the view as it is"},
    /* 9 */ {1056, 0, "Play Loop", " [4]: Play my animation range again and again"},
    /* 10 */ {1088, 0, "Play Once", " [5]: Play my animation once, starting at current frame"},
    /* 11 */
    {1120, 0, "Play Oscillate",
     " [6]: Play my animation range forwards, then backwards, then forwards again.."},
    /* 12 */ {1152, 0, "Step Cutout Back", " [7]: Flip one frame back in my Cutout"},
    /* 13 */ {1184, 0, "Step Cutout Forward", " [8]: Flip one frame forward in my Cutout"},
    /* 14 */ {1216, 0, "Goto Start", " [Shift 1]/[Home]: Jump to first frame of the range"},
    /* 15 */ {1248, 0, "Goto End", " [Shift 2]/[End]: Jump to last frame of the range"},
    /* 16 */
    {800, 32, "Play This View Loop Reverse",
     " [Shift 3]: Play my animation range again and again, backwards, in the view as it is"},
    /* 17 */
    {832, 32, "Play Loop Reverse",
     " [Shift 4]: Play my animation range again and again, backwards"},
    /* 18 */
    {864, 32, "Play Once Reverse",
     " [Shift 5]: Play my animation backwards once, starting at current frame"},
    /* 19 */
    {896, 32, "Play Oscillate Reverse",
     " [Shift 6]: Play my range backwards, then forwards, then backwards again.."},
    /* 20 */ {928, 32, "Goto Cutout Start", " [Shift 7]: Jump to first frame in my Cutout"},
    /* 21 */ {960, 32, "Goto Cutout End", " [Shift 8]: Jump to last frame in my Cutout"},
    /* 22 */ {992, 32, "Toggle Layout", " [L]: Switch on (or off) the red Layout layer"},
    /* 23 */ {1024, 32, "Toggle Edit Layout", " [Shift L]: Goto the Layout sheet, drawing red"},
    /* 24 */
    {1056, 32, "Toggle Light",
     " [Space]: Switch on (or off) the backlighting, making neighbouring frames visible"},
    /* 25 */
    {1088, 32, "Toggle Draw/Erase", " [F5]: Switch pen to eraser (or back again to drawing)"},
    /* 26 */
    {1120, 32, "Toggle Black/Blue", " [F6]: Switch pen color to blue (or back again to black)"},
    /* 27 */
    {1152, 32, "Copy AnimCutout", " [Shift C]: Mark and pick up an area of my Range as a Cutout"},
    /* 28 */
    {1184, 32, "Copy StillCutOut", " [C]: Mark and pick up an area of this frame as a Cutout"},
    /* 29 */
    {1216, 32, "Add Clone Frame", " [NUM +]: Extend the duration of the current frame by one"},
    /* 30 */ {1248, 32, "Delete Frame", " [Shift Delete]: Remove this frame from my animation"},
    /* 31 */
    {800, 64, "Blue to Black",
     ": Make all blue lines black. Options: In current frame, Range or all frames"},
    /* 32 */
    {832, 64, "Black to Blue",
     ": Make all black lines blue. Options: In current frame, Range or all frames"},
    /* 33 */
    {864, 64, "Clear Blue",
     ": Erase all blue lines. Options: In current frame, Range or all frames"},
    /* 34 */ {896, 64, "(Move cutout)", "(Move cutout)"},
    /* 35 */ {928, 64, "Rotate Cutout", " [R]: Rotate Cutout freely, any angle"},
    /* 36 */
    {960, 64, "Scale Cutout",
     " [S]: Scale Cutout. Options: Free, Proportional (Keep Aspect), Squash (Keep Volume)"},
    /* 37 */ {992, 64, "Undo", " [U]/[Ctrl Z]: Undo strokes etc. Press again for multiple undos"},
    /* 38 */ {1024, 64, "Redo", " [Shift U]/[Shift Ctrl Z]: Redo, what was undone"},
    /* 39 */
    {1056, 64, "Clear",
     " [Shift Backspace]: Clear all lines on Current frame, Range or all frames"},
    /* 40 */ {1088, 64, "About", " [F11]: Display various info, including web-links and RAM usage"},
    /* 41 */ {1120, 64, "Escape", " [Esc]: Escape from, or cancel, a process"},
    /* 42 */
    {1152, 64, "Load Sound",
     ": Import a sound file in order to sync my animation to music or dialog"},
    /* 43 */
    {1184, 64, "Use PenPreset1",
     " [Ctrl 1]: Use previously stored settings for the pen size, shade and pressure"},
    /* 44 */
    {1216, 64, "Use PenPreset2",
     " [Ctrl 2]: Use previously stored settings for the pen size, shade and pressure"},
    /* 45 */
    {1248, 64, "Use PenPreset3",
     " [Ctrl 3]: Use previously stored settings for the pen size, shade and pressure"},
    /* 46 */
    {800, 96, "Use PenPreset4",
     " [Ctrl 4]: Use previously stored settings for the pen size, shade and pressure"},
    /* 47 */
    {832, 96, "Use PenPreset5",
     " [Ctrl 5]: Use previously stored settings for the pen size, shade and pressure"},
    /* 48 */
    {864, 96, "Cut AnimCutout",
     " [Shift X]: Mark and pick up an area of my Range as a Cutout, clearing the area"},
    /* 49 */
    {896, 96, "Cut StillCutout",
     " [X]: Mark and pick up an area of this frame as a Cutout, clearing the area"},
    /* 50 */
    {928, 96, "RangeStart Back", " [Shift F1]: Move the beginning of the Range one frame back"},
    /* 51 */
    {960, 96, "RangeStart Forward",
     " [Shift F2]: Move the beginning of the Range one frame forward"},
    /* 52 */ {992, 96, "RangeEnd Back", " [Shift F3]: Move the end of the Range one frame back"},
    /* 53 */
    {1024, 96, "RangeEnd Forward", " [Shift F4]: Move the end of the Range one frame forward"},
    /* 54 */ {1056, 96, "Exit VEL", " [F12]/[Alt F4]: Leave Velloma, without saving"},
    /* 55 */ {1088, 96, "Get Cutout Back", " [B]: Get last picked up Cutout back"},
    /* 56 */ {1120, 96, "Mirror Cutout Horizontally", " [H]: "},
    /* 57 */ {1152, 96, "Mirror Cutout Vertically", " [V]: "},
    /* 58 */
    {1184, 96, "Zoom", " [Z]: Redefine the on-screen working area, making detailed drawing easier"},
    /* 59 */ {1216, 96, "Blue to Black in CutOut", ": Make all blue lines in the Cutout black"},
    /* 60 */ {1248, 96, "Black to Blue in CutOut", ": Make all black lines in the Cutout blue"},
    /* 61 */ {800, 128, "Blue Clear in CutOut", ": Erase all blue lines in the Cutout"},
    /* 62 */ {832, 128, "Shear Cutout", ": Shear Cutout"},
    /* 63 */
    {864, 128, "Set PenPreset1",
     ": Store my settings for the pen size, shade and pressure in slot 1"},
    /* 64 */
    {896, 128, "Set PenPreset2",
     ": Store my settings for the pen size, shade and pressure in slot 2"},
    /* 65 */
    {928, 128, "Set PenPreset3",
     ": Store my settings for the pen size, shade and pressure in slot 3"},
    /* 66 */ {960, 128, "Move GrabHandle", " [G]: Move the handle point (pivot) for this Cutout"},
    /* 67 */
    {992, 128, "Toggle AntiAlias",
     " [A]: Switch off (or on) the smoothing of the lines and Cutout transformations"},
    /* 68 */
    {1024, 128, "Cycle Range",
     ": Take my animation range and repeat it once, making the new range double length"},
    /* 69 */
    {1056, 128, "Stretch Range",
     ": Clone every frame in my range. Options: One, Two, or Three times"},
    /* 70 */
    {1088, 128, "RangeStart to First", " [PageUp]: Move the RangeStart marker to first frame"},
    /* 71 */ {1120, 128, "RangeEnd to Last", " [PageDown]: Move the RangeEnd marker to last frame"},
    /* 72 */
    {1152, 128, "Add Blank Frame", " [Insert]: Add a new blank frame after the current frame"},
    /* 73 */ {1184, 128, "BoardArea", ": Define the working area of the digitizer Board"},
    /* 74 */
    {1216, 128, "Set Project",
     ": Select existing project directory, for easy loading and saving of work"},
    /* 75 */ {1248, 128, "Save Layout", ": Save the Layout drawing"},
    /* 76 */
    {800, 160, "Load Config",
     ": Load a previously saved config-file, changing the interface, pen presets, etc."},
    /* 77 */
    {832, 160, "Toggle Inverse",
     ": Special feature to inverse the display, making a negative effect"},
    /* 78 */
    {864, 160, "Set PenPreset4",
     ": Store my settings for the pen size, shade and pressure in slot 4"},
    /* 79 */
    {896, 160, "Set PenPreset5",
     ": Store my settings for the pen size, shade and pressure in slot 5"},
    /* 80 */
    {928, 160, "PresentationPlay Loop", " [9]: Play my animation again and again, without the GUI"},
    /* 81 */ {960, 160, "PresentationPlay Once", " [0]: Play my animation once, without the GUI"},
    /* 82 */
    {992, 160, "PresentationPlay Loop Reverse",
     " [Shift 9]: Play my animation backwards, again and again, no GUI"},
    /* 83 */
    {1024, 160, "PresentationPlay Once Reverse",
     " [Shift 0]: Play my animation once backwards, without the GUI"},
    /* 84 */ {1056, 160, "Toggle Sound", " [F8]: Switch off (or on) loaded sound"},
    /* 85 */
    {1088, 160, "Toggle FieldGuide (SafeArea)",
     ": Display indicators for the television Safe Area"},
    /* 86 */
    {1120, 160, "RangeStart to Current",
     " [Shift PageUp]: Make the Range start at the current frame"},
    /* 87 */
    {1152, 160, "RangeEnd to Current",
     " [Shift PageDown]: Make the Range end at the current frame"},
    /* 88 */ {1184, 160, "Toggle GUI", ": Hide (or show) the Graphical User Interface"},
    /* 89 */
    {1216, 160, "Copy Range to Current",
     ": Copy my Range and insert it right after the current frame"},
    /* 90 */
    {1248, 160, "Step Back Skipping Clones",
     " [Shift Left]/[Shift Up]: Flip back to the previous original frame"},
    /* 91 */
    {800, 192, "Step Forward Skipping Clones",
     " [Shift Right]/[Shift Down]: Flip forward to the next original frame"},
    /* 92 */
    {832, 192, "Setup", " [F10]: Use the Setup Screen to customise the interface for your needs"},
    /* 93 */
    {864, 192, "Light Setup",
     " [Shift Space]: Use the LightSetup Screen to tweak the light table settings"},
    /* 94 */ {896, 192, "New Project", ": Make new project directory"},
    /* 95 */ {928, 192, "Save Config", ": Save my settings (interface, pen presets, etc.)"},
    /* 96 */ {960, 192, "Load Layout", ": Load Layout drawing or background"},
    /* 97 */
    {992, 192, "Use LightPreset1", " [Alt 1]: Use previously stored settings for the light table"},
    /* 98 */
    {1024, 192, "Use LightPreset2", " [Alt 2]: Use previously stored settings for the light table"},
    /* 99 */
    {1056, 192, "Use LightPreset3", " [Alt 3]: Use previously stored settings for the light table"},
    /* 100 */
    {1088, 192, "Use LightPreset4", " [Alt 4]: Use previously stored settings for the light table"},
    /* 101 */
    {1120, 192, "Use LightPreset5", " [Alt 5]: Use previously stored settings for the light table"},
    /* 102 */
    {1152, 192, "Light FactorySetting",
     " [Alt 6]: Use the default (factory) settings for the light table"},
    /* 103 */
    {1184, 192, "Transform-History Back",
     " [N]: Go back to the previous transformation of the Cutout"},
    /* 104 */
    {1216, 192, "Transform-History Forward",
     " [M]: Go to the next Cutout transformation in the history-buffer"},
    /* 105 */ {1248, 192, "Save", " [Ctrl S]: Save quickly, overwriting the last version"},
    /* 106 */
    {800, 224, "Set Sound Start",
     ": Set starting frame for sound. Options: Current Frame or Input Frame Number"},
    /* 107 */
    {832, 224, "Force Clone",
     " [Ctrl Backspace]: Remove this original frame, forcing it into a clone"},
    /* 108 */ {864, 224, "Minimize", ": Minimize VEL and return to Windows"},
    /* 109 */
    {896, 224, "Toggle X-Strip Mode",
     ": Switch between Slide-Mode and Add-Clones-Mode in the X-Strip"},
    /* 110 */ {928, 224, "Go to layer A", ": Make layer A the active layer"},
    /* 111 */ {960, 224, "Go to layer B", ": Make layer B the active layer"},
    /* 112 */ {992, 224, "Go to layer C", ": Make layer C the active layer"},
    /* 113 */ {1024, 224, "Go to layer D", ": Make layer D the active layer"},
    /* 114 */ {1056, 224, "Go to layer E", ": Make layer E the active layer"},
    /* 115 */ {1088, 224, "Go to layer F", ": Make layer F the active layer"},
    /* 116 */ {1120, 224, "Toggle layer A", ": Toggle showing of layer A on/off"},
    /* 117 */ {1152, 224, "Toggle layer B", ": Toggle showing of layer B on/off"},
    /* 118 */ {1184, 224, "Toggle layer C", ": Toggle showing of layer C on/off"},
    /* 119 */ {1216, 224, "Toggle layer D", ": Toggle showing of layer D on/off"},
    /* 120 */ {1248, 224, "Toggle layer E", ": Toggle showing of layer E on/off"},
    /* 121 */ {800, 256, "Toggle layer F", ": Toggle showing of layer F on/off"},
    /* 122 */ {832, 256, "Last Active Layer", ": Go to last active layer"},
    /* 123 */ {864, 256, "Force Original", " [Backspace]: Force this clone into an original"},
    /* 124 */ {896, 256, "Toggle Layers", "[Shift Tab]: Toggle visible layers on/off"},
    /* 125 */ {928, 256, "Move Layer Up", "[Alt PageUp]: Move active layer up"},
    /* 126 */ {960, 256, "Move Layer Down", "[Alt PageDown]: Move active layer down"},
    /* 127 */ {992, 256, "Go to Layer Above", "[Alt Up]: Go to layer above the currently active"},
    /* 128 */
    {1024, 256, "Go to Layer Below", "[Alt Down]: Go to layer below the currently active"},
    /* 129 */ {1056, 256, "New Size", ": Set new size for sheet. Options: Scale, Crop, New"},
    /* 130 */ {1088, 256, "Toggle key", ": Set/clear key on current frame"},
    /* 131 */
    {1120, 256, "Toggle key mode",
     ": Toggle between normal frame flipping and flipping between keys"},
    /* 132 */ {1152, 256, "Clear keys", ": Clear keys set in current layer"},
    /* 133 */ {1184, 256, "No Function", ": No Function"},
    /* 134 */ {1216, 256, "No Function", ": No Function"},
    /* 135 */ {1248, 256, "No Function", ": No Function"},
    /* 136 */ {800, 288, "Zoom Show All", ": Zoom out far enough to view entire sheet"},
    /* 137 */ {832, 288, "Zoom X1/2", ": Zoom to half size"},
    /* 138 */ {864, 288, "Zoom X1", ": Zoom to 1:1 size"},
    /* 139 */ {896, 288, "Zoom X2", ": Zoom 200%"},
    /* 140 */ {928, 288, "Zoom X4", ": Zoom 400%"},
    /* 141 */ {960, 288, "Zoom X8", ": Zoom 800%"},
    /* 142 */ {992, 288, "Zoom Reset", ": Reset Zoom, rotation, and positioning of sheet"},
    /* 143 */ {1024, 288, "Pan", ": Go to pan mode, so that sheet can be repositioned"},
};
