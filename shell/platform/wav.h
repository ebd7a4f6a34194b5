// WAV files: the header parser and the conversion of their samples into the
// one format the audio device plays. Both are plain functions of bytes, so
// they run without an audio device and without the audio lock.
#pragma once
#include <string>

#include "shell/types.h"

// The played format: 22050 sample frames per second, signed 16-bit
// little-endian, left and right interleaved.
constexpr u32 kPlayedRate = 22050;
constexpr u32 kPlayedFrameBytes = 4;

// How the samples of a file are stored.
enum class WavSampleType : u8 { None, U8, S16, S24, S32, F32, F64 };

// The fields of the "fmt " chunk that matter to us. For an extensible
// format, formatTag is the sub-format's tag (1 integer, 3 float).
struct WavFormat {
    u16 formatTag = 0;
    u16 channels = 0;
    u32 sampleRate = 0;
    u32 bytesPerSecond = 0;
    u16 blockAlign = 0;
    u16 bitsPerSample = 0;
};

// What the header parser found. error is null when the file is accepted.
struct WavInfo {
    const char* error = nullptr;
    WavFormat format;
    WavSampleType sampleType = WavSampleType::None;
    u32 frameBytes = 0;    // bytes per sample frame in the file
    u32 dataLength = 0;    // the data chunk's length as the file states it
    u64 dataOffset = 0;    // where the first data byte lies
    u32 skippedChunks = 0; // chunks passed over between "WAVE" and "data"
    bool ok() const { return error == nullptr; }
};

// Where the parser takes its bytes from: memory, or an open file.
class WavByteSource {
  public:
    virtual ~WavByteSource() = default;
    // Exactly size bytes, or false.
    virtual bool Read(void* dst, size_t size) = 0;
    // Moves forward; passing the end is noticed by the next Read.
    virtual bool Skip(u64 size) = 0;
    virtual u64 Offset() const = 0;
};

// Reads the header up to the first byte of the data chunk and decides
// whether the samples can be played. Up to 5 chunks other than "fmt " and
// "data" are passed over; "fmt " must come right after "WAVE".
WavInfo ParseWAVHeader(WavByteSource& in);

// The same over a file held in memory. available receives how many bytes
// of the data chunk the buffer really holds (at most dataLength).
WavInfo ParseWAV(const u8* bytes, size_t size, u32* available = nullptr);

// The largest buffer the audio converter can work in (its lengths are int).
constexpr u64 kConverterLimit = 0x7fffffff;

// The longest sound that is loaded, and the played bytes it takes: a file at
// a very low rate would otherwise grow into hundreds of megabytes.
constexpr u32 kMaxSoundSeconds = 30 * 60;
constexpr u64 kMaxPlayedBytes = u64(kMaxSoundSeconds) * kPlayedRate * kPlayedFrameBytes;

// The played bytes that dataBytes of this file's samples last: whole
// sample frames at the file's rate, taken to the played rate (rounded up).
// 0 for a format the parser did not accept.
u64 PlayedBytesFor(const WavInfo& info, u64 dataBytes);

// Checks, without converting, that dataBytes of this file's samples can be
// converted: the converter knows the format, the sound lasts at most
// kMaxSoundSeconds and the converter's working buffer stays within
// kConverterLimit. false with the reason in error.
bool CheckWAVConvertible(const WavInfo& info, u64 dataBytes, std::string* error);

// Converts size bytes of the file's samples (whole sample frames are used,
// a partial last frame is dropped) into the played format. On success *out
// holds a malloc'd buffer of exactly *outLength bytes (null and 0 when
// there was not one whole frame), never more than PlayedBytesFor the input.
// false with the reason in error.
bool ConvertWAVToPlayed(const WavInfo& info, const u8* data, size_t size, u8** out, u32* outLength,
                        std::string* error);
