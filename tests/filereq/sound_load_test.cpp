// Loading a sound track through the requester: WAV files made by sox at run
// time are chosen in the tree, read a slice per tick and then play in step
// with the frames; damaged, cut-short, compressed and overlong files are
// refused with a message and the sound in use stays.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filereq/anim_states.h"
#include "filereq/file_req.h"
#include "shell/app/playback.h"
#include "shell/platform/files.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/sound.h"
#include "shell/platform/wav.h"
#include "tests/filereq/requester_fixture.h"

namespace {

using Bytes = std::vector<u8>;
constexpr u32 kSlice = 262144;

bool HaveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// sox without dither and with fixed random numbers, so files repeat.
bool Sox(const std::string& args) {
    return std::system(("sox -R -D -q " + args + " 2>/dev/null").c_str()) == 0;
}

Bytes SlotBytes() {
    return Bytes(playSlot.data, playSlot.data + playSlot.length);
}

struct SoundRequester : filereq_test::Requester {
    // The sound system opens its files through the list start-up fills.
    static void SetUpTestSuite() {
        static CStdFileSystem fs;
        static bool added = theFileSystemList.Add(&fs) != 0;
        (void)added;
    }
    std::string Misc() { return Scratch("misc"); }
    bool Open() { return vel->AppMode == AppModeFileRequester; }

    // A WAV file in the misc folder: "<input args>|<output args and effects>".
    std::string MakeWAV(const std::string& name, const std::string& soxArgs) {
        const std::string path = Misc() + "/" + name;
        const size_t bar = soxArgs.find('|');
        EXPECT_TRUE(Sox(soxArgs.substr(0, bar) + " " + path + " " + soxArgs.substr(bar + 1)))
            << soxArgs;
        return path;
    }

    // Opens Load Sound and clicks the file's row.
    void Choose(const char* name) {
        vel->ExecuteFunction(FnLoadSound, 0);
        Tick();
        ASSERT_TRUE(Open());
        ASSERT_EQ(StateId(), 300u);
        ASSERT_STREQ(RequesterTitle, "Load Sound");
        TreeNode* row = ClickRow(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->data->fileKind, 1u) << name << " is listed as a sound";
        ASSERT_EQ(theFileReq->SelectedEntry, row);
    }
    // Load pressed: the event the button gives, handed to the state as the
    // requester does, so that the ticks of the loading state can be counted.
    void PressLoad() {
        ASSERT_EQ(StateId(), 300u);
        theStateMachine.GetCurrent()->OnEvent(103, 0, nullptr);
        ASSERT_EQ(StateId(), 301u);
    }
    // One tick of the program, without the loop's input.
    void Step() { vel->Run(); }

    // Ticks while the loading state reads; the ticks it took.
    int ReadToTheEnd(int limit = 10000) {
        int ticks = 0;
        while (ticks < limit && Open() && StateId() == 301) {
            Step();
            ticks++;
        }
        return ticks;
    }

    // The reason lines the fail screen shows, joined by spaces.
    std::string ShownReason() {
        std::string reason;
        for (u32 id = 1103; id <= 1105; id++)
            for (u32 i = 0; i < theFileReq->widgetCount; i++) {
                const Widget& w = theFileReq->widgets[i];
                if (w.id == id && w.text)
                    reason += (reason.empty() ? "" : " ") + std::string(w.text);
            }
        return reason;
    }

    // A sound in use before the load: played-format samples of its own.
    CLinuxSound* OldSound() {
        auto* s = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
        const u32 bytes = 4000;
        u8* data = static_cast<u8*>(std::malloc(bytes));
        for (u32 i = 0; i < bytes; i++)
            data[i] = u8(1 + i % 200);
        theSoundSystem.InstallSound(s, data, bytes);
        vel->ReleaseSound();
        vel->loadedSound = s;
        return s;
    }
    void ExpectOldSoundKept(CLinuxSound* old, const Bytes& oldBytes) {
        EXPECT_EQ(vel->loadedSound, old);
        EXPECT_TRUE(old->OwnsSlot());
        EXPECT_EQ(old->GetLength(), oldBytes.size());
        EXPECT_TRUE(SlotBytes() == oldBytes) << "the old sound's samples are intact";
    }

