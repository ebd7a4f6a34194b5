// Laying packed frames over the composite without unpacking them.
#pragma once
#include <cstddef>

#include "shell/types.h"

// Lays the picture of a packed stream over dst through a tint table: every
// pixel p other than paper (127) becomes table[p], paper leaves dst as it
// was. Paper runs are passed over without being looked at. Stops at the end
// of dst (capacity bytes) or at a record cut off by the end of the stream.
void TintPackedOver(const u8* stream, u32 size, u8* dst, size_t capacity, const u8* table);
