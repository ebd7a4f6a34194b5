// The reader and the writer of the settings format. Every value read is
// brought into the range the rest of the program relies on before it reaches
// the record, and a part of the file is taken only when its bytes are all
// there.
#include "settings/settings_file.h"

#include <cmath>
#include <cstring>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

namespace {

// ------------------------------------------------------------ little-endian

u32 GetU32(const u8* p) {
    // Reads little-endian whatever the host order is: bytes 01 00 00 00 give 1.
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

i32 GetI32(const u8* p) {
    return i32(GetU32(p));
}

// Only the bits are copied, so NaN and infinities can come back; Fade brings them into range.
f32 GetF32(const u8* p) {
    u32 bits = GetU32(p);
    f32 v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Writes in the same little-endian order that the Get functions read.
struct ImageBuilder {
    std::vector<u8> bytes;
    void U32(u32 v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back(u8(v >> (8 * i)));
    }
    void I32(i32 v) { U32(u32(v)); }
    void F32(f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Bytes(const void* p, size_t n) {
        const u8* b = static_cast<const u8*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Every chunk header is a 4-byte tag followed by a 4-byte size field.
    void Chunk(const char* tag, u32 sizeField) {
        Bytes(tag, 4);
        U32(sizeField);
    }
};

// --------------------------------------------------------- ranges of values

u32 Function(u32 v) {
    // Function numbers that are out of range become 0.
    return v < kFunctionCount ? v : 0;
}

u32 Flag(u32 v) {
    return v ? 1 : 0;
}

i32 ClampI32(i32 v, i32 lo, i32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

u32 ClampU32(u32 v, u32 lo, u32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Panel positions stay on any screen the program accepts, so the panel
// arithmetic (x + 32 cols and so on) cannot overflow.
i32 ScreenX(i32 v) {
    return ClampI32(v, 0, i32(kMaxScreenWidth));
}

i32 ScreenY(i32 v) {
    return ClampI32(v, 0, i32(kMaxScreenHeight));
}

// A panel takes 616 bytes: x, y, cols and rows, then 150 function numbers. 150 is the 15 x 10
// maximum grid.
void ReadPanel(const u8* p, FunctionPanel& panel) {
    panel.x = ScreenX(GetI32(p));
    panel.y = ScreenY(GetI32(p + 4));
    panel.cols = ClampU32(GetU32(p + 8), 1, 15);
    panel.rows = ClampU32(GetU32(p + 12), 1, 10);
    for (int i = 0; i < 150; i++)
        panel.functions[i] = Function(GetU32(p + 16 + 4 * i));
}

// 32 bytes: the four x values, then the four y values.
void ReadPositions(const u8* p, PanelPositions& pos) {
    for (int i = 0; i < 4; i++) {
        pos.x[i] = ScreenX(GetI32(p + 4 * i));
        pos.y[i] = ScreenY(GetI32(p + 16 + 4 * i));
    }
}

void ReadFunctions(const u8* p, u32* out, int n) {
    for (int i = 0; i < n; i++)
        out[i] = Function(GetU32(p + 4 * i));
}

// The current board area, stored left, right, top, bottom: an area that does
// not lie inside the screen, or has no width or height, is the whole screen.
void ReadCurrentBoard(const u8* p, u32 screenW, u32 screenH, BoardArea& board) {
    // For example, left 0, right 640, top 0, bottom 480 on an 800 x 600 screen is kept. If left
    // equals right, the whole screen is used.
    u32 left = GetU32(p), right = GetU32(p + 4), top = GetU32(p + 8), bottom = GetU32(p + 12);
    if (left > screenW || right > screenW || top > screenH || bottom > screenH || left >= right ||
        top >= bottom)
        board = {0, 0, i32(screenW), i32(screenH)};
    else
        board = {i32(left), i32(top), i32(right), i32(bottom)};
}

// A per-width board area, stored left, top, right, bottom: one that could not
// lie on a screen of that width counts as never set.
void ReadWidthBoard(const u8* p, u32 width, BoardArea& board) {
    // A right edge of 0 is the never-set mark, so it is the same as {0, 0, 0, 0} that the failure
    // case stores.
    u32 left = GetU32(p), top = GetU32(p + 4), right = GetU32(p + 8), bottom = GetU32(p + 12);
    if (right == 0 || left >= right || right > width || top >= bottom || bottom > kMaxScreenHeight)
        board = {0, 0, 0, 0};
    else
        board = {i32(left), i32(top), i32(right), i32(bottom)};
}

void ReadProjectName(const u8* p, char (&name)[64]) {
    char raw[64];
    // The name goes through a local copy with byte 63 zeroed, so IsProjectFolderName always sees a
    // terminated string. A name it rejects becomes "Scratch".
    std::memcpy(raw, p, sizeof raw);
    raw[63] = 0;
    if (IsProjectFolderName(raw))
        std::memcpy(name, raw, sizeof name);
    else
        std::snprintf(name, sizeof name, "%s", "Scratch");
}

void ReadPenPresets(const u8* p, PenPreset (&presets)[5]) {
    // Five presets of 16 bytes, 80 in all, which matches PEP0's payload though its size field says
    // 16.
    for (int i = 0; i < 5; i++, p += 16) {
        presets[i].sizeFollowsPressure = Flag(GetU32(p));
        presets[i].shadeFollowsPressure = Flag(GetU32(p + 4));
        presets[i].size = ClampU32(GetU32(p + 8), 0, 63);
        presets[i].shade = ClampU32(GetU32(p + 12), 0, 63);
    }
}

f32 Fade(f32 v) {
    if (!(v >= 0.0f)) return 0.0f; // negative or not a number
    return v > 1.0f ? 1.0f : v;
}

// Entries 0 to 3 look back 1 to 16 frames, entries 4 to 7 ahead 1 to 16.
void ReadLightPresets(const u8* p, LightPreset (&presets)[5]) {
    // Each preset is 128 bytes: on flags at 0, offsets at 32 and fades at 64. The 32 bytes at 96
    // are not read, and reserved is zeroed in their place.
    for (int i = 0; i < 5; i++, p += 128) {
        LightPreset& lp = presets[i];
        for (int s = 0; s < 8; s++) {
            lp.on[s] = i32(Flag(GetU32(p + 4 * s)));
            i32 offset = GetI32(p + 32 + 4 * s);
            // A stored 0 in entry 2 becomes -1, and 20 in entry 5 becomes 16.
            lp.frameOffset[s] = s < 4 ? ClampI32(offset, -16, -1) : ClampI32(offset, 1, 16);
            lp.fade[s] = Fade(GetF32(p + 64 + 4 * s));
        }
        std::memset(lp.reserved, 0, sizeof lp.reserved);
    }
}

// ------------------------------------------------------------ tagged format

enum ChunkId {
    USM0,
    USM1,
    USM2,
    USM3,
    UM08,
    UM10,
    UM16,
    MAM0,
    MAM1,
    RII0,
    SIF1,
    SIF2,
    SFON,
    MMON,
    SCLE,
    SC08,
    SC10,
    SC16,
    PTH0,
    PTH1,
    BLWH,
    PEP0,
    LIP0,
    LIG0,
    LIG1,
    LIG2,
    LIG3,
    LIG4,
    LIG5,
    OPT1,
    OPT2,
    OPT3,
    OPT4,
    kChunkCount
};

// Only PEP0 and LIP0 have a size field that differs from the payload: each field gives one
// preset's size while five are carried.
struct ChunkFormat {
    char tag[5];
    u32 sizeField; // as written
    u32 payload;   // bytes that follow, whatever the size field says
};

// In the order the writer writes them.
constexpr ChunkFormat kChunks[kChunkCount] = {
    {"USM0", 616, 616}, {"USM1", 616, 616},   {"USM2", 616, 616}, {"USM3", 616, 616},
    {"UM08", 32, 32},   {"UM10", 32, 32},     {"UM16", 32, 32},   {"MAM0", 32, 32},
    {"MAM1", 32, 32},   {"RII0", 1024, 1024}, {"SIF1", 4, 4},     {"SIF2", 4, 4},
    {"SFON", 4, 4},     {"MMON", 4, 4},       {"SCLE", 16, 16},   {"SC08", 16, 16},
    {"SC10", 16, 16},   {"SC16", 16, 16},     {"PTH0", 128, 128}, {"PTH1", 64, 64},
    {"BLWH", 4, 4},     {"PEP0", 16, 80},     {"LIP0", 128, 640}, {"LIG0", 4, 4},
    {"LIG1", 4, 4},     {"LIG2", 4, 4},       {"LIG3", 4, 4},     {"LIG4", 4, 4},
    {"LIG5", 4, 4},     {"OPT1", 1, 1},       {"OPT2", 1, 1},     {"OPT3", 1, 1},
    {"OPT4", 1, 1},
};

// The search compares the four tag bytes only and gives -1 for a tag it does not know.
int FindChunk(const u8* tag) {
    for (int i = 0; i < kChunkCount; i++)
        if (!std::memcmp(tag, kChunks[i].tag, 4)) return i;
    return -1;
}

// p must hold kChunks[id].payload bytes, which ReadTagged checks before calling.
void ApplyChunk(int id, const u8* p, u32 screenW, u32 screenH, SettingsRecord& rec) {
    switch (id) {
    case USM0:
    case USM1:
    case USM2:
    case USM3:
        ReadPanel(p, rec.panels[id - USM0]);
        break;
    case UM08:
    case UM10:
    case UM16:
        ReadPositions(p, rec.panelPositions[id - UM08]);
        break;
    case MAM0:
    case MAM1:
        ReadFunctions(p, rec.markingMenus[id - MAM0], 8);
        break;
    case RII0:
        ReadFunctions(p, rec.singleFunctions, 256);
        break;
    case SIF1:
        rec.stylusLower = Function(GetU32(p));
        break;
    case SIF2:
        rec.stylusUpper = Function(GetU32(p));
        break;
    case SFON:
        rec.stylusSwitch = Flag(GetU32(p));
        break;
    case MMON:
        rec.markingMenuSwitch = Flag(GetU32(p));
        break;
    case SCLE:
        ReadCurrentBoard(p, screenW, screenH, rec.board);
        break;
    case SC08:
    case SC10:
    case SC16:
        ReadWidthBoard(p, kPerWidthScreens[id - SC08], rec.boardAreas[id - SC08]);
        break;
    case PTH0:
        break; // the projects folder always comes from the installation
    case PTH1:
        ReadProjectName(p, rec.projectName);
        break;
    case BLWH:
        rec.inverseDisplay = Flag(GetU32(p));
        break;
    case PEP0:
        ReadPenPresets(p, rec.penPresets);
        break;
    case LIP0:
        ReadLightPresets(p, rec.lightPresets);
        break;
    case LIG0:
    case LIG1:
    case LIG2:
    case LIG3:
    case LIG4:
        rec.lightOptions[id - LIG0] = Flag(GetU32(p));
        break;
    case LIG5:
        rec.layoutInkColour = ClampU32(GetU32(p), 0, 255);
        break;
    case OPT1:
    case OPT2:
    case OPT3:
    case OPT4:
        // Any nonzero byte counts as on.
        rec.options[id - OPT1] = p[0] ? 1 : 0;
        break;
    default:
        break;
    }
}

void ReadTagged(const u8* data, size_t size, u32 screenW, u32 screenH, SettingsRecord& rec) {
    // The length field ends the chunks early; it never makes the file longer.
    u64 end = GetU32(data + 4);
    // The header is VELC and then this length, measured from the start of the data just as the
    // writer fills it in.
    if (end > size) end = size;
    u64 pos = 8;
    // pos + 8 <= size keeps the chunk header itself inside the data.
    while (pos < end && pos + 8 <= size) {
        const u8* head = data + pos;
        u32 sizeField = GetU32(head + 4);
        int id = FindChunk(head);
        // A known chunk is read by its fixed payload; a size field that says
        // more (a newer writer's longer chunk) has the rest skipped, so the
        // chunks after it are found where they are.
        u64 payload = id < 0 ? 0 : kChunks[id].payload;
        // An unknown chunk has payload 0, so it is stepped over by its size field alone. A field
        // of 0 still moves on by the 8-byte header, so the loop always advances. For example, SIF1
        // with a size field of 20 reads 4 bytes and steps 28.
        u64 step = sizeField > payload ? sizeField : payload;
        if (id >= 0) {
            // A chunk that is cut short stops the loop, so no chunk after it is read.
            if (pos + 8 + payload > size) break; // cut short: not applied
            ApplyChunk(id, head + 8, screenW, screenH, rec);
        }
        pos += 8 + step;
    }
}

// ------------------------------------------------------------- older layouts

// Panels, marking menus and single functions at `at`: the part both older
// layouts share.
void ReadFixedCore(const u8* p, SettingsRecord& rec) {
    // Four panels take 2464 bytes, then two menus of 32 bytes each, then 1024 bytes of single
    // functions, ending at 3552, the oldest layout's size.
    for (int i = 0; i < 4; i++)
        ReadPanel(p + 616 * i, rec.panels[i]);
    ReadFunctions(p + 2464, rec.markingMenus[0], 8);
    ReadFunctions(p + 2496, rec.markingMenus[1], 8);
    ReadFunctions(p + 2528, rec.singleFunctions, 256);
}

constexpr size_t kOldestSize = 3552;

// With no header to check, the file is taken only at the exact size and when every panel's grid
// lies in range.
bool LooksLikeOldest(const u8* data, size_t size) {
    if (size != kOldestSize) return false;
    for (int i = 0; i < 4; i++) {
        u32 cols = GetU32(data + 616 * i + 8), rows = GetU32(data + 616 * i + 12);
        if (cols < 1 || cols > 15 || rows < 1 || rows > 10) return false;
    }
    return true;
}

bool ReadFixed(const u8* data, size_t size, u32 screenW, u32 screenH, SettingsRecord& rec) {
    // 3576 is the 8-byte header plus the 3552-byte core plus four 4-byte stylus values.
    if (size < 3576) return false; // the part every such file holds is cut short
    u32 length = GetU32(data + 4);
    ReadFixedCore(data + 8, rec);
    rec.stylusLower = Function(GetU32(data + 3560));
    rec.stylusUpper = Function(GetU32(data + 3564));
    rec.stylusSwitch = Flag(GetU32(data + 3568));
    rec.markingMenuSwitch = Flag(GetU32(data + 3572));
    // The later blocks are there when the length says so and the bytes are.
    auto has = [&](u32 threshold, size_t until) { return length > threshold && size >= until; };
    if (has(3591, 3592)) ReadCurrentBoard(data + 3576, screenW, screenH, rec.board);
    if (has(3723, 3724)) rec.inverseDisplay = Flag(GetU32(data + 3720));
    if (has(3803, 3804)) ReadPenPresets(data + 3724, rec.penPresets);
    return true;
}

void WritePanel(ImageBuilder& b, const FunctionPanel& panel) {
    b.I32(panel.x);
    b.I32(panel.y);
    b.U32(panel.cols);
    b.U32(panel.rows);
    for (u32 f : panel.functions)
        b.U32(f);
}

} // namespace

SettingsLayout ReadSettingsImage(const u8* data, size_t size, u32 screenW, u32 screenH,
                                 SettingsRecord& rec) {
    // Null and oversized data are refused before any byte is read.
    if (!data || size > kSettingsFileLimit) return SettingsLayout::Refused;
    // A tagged image needs 8 bytes for its tag and length.
    if (size >= 8 && !std::memcmp(data, "VELC", 4)) {
        ReadTagged(data, size, screenW, screenH, rec);
        return SettingsLayout::Tagged;
    }
    if (size >= 4 && !std::memcmp(data, "VCFG", 4))
        return ReadFixed(data, size, screenW, screenH, rec) ? SettingsLayout::Fixed
                                                            : SettingsLayout::Refused;
    if (LooksLikeOldest(data, size)) {
        // The oldest layout has no header, so its core starts at offset 0.
        ReadFixedCore(data, rec);
        return SettingsLayout::Oldest;
    }
    return SettingsLayout::Refused;
}

std::vector<u8> WriteSettingsImage(const SettingsRecord& rec) {
    ImageBuilder b;
    // Chunks are written in kChunks order with their own size fields, so ReadTagged finds each one
    // by its fixed payload.
    b.bytes.reserve(kSettingsImageSize);
    b.Bytes("VELC", 4);
    b.U32(0); // the length, filled in at the end
    for (int id = 0; id < kChunkCount; id++) {
        b.Chunk(kChunks[id].tag, kChunks[id].sizeField);
        switch (id) {
        case USM0:
        case USM1:
        case USM2:
        case USM3:
            WritePanel(b, rec.panels[id - USM0]);
            break;
        case UM08:
        case UM10:
        case UM16: {
            const PanelPositions& pos = rec.panelPositions[id - UM08];
            for (i32 x : pos.x)
                b.I32(x);
            for (i32 y : pos.y)
                b.I32(y);
            break;
        }
        case MAM0:
        case MAM1:
            for (u32 f : rec.markingMenus[id - MAM0])
                b.U32(f);
            break;
        case RII0:
            for (u32 f : rec.singleFunctions)
                b.U32(f);
            break;
        case SIF1:
            b.U32(rec.stylusLower);
            break;
        case SIF2:
            b.U32(rec.stylusUpper);
            break;
        case SFON:
            b.U32(rec.stylusSwitch);
            break;
        case MMON:
            b.U32(rec.markingMenuSwitch);
            break;
        case SCLE:
            b.I32(rec.board.left);
            b.I32(rec.board.right);
            b.I32(rec.board.top);
            b.I32(rec.board.bottom);
            break;
        case SC08:
        case SC10:
        case SC16: {
            const BoardArea& a = rec.boardAreas[id - SC08];
            b.I32(a.left);
            b.I32(a.top);
            b.I32(a.right);
            b.I32(a.bottom);
            break;
        }
        case PTH0: {
            // The text and zeros after it: nothing else of memory is written.
            char path[128] = {};
            // Only the first 127 bytes are copied, so the last byte stays 0 and the text is always
            // terminated.
            std::memcpy(path, rec.projectsPath, sizeof path - 1);
            b.Bytes(path, sizeof path);
            break;
        }
        case PTH1: {
            char name[64] = {};
            std::memcpy(name, rec.projectName, sizeof name - 1);
            b.Bytes(name, sizeof name);
            break;
        }
        case BLWH:
            b.U32(rec.inverseDisplay);
            break;
        case PEP0:
            for (const PenPreset& p : rec.penPresets) {
                b.U32(p.sizeFollowsPressure);
                b.U32(p.shadeFollowsPressure);
                b.U32(p.size);
                b.U32(p.shade);
            }
            break;
        case LIP0:
            for (const LightPreset& p : rec.lightPresets) {
                for (i32 v : p.on)
                    b.I32(v);
                for (i32 v : p.frameOffset)
                    b.I32(v);
                for (f32 v : p.fade)
                    b.F32(v);
                // The 32 zero bytes bring each preset to the 128 bytes that ReadLightPresets steps
                // by.
                static const u8 zeros[32] = {};
                b.Bytes(zeros, sizeof zeros);
            }
            break;
        case LIG0:
        case LIG1:
        case LIG2:
        case LIG3:
        case LIG4:
            b.U32(rec.lightOptions[id - LIG0]);
            break;
        case LIG5:
            b.U32(rec.layoutInkColour);
            break;
        case OPT1:
        case OPT2:
        case OPT3:
        case OPT4:
            // One byte per option, matching the 1-byte payloads.
            b.bytes.push_back(rec.options[id - OPT1]);
            break;
        default:
            break;
        }
    }
    // The length counts the whole image including the 8-byte header, the end offset that
    // ReadTagged expects.
    u32 length = u32(b.bytes.size());
    for (int i = 0; i < 4; i++)
        b.bytes[4 + i] = u8(length >> (8 * i));
    return b.bytes;
}