    // Plays the animation from frame `from`. Between frame ticks the audio
    // callback takes one frame's worth of sound, as the device would: the
    // sound starts at the frame's sample and stays with the frames, and
    // what the callback hands out is `played` from there.
    void ExpectPlaysInStep(u32 from, const Bytes& played) {
        Layer("occcccccccccccccccccc");
        Current(from);
        const f32 rate = 12.5f;
        const u32 perFrame = u32(kPlayedRate / rate) * kPlayedFrameBytes;
        vel->framesPerSecond = rate;
        vel->ExecuteFunction(FnPlayLoop, 0);
        ASSERT_EQ(vel->AppMode, u32(AppModePlayback));
        EXPECT_EQ(playSlot.position, playSlot.length) << "silent until the first frame";
        const u32 start = SoundStartSample(from, vel->SoundOffset, rate, kPlayedRate) * 4;
        u32 frames = 0;
        for (int pass = 0; pass < 4000 && frames < 6; pass++) {
            const u32 before = harness::Clock();
            session.Pass(*vel);
            if (harness::Clock() != before) continue; // a waiting pass
            ASSERT_EQ(playSlot.position, start + frames * perFrame) << "frame tick " << frames;
            Bytes out(perFrame, 0xAB);
            AudioCallback(nullptr, out.data(), int(out.size()));
            const u32 at = start + frames * perFrame;
            ASSERT_LE(at + perFrame, played.size());
            EXPECT_TRUE(out == Bytes(played.begin() + at, played.begin() + at + perFrame))
                << "the samples of frame tick " << frames;
            frames++;
        }
        EXPECT_EQ(frames, 6u);
        keyState[kKeyEsc] = 1;
        Tick();
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(playSlot.position, playSlot.length) << "stopped when playback ends";
    }

