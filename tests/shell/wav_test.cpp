// The WAV header parser and the conversion to the played format, on bytes
// built here; files made by sox are loaded in sound_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/platform/wav.h"

namespace {

// Lays out a 16-bit field low byte first, as WAV headers store numbers; U32 is the low half
// followed by the high half.
std::string U16(u32 v) {
    return {char(v & 0xff), char((v >> 8) & 0xff)};
}
std::string U32(u32 v) {
    return U16(v & 0xffff) + U16(v >> 16);
}

// A chunk with its pad byte when the length is odd.
std::string Chunk(const char* tag, const std::string& body) {
    std::string c = std::string(tag, 4) + U32(u32(body.size())) + body;
    // The pad byte is not counted in the stored length, so a parser must step over one extra byte
    // after every odd body.
    if (body.size() & 1) c += '\0';
    return c;
}

// Builds the 16 bytes of a plain fmt body: tag, channels, rate, byte rate, block align, bits.
// Align rounds bits up to whole bytes per channel, so 12-bit mono gives 2 and 24-bit stereo gives
// 6; the tests expect these as frameBytes.
std::string FmtBody(u32 tag, u32 channels, u32 rate, u32 bits) {
    u32 align = channels * ((bits + 7) / 8);
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The extensible form: cbSize 22, valid bits, channel mask, sub-format GUID.
std::string ExtensibleBody(u32 subTag, u32 channels, u32 rate, u32 bits, bool knownGuid = true) {
    // The GUID's first two bytes carry the sub-format tag and the other 14 are fixed; changing the
    // byte at index 10 makes a GUID the parser must refuse as unknown.
    std::string guid =
        U16(subTag) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    if (!knownGuid) guid[10] = 0x7f;
    // cbSize 22 counts the valid-bits, channel-mask and GUID fields that follow; the mask is 3
    // whatever the channel count, so the parser is expected to take channels from the base fields.
    return FmtBody(0xFFFE, channels, rate, bits) + U16(22) + U16(bits) + U32(3) + guid;
}

// "RIFF", its length, "WAVE", then the chunks as given.
std::string Riff(const std::string& chunks) {
    // The RIFF length covers the 4-byte "WAVE" tag and the chunks, not the 8 bytes of "RIFF" and
    // the length itself.
    return "RIFF" + U32(u32(4 + chunks.size())) + "WAVE" + chunks;
}

std::string Pcm16Stereo22050(const std::string& between, const std::string& data) {
    return Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 16)) + between + Chunk("data", data));
}

// available, when given, receives how many data bytes the buffer really holds, which may be fewer
// than the header's dataLength.
WavInfo Parse(const std::string& bytes, u32* available = nullptr) {
    return ParseWAV(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), available);
}

