// The "FRME" chunk in which animation and cutout files store packed pictures.
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "sheet/memory.h"
#include "sheet/packed_frame.h"
#include "shell/platform/safe_file.h"

namespace {

const u8 kTag[4] = {'F', 'R', 'M', 'E'};

void PutU32(u8* b, u32 v) {
    b[0] = u8(v);
    b[1] = u8(v >> 8);
    b[2] = u8(v >> 16);
    b[3] = u8(v >> 24);
}

} // namespace

u32 CPackedFrame::WriteFRME(FILE* stream) const {
    if (!stream) return 0;
    u8 head[8];
    std::memcpy(head, kTag, 4);
    PutU32(head + 4, packedSize);
    if (std::fwrite(head, 1, 8, stream) != 8) return 0;
    if (packedSize && std::fwrite(data, 1, packedSize, stream) != packedSize) return 0;
    return 1;
}

u32 CPackedFrame::WriteFRME(SafeFileWriter& writer) const {
    u8 head[8];
    std::memcpy(head, kTag, 4);
    PutU32(head + 4, packedSize);
    if (!writer.Write(head, 8)) return 0;
    if (packedSize && !writer.Write(data, packedSize)) return 0;
    return 1;
}

u32 CPackedFrame::ReadFRME(FILE* stream, u32 expectedRawSize) {
    if (!stream) return 0;
    // A damaged size field must not make us allocate gigabytes: in a
    // regular file the chunk may not claim more bytes than the file has left.
    struct stat st;
    const long here = std::ftell(stream);
    if (here >= 0 && fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size < here) return 0;
        u64 left = u64(st.st_size - here);
        return ReadFRME(stream, expectedRawSize, &left);
    }
    return ReadFRME(stream, expectedRawSize, nullptr);
}

u32 CPackedFrame::ReadFRME(FILE* stream, u32 expectedRawSize, u64* bytesLeft) {
    if (!stream || RefuseSealed("read a frame into")) return 0;
    if (bytesLeft && *bytesLeft < 8) return 0;
    u8 head[8];
    if (std::fread(head, 1, 8, stream) != 8) return 0;
    if (bytesLeft) *bytesLeft -= 8;
    if (std::memcmp(head, kTag, 4) != 0) return 0;
    u32 size = u32(head[4]) | u32(head[5]) << 8 | u32(head[6]) << 16 | u32(head[7]) << 24;
    // Any stream that decodes to exactly the picture is taken, however
    // loosely another writer packed it. The size is believed only as far as
    // the file's length allows; where that is unknown, bytes are read in
    // bounded pieces, so memory grows only with bytes that really came.
    if (bytesLeft && u64(size) > *bytesLeft) return 0;

    u8* bytes = nullptr;
    if (size) {
        const u32 piece = bytesLeft ? size : 1u << 20;
        u32 have = 0, capacity = 0;
        while (have < size) {
            const u32 want = size - have < piece ? size - have : piece;
            if (have + want > capacity) {
                const u32 grown = have + want;
                u8* bigger = new (std::nothrow) u8[grown];
                if (!bigger) {
                    delete[] bytes;
                    ReportOutOfMemory("load the frame");
                    return 0;
                }
                if (have) std::memcpy(bigger, bytes, have);
                delete[] bytes;
                bytes = bigger;
                capacity = grown;
            }
            if (std::fread(bytes + have, 1, want, stream) != want) {
                delete[] bytes;
                return 0;
            }
            have += want;
        }
    }
    if (bytesLeft) *bytesLeft -= size;
    // Every later Unpack trusts the stream to fill exactly the picture.
    u64 produced = 0;
    if (!MeasureStream(bytes, size, &produced) || produced != expectedRawSize) {
        delete[] bytes;
        return 0;
    }
    delete[] data;
    data = bytes;
    packedSize = size;
    rawSize = expectedRawSize;
    reserved = 0;
    return 1;
}
