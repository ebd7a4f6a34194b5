// Callbacks of the bottom bar's numbers. Frame numbers are typed from 1:
// the number 1 is frame index 0.
#include "functions/number_input.h"

#include "functions/frame_jobs.h"
#include "sheet/key_marks.h"
#include "shell/app/cvel.h"

namespace {

// Skips the six C whitespace characters; the NUL at a string's end is not one of them, so the walk
// stops there.
const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    return p;
}

// The 1-based frame number of the field as an index; 0 (and anything that
// is not a positive number) gives the all-ones value, which every test
// refuses.
u32 TypedFrameIndex(const CVEL& v) {
    return u32(ParseWholeNumber(v.InputText)) - 1u;
}

} // namespace

i32 ParseWholeNumber(const char* text) {
    if (!text) return 0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    // At most one sign is read, so "+-5" has no digits and gives 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    i64 value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (value <= i64(1) << 32) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > 2147483647) return 2147483647;
    if (value < -2147483647 - 1) return -2147483647 - 1;
    return i32(value);
}

f64 ParseDecimalNumber(const char* text) {
    if (!text) return 0.0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    f64 value = 0.0;
    for (; *p >= '0' && *p <= '9'; p++)
        value = value * 10.0 + (*p - '0');
    // Each fraction digit is weighted by a scale that starts at 0.1 and shrinks tenfold, so "2.75"
    // gives 2 + 0.7 + 0.05; there is no exponent form.
    if (*p == '.') {
        f64 scale = 0.1;
        for (p++; *p >= '0' && *p <= '9'; p++, scale /= 10.0)
            value += (*p - '0') * scale;
    }
    return negative ? -value : value;
}

int ApplyFpsInput() {
    CVEL& v = *theProgram;
    const f32 fps = f32(ParseDecimalNumber(v.InputText));
    // Only 1 to 60 frames per second are taken; "0.5" or "75" leave the rate as it was.
    if (fps == 0.0f || fps < 1.0f || fps > 60.0f) return 0;
    v.framesPerSecond = fps;
    return 1;
}

int ApplyRangeStartInput() {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const u32 n = TypedFrameIndex(v);
    // The start must be a frame of the layer and must not pass the range end.
    if (n == 0xffffffffu || n < r.firstFrame || n > r.lastFrame || n > r.rangeEnd) return 0;
    r.rangeStart = n;
    return 1;
}

int ApplyRangeEndInput() {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const u32 n = TypedFrameIndex(v);
    if (n == 0xffffffffu || n < r.firstFrame || n > r.lastFrame || n < r.rangeStart) return 0;
    r.rangeEnd = n;
    return 1;
}

int ApplyGotoFrameInput() {
    CVEL& v = *theProgram;
    const LayerRecord& r = v.Active();
    const u32 n = TypedFrameIndex(v);
    if (n == 0xffffffffu || n < r.firstFrame || n > r.lastFrame) return 0;
    if (!v.StoreBeforeFrameChange()) return 0; // the drawing stays on the sheet
    v.SetCurrentFrame(n);
    LoadCurrentFrame(v);
    return 1;
}

int ApplyFrameCountInput() {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const i32 c = ParseWholeNumber(v.InputText);
    // A negative count or one over the limit is refused; 0 and the present count are taken but
    // change nothing.
    if (c > i32(MaxFramesPerLayer) || c < 0) return 0;
    const u32 count = u32(c), have = v.FrameCount();
    if (count == 0 || count == have) return 1;
    if (!v.StoreCurrentFrame()) return 0;
    if (count > have) {
        v.StartLongJob(AddFramesStep, "Adding frames");
        // Add job: JobCursor is the wanted count and JobEnd the next index to fill. With frames
        // 0..9, typing 12 gives JobEnd 10 and JobCursor 12, so the job makes frames 10 and 11.
        JobCursor = count;
        JobEnd = r.lastFrame + 1;
    } else {
        // Key marks of the frames that go must not mark frames added later.
        for (u32 i = count; i <= r.lastFrame; i++)
            KeyMarks[v.activeLayer][i] = 0;
        v.StartLongJob(DeleteFramesStep, "Deleting frames");
        // Delete job: frames count..lastFrame go once the cursor passes JobEnd. With frames 0..9,
        // typing 4 removes frames 4..9 after six ticks.
        JobCursor = JobBegin = count;
        JobEnd = r.lastFrame;
    }
    v.InputReturnMode = AppModeLongJob;
    return 1;
}