TEST(WavHeader, AcceptedLayoutsFindTheDataAndTheFormat) {
    const std::string data(64, '\x11');
    struct Case {
        const char* name;
        std::string file;
        WavSampleType type;
        u32 channels, rate, frameBytes, skipped;
    } cases[] = {
        {"plain", Pcm16Stereo22050("", data), WavSampleType::S16, 2, 22050, 4, 0},
        // An odd chunk is followed by its pad byte; reading "data" one byte
        // early would find "\0dat" instead.
        {"odd LIST", Pcm16Stereo22050(Chunk("LIST", "INFOx"), data), WavSampleType::S16, 2, 22050,
         4, 1},
        {"two odd chunks", Pcm16Stereo22050(Chunk("LIST", "abc") + Chunk("fact", "12345"), data),
         WavSampleType::S16, 2, 22050, 4, 2},
        {"five other chunks",
         Pcm16Stereo22050(Chunk("LIST", "a") + Chunk("fact", "bb") + Chunk("cue ", "ccc") +
                              Chunk("smpl", "") + Chunk("JUNK", "eeeee"),
                          data),
         WavSampleType::S16, 2, 22050, 4, 5},
        // Bytes after the 16 known ones (here odd in number) are skipped.
        {"long fmt",
         Riff(Chunk("fmt ", FmtBody(1, 1, 11025, 8) + std::string(35, '\xEE')) +
              Chunk("data", data)),
         WavSampleType::U8, 1, 11025, 1, 0},
        {"fmt with cbSize",
         Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16) + U16(0)) + Chunk("data", data)),
         WavSampleType::S16, 2, 44100, 4, 0},
        {"24-bit", Riff(Chunk("fmt ", FmtBody(1, 2, 48000, 24)) + Chunk("data", data)),
         WavSampleType::S24, 2, 48000, 6, 0},
        {"32-bit", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 32)) + Chunk("data", data)),
         WavSampleType::S32, 1, 8000, 4, 0},
        {"12-bit in 16", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 12)) + Chunk("data", data)),
         WavSampleType::S16, 1, 8000, 2, 0},
        {"float", Riff(Chunk("fmt ", FmtBody(3, 2, 44100, 32)) + Chunk("data", data)),
         WavSampleType::F32, 2, 44100, 8, 0},
        {"double", Riff(Chunk("fmt ", FmtBody(3, 1, 44100, 64)) + Chunk("data", data)),
         WavSampleType::F64, 1, 44100, 8, 0},
        {"extensible 24-bit",
         Riff(Chunk("fmt ", ExtensibleBody(1, 2, 96000, 24)) + Chunk("data", data)),
         WavSampleType::S24, 2, 96000, 6, 0},
        {"extensible float",
         Riff(Chunk("fmt ", ExtensibleBody(3, 6, 48000, 32)) + Chunk("data", data)),
         WavSampleType::F32, 6, 48000, 24, 0},
    };
    // Every accepted layout must leave dataOffset at exactly the 64 data bytes, so the tail from
    // it equals the data; skippedChunks counts the chunks between fmt and data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        u32 available = 0;
        WavInfo info = Parse(c.file, &available);
        ASSERT_TRUE(info.ok()) << info.error;
        EXPECT_EQ(info.sampleType, c.type);
        EXPECT_EQ(info.format.channels, c.channels);
        EXPECT_EQ(info.format.sampleRate, c.rate);
        EXPECT_EQ(info.frameBytes, c.frameBytes);
        EXPECT_EQ(info.skippedChunks, c.skipped);
        EXPECT_EQ(info.dataLength, data.size());
        EXPECT_EQ(available, data.size());
        EXPECT_EQ(c.file.substr(size_t(info.dataOffset)), data);
    }
}

