// The keyboard shortcuts of the drawing mode, read once per tick from the
// key-down flags; a handled key's flag is cleared.
#include "shell/app/cvel.h"

void CVEL::HandleKeyboard() {
    // The shortcut table is filled in with the functions it runs.
}
