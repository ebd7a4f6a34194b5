// What the document does when memory runs out: the operation is refused,
// the user is told, and nothing already drawn is lost.
#pragma once

// Prints "Not enough memory to <what>" on standard output and lets the
// memory reserve go, so that the refusal and what follows it have room.
void ReportOutOfMemory(const char* what);
