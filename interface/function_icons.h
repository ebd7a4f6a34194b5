// Where each function's icon sits in the gui picture.
#pragma once

// Lays the icons of functions 1 to 143 out in a 15-column grid of 32 by 32
// cells starting at (800, 0); function 0 keeps its empty cell. Run once,
// after the gui pictures are loaded.
void InitFunctionIcons();