TEST(WavHeader, RefusedFilesSayWhy) {
    const std::string data(16, '\x22');
    // A valid fmt chunk, reused by cases that break something else in the file.
    const std::string pcm = Chunk("fmt ", FmtBody(1, 2, 22050, 16));
    struct Case {
        const char* name;
        std::string file;
        const char* says; // a word the message must hold
    } cases[] = {
        {"empty", "", "not a WAV"},
        {"not RIFF", "RIFX" + U32(100) + "WAVE" + pcm, "not a WAV"},
        {"only the RIFF header", "RIFF" + U32(4), "not a WAV"},
        {"JUNK before fmt", Riff(Chunk("JUNK", "xx") + pcm + Chunk("data", data)), "format"},
        {"no fmt at all", "RIFF" + U32(20) + Chunk("data", data), "format"},
        {"six other chunks",
         Pcm16Stereo22050(Chunk("LIST", "a") + Chunk("fact", "b") + Chunk("cue ", "c") +
                              Chunk("smpl", "d") + Chunk("JUNK", "e") + Chunk("inst", "f"),
                          data),
         "too many"},
        {"short fmt",
         Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 16).substr(0, 14)) + Chunk("data", data)),
         "short"},
        {"no channels", Riff(Chunk("fmt ", FmtBody(1, 0, 22050, 16)) + Chunk("data", data)),
         "channels"},
        {"zero bits", Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 0)) + Chunk("data", data)), "8 bits"},
        {"four bits", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 4)) + Chunk("data", data)), "8 bits"},
        {"zero rate", Riff(Chunk("fmt ", FmtBody(1, 2, 0, 16)) + Chunk("data", data)), "rate"},
        {"40-bit", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 40)) + Chunk("data", data)), "size"},
        {"16-bit float", Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 16)) + Chunk("data", data)),
         "size"},
        {"ADPCM",
         Riff(Chunk("fmt ", FmtBody(2, 1, 22050, 4) + U16(2) + U16(505)) + Chunk("data", data)),
         "Compressed"},
        {"a-law", Riff(Chunk("fmt ", FmtBody(6, 1, 8000, 8)) + Chunk("data", data)), "Compressed"},
        {"MPEG", Riff(Chunk("fmt ", FmtBody(0x55, 2, 44100, 0)) + Chunk("data", data)),
         "Compressed"},
        {"extensible cut short",
         Riff(Chunk("fmt ", ExtensibleBody(1, 2, 22050, 16).substr(0, 30)) + Chunk("data", data)),
         "short"},
        {"extensible unknown GUID",
         Riff(Chunk("fmt ", ExtensibleBody(1, 2, 22050, 16, false)) + Chunk("data", data)),
         "unknown"},
        {"ends inside fmt", Pcm16Stereo22050("", data).substr(0, 30), "ends"},
        {"chunk longer than the file", Riff(pcm + "LIST" + U32(0xfffffff0u) + "xx"), "ends"},
    };
    // Only one key word of each message is checked, so its wording may change as long as it still
    // names the cause.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavInfo info = Parse(c.file);
        ASSERT_FALSE(info.ok());
        EXPECT_NE(std::string(info.error).find(c.says), std::string::npos) << info.error;
    }
}

TEST(WavHeader, DataLengthBeyondTheBytesIsReportedAsAvailable) {
    std::string file = Pcm16Stereo22050("", std::string(100, 'x'));
    // Cutting 60 of the 100 data bytes leaves the header saying 100; the parser still accepts the
    // file and reports the 40 real bytes through available.
    file.resize(file.size() - 60);
    u32 available = 0;
    WavInfo info = Parse(file, &available);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.dataLength, 100u);
    EXPECT_EQ(available, 40u);
}

// ----------------------------------------------------------- conversion

struct Converted {
    // Stays false when parsing fails, so error then holds the parser's message rather than the
    // converter's.
    bool ok = false;
    std::vector<int16_t> samples;
    std::string error;
};

Converted Convert(const std::string& file) {
    Converted c;
    u32 available = 0;
    WavInfo info = Parse(file, &available);
    if (!info.ok()) {
        c.error = info.error;
        return c;
    }
    u8* out = nullptr;
    u32 n = 0;
    // The converter gets available, not dataLength, so a truncated file is converted from the
    // bytes that are there.
    c.ok = ConvertWAVToPlayed(info, reinterpret_cast<const u8*>(file.data()) + info.dataOffset,
                              available, &out, &n, &c.error);
    // n counts bytes and the output is 16-bit samples, hence n / 2 of them; out is heap memory the
    // caller releases with free.
    c.samples.resize(n / 2);
    if (n) std::memcpy(c.samples.data(), out, n);
    std::free(out);
    return c;
}

// Three little-endian bytes of a 24-bit sample; negatives work because the shifts keep
// two's-complement bits, so -0x123456 becomes 0xAA, 0xCB, 0xED.
std::string Bytes24(i32 v) {
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff)};
}
// Copies the host's float bytes as they are; the data chunk carries them unchanged.
std::string F32(float v) {
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}
std::string F64(double v) {
    std::string s(8, '\0');
    std::memcpy(&s[0], &v, 8);
    return s;
}

