/*
 * Parses a WAV file's RIFF header from any byte source and converts its samples to the played
 * format. ParseWAVHeader walks the chunks up to the data chunk and reads the format chunk through
 * ReadFormat, which settles the sample type and frame size. Before any sample is read,
 * CheckWAVConvertible tests that SDL can convert the format and that neither the result nor the
 * converter's work buffer passes its limit. ConvertWAVToPlayed then narrows wide and float samples
 * to signed 16-bit, runs SDL's converter and trims the output to the length the file's samples
 * give.
 */
#include "shell/platform/wav.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr u16 kFormatPCM = 1;
constexpr u16 kFormatFloat = 3;
constexpr u16 kFormatExtensible = 0xFFFE;
// With more chunks than this before the data chunk the file is refused, so a file of many small
// chunks cannot keep the parser skipping.
constexpr u32 kMaxSkippedChunks = 5;
// The common part of a format chunk, and the size of the extensible form,
// whose sub-format GUID starts at byte 24.
constexpr u32 kFmtCommonSize = 16;
constexpr u32 kFmtExtensibleSize = 40;
// Every standard sub-format GUID ends in these 14 bytes; its first two
// bytes are the format tag.
constexpr u8 kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

const char* const kNotWAV = "This file is not a WAV file";
const char* const kTruncated = "The WAV file ends before its sound data";
const char* const kNoFormat = "The WAV file has no format chunk after WAVE";
const char* const kTooManyChunks = "The WAV file has too many chunks before its sound data";
const char* const kShortFormat = "The WAV format chunk is too short";
const char* const kUnknownSubFormat = "The WAV file uses an unknown sample format";
const char* const kCompressed = "Compressed WAV files cannot be played; save it as PCM";
const char* const kNoChannels = "The WAV file has no channels";
const char* const kFewBits = "The WAV file has fewer than 8 bits per sample";
const char* const kBadRate = "The WAV sample rate is out of range";
const char* const kBadSize = "The WAV sample size cannot be played";
const char* const kTooLongToLoad = "The sound is too long: at most 30 minutes can be loaded";

