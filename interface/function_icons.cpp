#include "interface/function_icons.h"

#include "functions/function_table.h"

void InitFunctionIcons() {
    constexpr i32 kCell = 32;
    constexpr i32 kColumns = 15;
    constexpr i32 kLeft = 800; // the normal looks; highlighted and pressed follow to the right
    for (u32 f = 1; f < kFunctionCount; f++) {
        const i32 slot = i32(f) - 1;
        FunctionTable[f].iconX = kLeft + kCell * (slot % kColumns);
        FunctionTable[f].iconY = kCell * (slot / kColumns);
    }
}