// At 22050 Hz stereo the converter only narrows, so values are exact.
TEST(WavConversion, WideAndFloatSamplesBecomeSigned16) {
    struct Case {
        const char* name;
        u32 tag, bits;
        std::string data;
        std::vector<int16_t> expected;
    } cases[] = {
        {"24-bit",
         1,
         24,
         Bytes24(0x123456) + Bytes24(-0x123456) + Bytes24(0x7fffff) + Bytes24(-0x800000),
         {0x1234, -0x1235, 32767, -32768}},
        {"32-bit",
         1,
         32,
         U32(0x7fff0000u) + U32(0x80000000u) + U32(0x00010000u) + U32(0xffff0000u),
         {32767, -32768, 1, -1}},
        {"float",
         3,
         32,
         F32(0.5f) + F32(-1.0f) + F32(2.0f) + F32(std::nanf("")),
         {16384, -32767, 32767, 0}},
        {"double", 3, 64, F64(-0.25) + F64(1.0) + F64(-7.0) + F64(0.0), {-8192, 32767, -32767, 0}},
    };
    // 24-bit keeps the top 16 bits: 0x123456 gives 0x1234 and -0x123456, whose top bits are
    // 0xEDCB, gives -0x1235, so narrowing rounds down, not toward zero. Floats scale by 32767 and
    // round, so 0.5 gives 16384 and -0.25 gives -8192, clamp outside -1..1, and NaN becomes 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converted out =
            Convert(Riff(Chunk("fmt ", FmtBody(c.tag, 2, 22050, c.bits)) + Chunk("data", c.data)));
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.samples, c.expected);
    }
}

TEST(WavConversion, EightBitMonoIsWidenedToBothChannels) {
    Converted out = Convert(Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 8)) +
                                 Chunk("data", std::string("\x80\xc0\x40\xff", 4))));
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.samples.size(), 8u);
    // Mono input is copied into both channels of each output frame, 4 bytes in giving 8 samples.
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(out.samples[2 * i], out.samples[2 * i + 1]);
    // Unsigned 8-bit centres on 0x80, which becomes 0; 0xc0 lies above it and 0x40 below.
    EXPECT_EQ(out.samples[0], 0);
    EXPECT_GT(out.samples[2], 0);
    EXPECT_LT(out.samples[4], 0);
}

TEST(WavConversion, PartialFramesAreDroppedAndNothingIsNoSound) {
    // 24-bit stereo: 6 bytes a frame; 13 bytes are two frames and a bit.
    Converted out = Convert(
        Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 24)) + Chunk("data", std::string(13, '\x10'))));
    ASSERT_TRUE(out.ok) << out.error;
    // 13 bytes hold two whole 6-byte frames; the odd byte is dropped, leaving 2 stereo frames of 2
    // samples each.
    EXPECT_EQ(out.samples.size(), 4u);

    Converted none = Convert(
        Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 24)) + Chunk("data", std::string(5, '\x10'))));
    // 5 bytes are less than one frame: conversion succeeds with no samples rather than failing.
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.samples.empty());
}

TEST(WavConversion, WorkBeyondTheConverterLimitIsRefusedBeforeConverting) {
    std::string error;
    // A 1 Hz file needs the converter to grow every byte more than
    // 100000 times: 16000 bytes already pass its int lengths.
    WavInfo slow = Parse(Riff(Chunk("fmt ", FmtBody(1, 1, 1, 16)) + Chunk("data", "")));
    ASSERT_TRUE(slow.ok());
    EXPECT_FALSE(CheckWAVConvertible(slow, 16000, &error));
    EXPECT_NE(error.find("too long"), std::string::npos);
    // At the same 1 Hz format 100 bytes pass and 16000 fail, so the limit depends on the byte
    // count and the growth together.
    EXPECT_TRUE(CheckWAVConvertible(slow, 100, &error));

    std::string big(16000, '\x01');
    Converted out = Convert(Riff(Chunk("fmt ", FmtBody(1, 1, 1, 16)) + Chunk("data", big)));
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("too long"), std::string::npos);

    WavInfo cd = Parse(Pcm16Stereo22050("", ""));
    ASSERT_TRUE(cd.ok());
    // 22050 Hz stereo 16-bit needs no growth; its 30-minute limit is 1800 * 22050 * 4 = 158760000
    // bytes, so 100 MiB passes and 3 GiB does not.
    EXPECT_TRUE(CheckWAVConvertible(cd, 100u << 20, &error));
    EXPECT_FALSE(CheckWAVConvertible(cd, u64(3) << 30, &error));
}

