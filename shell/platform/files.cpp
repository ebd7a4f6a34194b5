#include "shell/platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

CFileSystemList theFileSystemList;
CLinuxDir theDir;
CPlatformCheck thePlatformCheck;

// ---- CStdFileSystem --------------------------------------------------------

CStdFileSystem::CStdFileSystem() {
    for (int i = 0; i < kHandles; i++) {
        handles[i] = {0, u32(i)};
        streams[i] = nullptr;
    }
}

CStdFileSystem::~CStdFileSystem() {
    for (int i = 0; i < kHandles; i++)
        if (handles[i].used && streams[i]) std::fclose(streams[i]);
}

FILE* CStdFileSystem::StreamOf(FileHandleSlot* h) {
    if (!h || h < handles || h >= handles + kHandles) return nullptr;
    return streams[h - handles];
}

FileHandleSlot* CStdFileSystem::Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    for (int i = 0; i < kHandles; i++) {
        if (handles[i].used) continue;
        FILE* f = std::fopen(name, mode);
        if (!f) return nullptr;
        streams[i] = f;
        handles[i].used = 1;
        return &handles[i];
    }
    return nullptr;
}

i32 CStdFileSystem::Close(FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    if (!f) return -1;
    std::fclose(f);
    streams[h - handles] = nullptr;
    h->used = 0;
    return 0;
}

i32 CStdFileSystem::Tell(FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    return f ? i32(std::ftell(f)) : -1;
}

i32 CStdFileSystem::Seek(FileHandleSlot* h, i32 offset, i32 origin) {
    FILE* f = StreamOf(h);
    if (!f) return -1;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(f, offset, whence[origin]);
}

size_t CStdFileSystem::Read(void* buf, size_t size, size_t count, FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    return f ? std::fread(buf, size, count, f) : 0;
}

size_t CStdFileSystem::Write(const void* buf, size_t size, size_t count, FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    return f ? std::fwrite(buf, size, count, f) : 0;
}

// ---- CFileSystemList -------------------------------------------------------

u32 CFileSystemList::Add(CAbstractFileSystem* fs) {
    for (auto& s : systems) {
        if (s) continue;
        s = fs;
        count++;
        return 1;
    }
    return 0;
}

u32 CFileSystemList::Remove(CAbstractFileSystem* fs) {
    for (auto& s : systems) {
        if (s != fs || !fs) continue;
        s = nullptr;
        count--;
        return 1;
    }
    return 0;
}

CAbstractFileSystem* CFileSystemList::Find(const char* name) {
    if (!name) return nullptr;
    for (auto* fs : systems) {
        if (!fs) continue;
        if (FileHandleSlot* h = fs->Open(name, "rb")) {
            fs->Close(h);
            return fs;
        }
    }
    return nullptr;
}

u8* CFileSystemList::LoadFile(const char* name, u8* buffer, size_t bufferSize, size_t* sizeOut) {
    if (!name) return nullptr;
    for (auto* fs : systems) {
        if (!fs) continue;
        FileHandleSlot* h = fs->Open(name, "rb");
        if (!h) continue;
        i32 size = -1;
        if (fs->Seek(h, 0, 2) == 0) size = fs->Tell(h);
        if (size < 0 || fs->Seek(h, 0, 0) != 0 || (buffer && size_t(size) > bufferSize)) {
            fs->Close(h);
            return nullptr;
        }
        u8* out = buffer ? buffer : new (std::nothrow) u8[size_t(size) + 1];
        if (!out) {
            fs->Close(h);
            return nullptr;
        }
        size_t got = size ? fs->Read(out, 1, size_t(size), h) : 0;
        fs->Close(h);
        if (got != size_t(size)) {
            if (!buffer) delete[] out;
            return nullptr;
        }
        if (sizeOut) *sizeOut = size_t(size);
        return out;
    }
    return nullptr;
}

// ---- CLinuxDir -------------------------------------------------------------

namespace {
char listingBasePath[4096];
u32 lastFileTime, lastFileSize;
} // namespace

CLinuxDir::~CLinuxDir() {
    CloseListing();
}

void CLinuxDir::CloseListing() {
    if (listing) closedir(static_cast<DIR*>(listing));
    listing = nullptr;
}

u32 CLinuxDir::IsFolder(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        // A broken link or an entry we may not read counts as an empty file.
        lastFileTime = lastFileSize = 0;
        return 0;
    }
    if (S_ISDIR(st.st_mode)) return 1;
    lastFileTime = u32(st.st_mtime);
    lastFileSize = u32(st.st_size);
    return 0;
}

const char* CLinuxDir::FindFirst(const char* path, bool folders) {
    CloseListing();
    if (!path || std::strlen(path) >= sizeof listingBasePath) return nullptr;
    std::strcpy(listingBasePath, path);
    listing = opendir(path);
    if (!listing) return nullptr;
    return FindNext(folders);
}

const char* CLinuxDir::FindNext(bool folders) {
    if (!listing) return nullptr;
    char full[sizeof listingBasePath + 256];
    while (dirent* e = readdir(static_cast<DIR*>(listing))) {
        size_t nameLen = std::strlen(e->d_name);
        // Names that cannot be held are skipped rather than cut.
        if (nameLen >= sizeof name) continue;
        std::snprintf(full, sizeof full, "%s%s", listingBasePath, e->d_name);
        if ((IsFolder(full) == 1) != folders) continue;
        std::memcpy(name, e->d_name, nameLen + 1);
        return name;
    }
    CloseListing();
    return nullptr;
}

const char* CLinuxDir::FindFirstDir(const char* path) {
    return FindFirst(path, true);
}
const char* CLinuxDir::FindNextDir() {
    return FindNext(true);
}
const char* CLinuxDir::FindFirstFile(const char* path) {
    return FindFirst(path, false);
}
const char* CLinuxDir::FindNextFile() {
    return FindNext(false);
}
u32 CLinuxDir::LastFileTime() const {
    return lastFileTime;
}
u32 CLinuxDir::LastFileSize() const {
    return lastFileSize;
}

u32 CLinuxDir::PathDepth(const char* path) {
    if (!path || !*path) return 0;
    u32 n = 0;
    size_t len = std::strlen(path);
    for (size_t i = 1; i < len; i++)
        if (path[i] == '/') n++;
    if (path[len - 1] == '/' && n > 0) n--;
    return n;
}
