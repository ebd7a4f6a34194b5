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

// Lays n streams (bottom first, each through its tint table) over paper
// into dst, which holds bytes, band by band: a band stays in the cache while
// every picture is laid over it, instead of each picture passing over the
// whole of dst. The bands are split into up to `parts` runs of whole bands,
// laid at the same time by the shared worker threads; every byte comes out
// the same whatever the split (the topmost picture that is not paper
// there, else paper). The cursors are left as they were.
void ComposePackedBands(const TintCursor* pass, const u8* const* table, int n, u8* dst,
                        size_t bytes, size_t parts);
// How many runs a composite of `bytes` is split into on this machine.
size_t ComposeParts(size_t bytes);

// Moves the cursor on to the raw position end without laying anything: the
// cursor then stands where TintPackedUpTo would have left it, so that a pass
// over a later part of dst can start there.
void SkipPackedTo(TintCursor& c, size_t end);