// The played data follow the sound's duration: a 400 KB 8-bit file at
// 100 Hz lasts over an hour and would convert into some 360 MB, so it is
// refused before any converting; what is converted lasts as long as the
// file's samples and no longer.
TEST(WavConversion, PlayedDataAreBoundedByTheDurationAndLongSoundsRefused) {
    struct Case {
        u32 channels, rate, bits;
        u64 dataBytes;
        u64 played; // the played bytes the data last; 0: refused
    } cases[] = {
        {1, 100, 8, 409600, 0},                             // 68 minutes
        {1, 100, 8, 180000, u64(180000) * 22050 / 100 * 4}, // exactly 30 minutes
        {1, 100, 8, 180001, 0},
        {2, 22050, 16, ~u64(0), 0}, // a length no arithmetic may wrap
        {2, 44100, 16, u64(30) * 60 * 44100 * 4, u64(30) * 60 * 22050 * 4},
        {2, 44100, 16, u64(30) * 60 * 44100 * 4 + 4, 0},
        {1, 7999, 16, 16000, 88212},        // 8000 frames: 22052.76 played frames, rounded up
        {2, 22050, 24, 6 * 1000 + 5, 4000}, // a partial frame is no time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.dataBytes) + " bytes");
        WavInfo info =
            Parse(Riff(Chunk("fmt ", FmtBody(1, c.channels, c.rate, c.bits)) + Chunk("data", "")));
        ASSERT_TRUE(info.ok());
        std::string error;
        // PlayedBytesFor counts frames at 22050 Hz, rounded up, times 4 bytes: 8000 frames at 7999
        // Hz make 8000 * 22050 / 7999 = 22052.76, so 22053 frames and 88212 bytes; 180000 one-byte
        // frames at 100 Hz are 1800 s, exactly the limit.
        const bool accepted = CheckWAVConvertible(info, c.dataBytes, &error);
        // An accepted case must come with a nonzero played count; a refused one must say it is too
        // long and name the 30-minute limit.
        EXPECT_EQ(accepted, c.played != 0) << error;
        if (c.played) {
            EXPECT_EQ(PlayedBytesFor(info, c.dataBytes), c.played);
        } else {
            EXPECT_NE(error.find("too long"), std::string::npos) << error;
            EXPECT_NE(error.find("30 minutes"), std::string::npos) << error;
        }
    }

    // Converting the hour-long file itself is refused as well, and cheaply.
    const std::string slow =
        Riff(Chunk("fmt ", FmtBody(1, 1, 100, 8)) + Chunk("data", std::string(409600, '\x80')));
    // Convert runs the same check first, so the 409600-byte file is refused without allocating the
    // output.
    Converted refused = Convert(slow);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("too long"), std::string::npos) << refused.error;

    // What is converted is never longer than its duration.
    for (u32 rate : {100u, 7999u, 8000u, 11025u, 44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const std::string data(2 * 1001, '\x10');
        const std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, rate, 16)) + Chunk("data", data));
        Converted out = Convert(file);
        ASSERT_TRUE(out.ok) << out.error;
        const u64 bound = PlayedBytesFor(Parse(file), data.size());
        EXPECT_LE(u64(out.samples.size()) * 2, bound);
        EXPECT_GE(u64(out.samples.size()) * 2 + 64, bound) << "nearly all of the duration";
    }
}

TEST(WavConversion, FormatsTheConverterCannotTakeAreRefused) {
    std::string error;
    WavInfo nine = Parse(Riff(Chunk("fmt ", FmtBody(1, 9, 22050, 16)) + Chunk("data", "")));
    ASSERT_TRUE(nine.ok());
    // Nine channels parse as a valid header but are refused here, before conversion, with a
    // message.
    EXPECT_FALSE(CheckWAVConvertible(nine, 1000, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