    void TearDown() override {
        if (theSoundSystem.StreamOpen()) theSoundSystem.CancelWAVStream();
        Program::TearDown();
    }
};

// The sound system's device as a test sets it; the dummy driver otherwise.
class AudioDriver {
  public:
    explicit AudioDriver(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        theSoundSystem.Open();
    }
    ~AudioDriver() {
        theSoundSystem.Close();
        // A device that opens clears audioFailed; it is closed again so that
        // no callback moves the slot under the other tests.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        theSoundSystem.Open();
        theSoundSystem.Close();
    }
};

// ------------------------------------------------------------------ tests

TEST_F(SoundRequester, EverySoxFileLoadsOrIsRefusedWithAMessageAndTheOldSoundStays) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char* name;
        const char* sox;
        const char* refusal; // null: loads
        u64 playedBytes;     // for a load
        int ticks;           // ticks of the loading state, for a load
    } cases[] = {
        {"cd.wav", "-n -r 22050 -c 2 -b 16|synth 1 sine 440", nullptr, 22050 * 4, 1},
        {"slice.wav", "-r 22050 -n -r 22050 -c 2 -b 16|synth 65536s sine 440", nullptr, kSlice, 1},
        {"slice1.wav", "-r 22050 -n -r 22050 -c 1 -b 8 -e unsigned-integer|synth 262145s sine 440",
         nullptr, u64(kSlice + 1) * 4, 2},
        {"low8.wav", "-n -r 11025 -c 1 -b 8 -e unsigned-integer|synth 2 sine 300", nullptr,
         2 * 22050 * 4, 1},
        {"hi24.wav", "-n -r 44100 -c 2 -b 24|synth 3 sine 440", nullptr, 3 * 22050 * 4, 4},
        {"float.wav", "-n -r 48000 -c 1 -b 32 -e floating-point|synth 1.5 sine 440", nullptr,
         33075 * 4, 2},
        {"phone.wav", "-n -r 8000 -c 1 -b 16|synth 0.5 sine 440", nullptr, 11025 * 4, 1},
        {"quad.wav", "-n -r 22050 -c 4 -b 16|synth 0.25 sine 440", nullptr, 5513 * 4, 1},
        // 400 KB at 100 Hz would play for over an hour.
        {"slow.wav", "-r 100 -n -r 100 -c 1 -b 8 -e unsigned-integer|synth 409600s sine 10",
         "too long", 0, 0},
        {"adpcm.wav", "-n -r 22050 -c 1 -e ima-adpcm|synth 1 sine 440", "Compressed", 0, 0},
        {"alaw.wav", "-n -r 8000 -c 1 -e a-law|synth 1 sine 440", "Compressed", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWAV(c.name, c.sox);
        CLinuxSound* old = OldSound();
        const Bytes oldBytes = SlotBytes();
        vel->SoundOffset = 24;
        Choose(c.name);
        PressLoad();
        if (c.refusal) {
            Step();
            EXPECT_EQ(StateId(), 302u) << "refused before anything is read";
            EXPECT_NE(ShownReason().find(c.refusal), std::string::npos) << ShownReason();
            EXPECT_FALSE(theSoundSystem.StreamOpen());
            ExpectOldSoundKept(old, oldBytes);
            Click(W() - 32, H() - 32); // OK
            EXPECT_FALSE(Open());
            ExpectOldSoundKept(old, oldBytes);
        } else {
            const int ticks = ReadToTheEnd();
            EXPECT_FALSE(Open()) << "state " << StateId() << ": " << ShownReason();
            EXPECT_EQ(ticks, c.ticks);
            ASSERT_NE(vel->loadedSound, old);
            auto* s = static_cast<CLinuxSound*>(vel->loadedSound);
            EXPECT_TRUE(s->OwnsSlot());
            EXPECT_NEAR(double(s->GetLength()), double(c.playedBytes), 8.0);
            EXPECT_EQ(s->GetLength() % 4, 0u);
            EXPECT_EQ(playSlot.position, playSlot.length) << "silent until played";
            EXPECT_EQ(vel->SoundOffset, 24) << "the start frame is kept";
        }
    }
}

TEST_F(SoundRequester, ALoadedSoundPlaysInStepWithTheFrames) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    // At the played rate the file's samples are the played samples, so the
    // bytes under the play position can be matched against the file.
    const std::string path = MakeWAV("tone.wav", "-n -r 22050 -c 2 -b 16|synth 3 sine 440");
    const std::string file = harness::ReadFile(path);
    const size_t dataAt = file.find("data") + 8;
    Choose("tone.wav");
    PressLoad();
    ReadToTheEnd();
    ASSERT_FALSE(Open());
    ASSERT_NE(vel->loadedSound, nullptr);
    EXPECT_TRUE(SlotBytes() == Bytes(file.begin() + long(dataAt), file.end()));

    const Bytes played = SlotBytes();
    for (i32 offset : {0, 3, -5}) {
        SCOPED_TRACE(offset);
        vel->SoundOffset = offset;
        ExpectPlaysInStep(4, played);
    }
}