u16 U16At(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
u32 U32At(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
bool TagIs(const u8* tag, const char* name) {
    return std::memcmp(tag, name, 4) == 0;
}

// Reads a format chunk of chunkLength bytes (its pad byte included) and
// fills the format, sample type and frame size of info.
const char* ReadFormat(WavByteSource& in, u32 chunkLength, WavInfo& info) {
    // Fewer bytes cannot hold the tag, channels, rate, byte rate, block align and bit depth.
    if (chunkLength < kFmtCommonSize) return kShortFormat;
    // Only the fields we know are read; the rest of a longer chunk is
    // skipped so it never lands in the field area.
    u8 fmt[kFmtExtensibleSize] = {};
    u32 take = std::min(chunkLength, kFmtExtensibleSize);
    if (!in.Read(fmt, take)) return kTruncated;
    // Skips the rest of a longer chunk and its pad byte: for a 41-byte chunk it reads 40 and skips
    // 2.
    if (!in.Skip(u64(chunkLength) - take + (chunkLength & 1))) return kTruncated;

    WavFormat& f = info.format;
    f.formatTag = U16At(fmt);
    f.channels = U16At(fmt + 2);
    f.sampleRate = U32At(fmt + 4);
    f.bytesPerSecond = U32At(fmt + 8);
    f.blockAlign = U16At(fmt + 12);
    f.bitsPerSample = U16At(fmt + 14);
    // In the extensible form the real tag is the first two GUID bytes, accepted only when the
    // other 14 match the standard tail.
    if (f.formatTag == kFormatExtensible) {
        if (take < kFmtExtensibleSize) return kShortFormat;
        if (std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
            return kUnknownSubFormat;
        f.formatTag = U16At(fmt + 24);
    }

    if (f.formatTag != kFormatPCM && f.formatTag != kFormatFloat) return kCompressed;
    if (f.channels == 0) return kNoChannels;
    if (f.bitsPerSample < 8) return kFewBits;
    // The rate is handed to SDL as an int.
    if (f.sampleRate == 0 || f.sampleRate > 0x7fffffffu) return kBadRate;

    // Samples sit left-justified in whole bytes, so a 12-bit sample is
    // read as 16-bit and a 20-bit one as 24-bit.
    u32 containerBytes = (f.bitsPerSample + 7u) / 8u;
    WavSampleType type = WavSampleType::None;
    if (f.formatTag == kFormatPCM) {
        // Indexed by container bytes: one byte is unsigned 8-bit, two to four are signed; wider
        // PCM stays None and is refused.
        static const WavSampleType byBytes[] = {WavSampleType::None, WavSampleType::U8,
                                                WavSampleType::S16, WavSampleType::S24,
                                                WavSampleType::S32};
        if (containerBytes <= 4) type = byBytes[containerBytes];
    } else if (f.bitsPerSample == 32) {
        type = WavSampleType::F32;
    } else if (f.bitsPerSample == 64) {
        type = WavSampleType::F64;
    }
    if (type == WavSampleType::None) return kBadSize;
    info.sampleType = type;
    // 24-bit stereo: 3 * 2 = 6 bytes a frame.
    info.frameBytes = containerBytes * f.channels;
    return nullptr;
}

// A byte source over memory. A read that would pass the end fails and leaves the position at the
// end; Skip only moves the position, stopping at the largest u64 instead of wrapping, so the read
// after a long skip fails.
class MemorySource : public WavByteSource {
  public:
    MemorySource(const u8* bytes, size_t size) : bytes(bytes), size(size) {}
    bool Read(void* dst, size_t n) override {
        if (pos > size || size - pos < n) {
            pos = size;
            return false;
        }
        if (n) std::memcpy(dst, bytes + pos, n);
        pos += n;
        return true;
    }
    bool Skip(u64 n) override {
        pos = n > ~u64(0) - pos ? ~u64(0) : pos + n;
        return true;
    }
    u64 Offset() const override { return pos; }

  private:
    const u8* bytes;
    size_t size;
    u64 pos = 0;
};

// Bytes per sample frame handed to the converter: 8-bit samples go as they
// are, every other size as signed 16-bit.
u32 ConverterFrameBytes(const WavInfo& info) {
    return info.format.channels * (info.sampleType == WavSampleType::U8 ? 1u : 2u);
}

// Sets cvt to convert what the caller hands over (U8, or S16 for every other type) at the file's
// rate and channels into stereo signed 16-bit at kPlayedRate.
bool BuildConverter(const WavInfo& info, SDL_AudioCVT* cvt, std::string* error) {
    if (!info.ok() || info.sampleType == WavSampleType::None || info.frameBytes == 0) {
        *error = info.error ? info.error : kBadSize;
        return false;
    }
    if (info.format.channels > 255) {
        *error = "The WAV file has too many channels";
        return false;
    }
    Uint16 from = info.sampleType == WavSampleType::U8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (SDL_BuildAudioCVT(cvt, from, Uint8(info.format.channels), int(info.format.sampleRate),
                          AUDIO_S16LSB, 2, int(kPlayedRate)) < 0) {
        *error = std::string("The sound cannot be converted: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Bytes the converter's in-place buffer needs: the input times len_mult, taken as at least 1. 1000
// mono 16-bit frames with len_mult 4 need 1000 * 2 * 4 = 8000.
u64 ConverterWorkBytes(const WavInfo& info, const SDL_AudioCVT& cvt, u64 frames) {
    return frames * ConverterFrameBytes(info) * u64(std::max(cvt.len_mult, 1));
}

void PutS16(u8* dst, i32 v) {
    dst[0] = u8(v & 0xff);
    dst[1] = u8((v >> 8) & 0xff);
}

template <typename F> i32 FloatToS16(F x) {
    if (!(x == x)) return 0; // NaN
    // Out-of-range values saturate at plus or minus 32767.
    x = std::max(F(-1), std::min(F(1), x));
    return i32(std::lrint(double(x) * 32767.0));
}

// Samples wider than 16 bits, and float samples, become signed 16-bit.
void NarrowToS16(WavSampleType type, const u8* src, u64 samples, u8* dst) {
    for (u64 i = 0; i < samples; i++, dst += 2) {
        switch (type) {
        // Keeps the two high bytes of each little-endian sample and drops the low ones.
        case WavSampleType::S24:
            dst[0] = src[3 * i + 1];
            dst[1] = src[3 * i + 2];
            break;
        case WavSampleType::S32:
            dst[0] = src[4 * i + 2];
            dst[1] = src[4 * i + 3];
            break;
        case WavSampleType::F32: {
            float x;
            std::memcpy(&x, src + 4 * i, 4);
            PutS16(dst, FloatToS16(x));
            break;
        }
        case WavSampleType::F64: {
            double x;
            std::memcpy(&x, src + 8 * i, 8);
            PutS16(dst, FloatToS16(x));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// Reads the chunks in order. A WAVE tag must be followed at once by the format chunk, and other
// chunks are skipped, up to kMaxSkippedChunks. At the data chunk it returns with the source at the
// first sample byte, recording the stated length and that offset.
WavInfo ParseWAVHeader(WavByteSource& in) {
    WavInfo info;
    u8 tag[4], word[4];
    if (!in.Read(tag, 4) || !TagIs(tag, "RIFF")) {
        info.error = kNotWAV;
        return info;
    }
    if (!in.Read(word, 4)) { // the RIFF length says nothing we rely on
        info.error = kNotWAV;
        return info;
    }
    bool haveFormat = false;
    for (;;) {
        if (!in.Read(tag, 4)) {
            // Running out before a format means the file is not taken for WAV; running out after
            // one means the data chunk is missing.
            info.error = haveFormat ? kTruncated : kNotWAV;
            return info;
        }
        if (TagIs(tag, "WAVE")) {
            if (!in.Read(tag, 4) || !TagIs(tag, "fmt ")) {
                info.error = kNoFormat;
                return info;
            }
            if (!in.Read(word, 4)) {
                info.error = kTruncated;
                return info;
            }
            if ((info.error = ReadFormat(in, U32At(word), info))) return info;
            haveFormat = true;
            continue;
        }
        if (!in.Read(word, 4)) {
            info.error = kTruncated;
            return info;
        }
        u32 length = U32At(word);
        if (TagIs(tag, "data")) {
            // A data chunk before any format still records its length and offset, with the error
            // set.
            if (!haveFormat) info.error = kNoFormat;
            info.dataLength = length;
            info.dataOffset = in.Offset();
            return info;
        }
        // Chunks are padded to an even length; the pad byte is not counted.
        if (++info.skippedChunks > kMaxSkippedChunks) {
            info.error = kTooManyChunks;
            return info;
        }
        in.Skip(u64(length) + (length & 1));
    }
}

// Parses a WAV held in memory; available gets the data bytes the buffer really holds, or 0 on
// failure. A 100-byte buffer with data at offset 44 and a stated 1000 bytes gives 56.
WavInfo ParseWAV(const u8* bytes, size_t size, u32* available) {
    MemorySource source(bytes, size);
    WavInfo info = ParseWAVHeader(source);
    if (available) {
        *available = 0;
        if (info.ok() && info.dataOffset <= size)
            *available = u32(std::min<u64>(info.dataLength, size - info.dataOffset));
    }
    return info;
}

// Played bytes the data become: whole frames resampled to kPlayedRate, rounded up, times
// kPlayedFrameBytes. 44100 frames at 44100 Hz give 22050 frames of 4 bytes, which is 88200 bytes.
u64 PlayedBytesFor(const WavInfo& info, u64 dataBytes) {
    if (!info.ok() || info.frameBytes == 0 || info.format.sampleRate == 0) return 0;
    const u64 frames = dataBytes / info.frameBytes;
    const u64 rate = info.format.sampleRate;
    // Far more than any limit: the arithmetic below would overflow.
    if (frames > (~u64(0) - rate) / kPlayedRate / kPlayedFrameBytes) return ~u64(0);
    return (frames * kPlayedRate + rate - 1) / rate * kPlayedFrameBytes;
}

// Used before the samples are read, so no memory is taken for a sound whose converter cannot be
// built or whose result or work buffer would pass its limit.
bool CheckWAVConvertible(const WavInfo& info, u64 dataBytes, std::string* error) {
    SDL_AudioCVT cvt;
    if (!BuildConverter(info, &cvt, error)) return false;
    if (PlayedBytesFor(info, dataBytes) > kMaxPlayedBytes) {
        *error = kTooLongToLoad;
        return false;
    }
    if (ConverterWorkBytes(info, cvt, dataBytes / info.frameBytes) > kConverterLimit) {
        *error = "The sound is too long to convert";
        return false;
    }
    return true;
}

// On success *out is a malloc'd buffer of *outLength bytes in whole played frames. It is null with
// length 0 when size holds no whole frame or the result rounds to nothing, and bytes short of a
// frame are ignored.
bool ConvertWAVToPlayed(const WavInfo& info, const u8* data, size_t size, u8** out, u32* outLength,
                        std::string* error) {
    *out = nullptr;
    *outLength = 0;
    SDL_AudioCVT cvt;
    if (!BuildConverter(info, &cvt, error)) return false;
    u64 frames = size / info.frameBytes;
    if (frames == 0) return true;
    const u64 bound = PlayedBytesFor(info, size);
    if (bound > kMaxPlayedBytes) {
        *error = kTooLongToLoad;
        return false;
    }
    u64 work = ConverterWorkBytes(info, cvt, frames);
    if (work > kConverterLimit) {
        *error = "The sound is too long to convert";
        return false;
    }
    // SDL converts in place, so the input goes into a buffer sized for its growth.
    u8* buffer = static_cast<u8*>(std::malloc(size_t(work)));
    if (!buffer) {
        *error = "Not enough memory to convert the sound";
        return false;
    }
    u64 inBytes = frames * ConverterFrameBytes(info);
    if (info.sampleType == WavSampleType::U8 || info.sampleType == WavSampleType::S16)
        std::memcpy(buffer, data, size_t(inBytes));
    else
        NarrowToS16(info.sampleType, data, frames * info.format.channels, buffer);

    u64 result = inBytes;
    if (cvt.needed) {
        cvt.buf = buffer;
        cvt.len = int(inBytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            *error = std::string("The sound could not be converted: ") + SDL_GetError();
            std::free(buffer);
            return false;
        }
        // result becomes the length handed out, so len_cvt must lie within the buffer.
        if (cvt.len_cvt < 0 || u64(cvt.len_cvt) > work) {
            *error = "The sound converter gave a length outside its buffer";
            std::free(buffer);
            return false;
        }
        result = u64(cvt.len_cvt);
    }
    // The converter may round up by a frame or two; the sound lasts as long
    // as the file's samples and no longer.
    result = std::min(result, bound);
    // Whole 4-byte frames only: 4098 bytes become 4096.
    result -= result % kPlayedFrameBytes;
    if (result == 0) {
        std::free(buffer);
        return true;
    }
    // The converter needed room to grow; keep only what the sound holds.
    if (u8* fitted = static_cast<u8*>(std::realloc(buffer, size_t(result)))) buffer = fitted;
    *out = buffer;
    *outLength = u32(result);
    return true;
}
