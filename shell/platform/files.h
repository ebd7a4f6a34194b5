// Named-file access through a list of file systems, and folder listing for
// the file requester.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "shell/types.h"

// Opens path for reading. The open itself never waits (a FIFO or a device
// would hold the program for ever) and only a regular file is kept, after
// following links: a folder, device, pipe, socket or link loop is refused.
// The descriptor is returned in blocking mode; size, when given, receives
// the file's size. -1 with the reason for the user in why otherwise.
int OpenRegularFile(const char* path, std::string* why, u64* size = nullptr);
// The same as a stdio stream ("rb").
FILE* OpenRegularStream(const char* path, std::string* why, u64* size = nullptr);
// The whole regular file at path, when it holds at most limit bytes; the
// size is checked before anything is allocated. false with the reason.
bool ReadRegularFile(const char* path, u64 limit, std::vector<u8>& bytes, std::string* why);

// How many bytes a regular file has left from the stream's position; false
// for a stream that is not a regular file (a pipe) or whose position is not
// known.
bool BytesLeftInRegularFile(FILE* stream, u64* left);

// Whether a new file can be made in folder: a file of a new, unique name is
// created there (never through a link, never over a file that exists) and
// removed again. Nothing else in the folder is touched. false with the
// system's reason in why (when given) otherwise.
bool FolderAcceptsNewFiles(const std::string& folder, std::string* why = nullptr);

struct FileHandleSlot {
    u32 used;
    u32 index;
};

class CAbstractFileSystem {
  public:
    // Null with the reason for the user in why (when given) on failure.
    virtual FileHandleSlot* Open(const char* name, const char* mode, std::string* why) = 0;
    virtual i32 Close(FileHandleSlot* h) = 0;
    virtual i32 Tell(FileHandleSlot* h) = 0;
    virtual i32 Seek(FileHandleSlot* h, i32 offset, i32 origin) = 0;
    virtual size_t Read(void* buf, size_t size, size_t count, FileHandleSlot* h) = 0;
    virtual size_t Write(const void* buf, size_t size, size_t count, FileHandleSlot* h) = 0;

  protected:
    ~CAbstractFileSystem() = default;
};

class CStdFileSystem : public CAbstractFileSystem {
  public:
    static constexpr int kHandles = 25;
    CStdFileSystem();
    FileHandleSlot* Open(const char* name, const char* mode, std::string* why) override;
    i32 Close(FileHandleSlot* h) override;
    i32 Tell(FileHandleSlot* h) override;
    i32 Seek(FileHandleSlot* h, i32 offset, i32 origin) override;
    size_t Read(void* buf, size_t size, size_t count, FileHandleSlot* h) override;
    size_t Write(const void* buf, size_t size, size_t count, FileHandleSlot* h) override;
    virtual ~CStdFileSystem();

  private:
    FILE* StreamOf(FileHandleSlot* h);
    FileHandleSlot handles[kHandles];
    FILE* streams[kHandles];
};

class CFileSystemList {
  public:
    u32 Add(CAbstractFileSystem* fs);
    // Removes a file system (the start-up one when it ends); 1 when it was held.
    u32 Remove(CAbstractFileSystem* fs);
    // The first file system that opens name; null with the reason the last
    // one gave in why (when given).
    CAbstractFileSystem* Find(const char* name, std::string* why = nullptr);
    // The whole file in buffer (allocated with new[] when buffer is null);
    // null on failure. sizeOut, when given, receives the file's size.
    // A caller's buffer must hold bufferSize bytes; a larger file fails.
    // Without a buffer, a bufferSize above 0 is the largest file accepted.
    u8* LoadFile(const char* name, u8* buffer, size_t bufferSize = 0, size_t* sizeOut = nullptr);

    u32 count = 0;
    CAbstractFileSystem* systems[4] = {};
};

extern CFileSystemList theFileSystemList;

class CAbstractDir {
  public:
    virtual ~CAbstractDir() = default;
    virtual const char* FindFirstDir(const char* path) = 0;
    virtual const char* FindNextDir() = 0;
    virtual const char* FindFirstFile(const char* path) = 0;
    virtual const char* FindNextFile() = 0;
    virtual u32 Unused() { return 0; }
    virtual u32 PathDepth(const char* path) = 0;
    virtual u32 SetDrive(char letter) { return 1; }
    virtual u32 SetCurrentDir(const char* path) = 0;
};

class CLinuxDir : public CAbstractDir {
  public:
    ~CLinuxDir() override;
    const char* FindFirstDir(const char* path) override;
    const char* FindNextDir() override;
    const char* FindFirstFile(const char* path) override;
    const char* FindNextFile() override;
    u32 PathDepth(const char* path) override;
    u32 SetDrive(char) override { return 0; }
    u32 SetCurrentDir(const char*) override { return 0; }
    char GetDrive() const { return 'C'; }
    void GetCurrentDir(char*, size_t) const {}
    u32 LastFileTime() const;
    u64 LastFileSize() const;
    // 1 for a folder (following links); records time and size of anything else.
    static u32 IsFolder(const char* path);

  private:
    const char* FindNext(bool folders);
    const char* FindFirst(const char* path, bool folders);
    void CloseListing();
    char name[264] = {};
    void* listing = nullptr; // DIR*
};

extern CLinuxDir theDir;

class CPlatformCheck {
  public:
    u32 IsReady() const { return 1; }
};
extern CPlatformCheck thePlatformCheck;

// Stored files are little-endian, as is every host we build for.
inline void FixByteOrderU32(u32*) {}
inline void FixByteOrderF32(f32*) {}