TEST_F(SoundRequester, TheOldSoundStaysUntilTheNewOneHasAllItsDataAndCancelKeepsIt) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    // Twenty slices of data, and five.
    MakeWAV("long.wav", "-n -r 44100 -c 2 -b 16|synth 30 sine 440");
    MakeWAV("five.wav", "-n -r 44100 -c 2 -b 16|synth 7 sine 440");
    struct Case {
        const char* how;
        void (*stop)(SoundRequester&);
    } cases[] = {
        {"Cancel", [](SoundRequester& t) { t.Click(t.W() - 32, t.H() - 32); }},
        {"Esc",
         [](SoundRequester& t) {
             keyState[kKeyEsc] = 1;
             t.Tick();
         }},
        {"a quit", [](SoundRequester& t) { t.vel->CloseFileRequester(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CLinuxSound* old = OldSound();
        const Bytes oldBytes = SlotBytes();
        Choose("long.wav");
        PressLoad();
        Step();
        ASSERT_EQ(StateId(), 301u);
        ASSERT_TRUE(theSoundSystem.StreamOpen());
        ExpectOldSoundKept(old, oldBytes);
        c.stop(*this);
        EXPECT_FALSE(theSoundSystem.StreamOpen()) << "the half-read sound and its file go";
        ExpectOldSoundKept(old, oldBytes);
        if (Open()) vel->AppMode = AppModeDrawing;
    }

    // Loaded to the end, the new sound replaces the old one in one tick.
    CLinuxSound* old = OldSound();
    const Bytes oldBytes = SlotBytes();
    Choose("five.wav");
    PressLoad();
    int ticks = 0;
    while (Open() && StateId() == 301) {
        ASSERT_EQ(vel->loadedSound, old);
        ASSERT_TRUE(SlotBytes() == oldBytes);
        Step();
        ticks++;
    }
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(Open());
    EXPECT_NE(vel->loadedSound, old);
    EXPECT_EQ(vel->loadedSound->GetLength(), 7u * 22050 * 4);
}

TEST_F(SoundRequester, ACutShortFileIsRefusedAndOneThatShrinksWhileReadSaysSo) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    const std::string full =
        harness::ReadFile(MakeWAV("full.wav", "-n -r 22050 -c 2 -b 16|synth 4 sine 440"));
    const size_t dataAt = full.find("data") + 8;
    harness::WriteFile(Misc() + "/cut.wav", full.substr(0, dataAt + 1000));
    // Written to a pipe, sox cannot go back to put the length in.
    ASSERT_TRUE(Sox("-n -t wav - synth 0.5 sine 440 | cat > " + Misc() + "/piped.wav"));
    harness::WriteFile(Misc() + "/text.wav", "not a sound at all\n");

    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"cut.wav", "cut short"},
        {"piped.wav", "cut short"},
        {"text.wav", "not a WAV file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLinuxSound* old = OldSound();
        const Bytes oldBytes = SlotBytes();
        Choose(c.name);
        PressLoad();
        Step();
        EXPECT_EQ(StateId(), 302u);
        EXPECT_NE(ShownReason().find(c.reason), std::string::npos) << ShownReason();
        EXPECT_FALSE(theSoundSystem.StreamOpen());
        ExpectOldSoundKept(old, oldBytes);
        keyState[kKeyEsc] = 1;
        Tick();
        EXPECT_FALSE(Open());
        ExpectOldSoundKept(old, oldBytes);
    }

    // The file loses its end after the first slice: what was read plays,
    // and the message says it is not all.
    const std::string shrinking = Misc() + "/shrink.wav";
    harness::WriteFile(shrinking, full);
    OldSound();
    Choose("shrink.wav");
    PressLoad();
    Step();
    ASSERT_EQ(StateId(), 301u);
    ASSERT_EQ(truncate(shrinking.c_str(), long(dataAt + kSlice + 1000)), 0);
    Step();
    EXPECT_EQ(StateId(), 302u);
    EXPECT_NE(ShownReason().find("only part"), std::string::npos) << ShownReason();
    ASSERT_NE(vel->loadedSound, nullptr);
    // The file's own read-ahead may have taken a little more before the cut.
    const u32 got = vel->loadedSound->GetLength();
    EXPECT_GT(got, kSlice);
    EXPECT_LT(got, 352800u);
    EXPECT_TRUE(SlotBytes() ==
                Bytes(full.begin() + long(dataAt), full.begin() + long(dataAt + got)));
    keyState[kKeyEsc] = 1;
    Tick();
}

