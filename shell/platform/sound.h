// The audio device and the one sound track. All sounds share one play slot
// that SDL's audio thread mixes into the output; the main thread changes the
// slot only while it holds the audio lock.
#pragma once
#include <cstdio>
#include <string>

#include "shell/platform/files.h"
#include "shell/platform/wav.h"
#include "shell/types.h"

class CLinuxSound;

// What the audio callback plays: bytes of the played format (22050 Hz,
// signed 16-bit, stereo). Invariant: length is the number of bytes data
// holds (0 when data is null) and position is at most length.
struct PlaySlot {
    u8* data = nullptr; // malloc'd; freed by whoever empties the slot
    u32 position = 0;   // byte offset of the next byte to play
    u32 length = 0;
    u8 loop = 0; // 1: wrap to 0 at the end
    // The sound whose data these are; only it may play, stop or free them.
    const CLinuxSound* owner = nullptr;
};
extern PlaySlot playSlot;

// SDL's audio thread calls this with the audio lock held.
void AudioCallback(void* userdata, u8* stream, int len);

class CAbstractSound {
  public:
    explicit CAbstractSound(CFileSystemList* fileSystems) : fileSystems(fileSystems) {}
    virtual ~CAbstractSound() = default;
    // The sound block of an animation file: u32 length, u32 play position,
    // u8 loop flag, then length bytes of samples. 1, or 0 on failure.
    virtual u32 Load(FILE* file) = 0;
    virtual u32 Save(FILE* file) = 0;
    virtual u32 GetRate() = 0;
    virtual u32 GetLength() = 0;
    // Plays from sample frame start (4 bytes each); nothing when the start
    // lies at or beyond the end of the data.
    virtual u32 Play(bool loop, u32 start) = 0;
    virtual u32 Stop() = 0;
    // Releases the sound's data and the object itself.
    virtual void Free() = 0;

    void SetFileSystems(CFileSystemList* list) { fileSystems = list; }

  protected:
    CFileSystemList* fileSystems;
};

class CLinuxSoundSystem;

class CLinuxSound : public CAbstractSound {
  public:
    CLinuxSound(CFileSystemList* fileSystems, CLinuxSoundSystem* system);
    ~CLinuxSound() override;
    u32 Load(FILE* file) override;
    u32 Save(FILE* file) override;
    u32 GetRate() override { return kPlayedRate; }
    u32 GetLength() override { return length; }
    u32 Play(bool loop, u32 start) override;
    u32 Stop() override;
    void Free() override;

    // Whether the play slot holds this sound's data.
    bool OwnsSlot() const;

    // The WAV file's own format.
    u32 sampleRate = 0;
    u32 bitsPerSample = 0;
    u32 channels = 0;
    // Bytes of played-format samples once installed or loaded; 0 before.
    u32 length = 0;
    // The file's sample format as handed to the converter.
    i32 convRate = 0;
    u16 convFormat = 0;
    u8 convChannels = 0;
    u16 convFrames = 0; // sample frames in the file, cut to 16 bits

  private:
    friend class CLinuxSoundSystem;
    CLinuxSoundSystem* system;
    // The sound system's shared silent sound outlives Free.
    bool ownedBySystem = false;
};

class CAbstractSoundSystem {
  public:
    explicit CAbstractSoundSystem(CFileSystemList* fileSystems) : fileSystems(fileSystems) {}
    virtual ~CAbstractSoundSystem() = default;
    virtual CAbstractSound* CreateSound() = 0;
    virtual u32 Open() = 0;
    virtual void Close() = 0;

  protected:
    CFileSystemList* fileSystems;
};

class CLinuxSoundSystem : public CAbstractSoundSystem {
  public:
    explicit CLinuxSoundSystem(CFileSystemList* fileSystems = &theFileSystemList);
    ~CLinuxSoundSystem() override;

    // Opens the device. Always 1: without a device the program goes on
    // silently, with audioOn 0.
    u32 Open() override;
    void Close() override;
    // A new sound without data.
    CAbstractSound* CreateSound() override;

    // Starts reading a WAV file a slice at a time. Returns the sound that
    // the stream will fill, or null (the reason in StreamError()). Without
    // an audio device it returns the shared silent sound and opens nothing.
    CLinuxSound* OpenWAVStream(const char* name);
    // Bytes of sound data the stream reads in all; 0 when none is open.
    u32 WAVStreamLength() const { return wavDataLength; }
    // The data chunk's length as the file states it. More than
    // WAVStreamLength when the file is shorter than it says.
    u32 WAVStatedLength() const { return wavStatedLength; }
    // Whether the last stream ended with fewer bytes than it set out to
    // read (the file shrank while it was read).
    bool StreamEndedShort() const { return streamEndedShort; }
    // Reads up to maxBytes more. After the last piece (or when the file
    // ends early) the data are converted and installed, stopped.
    void ReadWAVStream(u32 maxBytes);
    // Drops the stream and deletes the half-loaded sound.
    void CancelWAVStream();

    // Why the last stream failed; empty when it did not.
    const std::string& StreamError() const { return streamError; }
    bool StreamOpen() const { return streamSound != nullptr; }
    bool DeviceOpen() const { return deviceOpen; }

    // Puts bytes already in the played format into the slot as the sound's
    // data, stopped. Takes the malloc'd buffer over.
    void InstallSound(CLinuxSound* sound, u8* bytes, u32 byteCount);

    u32 audioFailed = 0;

  private:
    friend class CLinuxSound;
    CLinuxSound* Refuse(const char* name, const std::string& why);
    void ForgetSound(CLinuxSound* sound);
    void CloseStream();
    void FinishStream();

    // The stream: bytes read so far, the open file and its file system,
    // the data buffer and the sound it fills.
    u32 bytesRead = 0;
    FileHandleSlot* streamFile = nullptr;
    u8* streamBuffer = nullptr;
    CAbstractFileSystem* streamFileSystem = nullptr;
    CLinuxSound* streamSound = nullptr;
    WavInfo streamInfo;
    u32 wavDataLength = 0;
    u32 wavStatedLength = 0;
    bool streamEndedShort = false;

    std::string streamError;
    CLinuxSound* silentSound = nullptr;
    bool deviceOpen = false;
    bool startedAudioSubsystem = false;
};

extern CLinuxSoundSystem theSoundSystem;
