#include "shell/platform/sound.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "shell/app/globals.h"

PlaySlot playSlot;
CLinuxSoundSystem theSoundSystem;

namespace {

constexpr int kDeviceBufferFrames = 512;
constexpr u32 kSoundBlockHeader = 9;
// A block read from a stream whose size we cannot learn grows by this much
// at a time, so a damaged length costs no more memory than the stream holds.
constexpr size_t kBlockReadStep = 1 << 20;

// There is one audio device per process. Without it no callback runs and
// the slot needs no lock. Only the main thread changes this.
bool audioDeviceOpen = false;

class AudioLock {
  public:
    AudioLock() : held(audioDeviceOpen) {
        if (held) SDL_LockAudio();
    }
    ~AudioLock() {
        if (held) SDL_UnlockAudio();
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

  private:
    bool held;
};

// While nothing plays, the main thread keeps the device paused and holds the
// audio lock: SDL's audio thread, which would otherwise wake for every
// buffer to mix silence, then waits on the lock and the process sleeps.
// The lock is taken again by the main thread's own slot changes, which SDL
// allows; it is given back before the device plays or closes.
bool deviceParked = false;

void ParkDevice() {
    if (!audioDeviceOpen || deviceParked) return;
    SDL_PauseAudio(1);
    SDL_LockAudio();
    deviceParked = true;
}

void WakeDevice() {
    if (!audioDeviceOpen || !deviceParked) return;
    deviceParked = false;
    SDL_PauseAudio(0);
    SDL_UnlockAudio();
}

// After the main thread changed the slot: the device runs while the slot
// has something to play, and is parked otherwise.
void FollowSlot() {
    bool plays;
    {
        AudioLock lock;
        plays = playSlot.data && playSlot.position < playSlot.length;
    }
    if (plays)
        WakeDevice();
    else
        ParkDevice();
}

// Puts new contents into the slot under the lock and hands back the data
// it held, to be freed once the lock is released.
u8* ReplaceSlot(u8* data, u32 length, u32 position, u8 loop, const CLinuxSound* owner) {
    u8* old;
    {
        AudioLock lock;
        old = playSlot.data;
        playSlot.data = data;
        playSlot.length = data ? length : 0;
        playSlot.position = std::min(position, playSlot.length);
        playSlot.loop = loop;
        playSlot.owner = owner;
    }
    FollowSlot();
    return old == data ? nullptr : old;
}

void PutU32(u8* p, u32 v) {
    for (int i = 0; i < 4; i++)
        p[i] = u8(v >> (8 * i));
}
u32 GetU32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// Bytes left in the file from where it stands, or -1 when it cannot seek.
long BytesLeft(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// Reads exactly n bytes into a malloc'd buffer; null when the file holds
// fewer. Memory is never taken on the word of the length alone.
u8* ReadBlockData(FILE* file, u32 n) {
    long left = BytesLeft(file);
    if (left >= 0) {
        if (u64(n) > u64(left)) return nullptr;
        u8* data = static_cast<u8*>(std::malloc(n));
        if (data && std::fread(data, 1, n, file) != n) {
            std::free(data);
            data = nullptr;
        }
        return data;
    }
    u8* data = nullptr;
    size_t have = 0;
    while (have < n) {
        size_t step = std::min<size_t>(kBlockReadStep, n - have);
        u8* grown = static_cast<u8*>(std::realloc(data, have + step));
        if (!grown) break;
        data = grown;
        size_t got = std::fread(data + have, 1, step, file);
        have += got;
        if (got < step) break;
    }
    if (have < n) {
        std::free(data);
        return nullptr;
    }
    return data;
}

// The WAV parser's view of a file opened through a file system.
class FileSource : public WavByteSource {
  public:
    FileSource(CAbstractFileSystem* fs, FileHandleSlot* h) : fs(fs), h(h) {}
    bool Read(void* dst, size_t n) override {
        size_t got = fs->Read(dst, 1, n, h);
        offset += got;
        return got == n;
    }
    bool Skip(u64 n) override {
        offset += n;
        while (n > 0) {
            i32 step = i32(std::min<u64>(n, INT_MAX));
            if (fs->Seek(h, step, 1) != 0) return false;
            n -= u64(step);
        }
        return true;
    }
    u64 Offset() const override { return offset; }
    // Bytes after the current position, or -1 when unknown.
    i64 Remaining() {
        i32 here = fs->Tell(h);
        if (here < 0 || fs->Seek(h, 0, 2) != 0) return -1;
        i32 end = fs->Tell(h);
        if (fs->Seek(h, here, 0) != 0 || end < 0) return -1;
        return std::max<i64>(0, i64(end) - here);
    }

  private:
    CAbstractFileSystem* fs;
    FileHandleSlot* h;
    u64 offset = 0;
};

} // namespace

void AudioCallback(void*, u8* stream, int len) {
    if (!stream || len <= 0) return;
    std::memset(stream, 0, size_t(len)); // silence of signed 16-bit samples
    PlaySlot& slot = playSlot;
    if (!slot.data || slot.position >= slot.length) return;
    u32 n = std::min(slot.length - slot.position, u32(len));
    SDL_MixAudio(stream, slot.data + slot.position, n, SDL_MIX_MAXVOLUME);
    slot.position += n;
    // The rest of this buffer stays silent; the next one starts over.
    if (slot.loop && slot.position >= slot.length) slot.position = 0;
}

// ---------------------------------------------------------------- sound

CLinuxSound::CLinuxSound(CFileSystemList* fileSystems, CLinuxSoundSystem* system)
    : CAbstractSound(fileSystems), system(system) {}

CLinuxSound::~CLinuxSound() {
    if (system) system->ForgetSound(this);
    if (OwnsSlot()) std::free(ReplaceSlot(nullptr, 0, 0, 0, nullptr));
}

bool CLinuxSound::OwnsSlot() const {
    return playSlot.owner == this;
}

u32 CLinuxSound::Play(bool loop, u32 start) {
    {
        AudioLock lock;
        // Measured against what the slot holds, which after a short file is
        // less than the file promised.
        u64 at = u64(start) * kPlayedFrameBytes;
        if (!OwnsSlot() || at >= playSlot.length) return 1;
        playSlot.position = u32(at);
        playSlot.loop = loop ? 1 : 0;
    }
    FollowSlot();
    return 1;
}

u32 CLinuxSound::Stop() {
    {
        AudioLock lock;
        if (!OwnsSlot()) return 1;
        playSlot.position = playSlot.length;
        playSlot.loop = 0;
    }
    FollowSlot();
    return 1;
}

void CLinuxSound::Free() {
    if (ownedBySystem) {
        if (OwnsSlot()) std::free(ReplaceSlot(nullptr, 0, 0, 0, nullptr));
        length = 0;
        return;
    }
    delete this;
}

u32 CLinuxSound::Load(FILE* file) {
    // The file is read before the lock is taken; the audio thread waits
    // only for the exchange of pointers.
    u8 header[kSoundBlockHeader];
    u8* data = nullptr;
    u32 blockLength = 0, position = 0;
    u8 loop = 0;
    bool ok = false;
    if (file && std::fread(header, 1, sizeof header, file) == sizeof header) {
        blockLength = GetU32(header);
        position = GetU32(header + 4);
        loop = header[8] ? 1 : 0;
        // A position past the end would send the callback past the data.
        if (position <= blockLength) {
            data = blockLength ? ReadBlockData(file, blockLength) : nullptr;
            ok = blockLength == 0 || data;
        }
    }
    if (!ok) blockLength = position = loop = 0;
    std::free(ReplaceSlot(data, blockLength, position, loop, ok ? this : nullptr));
    length = blockLength;
    return ok ? 1 : 0;
}

u32 CLinuxSound::Save(FILE* file) {
    u8 header[kSoundBlockHeader] = {};
    const u8* data = nullptr;
    u32 n = 0;
    {
        AudioLock lock;
        if (OwnsSlot() && playSlot.data) {
            data = playSlot.data;
            n = playSlot.length;
            PutU32(header, n);
            PutU32(header + 4, playSlot.position);
            header[8] = playSlot.loop;
        }
    }
    // Only the main thread replaces or frees the data, so they can be
    // written after the lock is released.
    if (!file || std::fwrite(header, 1, sizeof header, file) != sizeof header) return 0;
    if (n && std::fwrite(data, 1, n, file) != n) return 0;
    return 1;
}

// --------------------------------------------------------- sound system

CLinuxSoundSystem::CLinuxSoundSystem(CFileSystemList* fileSystems)
    : CAbstractSoundSystem(fileSystems) {}

CLinuxSoundSystem::~CLinuxSoundSystem() {
    // At process exit the file systems may be gone already: the open file
    // is left to them, only memory is released here.
    std::free(streamBuffer);
    streamBuffer = nullptr;
    if (streamSound) streamSound->system = nullptr;
    streamSound = nullptr;
    if (silentSound) {
        silentSound->system = nullptr;
        delete silentSound;
    }
}

u32 CLinuxSoundSystem::Open() {
    audioFailed = 0;
    if (deviceOpen) return 1;
    bool ok = true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        startedAudioSubsystem = ok;
    }
    if (ok) {
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof want);
        want.freq = int(kPlayedRate);
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = kDeviceBufferFrames;
        want.callback = AudioCallback;
        want.userdata = nullptr;
        // No obtained format: SDL converts to whatever the device wants.
        ok = SDL_OpenAudio(&want, nullptr) == 0;
    }
    if (!ok) {
        std::fprintf(stderr, "Unable to open audio: %s\n", SDL_GetError());
        audioFailed = 1;
        audioOn = 0;
        if (startedAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        startedAudioSubsystem = false;
        return 1;
    }
    deviceOpen = true;
    audioDeviceOpen = true;
    // Running, then parked at once unless the slot has something to play.
    deviceParked = false;
    SDL_PauseAudio(0);
    FollowSlot();
    audioOn = 1;
    return 1;
}

void CLinuxSoundSystem::Close() {
    if (!deviceOpen) return;
    // Closing waits for the audio thread, which must not be left waiting on
    // the lock.
    if (deviceParked) {
        deviceParked = false;
        SDL_UnlockAudio();
    }
    SDL_CloseAudio();
    deviceOpen = false;
    audioDeviceOpen = false;
    if (startedAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedAudioSubsystem = false;
}

CAbstractSound* CLinuxSoundSystem::CreateSound() {
    return new (std::nothrow) CLinuxSound(fileSystems, this);
}

CLinuxSound* CLinuxSoundSystem::Refuse(const char* name, const std::string& why) {
    streamError = why;
    std::fprintf(stderr, "Cannot load sound [%s]: %s\n", name ? name : "", why.c_str());
    return nullptr;
}

CLinuxSound* CLinuxSoundSystem::OpenWAVStream(const char* name) {
    // A stream left open (its requester closed while loading) ends here.
    // Its sound is left to whoever holds it, to be freed; it has no data.
    if (streamSound) {
        CloseStream();
        wavDataLength = 0;
    }
    streamError.clear();
    wavDataLength = 0;
    wavStatedLength = 0;
    streamEndedShort = false;
    if (audioFailed) {
        if (!silentSound) {
            silentSound = new (std::nothrow) CLinuxSound(fileSystems, this);
            if (silentSound) silentSound->ownedBySystem = true;
        }
        return silentSound;
    }

    std::string openWhy;
    CAbstractFileSystem* fs = name && fileSystems ? fileSystems->Find(name, &openWhy) : nullptr;
    FileHandleSlot* h = fs ? fs->Open(name, "rb", &openWhy) : nullptr;
    if (!h) return Refuse(name, openWhy.empty() ? "The file cannot be opened" : openWhy);
    FileSource source(fs, h);
    WavInfo info = ParseWAVHeader(source);
    if (!info.ok()) {
        fs->Close(h);
        return Refuse(name, info.error);
    }
    // The stated length counts only as far as the file reaches.
    wavStatedLength = info.dataLength;
    u32 dataLength = info.dataLength;
    i64 left = source.Remaining();
    if (left >= 0 && u64(dataLength) > u64(left)) dataLength = u32(left);
    std::string why;
    if (dataLength < info.frameBytes)
        why = "The WAV file holds no sound data";
    else
        CheckWAVConvertible(info, dataLength, &why);
    u8* buffer = nullptr;
    CLinuxSound* sound = nullptr;
    if (why.empty()) {
        buffer = static_cast<u8*>(std::malloc(dataLength));
        sound = buffer ? new (std::nothrow) CLinuxSound(fileSystems, this) : nullptr;
        if (!sound) why = "Not enough memory for the sound";
    }
    if (!why.empty()) {
        std::free(buffer);
        fs->Close(h);
        return Refuse(name, why);
    }

    sound->sampleRate = info.format.sampleRate;
    sound->bitsPerSample = info.format.bitsPerSample;
    sound->channels = info.format.channels;
    sound->convRate = i32(info.format.sampleRate);
    sound->convFormat = info.sampleType == WavSampleType::U8 ? AUDIO_U8 : AUDIO_S16LSB;
    sound->convChannels = u8(info.format.channels);
    sound->convFrames = u16(dataLength / info.frameBytes);

    streamFile = h;
    streamFileSystem = fs;
    streamBuffer = buffer;
    streamSound = sound;
    streamInfo = info;
    bytesRead = 0;
    wavDataLength = dataLength;
    return sound;
}

void CLinuxSoundSystem::ReadWAVStream(u32 maxBytes) {
    if (!streamSound || !streamFile || !streamBuffer) return;
    u32 want = std::min(maxBytes, wavDataLength - bytesRead);
    size_t got = want ? streamFileSystem->Read(streamBuffer + bytesRead, 1, want, streamFile) : 0;
    bytesRead += u32(got);
    // A file that ends early still ends the stream, with what it held.
    if (bytesRead >= wavDataLength || got < want) FinishStream();
}

void CLinuxSoundSystem::FinishStream() {
    CLinuxSound* sound = streamSound;
    u8* buffer = streamBuffer;
    u32 count = bytesRead;
    WavInfo info = streamInfo;
    streamBuffer = nullptr; // keep it from CloseStream
    CloseStream();
    streamEndedShort = count < wavDataLength;
    if (streamEndedShort)
        std::fprintf(stderr, "Sound file ended after %u of %u bytes\n", count, wavDataLength);

    u8* played = nullptr;
    u32 playedLength = 0;
    std::string why;
    if (ConvertWAVToPlayed(info, buffer, count, &played, &playedLength, &why)) {
        InstallSound(sound, played, playedLength);
    } else {
        streamError = why;
        std::fprintf(stderr, "Cannot load sound: %s\n", why.c_str());
    }
    std::free(buffer);
}

void CLinuxSoundSystem::InstallSound(CLinuxSound* sound, u8* bytes, u32 byteCount) {
    if (!sound) {
        std::free(bytes);
        return;
    }
    // Silent until played: position at the end, no looping.
    std::free(ReplaceSlot(bytes, byteCount, byteCount, 0, sound));
    sound->length = bytes ? byteCount : 0;
}

void CLinuxSoundSystem::CloseStream() {
    if (streamFile && streamFileSystem) streamFileSystem->Close(streamFile);
    std::free(streamBuffer);
    streamFile = nullptr;
    streamFileSystem = nullptr;
    streamBuffer = nullptr;
    streamSound = nullptr;
    streamInfo = WavInfo();
    bytesRead = 0;
}

void CLinuxSoundSystem::CancelWAVStream() {
    CLinuxSound* sound = streamSound;
    CloseStream();
    wavDataLength = 0;
    delete sound;
}

void CLinuxSoundSystem::ForgetSound(CLinuxSound* sound) {
    // The half-loaded sound was freed by its holder: its stream goes too.
    if (sound && sound == streamSound) {
        CloseStream();
        wavDataLength = 0;
    }
}