TEST_F(SoundRequester, ATypedNameIsLoadedFromTheFolderOnShowAndOneThatCannotBeSaysWhy) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    MakeWAV("typed.wav", "-n -r 22050 -c 2 -b 16|synth 0.5 sine 440");
    ASSERT_EQ(mkfifo((Misc() + "/pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (Misc() + "/device.wav").c_str()), 0);
    struct Case {
        const char* typed;
        const char* says; // null: it loads
    } cases[] = {{"typed.wav", nullptr},
                 {"missing.wav", "No such file"},
                 {"pipe.wav", "It is a pipe, not a file."},
                 {"device.wav", "It is a device, not a file."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CLinuxSound* old = OldSound();
        vel->ExecuteFunction(FnLoadSound, 0);
        Tick();
        ASSERT_EQ(StateId(), 300u);
        theFileReq->AddTextField(5, 64, H() - 16, W() - 208, c.typed);
        Click(32, H() - 32); // Load
        for (int i = 0; i < 100 && Open() && StateId() == 301; i++)
            Tick();
        if (!c.says) {
            EXPECT_FALSE(Open());
            EXPECT_NE(vel->loadedSound, old);
            EXPECT_EQ(vel->loadedSound->GetLength(), 11025u * 4);
        } else {
            EXPECT_EQ(StateId(), 302u);
            EXPECT_NE(ShownReason().find(c.says), std::string::npos) << ShownReason();
            EXPECT_EQ(FileErrorReason.rfind(Misc() + "/" + c.typed + ": ", 0), 0u)
                << "the file is named: " << FileErrorReason;
            EXPECT_EQ(vel->loadedSound, old);
            keyState[kKeyEsc] = 1;
            Tick();
        }
    }
}

// The path field opens another folder: a name typed then (Return in the
// name field, or Load) is read from that folder, not from the one the
// requester opened in, where a file of the same name waits.
TEST_F(SoundRequester, ATypedNameAfterThePathFieldOpenedAFolderIsReadFromThatFolder) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    MakeWAV("same.wav", "-n -r 22050 -c 2 -b 16|synth 0.5 sine 440");
    ASSERT_TRUE(Sox("-n -r 22050 -c 2 -b 16 " + Scratch("anims") + "/same.wav synth 1 sine 440"));
    auto type = [&](u32 field, const std::string& text) {
        theFileReq->AddTextField(field, kKeepValue, kKeepValue, kKeepValue, text.c_str());
        theFileReq->FocusTextField(field);
        session.Tap(SDLK_RETURN);
        Tick(2);
    };
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "Load");
        CLinuxSound* old = OldSound();
        vel->ExecuteFunction(FnLoadSound, 0);
        Tick();
        ASSERT_EQ(StateId(), 300u);
        ASSERT_EQ(theFileReq->BuildEntryPath(theFileReq->CurrentFolder), Misc());
        type(4, Scratch("anims"));
        ASSERT_EQ(theFileReq->BuildEntryPath(theFileReq->CurrentFolder), Scratch("anims"));
        if (byReturn) {
            type(5, "same.wav");
        } else {
            theFileReq->AddTextField(5, kKeepValue, kKeepValue, kKeepValue, "same.wav");
            Click(32, H() - 32); // Load
        }
        for (int i = 0; i < 100 && Open() && StateId() == 301; i++)
            Tick();
        ASSERT_FALSE(Open()) << "state " << StateId() << ": " << ShownReason();
        ASSERT_NE(vel->loadedSound, old);
        EXPECT_EQ(vel->loadedSound->GetLength(), 22050u * 4) << "the second's file";
    }
}

