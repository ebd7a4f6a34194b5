// What the document does when memory runs out: the operation is refused,
// the user is told, and nothing already drawn is lost.
#pragma once

// Prints "Not enough memory to <what>" on standard output.
void ReportOutOfMemory(const char* what);
