// Laying packed frames over the composite without unpacking them.
#pragma once
#include <cstddef>

#include "shell/types.h"

// Lays the picture of a packed stream over dst through a tint table: every
// pixel p other than paper (127) becomes table[p], paper leaves dst as it
// was. Paper runs are passed over without being looked at. Stops at the end
// of dst (capacity bytes) or at a record cut off by the end of the stream.
void TintPackedOver(const u8* stream, u32 size, u8* dst, size_t capacity, const u8* table);

// The same in steps: a cursor over one stream, and a pass that lays it over
// dst up to the raw position end (every position before end written or
// passed over), to be continued from there by the next call. dst holds
// capacity bytes; bytes past end may be read and written back unchanged.
struct TintCursor {
    const u8* stream;
    u32 size;
    u32 next = 0;    // the record to go on with
    size_t out = 0;  // the raw position reached
    u32 partial = 0; // bytes of that record already laid
};
void TintPackedUpTo(TintCursor& c, u8* dst, size_t end, size_t capacity, const u8* table);