// A click on a file that is not a sound chooses nothing, as the screen
// shows: with no name in the name field, Load tries nothing.
TEST_F(SoundRequester, AClickOnAFileThatIsNotASoundChoosesNothing) {
    harness::WriteFile(Misc() + "/notes.txt", "not a sound\n");
    harness::WriteFile(Misc() + "/frame.png", "\x89PNG\r\n\x1a\nnot a picture");
    for (const char* name : {"notes.txt", "frame.png"}) {
        SCOPED_TRACE(name);
        CLinuxSound* old = OldSound();
        vel->ExecuteFunction(FnLoadSound, 0);
        Tick();
        ASSERT_EQ(StateId(), 300u);
        ASSERT_NE(ClickRow(name), nullptr);
        EXPECT_EQ(theFileReq->SelectedEntry, nullptr);
        EXPECT_STREQ(theFileReq->GetTextFieldText(5), "");
        Click(32, H() - 32); // Load
        Tick(2);
        EXPECT_EQ(StateId(), 300u) << "nothing is tried: " << FileErrorReason;
        EXPECT_EQ(vel->loadedSound, old);
        keyState[kKeyEsc] = 1;
        Tick();
        ASSERT_FALSE(Open());
    }
}

TEST_F(SoundRequester, WithoutAnAudioDeviceTheSharedSilentSoundSurvivesAndTheOldSoundStays) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    MakeWAV("x.wav", "-n -r 22050 -c 2 -b 16|synth 0.5 sine 440");
    const u8 wasOn = audioOn;
    {
        AudioDriver driver("no-such-driver");
        ASSERT_EQ(theSoundSystem.audioFailed, 1u);
        CLinuxSound* old = OldSound();
        const Bytes oldBytes = SlotBytes();
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            Choose("x.wav");
            PressLoad();
            Step();
            EXPECT_EQ(StateId(), 302u);
            EXPECT_NE(ShownReason().find("Sound is off"), std::string::npos) << ShownReason();
            ExpectOldSoundKept(old, oldBytes);
            keyState[kKeyEsc] = 1;
            Tick();
            EXPECT_FALSE(Open());
        }
        // The shared silent sound is still the sound system's, whole.
        CLinuxSound* silent = theSoundSystem.OpenWAVStream("x");
        ASSERT_NE(silent, nullptr);
        EXPECT_EQ(theSoundSystem.OpenWAVStream("y"), silent);
        EXPECT_EQ(silent->GetLength(), 0u);
        ExpectOldSoundKept(old, oldBytes);
    }
    audioOn = wasOn;
    EXPECT_EQ(theSoundSystem.audioFailed, 0u);
}

TEST(SoundProgress, TheBarStopsAtItsEndAndNeedsATotal) {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    testing::internal::CaptureStdout();
    const bool ok = vel->Init() == 1;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    CFileReq req(vel.get());
    const i32 W = i32(screenWidth), y = i32(screenHeight) - 80;
    auto row = [&]() {
        std::vector<u8> out(static_cast<size_t>(W), 0);
        u8* pixels = theGraphicsSystem.Lock();
        std::memcpy(out.data(), pixels + size_t(y) * theGraphicsSystem.GetPitch(), out.size());
        theGraphicsSystem.Unlock();
        return out;
    };
    auto filledTo = [&](u32 done, u32 total) {
        CFileReq::FillRows(0, y, W, 1, 0);
        req.DrawProgress(done, total);
        std::vector<u8> r = row();
        i32 last = -1;
        for (i32 x = 0; x < W; x++)
            if (r[size_t(x)] == 63) last = x;
        return last;
    };
    struct Case {
        u32 done, total;
        i32 last; // the last pixel of the bar, -1 for none
    } cases[] = {
        {0, 0, -1},
        {5, 0, -1},
        {kSlice, kSlice, W - 9},
        {2 * kSlice, kSlice + 1, W - 9},
        {0xffffffffu, 0xffffffffu, W - 9},
        {0x80000000u, 0xffffffffu, (W - 8) / 2 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filledTo(c.done, c.total), c.last) << c.done << " of " << c.total;
    vel->Shutdown();
}

} // namespace
